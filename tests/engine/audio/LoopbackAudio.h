#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioPlayLog.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace audio_testing {

inline constexpr int kRate = 44100;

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
