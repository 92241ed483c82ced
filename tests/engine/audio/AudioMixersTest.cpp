/*
 * Checks how mixers are loaded from JSON files, cached by name and reported when they can't be
 * used. A test writes a file under the assets' mixers directory, then asks AudioMixers for it by
 * name, which parses it on the first request and hands out the same object afterwards. That cache
 * lasts until the engine restarts, so files must be written before the first Find. The
 * parameterised suite feeds in broken files and compares the logged reason, and the last test
 * calls the parser directly.
 */
#include "engine/audio/AudioMixers.h"

#include "engine/core/Log.h"
#include "tests/support/EngineFixture.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

using engine::AudioMixers;

class AudioMixersTest : public testing_support::EngineFixture {
protected:
    // The stream is a temporary, closed at the end of the statement, so the file is complete when
    // the method returns. The directory may exist already, which create_directories accepts.
    void WriteMixer(const std::string& name, const std::string& json) {
        std::filesystem::create_directories(AssetsDir() / "mixers");
        std::ofstream(AssetsDir() / "mixers" / (name + ".json"), std::ios::binary) << json;
    }
};

// Covers the defaults as well as the settings: Engines gives no volume and gets 0 dB, Music gives
// no parent and goes under Master. The parameter "Volume" leads to Sounds, so parameter names need
// not match group names.
constexpr const char* kMain = R"({
  "groups": [ { "name": "Sounds", "parent": "Master", "volume": -6 },
              { "name": "Engines", "parent": "Sounds" },
              { "name": "Music" } ],
  "exposed": { "Volume": "Sounds", "MusicVolume": "Music" }
})";

TEST_F(AudioMixersTest, AssetBuildsItsGroupsAndExposedParameters) {
    WriteMixer("Main", kMain);
    auto mixer = AudioMixers::Find("Main");
    ASSERT_NE(mixer, nullptr);
    EXPECT_EQ(mixer->Name(), "Main");
    auto sounds = mixer->FindGroup("Sounds");
    auto engines = mixer->FindGroup("Engines");
    ASSERT_NE(sounds, nullptr);
    ASSERT_NE(engines, nullptr);
    EXPECT_EQ(sounds->Parent(), mixer->Master());
    EXPECT_EQ(engines->Parent(), sounds);
    EXPECT_EQ(mixer->FindGroup("Music")->Parent(), mixer->Master());
    EXPECT_FLOAT_EQ(sounds->VolumeDb(), -6.0f);
    EXPECT_FLOAT_EQ(engines->VolumeDb(), 0.0f);

    ASSERT_TRUE(mixer->SetFloat("Volume", -80.0f));
    EXPECT_FLOAT_EQ(sounds->VolumeDb(), -80.0f);
    ASSERT_TRUE(mixer->SetFloat("MusicVolume", -3.0f));
    EXPECT_FLOAT_EQ(mixer->FindGroup("Music")->VolumeDb(), -3.0f);

    // One mixer for the run: what was set on it is what the next finder sees.
    EXPECT_EQ(AudioMixers::Find("Main"), mixer);
    EXPECT_EQ(AudioMixers::FindGroup("Main/Engines"), engines);
    // A path without a slash names the mixer alone and yields its Master group.
    EXPECT_EQ(AudioMixers::FindGroup("Main"), mixer->Master());
}

TEST_F(AudioMixersTest, NewEngineStartsWithFreshMixers) {
    WriteMixer("Main", kMain);
    auto first = AudioMixers::Find("Main");
    ASSERT_NE(first, nullptr);
    // Changes the live mixer, not its file, so a fresh load can be told apart by its -6 dB.
    first->SetFloat("Volume", -80.0f);
    RestartEngine();
    auto second = AudioMixers::Find("Main");
    ASSERT_NE(second, nullptr);
    // The test still holds the first mixer, so its address can't be reused and the comparison is
    // reliable.
    EXPECT_NE(second, first);
    float volume = 0.0f;
    ASSERT_TRUE(second->GetFloat("Volume", volume));
    EXPECT_FLOAT_EQ(volume, -6.0f);
}

