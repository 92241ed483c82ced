/*
 * Plays sources on a loopback device and judges them by the level of the mix, their playback
 * position and the play log. Level(seconds) both renders that much sound and returns its loudness,
 * so calling it is also what moves time forward; a bare call skips ahead. Clips hold one constant
 * value, which makes levels add up predictably, and expectations are mostly ratios to a level
 * measured earlier in the same test. The order and length of the Level calls therefore matter:
 * changing one shifts the positions and clip ends that later checks count on. Listener settings
 * are static and shared by all sources.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioMixer.h"
#include "engine/core/Log.h"
#include "tests/engine/audio/LoopbackAudio.h"

#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using audio_testing::ConstantClip;
using engine::AudioListener;
using engine::AudioSource;

class AudioSourceTest : public audio_testing::LoopbackAudioTest {};

TEST_F(AudioSourceTest, PlayedClipIsHeardAndStoppedClipIsNot) {
    AudioSource source;
    source.clip = ConstantClip("Tone", 0.25f, 1.0);
    EXPECT_EQ(Level(0.05), 0.0f);

    source.Play();
    EXPECT_TRUE(source.isPlaying());
    float heard = Level(0.1);
    // Bounds instead of an exact value: the clip holds 0.25, and how much of it arrives in a
    // channel is left to the mix.
    EXPECT_GT(heard, 0.05f);
    EXPECT_LE(heard, 0.25f);

    source.Stop();
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(Level(0.1), 0.0f);
    // Stop rewinds, unlike Pause, which keeps the position.
    EXPECT_EQ(source.time(), 0.0f);
}

TEST_F(AudioSourceTest, ClipPlaysOutOnceAndEnds) {
    AudioSource source;
    source.clip = ConstantClip("Short", 0.25f, 0.1);
    source.Play();
    // Renders 0.15 s of a 0.1 s clip, so the end falls inside this block.
    Level(0.15);
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(Level(0.05), 0.0f);
}

TEST_F(AudioSourceTest, PitchSetsThePlaybackSpeed) {
    AudioSource source;
    source.clip = ConstantClip("Horn", 0.25f, 0.2);
    source.pitch = 2.0f;
    source.Play();
    Level(0.05);
    // At double speed 0.05 s of output uses up 0.1 s of the clip. The next 0.06 s would bring it
    // to 0.22 s, past the end at 0.2.
    EXPECT_NEAR(source.time(), 0.1f, 2e-3f);
    Level(0.06);
    EXPECT_FALSE(source.isPlaying());
}

TEST_F(AudioSourceTest, OverlappingOneShotsMix) {
    AudioSource source;
    engine::AudioClip loud = ConstantClip("Loud", 0.2f, 0.3);
    engine::AudioClip soft = ConstantClip("Soft", 0.1f, 0.3);

    source.PlayOneShot(loud);
    float loudAlone = Level(0.1);
    ASSERT_GT(loudAlone, 0.0f);
    source.PlayOneShot(soft);
    // The clips are 0.2 and 0.1, so together they reach 1.5 times the loud one.
    EXPECT_NEAR(Level(0.1), loudAlone * 1.5f, loudAlone * 0.01f);
    // A one-shot's volume scale and the source's volume multiply. OpenAL glides to a new gain over the
    // next mix, so let that pass before measuring.
    source.volume = 0.5f;
    source.PlayOneShot(loud, 0.5f);
    Level(0.01);
    // In units of the loud clip: the first shot is halved to 0.5, the soft one falls from 0.5 to
    // 0.25, and the new one is 0.5 times 0.5, or 0.25. All three still sound, since only 0.26 s of
    // the first clip's 0.3 s have passed.
    EXPECT_NEAR(Level(0.05), loudAlone * (0.5f + 0.25f + 0.25f), loudAlone * 0.01f);

    // One-shots are not the source's clip.
    EXPECT_FALSE(source.isPlaying());
    // The last shot began at 0.2 s and ends at 0.5 s; this carries the mix to 0.56 s.
    Level(0.3);
    EXPECT_EQ(Level(0.05), 0.0f);
}

TEST_F(AudioSourceTest, OneShotPlaysOverTheClip) {
    AudioSource source;
    source.clip = ConstantClip("Music", 0.2f, 1.0);
    source.Play();
    float clipAlone = Level(0.1);
    source.PlayOneShot(ConstantClip("Click", 0.2f, 0.1));
    // Clip and click hold the same value, so the level doubles. The click lasts just this 0.1 s,
    // and the next block is back to the clip alone.
    EXPECT_NEAR(Level(0.1), clipAlone * 2.0f, clipAlone * 0.01f);
    EXPECT_NEAR(Level(0.1), clipAlone, clipAlone * 0.01f);
    EXPECT_TRUE(source.isPlaying());
}

TEST_F(AudioSourceTest, StopSilencesOneShotsToo) {
    AudioSource source;
    source.clip = ConstantClip("Music", 0.2f, 1.0);
    source.Play();
    // Both sounds last a second, so the silence after Stop can't come from one of them running
    // out.
    source.PlayOneShot(ConstantClip("Click", 0.2f, 1.0));
    Level(0.05);
    source.Stop();
    EXPECT_EQ(Level(0.05), 0.0f);
}

// OpenAL hears only of settings that changed, so each change, also back to an earlier value and
// after a replay, must still reach the clip's voice and its one-shots.
TEST_F(AudioSourceTest, EveryChangeWhilePlayingIsHeardEvenBackAndForth) {
    // OpenAL eases gain changes in; the level is read once they have settled.
    auto settled = [] {
        // The first block takes in the glide and is thrown away; the second is the measurement.
        Level(0.05);
        return Level(0.05);
    };
    AudioSource source;
    source.clip = ConstantClip("Drone", 0.2f, 5.0);
    source.loop = true;
    source.Play();
    const float full = settled();
    ASSERT_GT(full, 0.1f);
    // Visits 0.5 twice and ends on the starting value, so a change that is compared with the wrong
    // earlier value would go unheard.
    for (float volume : {0.5f, 0.0f, 0.5f, 1.0f}) {
        source.volume = volume;
        EXPECT_NEAR(settled(), full * volume, 0.01f) << "volume " << volume;
    }
    // Leaves the voice at zero gain before the stop. If the replay trusted that old setting, it
    // would stay silent.
    source.volume = 0.0f;
    settled();
    source.Stop();
    // A replay starts with the settings as they are now, whatever the voice was last told.
    source.volume = 1.0f;
    source.Play();
    EXPECT_NEAR(settled(), full, 0.01f);
    source.Stop();

    source.PlayOneShot(ConstantClip("Blip", 0.2f, 5.0));
    EXPECT_NEAR(settled(), full, 0.01f);
    for (float volume : {0.5f, 1.0f}) {
        source.volume = volume;
        EXPECT_NEAR(settled(), full * volume, 0.01f) << "one-shot at volume " << volume;
    }
}

TEST_F(AudioSourceTest, LoopSwitchedOffWhilePlayingLetsTheClipEnd) {
    AudioSource source;
    source.clip = ConstantClip("Hum", 0.25f, 0.1);
    source.loop = true;
    source.Play();
    Level(0.25);
    ASSERT_TRUE(source.isPlaying());
    source.loop = false;
    // At most one pass of 0.1 s is left when looping is switched off, so 0.2 s is enough to reach
    // the end.
    Level(0.2);
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(Level(0.05), 0.0f);
    // And back on: a new play loops again.
    source.loop = true;
    source.Play();
    Level(0.25);
    EXPECT_TRUE(source.isPlaying());
}

TEST_F(AudioSourceTest, LoopingRepeatsPastTheClipsEnd) {
    struct Case {
        bool loop;
        bool heardAfterwards;
    };
    for (Case c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.loop ? "looping" : "not looping");
        AudioSource source;
        source.clip = ConstantClip("Hum", 0.25f, 0.1);
        source.loop = c.loop;
        source.Play();
        Level(0.35); // three and a half times the clip
        EXPECT_EQ(source.isPlaying(), c.heardAfterwards);
        EXPECT_EQ(Level(0.05) > 0.0f, c.heardAfterwards);
        if (c.loop) {
            // The position wraps within the clip.
            EXPECT_LT(source.time(), 0.1f);
        }
        source.Stop();
    }
}

// A group volume in decibels and the gain it stands for.
struct GroupCase {
    float dB;
    float gain;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// GroupCase. Without it a failure would print the parameter's raw bytes.
void PrintTo(const GroupCase& c, std::ostream* os) {
    *os << c.dB << " dB";
}

class MixerGroupVolume : public audio_testing::LoopbackAudioTest,
                         public ::testing::WithParamInterface<GroupCase> {};

TEST_P(MixerGroupVolume, ScalesOnlyTheSourcesRoutedToTheGroup) {
    engine::AudioMixer mixer;
    auto sfx = mixer.AddGroup("SFX");
    ASSERT_TRUE(mixer.ExposeVolume("SFXVolume", sfx));

    AudioSource outside;
    outside.clip = ConstantClip("Music", 0.1f, 1.0);
    outside.Play();
    float outsideAlone = Level(0.05);
    ASSERT_GT(outsideAlone, 0.0f);

    AudioSource routed;
    routed.clip = ConstantClip("Engine", 0.2f, 1.0);
    routed.outputAudioMixerGroup = sfx;
    routed.Play();
    // The routed clip is 0.2 against 0.1 outside, so both together are three times the outside
    // level while the group is at 0 dB.
    EXPECT_NEAR(Level(0.05), outsideAlone * 3.0f, outsideAlone * 0.01f);

    // Changed while both play: it applies from the next mix on.
    ASSERT_TRUE(mixer.SetFloat("SFXVolume", GetParam().dB));
    Level(0.01); // OpenAL glides to a new gain over one mix
    // The outside source counts 1 and the routed one 2 times the gain: -6.0206 dB gives 2.0, -20
    // dB gives 1.2, and -80 dB leaves the outside source alone at 1.0.
    EXPECT_NEAR(Level(0.05), outsideAlone * (1.0f + 2.0f * GetParam().gain), outsideAlone * 0.01f);
    // A silenced group doesn't stop its sources, even at a gain of zero.
    EXPECT_TRUE(routed.isPlaying());
}

INSTANTIATE_TEST_SUITE_P(Decibels, MixerGroupVolume,
                         ::testing::Values(GroupCase{0.0f, 1.0f}, GroupCase{-6.0206f, 0.5f},
                                           GroupCase{-20.0f, 0.1f}, GroupCase{-80.0f, 0.0f}),
                         [](const auto& info) {
                             // Test names can't hold a minus sign or a point, so -6.0206 becomes
                             // "Minus6dB". Two cases with the same whole number would clash.
                             return "Minus" + std::to_string(static_cast<int>(-info.param.dB)) + "dB";
                         });

TEST_F(AudioSourceTest, ParentGroupScalesItsChildren) {
    engine::AudioMixer mixer;
    auto music = mixer.AddGroup("Music");
    ASSERT_TRUE(mixer.ExposeVolume("MasterVolume", mixer.Master()));
    AudioSource source;
    source.clip = ConstantClip("Music", 0.2f, 1.0);
    source.outputAudioMixerGroup = music;
    source.Play();
    float full = Level(0.05);
    // Turns down Master although the source is routed to Music, so the silence has to come through
    // the parent.
    mixer.SetFloat("MasterVolume", -80.0f);
    Level(0.01);
    EXPECT_EQ(Level(0.05), 0.0f);
    // Confirms that there was something to silence, since the check before it would also pass if
    // nothing had played.
    EXPECT_GT(full, 0.0f);
}

TEST_F(AudioSourceTest, ListenerPauseHaltsAllButIgnoringSources) {
    AudioSource held;
    held.clip = ConstantClip("Engine", 0.2f, 1.0);
    AudioSource ignoring;
    ignoring.clip = ConstantClip("Menu", 0.1f, 1.0);
    ignoring.ignoreListenerPause = true;
    held.Play();
    ignoring.Play();
    float both = Level(0.1);

    AudioListener::pause = true;
    // The held source gives 0.2 of the total 0.3 and the ignoring one 0.1, so a third remains. The
    // held position stays at 0.1 s while the other moves on to 0.2 s.
    EXPECT_NEAR(Level(0.1), both / 3.0f, both * 0.01f);
    EXPECT_NEAR(held.time(), 0.1f, 1e-3f);
    EXPECT_NEAR(ignoring.time(), 0.2f, 1e-3f);
    // Held by the listener, not stopped.
    EXPECT_TRUE(held.isPlaying());

    // The flag is static, so leaving it set would hold back sounds beyond these two sources.
    AudioListener::pause = false;
    EXPECT_NEAR(Level(0.1), both, both * 0.01f);
    EXPECT_NEAR(held.time(), 0.2f, 1e-3f);
}

TEST_F(AudioSourceTest, SourceStartedDuringListenerPauseWaitsForIt) {
    AudioListener::pause = true;
    AudioSource source;
    source.clip = ConstantClip("Engine", 0.2f, 1.0);
    source.Play();
    EXPECT_EQ(Level(0.05), 0.0f);
    AudioListener::pause = false;
    EXPECT_GT(Level(0.05), 0.0f);
    // Only the 0.05 s after the release count; the clip begins at its start and has lost nothing
    // to the pause.
    EXPECT_NEAR(source.time(), 0.05f, 1e-3f);
}

TEST_F(AudioSourceTest, ListenerVolumeSparesIgnoringSources) {
    AudioSource scaled;
    scaled.clip = ConstantClip("Engine", 0.2f, 2.0);
    AudioSource ignoring;
    ignoring.clip = ConstantClip("Menu", 0.1f, 2.0);
    ignoring.ignoreListenerVolume = true;
    scaled.Play();
    ignoring.Play();
    float full = Level(0.05);

    struct Case {
        float volume;
        float share; // of the full level
    };
    // The scaled source is two thirds of the full level and the ignoring one a third. At volume
    // 0.5 that makes 1/3 + 1/3, and at 0 just the ignoring third. Ending on 1.0 puts the shared
    // listener volume back.
    for (Case c : {Case{0.5f, 2.0f / 3.0f}, Case{0.0f, 1.0f / 3.0f}, Case{1.0f, 1.0f}}) {
        SCOPED_TRACE(c.volume);
        AudioListener::volume = c.volume;
        Level(0.01);
        EXPECT_NEAR(Level(0.05), full * c.share, full * 0.01f);
    }
}

TEST_F(AudioSourceTest, TimeSeeks) {
    // Silent for half a second, then a steady level: where playback is shows in the output.
    std::vector<float> samples(audio_testing::kRate, 0.0f);
    // One second of mono sound, silent up to 0.5 s, so a level above zero means that playback is
    // in the second half.
    std::fill(samples.begin() + audio_testing::kRate / 2, samples.end(), 0.25f);
    engine::AudioClip clip = engine::AudioClip::FromPcm("Steps", audio_testing::kRate, 1, samples).clip;

    for (bool whilePlaying : {true, false}) {
        SCOPED_TRACE(whilePlaying ? "seek while playing" : "seek before playing");
        AudioSource source;
        source.clip = clip;
        if (whilePlaying) {
            source.Play();
            EXPECT_EQ(Level(0.05), 0.0f);
        }
        // Lands in the audible half. When the source isn't playing yet, the position is kept and
        // the following Play starts from it.
        source.SetTime(0.6f);
        EXPECT_NEAR(source.time(), 0.6f, 1e-3f);
        if (!whilePlaying) {
            EXPECT_FALSE(source.isPlaying());
            source.Play();
        }
        EXPECT_GT(Level(0.05), 0.0f);
        EXPECT_NEAR(source.time(), 0.65f, 1e-3f);

        // Seeks backwards into the silent half; the next block must be zero from its first sample,
        // with nothing left over from the old position.
        source.SetTime(0.1f);
        EXPECT_EQ(Level(0.05), 0.0f);
        EXPECT_NEAR(source.time(), 0.15f, 1e-3f);
    }
}

TEST_F(AudioSourceTest, SeekPastTheEndStaysInsideTheClip) {
    AudioSource source;
    source.clip = ConstantClip("Tone", 0.25f, 0.5);
    // The clip is half a second long, so 9 s is held to its end and a negative time to its start.
    // No Play is needed for either.
    source.SetTime(9.0f);
    EXPECT_LE(source.time(), 0.5f);
    source.SetTime(-1.0f);
    EXPECT_EQ(source.time(), 0.0f);
}

TEST_F(AudioSourceTest, PauseHoldsThePlaceAndUnPauseCarriesOn) {
    AudioSource source;
    source.clip = ConstantClip("Music", 0.2f, 1.0);
    source.Play();
    float playing = Level(0.1);
    source.Pause();
    // A paused source reports that it isn't playing, whereas one held by the listener's pause
    // still does.
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(Level(0.1), 0.0f);
    EXPECT_NEAR(source.time(), 0.1f, 1e-3f);
    source.UnPause();
    EXPECT_TRUE(source.isPlaying());
    EXPECT_NEAR(Level(0.1), playing, playing * 0.01f);
    // Adds up the 0.1 s before the pause and the 0.1 s after it; the silent block in between
    // doesn't count.
    EXPECT_NEAR(source.time(), 0.2f, 1e-3f);
}

TEST_F(AudioSourceTest, MutedSourceKeepsPlayingSilently) {
    AudioSource source;
    source.clip = ConstantClip("Music", 0.2f, 1.0);
    source.mute = true;
    source.Play();
    EXPECT_EQ(Level(0.1), 0.0f);
    EXPECT_TRUE(source.isPlaying());
    // Muting takes away the sound but not the progress, so unmuting joins the clip where it would
    // have been.
    EXPECT_NEAR(source.time(), 0.1f, 1e-3f);
    source.mute = false;
    Level(0.01);
    EXPECT_GT(Level(0.05), 0.0f);
}

TEST_F(AudioSourceTest, SpatialBlendPlacesTheSource) {
    struct Case {
        float blend;
        float x;
        int louder; // -1 left, 0 neither, 1 right
    };
    // With blend 0 the position has no effect and both sides match. A half blend must already lean
    // clearly to the source's side.
    for (Case c : {Case{0.0f, 5.0f, 0}, Case{1.0f, 5.0f, 1}, Case{1.0f, -5.0f, -1}, Case{0.5f, 5.0f, 1}}) {
        SCOPED_TRACE(testing::Message() << "blend " << c.blend << " at x " << c.x);
        AudioSource source;
        source.clip = ConstantClip("Siren", 0.25f, 1.0);
        source.spatialBlend = c.blend;
        source.position = {c.x, 0.0f, 0.0f};
        source.Play();
        // Rendered directly because Level gives one number, and here the two channels have to be
        // compared.
        std::vector<float> mix = engine::AudioDevice::RenderLoopback(Frames(0.05));
        double left = 0.0;
        double right = 0.0;
        // Samples alternate left and right, so the loop steps by whole frames.
        for (size_t i = 0; i + 1 < mix.size(); i += 2) {
            left += std::abs(mix[i]);
            right += std::abs(mix[i + 1]);
        }
        // Needed for the centred case, where two silent channels would also count as equal.
        ASSERT_GT(left + right, 0.0);
        if (c.louder == 0) {
            EXPECT_NEAR(left, right, 1e-3 * (left + right));
        } else {
            // The nearer side must be at least one and a half times as loud, which leaves the
            // exact panning curve open.
            EXPECT_GT(c.louder > 0 ? right : left, 1.5 * (c.louder > 0 ? left : right));
        }
        source.Stop();
    }
}

TEST_F(AudioSourceTest, LinearRolloffFadesFromTheMinimumToSilenceAtTheMaximum) {
    // In front of the listener, so panning leaves both channels alike; levels relative to full volume.
    auto levelAt = [&](engine::AudioRolloffMode mode, float distance) {
        // A new source for each reading, so no gain or position carries over from the previous
        // distance. The short first block lets the gain settle before the level is read.
        AudioSource source;
        source.clip = ConstantClip("Engine", 0.25f, 1.0);
        source.spatialBlend = 1.0f;
        source.rolloffMode = mode;
        source.minDistance = 0.5f;
        source.maxDistance = 35.0f;
        source.position = {0.0f, 0.0f, -distance};
        source.Play();
        Level(0.01);
        float level = Level(0.05);
        source.Stop();
        return level;
    };
    using Mode = engine::AudioRolloffMode;
    // Closer than minDistance, where nothing is taken off yet, so this is the reference for the
    // shares below.
    float full = levelAt(Mode::Linear, 0.25f);
    ASSERT_GT(full, 0.0f);
    struct Case {
        float distance;
        float share;
    };
    for (Case c :
         {Case{0.5f, 1.0f}, Case{17.75f, 0.5f}, Case{26.375f, 0.25f}, Case{35.0f, 0.0f}, Case{80.0f, 0.0f}}) {
        SCOPED_TRACE(testing::Message() << "at " << c.distance);
        // The share is (35 - distance) / (35 - 0.5): at 17.75 that is 17.25 / 34.5, or 0.5, and at
        // 26.375 it is 0.25. Beyond 35 it stays at zero and doesn't turn negative.
        EXPECT_NEAR(levelAt(Mode::Linear, c.distance) / full, c.share, 0.02f);
    }
    // The default fades as minDistance over distance and never to silence.
    EXPECT_NEAR(levelAt(Mode::Logarithmic, 5.0f) / full, 0.1f, 0.02f);
    // Well past maxDistance yet still audible: 0.5 / 80 is about 0.006 of the full level.
    EXPECT_GT(levelAt(Mode::Logarithmic, 80.0f), 0.0f);
}

TEST_F(AudioSourceTest, PlayLogRecordsWhatWasAskedFor) {
    engine::AudioMixer mixer;
    AudioSource source;
    source.name = "Car";
    source.clip = ConstantClip("Engine", 0.2f, 1.0);
    source.outputAudioMixerGroup = mixer.AddGroup("SFX");
    source.volume = 0.5f;
    source.loop = true;
    source.Play();
    source.PlayOneShot(ConstantClip("Honk", 0.2f, 0.1), 0.5f);
    // Recorded with no device too: game logic can be checked headless without mixing.
    engine::AudioDevice::Close();
    AudioSource silent;
    silent.clip = ConstantClip("Click", 0.2f, 0.1);
    silent.Play();

    const auto& plays = engine::AudioPlayLog::Entries();
    // The count includes the play made without a device, and it assumes that the log was empty
    // when the test began.
    ASSERT_EQ(plays.size(), 3u);
    EXPECT_EQ(plays[0].clip, "Engine");
    EXPECT_EQ(plays[0].source, "Car");
    EXPECT_EQ(plays[0].group, "SFX");
    EXPECT_FLOAT_EQ(plays[0].volume, 0.5f);
    EXPECT_TRUE(plays[0].loop);
    EXPECT_FALSE(plays[0].oneShot);
    EXPECT_EQ(plays[1].clip, "Honk");
    // The logged volume is the product of the source's 0.5 and the shot's own 0.5. Looping is
    // logged as false, although the source loops, because a one-shot plays through once.
    EXPECT_FLOAT_EQ(plays[1].volume, 0.25f);
    EXPECT_FALSE(plays[1].loop);
    EXPECT_TRUE(plays[1].oneShot);
    EXPECT_EQ(plays[2].clip, "Click");
    // A source without a group is logged with an empty group name.
    EXPECT_EQ(plays[2].group, "");
    EXPECT_FALSE(silent.isPlaying());

    engine::AudioPlayLog::Clear();
    EXPECT_TRUE(engine::AudioPlayLog::Entries().empty());
}

TEST_F(AudioSourceTest, PlayWithoutClipDoesNothing) {
    AudioSource source;
    source.Play();
    EXPECT_FALSE(source.isPlaying());
    // Started after the plain Play, so the message found below belongs to PlayOneShot. Neither
    // call leaves an entry in the play log.
    engine::LogCapture log;
    source.PlayOneShot(engine::AudioClip());
    EXPECT_TRUE(log.Contains("PlayOneShot without a clip"));
    EXPECT_TRUE(engine::AudioPlayLog::Entries().empty());
    EXPECT_EQ(Level(0.05), 0.0f);
}

TEST_F(AudioSourceTest, SourceDestroyedMidSoundGoesQuiet) {
    auto source = std::make_unique<AudioSource>();
    source->clip = ConstantClip("Music", 0.2f, 1.0);
    source->Play();
    source->PlayOneShot(ConstantClip("Click", 0.2f, 1.0));
    Level(0.05);
    // Destroying the source has to end both its clip and its one-shot. Each had most of its second
    // left, so neither could have finished by itself.
    source.reset();
    EXPECT_EQ(Level(0.05), 0.0f);
}

TEST_F(AudioSourceTest, ClipReplacedWhilePlayingKeepsTheOldSoundUntilNextPlay) {
    AudioSource source;
    source.clip = ConstantClip("First", 0.2f, 1.0);
    source.Play();
    float first = Level(0.05);
    // The only handle to the first clip goes: the voice keeps its samples alive.
    source.clip = ConstantClip("Second", 0.1f, 1.0);
    EXPECT_NEAR(Level(0.05), first, first * 0.01f);
    source.Play();
    // Half of the first level, as 0.1 is to 0.2. Had the old voice kept sounding beside the new
    // one, this would be one and a half times the first.
    EXPECT_NEAR(Level(0.05), first / 2.0f, first * 0.01f);
}

TEST_F(AudioSourceTest, MoreOneShotsThanVoicesCutTheOldest) {
    engine::LogCapture log;
    AudioSource source;
    // So quiet that 32 of them add up to at most 0.32, well below full scale, where the sum would
    // no longer grow evenly. They last a second, so none ends before the level is read.
    engine::AudioClip click = ConstantClip("Click", 0.01f, 1.0);
    for (int i = 0; i < 40; ++i) {
        source.PlayOneShot(click);
    }
    float level = Level(0.05);
    float one = 0.0f;
    {
        AudioSource alone;
        // Silences the crowd first, so that the next level is that of a single voice.
        source.Stop();
        alone.PlayOneShot(click);
        one = Level(0.05);
    }
    // Of 40 shots 32 are heard. The tolerance of half a voice is tight enough to tell 32 from 31
    // or 33.
    EXPECT_NEAR(level, one * 32.0f, one * 0.5f);
    // Eight shots went beyond the limit, but the message is logged a single time.
    EXPECT_EQ(log.Count("one-shot voices busy"), 1u);
}

} // namespace
