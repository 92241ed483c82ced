#include "engine/audio/AudioDevice.h"

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "tests/engine/audio/LoopbackAudio.h"

#include <gtest/gtest.h>

namespace {

using audio_testing::ConstantClip;
using engine::AudioDevice;
using engine::AudioDeviceSettings;
using engine::AudioOutput;
using engine::AudioSampleType;

class AudioDeviceTest : public ::testing::Test {
protected:
    void TearDown() override { AudioDevice::Close(); }

    static AudioDeviceSettings Loopback(AudioSampleType type = AudioSampleType::Float32, int channels = 2) {
        AudioDeviceSettings settings;
        settings.output = AudioOutput::Loopback;
        settings.sampleType = type;
        settings.channels = channels;
        return settings;
    }
};

TEST_F(AudioDeviceTest, MissingOutputDeviceFallsBackToLoopbackWithOneLogLine) {
    engine::LogCapture log;
    AudioDeviceSettings settings;
    settings.output = AudioOutput::System;
    settings.deviceName = "Quillory test: no such output device";
    ASSERT_TRUE(AudioDevice::Open(settings));
    EXPECT_TRUE(AudioDevice::IsLoopback());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, engine::Log::Level::Warning);
    EXPECT_TRUE(log.Contains("loopback"));
    EXPECT_EQ(AudioDevice::RenderLoopback(100).size(), 200u);
}

TEST_F(AudioDeviceTest, ClosedDeviceRendersNothingAndSourcesStaySilent) {
    EXPECT_FALSE(AudioDevice::IsOpen());
    EXPECT_TRUE(AudioDevice::RenderLoopback(64).empty());
    EXPECT_TRUE(AudioDevice::RenderLoopbackInt16(64).empty());
    engine::AudioSource source;
    source.clip = ConstantClip("Tone", 0.25f, 1.0);
    source.Play();
    source.PlayOneShot(source.clip);
    EXPECT_FALSE(source.isPlaying());
    AudioDevice::Update();
}

TEST_F(AudioDeviceTest, SourcesPlayAgainAfterReopening) {
    engine::AudioSource source;
    source.clip = ConstantClip("Tone", 0.25f, 1.0);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(AudioDevice::Open(Loopback()));
        source.Play();
        source.PlayOneShot(source.clip);
        EXPECT_TRUE(source.isPlaying());
        std::vector<float> mix = AudioDevice::RenderLoopback(256);
        ASSERT_FALSE(mix.empty());
        EXPECT_GT(mix.back(), 0.0f);
        AudioDevice::Close();
        EXPECT_FALSE(source.isPlaying());
    }
}

TEST_F(AudioDeviceTest, RendersEitherSampleTypeFromEitherFormat) {
    for (AudioSampleType type : {AudioSampleType::Float32, AudioSampleType::Int16}) {
        SCOPED_TRACE(type == AudioSampleType::Float32 ? "float device" : "int16 device");
        ASSERT_TRUE(AudioDevice::Open(Loopback(type)));
        engine::AudioSource source;
        source.clip = ConstantClip("Tone", 0.25f, 1.0);
        source.Play();
        std::vector<float> asFloat = AudioDevice::RenderLoopback(256);
        std::vector<int16_t> asInt = AudioDevice::RenderLoopbackInt16(256);
        ASSERT_EQ(asFloat.size(), 512u);
        ASSERT_EQ(asInt.size(), 512u);
        EXPECT_GT(asFloat[300], 0.05f);
        EXPECT_NEAR(asInt[300] / 32768.0f, asFloat[300], 2.0f / 32768.0f);
        AudioDevice::Close();
    }
}

TEST_F(AudioDeviceTest, MonoLoopbackRendersOneChannel) {
    ASSERT_TRUE(AudioDevice::Open(Loopback(AudioSampleType::Float32, 1)));
    EXPECT_EQ(AudioDevice::Channels(), 1);
    EXPECT_EQ(AudioDevice::SampleRate(), 44100);
    EXPECT_EQ(AudioDevice::RenderLoopback(100).size(), 100u);
}

} // namespace