TEST_F(AudioMixersTest, MixerMadeInCodeIsFoundByName) {
    // A file with the same name exists and has no Voices group, so finding Voices below proves
    // that the registered mixer is used in place of the file.
    WriteMixer("Main", kMain);
    auto mine = std::make_shared<engine::AudioMixer>("Main");
    mine->AddGroup("Voices");
    AudioMixers::Register(mine);
    EXPECT_EQ(AudioMixers::Find("Main"), mine);
    EXPECT_NE(AudioMixers::FindGroup("Main/Voices"), nullptr);
}

TEST_F(AudioMixersTest, MissingMixerOrGroupIsReportedOnceAndFindsNothing) {
    WriteMixer("Main", kMain);
    engine::LogCapture log;
    EXPECT_EQ(AudioMixers::Find("Radio"), nullptr);
    EXPECT_EQ(AudioMixers::Find("Radio"), nullptr);
    EXPECT_EQ(AudioMixers::FindGroup("Radio/Sounds"), nullptr);
    // Three lookups failed, two by mixer and one by group path, and they share this single line.
    EXPECT_EQ(log.Count("mixer 'Radio' is unavailable: mixers/Radio.json: file not found"), 1u);

    EXPECT_EQ(AudioMixers::FindGroup("Main/Voices"), nullptr);
    EXPECT_TRUE(log.Contains("mixer 'Main' has no group 'Voices'"));
}

// One broken asset: the name becomes the test's suffix, and the message is the part of the log
// line that follows the file's path.
struct BadMixer {
    const char* name;
    const char* json;
    const char* message;
};

class AudioMixerAssetErrors : public AudioMixersTest, public ::testing::WithParamInterface<BadMixer> {};

TEST_P(AudioMixerAssetErrors, AreRejectedWithAClearReason) {
    WriteMixer("Broken", GetParam().json);
    engine::LogCapture log;
    EXPECT_EQ(AudioMixers::Find("Broken"), nullptr);
    EXPECT_TRUE(
        log.Contains(std::string("mixer 'Broken' is unavailable: mixers/Broken.json: ") + GetParam().message))
        << (log.Lines().empty() ? std::string("no log") : log.Lines().back().text);
}

// Groups are read in order, so a parent must come before its children, and messages count from
// zero: a repeated second entry is reported as groups[1]. The suffix function needs names that are
// unique and made of letters, digits or underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(
    Assets, AudioMixerAssetErrors,
    ::testing::Values(
        BadMixer{"Malformed", R"({"groups": [)", "malformed JSON"},
        BadMixer{"NotAnObject", "[1, 2]", "a mixer is an object"},
        BadMixer{"GroupsNotAList", R"({"groups": {"name": "Sounds"}})", "groups: expected an array"},
        BadMixer{"NamelessGroup", R"({"groups": [{"parent": "Master"}]})", "groups[0]: a group needs a name"},
        BadMixer{"ParentAfterChild",
                 R"({"groups": [{"name": "Engines", "parent": "Sounds"}, {"name": "Sounds"}]})",
                 "groups[0]: parent 'Sounds' is not listed before it"},
        BadMixer{"GroupTwice", R"({"groups": [{"name": "Sounds"}, {"name": "Sounds"}]})",
                 "groups[1]: group 'Sounds' is listed twice"},
        BadMixer{"VolumeAsText", R"({"groups": [{"name": "Sounds", "volume": "loud"}]})",
                 "groups[0]: volume: expected dB as a number"},
        BadMixer{"ExposedUnknownGroup", R"({"groups": [{"name": "Sounds"}], "exposed": {"Volume": "Music"}})",
                 "exposed: Volume: no such group"},
        BadMixer{"ExposedNotAMap", R"({"exposed": ["Volume"]})",
                 "exposed: expected parameter names with their groups"}),
    [](const auto& info) { return std::string(info.param.name); });

// Takes the text directly, so it needs neither the engine fixture nor a file. 1e300 fits a double
// but not a float, and such a volume is brought to the end of the range instead of being rejected.
TEST(AudioMixersParse, VolumesBeyondTheRangeAreClamped) {
    auto parsed = AudioMixers::Parse(
        "Loud", R"({"groups": [{"name": "A", "volume": 1e300}, {"name": "B", "volume": -1e300}]})", "test");
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_FLOAT_EQ(parsed.value()->FindGroup("A")->VolumeDb(), engine::AudioMixerGroup::kMaxDb);
    EXPECT_FLOAT_EQ(parsed.value()->FindGroup("B")->VolumeDb(), engine::AudioMixerGroup::kSilenceDb);
}

} // namespace
