#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioPlayLog.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <string>
#include <vector>

namespace audio_testing {

inline constexpr int kRate = 44100;

// Writes a sound file through libsndfile, as any tool would: the samples as they are, or for a
// float format as -1..1.
inline void WriteSound(const std::filesystem::path& path, int format, int rate, int channels,
                       const std::vector<int16_t>& pcm) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    const sf_count_t frames = static_cast<sf_count_t>(pcm.size() / static_cast<size_t>(channels));
    if ((format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT) {
        std::vector<float> floats(pcm.size());
        std::transform(pcm.begin(), pcm.end(), floats.begin(), [](int16_t s) { return s / 32768.0f; });
        sf_writef_float(file, floats.data(), frames);
    } else {
        sf_writef_short(file, pcm.data(), frames);
    }
    sf_close(file);
}

// A mono or stereo 16-bit WAV file.
inline void WriteWav(const std::filesystem::path& path, int rate, int channels,
                     const std::vector<int16_t>& pcm) {
    WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate, channels, pcm);
}

// A loopback device at 44.1 kHz stereo float, a neutral listener and an empty play log for each test.
class LoopbackAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::AudioListener::volume = 1.0f;
        engine::AudioListener::pause = false;
        engine::AudioListener::position = {};
        engine::AudioListener::forward = {0.0f, 0.0f, -1.0f};
        engine::AudioListener::up = {0.0f, 1.0f, 0.0f};
        engine::AudioPlayLog::Clear();
        engine::AudioDeviceSettings settings;
        settings.output = engine::AudioOutput::Loopback;
        ASSERT_TRUE(engine::AudioDevice::Open(settings));
    }

    void TearDown() override {
        engine::AudioDevice::Close();
        engine::AudioListener::pause = false;
        engine::AudioListener::volume = 1.0f;
    }

    // Mean absolute sample of the next stretch of the mix, both channels.
    static float Level(double seconds) {
        std::vector<float> mix = engine::AudioDevice::RenderLoopback(Frames(seconds));
        double sum = 0.0;
        for (float s : mix) {
            sum += std::abs(s);
        }
        return mix.empty() ? 0.0f : static_cast<float>(sum / static_cast<double>(mix.size()));
    }

    static int Frames(double seconds) { return static_cast<int>(std::lround(seconds * kRate)); }
};

// A mono clip holding one value throughout: the mix then shows each voice's gain as a plain sum.
inline engine::AudioClip ConstantClip(const std::string& name, float value, double seconds) {
    std::vector<float> samples(static_cast<size_t>(std::lround(seconds * kRate)), value);
    return engine::AudioClip::FromPcm(name, kRate, 1, samples).clip;
}

} // namespace audio_testing
