/*
 * Checks the mixer's volume arithmetic and its group tree without any audio device. Volumes are
 * set in decibels, either on a group or through an exposed parameter name that leads to it, and a
 * group's gain is its own multiplied by those of its parents up to Master. Refused calls report it
 * by false or null and leave earlier values in place.
 */
#include "engine/audio/AudioMixer.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using engine::AudioMixer;
using engine::AudioMixerGroup;

TEST(AudioMixerTest, DecibelsBecomeGain) {
    struct Case {
        float dB;
        float gain;
    };
    // Gain is 10^(dB / 20), so -20 dB gives 0.1 and 20 dB gives 10. From -80 dB down it counts as
    // silence, and NAN is expected to be silent too.
    for (Case c : {Case{0.0f, 1.0f}, Case{-6.0206f, 0.5f}, Case{-20.0f, 0.1f}, Case{20.0f, 10.0f},
                   Case{-80.0f, 0.0f}, Case{-200.0f, 0.0f}, Case{NAN, 0.0f}}) {
        SCOPED_TRACE(c.dB);
        EXPECT_NEAR(AudioMixerGroup::DbToGain(c.dB), c.gain, 1e-4f);
    }
}

TEST(AudioMixerTest, ExposedParameterSetsAndReadsTheGroupVolume) {
    AudioMixer mixer;
    auto music = mixer.AddGroup("Music");
    ASSERT_NE(music, nullptr);
    ASSERT_TRUE(mixer.ExposeVolume("MusicVolume", music));

    struct Case {
        float set;
        float read; // clamped to the group's range
    };
    for (Case c : {Case{-12.5f, -12.5f}, Case{-80.0f, -80.0f}, Case{-300.0f, -80.0f}, Case{40.0f, 20.0f}}) {
        SCOPED_TRACE(c.set);
        EXPECT_TRUE(mixer.SetFloat("MusicVolume", c.set));
        float value = 1.0f;
        EXPECT_TRUE(mixer.GetFloat("MusicVolume", value));
        EXPECT_FLOAT_EQ(value, c.read);
        EXPECT_FLOAT_EQ(music->VolumeDb(), c.read);
    }

    // A value no call would produce, so a failed GetFloat can be seen to leave its output alone.
    float value = 3.0f;
    EXPECT_FALSE(mixer.SetFloat("Volume", -10.0f));
    EXPECT_FALSE(mixer.GetFloat("Volume", value));
    EXPECT_FLOAT_EQ(value, 3.0f);
    EXPECT_FALSE(mixer.SetFloat("MusicVolume", NAN));
    // Still the 20 dB that the last table case, 40 clamped, left behind: a refused NAN changes
    // nothing.
    EXPECT_FLOAT_EQ(music->VolumeDb(), 20.0f);
}

TEST(AudioMixerTest, GroupsFormATreeUnderMaster) {
    AudioMixer mixer;
    auto sfx = mixer.AddGroup("SFX");
    auto engines = mixer.AddGroup("Engines", sfx);
    ASSERT_NE(engines, nullptr);
    EXPECT_EQ(engines->Parent(), sfx);
    EXPECT_EQ(sfx->Parent(), mixer.Master());
    EXPECT_EQ(mixer.FindGroup("Engines"), engines);
    EXPECT_EQ(mixer.FindGroup("Voices"), nullptr);

    sfx->SetVolumeDb(-6.0206f);
    engines->SetVolumeDb(-6.0206f);
    // Two halvings in a row: 0.5 for SFX times 0.5 for Engines.
    EXPECT_NEAR(engines->Gain(), 0.25f, 1e-4f);
    mixer.Master()->SetVolumeDb(-80.0f);
    // Compared exactly: -80 dB is a true zero and not the 0.0001 of the formula, so it silences
    // the whole branch below Master.
    EXPECT_EQ(engines->Gain(), 0.0f);

    // Names are unique, and groups belong to one mixer.
    EXPECT_EQ(mixer.AddGroup("SFX"), nullptr);
    AudioMixer other;
    EXPECT_EQ(mixer.AddGroup("Stray", other.Master()), nullptr);
    EXPECT_FALSE(mixer.ExposeVolume("OtherVolume", other.Master()));
    EXPECT_TRUE(mixer.ExposeVolume("SFXVolume", sfx));
    // The name already belongs to SFX and is not moved to another group.
    EXPECT_FALSE(mixer.ExposeVolume("SFXVolume", engines));
}

} // namespace
