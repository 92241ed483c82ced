/*
 * Plays a clip loaded from a WAV file and a clip made in memory from the same samples through a
 * loopback device, and expects the same mix, times and playing states from both. A Script drives
 * one source and notes into a Heard what came out of each render, and ExpectSameAsWhole runs one
 * script on both clips and compares the two records. Rendering is what moves playback on, so the
 * order and length of the renders decide where in the clip a seek, pause or loop change lands.
 * Further tests count heap allocations while streaming, and take away or shorten the file behind a
 * loaded clip.
 */
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "tests/engine/audio/LoopbackAudio.h"
#include "tests/support/TempDir.h"
#include "tests/support/allocations/HeapAllocations.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using engine::AudioClip;
using engine::AudioListener;
using engine::AudioSource;

// Long enough to stream (past the 8 s bound), at a rate the device resamples, so buffer borders
// and the loop's join both pass through the resampler.
constexpr int kLongRate = 22050;
// The scripts below place their renders and seeks around this length, so changing it moves which
// render crosses the end.
constexpr double kLongSeconds = 9.0;

// Samples that differ everywhere, so a frame played twice, skipped or out of place shows.
std::vector<int16_t> Pattern(int64_t frames, int channels) {
    // Counts interleaved samples, not frames: 0.7 s of stereo at 22050 Hz is 15435 frames and
    // 30870 samples.
    std::vector<int16_t> pcm(static_cast<size_t>(frames * channels));
    uint32_t state = 12345u;
    for (int16_t& s : pcm) {
        // Unsigned arithmetic wraps by definition, and the seed is fixed, so equal sizes give
        // equal samples and a shorter pattern is the start of a longer one.
        state = state * 1664525u + 1013904223u;
        // The top 16 bits run from 0 to 65535; taking off 32768 spreads them over the whole
        // int16_t range, -32768 to 32767. The low bits of such a generator repeat after short
        // periods, so they are dropped.
        s = static_cast<int16_t>(static_cast<int32_t>(state >> 16) - 32768);
    }
    return pcm;
}

using audio_testing::WriteWav;

// What a source did over a script: the mix, and after each render its time and whether it played.
struct Heard {
    std::vector<float> mix;
    // Runs in step with playing: one entry in both for each Render call.
    std::vector<float> times;
    std::vector<bool> playing;
};

// Holds the source by reference, so the source must outlive it. Scripts change the source directly
// and call Render to let time pass.
class Script {
public:
    explicit Script(AudioSource& playing) : source(playing) {}
    AudioSource& source;
    Heard heard;

    void Render(double seconds) {
        // Rounds to the nearest frame, since a product such as 3.3 * 44100 may fall just under the
        // whole number and truncation would lose a frame.
        const int frames = static_cast<int>(std::lround(seconds * audio_testing::kRate));
        std::vector<float> part = engine::AudioDevice::RenderLoopback(frames);
        heard.mix.insert(heard.mix.end(), part.begin(), part.end());
        // Read after the render, so the time and state are those at the end of this part.
        heard.times.push_back(source.time());
        heard.playing.push_back(source.isPlaying());
    }
};

