/*
 * Builds audio clips from files, from 16-bit samples and from floats, and checks what comes out.
 * Loading and converting return a result that is true when usable and otherwise carries an error
 * text. Accepted sound ends up as 16-bit samples with the channels interleaved, so Frames is the
 * sample count divided by the channels.
 */
#include "engine/audio/AudioClip.h"

#include "tests/engine/audio/LoopbackAudio.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <string>
#include <vector>

namespace {

using audio_testing::WriteSound;
using engine::AudioClip;

TEST(AudioClipTest, LoadsWhatItDecodes) {
    struct Case {
        const char* file;
        int format;
        int rate;
        int channels;
    };
    const Case cases[] = {
        {"Mono.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1},
        {"Stereo.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 2},
        {"Float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 1},
        {"Lossless.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2},
    };
    testing_support::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // A quarter second of sound; the integer division drops the half frame at 22050 Hz and
        // leaves 5512.
        const int frames = c.rate / 4;
        std::vector<short> pcm(static_cast<size_t>(frames * c.channels));
        for (size_t i = 0; i < pcm.size(); ++i) {
            // A sawtooth from -1000 to 999 in steps of 37. Neighbouring samples differ, so swapped
            // channels or a shift by one sample would show up in the comparison.
            pcm[i] = static_cast<short>((i * 37) % 2000 - 1000);
        }
        WriteSound(dir.Path() / c.file, c.format, c.rate, c.channels, pcm);

        engine::AudioClipResult result = AudioClip::Load(dir.Path() / c.file);
        ASSERT_TRUE(result) << result.error;
        const AudioClip& clip = result.clip;
        // The clip takes its name from the file without folder or extension: Mono.wav becomes
        // Mono.
        EXPECT_EQ(clip.Name(), std::filesystem::path(c.file).stem().string());
        EXPECT_EQ(clip.SampleRate(), c.rate);
        EXPECT_EQ(clip.Channels(), c.channels);
        EXPECT_EQ(clip.Frames(), frames);
        EXPECT_FLOAT_EQ(clip.Length(), static_cast<float>(frames) / static_cast<float>(c.rate));
        ASSERT_EQ(clip.Samples().size(), pcm.size());
        // Float files go through -1..1 and back, which may round by one step.
        for (size_t i = 0; i < pcm.size(); ++i) {
            ASSERT_NEAR(clip.Samples()[i], pcm[i], 1) << "sample " << i;
        }
    }
}

TEST(AudioClipTest, UnusableFilesGiveClearErrors) {
    testing_support::TempDir dir;
    auto write = [&](const char* name, const std::string& bytes) {
        std::ofstream(dir.Path() / name, std::ios::binary) << bytes;
    };
    write("Empty.wav", "");
    write("Garbage.wav", std::string(512, '\x5a'));
    write("Truncated.wav", "RIFF\x24\x00\x00\x00WAVEfmt ");
    // A proper WAV file with no samples in it. It can be decoded, so it needs an error of its own.
    WriteSound(dir.Path() / "Silent.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, {});
    // 600 samples are 100 whole frames of six channels, which leaves the channel count as the
    // reason for refusal.
    WriteSound(dir.Path() / "Surround.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 6,
               std::vector<short>(600, 0));

    struct Case {
        const char* file;
        const char* says;
    };
    const Case cases[] = {
        {"Missing.wav", "not found"},
        {"Empty.wav", "could not be decoded"},
        {"Garbage.wav", "could not be decoded"},
        {"Truncated.wav", "could not be decoded"},
        {"Silent.wav", "no audio"},
        {"Surround.wav", "6 channels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        engine::AudioClipResult result = AudioClip::Load(dir.Path() / c.file);
        EXPECT_FALSE(result);
        EXPECT_FALSE(result.clip.IsValid());
        EXPECT_NE(result.error.find(c.says), std::string::npos) << result.error;
        // The message must also hold the full path, so that a log line is enough to find the file.
        EXPECT_NE(result.error.find((dir.Path() / c.file).string()), std::string::npos) << result.error;
    }
    // A folder is not a sound either.
    EXPECT_FALSE(AudioClip::Load(dir.Path()));
}

TEST(AudioClipTest, PcmInMemoryIsCheckedAndConverted) {
    struct Case {
        int rate;
        int channels;
        size_t samples;
        const char* says; // null when fine
    };
    // The bad cases break one rule at a time: 9 samples are whole frames for 3 channels but not
    // for 2, where they would make 4.5.
    const Case cases[] = {
        {44100, 1, 10, nullptr},     {44100, 2, 10, nullptr},   {0, 1, 10, "sample rate"},
        {44100, 3, 9, "3 channels"}, {44100, 1, 0, "no audio"}, {44100, 2, 9, "whole 2-channel frames"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.rate << " Hz, " << c.channels << " ch, " << c.samples << " samples");
        engine::AudioClipResult result =
            AudioClip::FromPcm("Made", c.rate, c.channels, std::vector<int16_t>(c.samples, 7));
        if (c.says) {
            EXPECT_FALSE(result);
            // The error has to give the reason and the clip's name, as there is no path to point
            // to.
            EXPECT_NE(result.error.find(c.says), std::string::npos) << result.error;
            EXPECT_NE(result.error.find("Made"), std::string::npos) << result.error;
        } else {
            ASSERT_TRUE(result) << result.error;
            EXPECT_EQ(result.clip.Frames(), static_cast<int64_t>(c.samples) / c.channels);
        }
    }

    const float floats[] = {0.0f, 0.5f, -1.0f, 2.0f, -7.0f};
    AudioClip clip = AudioClip::FromPcm("Floats", 8000, 1, floats).clip;
    ASSERT_TRUE(clip);
    // Floats are scaled by 32767 and rounded: 0.5 gives 16383.5, which becomes 16384. With the
    // same factor on both sides, -1 becomes -32767 and not -32768.
    EXPECT_EQ(clip.Samples()[1], 16384);
    EXPECT_EQ(clip.Samples()[2], -32767);
    EXPECT_EQ(clip.Samples()[3], 32767); // clamped, not wrapped
    EXPECT_EQ(clip.Samples()[4], -32767);
}

TEST(AudioClipTest, NoClipIsEmpty) {
    // A default clip is a valid value for "no sound": the getters used here answer with empty or
    // zero, and Length gives 0 with no frames to measure.
    AudioClip none;
    EXPECT_FALSE(none);
    EXPECT_EQ(none.Name(), "");
    EXPECT_EQ(none.Frames(), 0);
    EXPECT_EQ(none.Length(), 0.0f);
    EXPECT_TRUE(none.Samples().empty());
}

} // namespace
