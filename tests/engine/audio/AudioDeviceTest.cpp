/*
 * Exercises the audio device through its whole life: open, render, close and open again.
 * AudioDevice is used through static calls, so its state is shared by the process, and the fixture
 * closes it after each test. A test typically opens a loopback device, starts an AudioSource on it
 * and pulls the mix out as a block of samples, so sound is checked as numbers without a speaker.
 * Sources and clips here may outlive the device, and several tests check what they keep across a
 * close.
 */
#include "engine/audio/AudioDevice.h"

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "tests/engine/audio/LoopbackAudio.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <span>
#include <vector>

namespace {

using audio_testing::ConstantClip;
using engine::AudioDevice;
using engine::AudioDeviceSettings;
using engine::AudioOutput;
using engine::AudioSampleType;

class AudioDeviceTest : public ::testing::Test {
protected:
    // Runs also when a failed ASSERT leaves a test early, so an open device can't leak into the
    // next test. Tests that close the device themselves reach this with it closed already, so a
    // second Close has to work.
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
    // The name must match no real device on the machine, or the fallback isn't taken.
    settings.deviceName = "Quillory test: no such output device";
    ASSERT_TRUE(AudioDevice::Open(settings));
    EXPECT_TRUE(AudioDevice::IsLoopback());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, engine::Log::Level::Warning);
    EXPECT_TRUE(log.Contains("loopback"));
    // Sizes count samples, not frames: 100 frames in two channels give 200 values.
    EXPECT_EQ(AudioDevice::RenderLoopback(100).size(), 200u);
}

TEST_F(AudioDeviceTest, ClosedDeviceRendersNothingAndSourcesStaySilent) {
    // Holds only if whatever ran earlier in this process closed its device.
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
    // The same source serves all three rounds, so a voice or buffer kept from a closed device
    // would show up in the second round.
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

// Writes a mono 16-bit WAV file holding one value throughout.
void WriteConstantWav(const std::filesystem::path& path, short value, int frames) {
    audio_testing::WriteWav(path, audio_testing::kRate, 1,
                            std::vector<int16_t>(static_cast<size_t>(frames), value));
}

// A clip read from a file holds no samples but its shape; a play has them read for the device,
// which keeps its own copy, and a reopened device, or a caller of Samples(), has the file read
// again. A clip made in memory has nothing to read back and keeps them; a file changed meanwhile
// plays silence.
TEST_F(AudioDeviceTest, AFileClipLeavesItsSamplesToTheDeviceAndReadsThemAgain) {
    testing_support::TempDir dir;
    const int frames = audio_testing::kRate / 2;
    // 8192 of 32768 is a level of 0.25, and kRate / 2 frames last the half second that Length() is
    // compared with.
    WriteConstantWav(dir.Path() / "Tone.wav", 8192, frames);
    engine::AudioSource source;
    source.clip = engine::AudioClip::Load(dir.Path() / "Tone.wav").clip;
    ASSERT_TRUE(source.clip);
    EXPECT_EQ(source.clip.ResidentBytes(), 0u);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first upload" : "reopened device");
        ASSERT_TRUE(AudioDevice::Open(Loopback()));
        source.Play();
        // Playing reads the file for the device, yet the clip itself still holds no bytes
        // afterwards.
        EXPECT_EQ(source.clip.ResidentBytes(), 0u);
        EXPECT_EQ(source.clip.Frames(), frames);
        EXPECT_FLOAT_EQ(source.clip.Length(), 0.5f);
        std::vector<float> mix = AudioDevice::RenderLoopback(256);
        ASSERT_FALSE(mix.empty());
        EXPECT_GT(mix.back(), 0.1f) << "the tone sounds";
        AudioDevice::Close();
    }
    // The device is closed here, so these samples can't come from its copy; they are read from the
    // file.
    const std::span<const int16_t> again = source.clip.Samples();
    ASSERT_EQ(again.size(), static_cast<size_t>(frames));
    EXPECT_EQ(again.front(), 8192);
    EXPECT_EQ(again.back(), 8192);

    engine::AudioSource made;
    made.clip = ConstantClip("Made", 0.25f, 0.5);
    const size_t held = made.clip.ResidentBytes();
    ASSERT_TRUE(AudioDevice::Open(Loopback()));
    made.Play();
    EXPECT_EQ(made.clip.ResidentBytes(), held);
    AudioDevice::Close();

    ASSERT_TRUE(AudioDevice::Open(Loopback()));
    source.Play();
    AudioDevice::Close();
    // Rewritten while the device is closed, with half the frames the clip was loaded with. The
    // next Play has to read the file again and finds that it no longer fits the clip's shape.
    WriteConstantWav(dir.Path() / "Tone.wav", 8192, frames / 2);
    // Captured from here on, so the warning found below comes from this last reopening and not
    // from earlier rounds.
    engine::LogCapture log;
    ASSERT_TRUE(AudioDevice::Open(Loopback()));
    source.Play();
    std::vector<float> mix = AudioDevice::RenderLoopback(256);
    ASSERT_FALSE(mix.empty());
    EXPECT_EQ(mix.back(), 0.0f);
    EXPECT_TRUE(log.Contains("Tone")) << "the clip is named";
    EXPECT_EQ(source.clip.Frames(), frames) << "its shape stays";
}

TEST_F(AudioDeviceTest, RendersEitherSampleTypeFromEitherFormat) {
    for (AudioSampleType type : {AudioSampleType::Float32, AudioSampleType::Int16}) {
        SCOPED_TRACE(type == AudioSampleType::Float32 ? "float device" : "int16 device");
        ASSERT_TRUE(AudioDevice::Open(Loopback(type)));
        engine::AudioSource source;
        source.clip = ConstantClip("Tone", 0.25f, 1.0);
        source.Play();
        std::vector<float> asFloat = AudioDevice::RenderLoopback(256);
        // This is the block after asFloat, not the same one. The two can be compared because the
        // clip has one constant value and is far longer than both blocks.
        std::vector<int16_t> asInt = AudioDevice::RenderLoopbackInt16(256);
        ASSERT_EQ(asFloat.size(), 512u);
        ASSERT_EQ(asInt.size(), 512u);
        EXPECT_GT(asFloat[300], 0.05f);
        // Allows two steps of a 16-bit sample for rounding on the way between the formats.
        EXPECT_NEAR(asInt[300] / 32768.0f, asFloat[300], 2.0f / 32768.0f);
        AudioDevice::Close();
    }
}

TEST_F(AudioDeviceTest, MonoLoopbackRendersOneChannel) {
    ASSERT_TRUE(AudioDevice::Open(Loopback(AudioSampleType::Float32, 1)));
    EXPECT_EQ(AudioDevice::Channels(), 1);
    EXPECT_EQ(AudioDevice::SampleRate(), 44100);
    // With one channel, 100 frames are 100 samples, where the stereo fallback above gives 200.
    EXPECT_EQ(AudioDevice::RenderLoopback(100).size(), 100u);
}

} // namespace