class AudioStreamTest : public audio_testing::LoopbackAudioTest {
protected:
    // Runs the script on the file's clip and on the same samples made in memory (one whole buffer on
    // the device), each from a fresh source, and expects the same output, times and states.
    static void ExpectSameAsWhole(const AudioClip& fromFile, const AudioClip& inMemory,
                                  const std::function<void(Script&)>& script) {
        Heard heard[2];
        const AudioClip* clips[2] = {&fromFile, &inMemory};
        for (int i = 0; i < 2; ++i) {
            AudioSource source;
            // Set before the script runs, as the scripts call Play or SetTime without choosing a
            // clip.
            source.clip = *clips[i];
            Script run(source);
            script(run);
            heard[i] = run.heard;
            // The device stays open over both passes, so the voice is ended here rather than left
            // to sound in the mix of the next pass.
            source.Stop();
        }
        const Heard& streamed = heard[0];
        const Heard& whole = heard[1];
        // Equal sizes are required before the loop below indexes both mixes by one counter.
        ASSERT_EQ(streamed.mix.size(), whole.mix.size());
        for (size_t i = 0; i < whole.mix.size(); ++i) {
            // Stops at the first difference, as one slipped frame would otherwise report nearly
            // all later samples too. The mix has two floats per frame, so index 88200 is frame
            // 44100, reported as 1 s.
            ASSERT_NEAR(streamed.mix[i], whole.mix[i], 1e-6f)
                << "first difference at " << static_cast<double>(i / 2) / audio_testing::kRate << " s";
        }
        ASSERT_EQ(streamed.times.size(), whole.times.size());
        for (size_t i = 0; i < whole.times.size(); ++i) {
            // The tolerance is about four frames at 44.1 kHz.
            EXPECT_NEAR(streamed.times[i], whole.times[i], 1e-4f) << "time after render " << i;
            EXPECT_EQ(streamed.playing[i], whole.playing[i]) << "playing after render " << i;
        }
    }

    // The long clip as a file and the same samples in memory.
    void MakeLongClip(int channels = 1) {
        // 9.0 * 22050 gives 198450 frames, exactly, so the cast cuts nothing off.
        const int64_t frames = static_cast<int64_t>(kLongSeconds * kLongRate);
        samples = Pattern(frames, channels);
        WriteWav(dir.Path() / "Long.wav", kLongRate, channels, samples);
        engine::AudioClipResult loaded = AudioClip::Load(dir.Path() / "Long.wav");
        ASSERT_TRUE(loaded) << loaded.error;
        fromFile = loaded.clip;
        inMemory = AudioClip::FromPcm("Long", kLongRate, channels, samples).clip;
        ASSERT_TRUE(inMemory);
    }

    // Declared before the clips, so it is destroyed after them and the folder outlasts the clip
    // that streams from it.
    testing_support::TempDir dir;
    std::vector<int16_t> samples;
    AudioClip fromFile;
    AudioClip inMemory;
};

TEST_F(AudioStreamTest, ALoadedFileClipHoldsNoSamplesAndPlaysTheSameAsOneMadeInMemory) {
    struct Case {
        const char* name;
        int rate;
        int channels;
        double seconds;
    };
    const Case cases[] = {
        {"MonoShort", 44100, 1, 0.5},
        {"StereoShort", 22050, 2, 0.7},
        {"StereoLong", 44100, 2, 8.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int16_t> pcm = Pattern(std::lround(c.seconds * c.rate), c.channels);
        const std::filesystem::path path = dir.Path() / (std::string(c.name) + ".wav");
        WriteWav(path, c.rate, c.channels, pcm);
        AudioClip loaded = AudioClip::Load(path).clip;
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded.ResidentBytes(), 0u);
        // The pattern holds samples for all channels, so its size is divided by the channel count
        // to get frames.
        EXPECT_EQ(loaded.Frames(), static_cast<int64_t>(pcm.size()) / c.channels);
        AudioClip made = AudioClip::FromPcm(c.name, c.rate, c.channels, pcm).clip;
        ExpectSameAsWhole(loaded, made, [&](Script& run) {
            run.source.Play();
            // Two renders of 0.6 of the length cover 1.2 lengths, so the second runs over the end:
            // for the 8.5 s case, 5.1 s and then 10.2 s.
            run.Render(c.seconds * 0.6);
            run.Render(c.seconds * 0.6);
        });
        // Asked again after playing, since reading the file for the device must not leave samples
        // in the clip.
        EXPECT_EQ(loaded.ResidentBytes(), 0u) << "the device holds what played";
    }
}

TEST_F(AudioStreamTest, AStreamedClipPlaysLikeTheWholeClip) {
    MakeLongClip();
    const float length = static_cast<float>(kLongSeconds);
    struct Case {
        const char* what;
        std::function<void(Script&)> script;
    };
    const Case cases[] = {
        {"plays through once and ends",
         [](Script& run) {
             // The renders reach 4.1, 7.4 and 9.4 s, so the clip ends inside the third and the
             // fourth lies wholly after the end.
             run.source.Play();
             run.Render(4.1);
             run.Render(3.3);
             run.Render(2.0);
             run.Render(0.2);
         }},
        {"loops across its end, twice",
         [](Script& run) {
             // The renders reach 5, 11 and 19.5 s, so the joins at 9 s and 18 s fall in the second
             // and the third.
             run.source.loop = true;
             run.source.Play();
             run.Render(5.0);
             run.Render(6.0);
             run.Render(8.5);
         }},
        {"pauses and carries on, by the source and by the listener",
         [](Script& run) {
             // Without the paused stretches the source plays 2.2 + 3.0 + 4.0 = 9.2 s, so the last
             // render also covers the end of the clip.
             run.source.Play();
             run.Render(2.2);
             run.source.Pause();
             run.Render(0.5);
             run.source.UnPause();
             run.Render(3.0);
             AudioListener::pause = true;
             run.Render(0.4);
             AudioListener::pause = false;
             run.Render(4.0);
         }},
        {"seeks while playing, across the join, and while paused",
         [length](Script& run) {
             run.source.loop = true;
             run.source.Play();
             run.Render(1.0);
             // Jumps to 8.5 s; the 1.5 s render then crosses the join after 0.5 s and stops 1 s
             // into the next pass.
             run.source.SetTime(length - 0.5f);
             run.Render(1.5);
             run.source.Pause();
             run.source.SetTime(3.0f);
             run.Render(0.2);
             run.source.UnPause();
             run.Render(1.0);
         }},
        {"starts at a time set before playing",
         [length](Script& run) {
             // Starts at 7.9 s, so the first render reaches 8.5 s and the second meets the end
             // after 0.5 s.
             run.source.SetTime(length - 1.1f);
             run.source.Play();
             run.Render(0.6);
             run.Render(0.8);
         }},
        {"loop switched off near the end stops at the end of that pass",
         [length](Script& run) {
             run.source.loop = true;
             run.source.Play();
             run.source.SetTime(length - 0.6f);
             run.Render(0.1);
             // The position is 8.5 s here, so the end comes halfway through the next render.
             run.source.loop = false;
             run.Render(1.0);
         }},
        {"loop switched off after a join plays that pass out",
         [length](Script& run) {
             run.source.loop = true;
             run.source.SetTime(length - 0.3f);
             run.source.Play();
             run.Render(0.5);
             // The join has passed and the position is 0.2 s. The next render, 8.5 s long, reaches
             // 8.7 s, and the last one meets the end after 0.3 s.
             run.source.loop = false;
             run.Render(length - 0.5);
             run.Render(0.5);
         }},
        {"loop switched on near the end carries on",
         [length](Script& run) {
             run.source.Play();
             run.source.SetTime(length - 0.4f);
             run.Render(0.2);
             // Switched on at 8.8 s, with 0.2 s left, so the render must join and play 0.8 s of a
             // new pass.
             run.source.loop = true;
             run.Render(1.0);
         }},
        {"faster, louder and replayed",
         [](Script& run) {
             run.source.loop = true;
             // At this pitch 4 s of output uses 6.8 s of the clip, and 2 s more takes it to 10.2
             // s, over the join.
             run.source.pitch = 1.7f;
             run.source.Play();
             run.Render(4.0);
             run.source.volume = 0.5f;
             run.Render(2.0);
             // Calls Play on a source that is still playing.
             run.source.Play();
             run.Render(1.0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectSameAsWhole(fromFile, inMemory, c.script);
        // The listener's pause is static and shared by all cases, so it is cleared before the next
        // one.
        AudioListener::pause = false;
    }
    EXPECT_EQ(fromFile.ResidentBytes(), 0u);
}

TEST_F(AudioStreamTest, RenderingAndUpdatingAStreamAllocatesNothing) {
    MakeLongClip(2);
    AudioSource source;
    source.clip = fromFile;
    source.loop = true;
    source.Play();
    std::vector<float> out;
    const int frame = Frames(1.0 / 60.0);
    // This first render lets the buffer grow to one frame's size, 735 frames of stereo, before
    // counting starts. Later renders ask for the same size and reuse it.
    engine::AudioDevice::RenderLoopback(frame, out);
    const uint64_t before = testing_support::HeapAllocations();
    // Past the clip's end, so refills, the join and a pause are all counted.
    for (int i = 0; i < static_cast<int>(kLongSeconds * 60.0) + 60; ++i) {
        if (i == 100) {
            source.Pause();
        } else if (i == 110) {
            source.UnPause();
        }
        engine::AudioDevice::Update();
        engine::AudioDevice::RenderLoopback(frame, out);
    }
    EXPECT_EQ(testing_support::HeapAllocations() - before, 0u);
    EXPECT_TRUE(source.isPlaying());
    // Level makes its own vector, so it comes after the allocation count has been compared.
    EXPECT_GT(Level(0.05), 0.0f);
}

// A file that goes away after loading is named in one error and plays silence, however often it
// is played; the game carries on.
TEST_F(AudioStreamTest, AFileRemovedAfterLoadingGivesOneErrorAndSilence) {
    struct Case {
        const char* name;
        double seconds;
    };
    // One length lies below the streaming bound and one above it, so both ways of reading a file
    // meet the missing one.
    for (const Case c : {Case{"Gone", 0.5}, Case{"GoneLong", kLongSeconds}}) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = dir.Path() / (std::string(c.name) + ".wav");
        WriteWav(path, kLongRate, 1, Pattern(std::lround(c.seconds * kLongRate), 1));
        AudioClip clip = AudioClip::Load(path).clip;
        ASSERT_TRUE(clip);
        // Removed after Load has succeeded and before the first Play, so the failure shows up at
        // playback.
        std::filesystem::remove(path);

        engine::LogCapture log;
        AudioSource source;
        source.clip = clip;
        // Three rounds of Play and PlayOneShot make six attempts, which together may log one
        // error.
        for (int play = 0; play < 3; ++play) {
            source.Play();
            source.PlayOneShot(clip);
            EXPECT_FALSE(source.isPlaying());
            EXPECT_EQ(Level(0.1), 0.0f);
        }
        EXPECT_EQ(log.Count(c.name), 1u);
        // The path contains the clip's name, so this and the count above match the same message.
        EXPECT_EQ(log.Count(path.string()), 1u) << "the file is named";
    }
}

// A stream reads its file as it plays: a file cut short meanwhile stops that voice with one error,
// and the voice is silent from where the file ran out. Other voices play on.
TEST_F(AudioStreamTest, AStreamedFileCutShortWhilePlayingStopsItsVoiceWithOneError) {
    MakeLongClip();
    AudioSource other;
    // Lasts 20 s, far beyond the 3 s rendered before its state is checked, so it cannot have ended
    // by itself.
    other.clip = audio_testing::ConstantClip("Other", 0.2f, 20.0);
    other.Play();
    AudioSource source;
    source.clip = fromFile;
    source.loop = true;
    source.Play();
    // Called for its rendering, not its result: it brings the stream 1 s into the file.
    Level(1.0);
    engine::LogCapture log;
    // Writes 11025 frames, 0.5 s, over the same path. The stream is already past that point, so
    // its next reads find no samples there.
    WriteWav(dir.Path() / "Long.wav", kLongRate, 1, Pattern(kLongRate / 2, 1));
    // Long enough for the voice to use up what it had read before the file changed.
    Level(2.0);
    EXPECT_FALSE(source.isPlaying());
    EXPECT_TRUE(other.isPlaying());
    source.Play();
    EXPECT_FALSE(source.isPlaying()) << "it stays silent rather than read a changed file";
    Level(0.5);
    // Covers the cut and the refused Play together.
    EXPECT_EQ(log.Count("Long"), 1u);
    other.Stop();
    // With the other voice stopped, anything still heard would have to come from the cut stream.
    EXPECT_EQ(Level(0.1), 0.0f);
}

} // namespace
