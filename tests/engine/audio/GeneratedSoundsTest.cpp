/*
 * Checks the sound files the game loads by name: that they decode, have a sensible length and
 * level, differ from one another, and loop without a click or a fade. It also runs the sound
 * generator into a temporary folder and compares its files byte for byte with the ones in use.
 * AllSounds joins the three name lists that drive these checks, so a sound added to a list is
 * covered by them. The last test redirects the process-wide sounds folder and must put it back,
 * because the other tests load from it.
 */
#include "engine/audio/AudioAssets.h"
#include "tests/support/TempDir.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using engine::AudioAssets;

// The sounds the game asks for by name.
const std::vector<std::string> kEffects = {"Click",
                                           "Buy",
                                           "NoCoins",
                                           "TabToRide",
                                           "BuyBatts",
                                           "BuyCar",
                                           "BuyCoins",
                                           "SnapShot",
                                           "RewardStar1",
                                           "RewardStar2",
                                           "RewardStar3",
                                           "NoBatts",
                                           "LowGas",
                                           "ClaimCoin",
                                           "ClaimGas",
                                           "Colorize",
                                           "DailyBonus",
                                           "HitCivil",
                                           "HitPolice",
                                           "CarEngineStart",
                                           "HitDynamObject1",
                                           "HitDynamObject2",
                                           "HitDynamObject3",
                                           "HitDynamObject4",
                                           "HitDynamObject5",
                                           "HitDynamObject6",
                                           "HitStatic1",
                                           "HitStatic2",
                                           "HitStatic3",
                                           "HitStatic4",
                                           "CivilColorize",
                                           "UnlockMap",
                                           "PoliceHorn",
                                           "PUPBrushUP",
                                           "PUPCopFreezerStart",
                                           "PUPEnd",
                                           "PUPInvisibility",
                                           "PUPTurbo",
                                           "TankShot",
                                           "Honk",
                                           "MpWinner",
                                           "MpLoser",
                                           "Mp321Counting",
                                           "MpLockCounting",
                                           "MpGameStart",
                                           "MpLock"};
// Played looping: they must run from their end straight into their start.
const std::vector<std::string> kLoops = {"Painting",
                                         "CoinsLoop",
                                         "CarEngineIdle",
                                         "CarEngineDamagedLoop",
                                         "Police",
                                         "CivilRoamingEngine",
                                         "CivilTrashEngine",
                                         "CarEngineDamagedEXH",
                                         "CarEngineDamagedGLG",
                                         "TurnSlideChannel1",
                                         "TurnSlideChannel2",
                                         "PUPCopFreezerLoop"};
// These are also checked as loops. The length check picks out music by the prefix \"MenuMusic\",
// so a track named otherwise would be held to the limit for short sounds.
const std::vector<std::string> kMusic = {"MenuMusic1", "MenuMusic2", "MenuMusic3"};

std::vector<std::string> AllSounds() {
    std::vector<std::string> all = kEffects;
    all.insert(all.end(), kLoops.begin(), kLoops.end());
    all.insert(all.end(), kMusic.begin(), kMusic.end());
    return all;
}

// Reads a whole file in binary mode. The size is asked for through an error code, so a path
// without one gives an empty string instead of an exception.
std::string Bytes(const std::filesystem::path& path) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    std::string bytes(ec ? 0 : size, '\0');
    std::ifstream(path, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// Root mean square in sample units: a constant 100 gives 100. An empty span gives 0, which avoids
// dividing by zero.
double Rms(std::span<const int16_t> samples) {
    double sum = 0.0;
    for (int16_t s : samples) {
        // Summed as double, because two squares of -32768 already exceed what a 32-bit int holds.
        sum += static_cast<double>(s) * s;
    }
    return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

TEST(GeneratedSoundsTest, EverySoundExistsDecodesAndSoundsLikeItself) {
    // Keyed by content, so a sound copied under a second name is found on insertion, without
    // comparing all pairs.
    std::map<std::string, std::string> byContent; // decoded samples -> the sound that has them
    for (const std::string& name : AllSounds()) {
        SCOPED_TRACE(name);
        engine::AudioClipResult result = AudioAssets::LoadSound(name);
        // Ends the whole test, as the checks below need a decoded clip.
        ASSERT_TRUE(result) << result.error;
        const engine::AudioClip& clip = result.clip;
        EXPECT_EQ(clip.Name(), name);
        EXPECT_EQ(clip.SampleRate(), 44100);
        EXPECT_EQ(clip.Channels(), 1);
        bool music = name.starts_with("MenuMusic");
        if (music) {
            // Music must last 10 to 20 s; the other sounds, loops included, more than 0.01 s and
            // at most 3 s.
            EXPECT_GE(clip.Length(), 10.0f);
            EXPECT_LE(clip.Length(), 20.0f);
        } else {
            EXPECT_GT(clip.Length(), 0.01f);
            EXPECT_LE(clip.Length(), 3.0f);
        }
        // Two percent of full scale, about 655 in sample units.
        EXPECT_GT(Rms(clip.Samples()), 0.02 * 32768) << "too quiet to hear";

        // The length is passed in bytes, twice the sample count, so zero bytes inside the audio do
        // not cut the key short.
        std::string content(reinterpret_cast<const char*>(clip.Samples().data()),
                            clip.Samples().size_bytes());
        // When the key exists, emplace keeps the old entry, so the message names the sound that
        // had these samples first.
        auto [it, added] = byContent.emplace(content, name);
        EXPECT_TRUE(added) << "same samples as " << it->second;
    }
}

TEST(GeneratedSoundsTest, LoopsJoinWithoutASeam) {
    // Music is played round as well, so it must meet the same rules as the loops.
    std::vector<std::string> loops = kLoops;
    loops.insert(loops.end(), kMusic.begin(), kMusic.end());
    for (const std::string& name : loops) {
        SCOPED_TRACE(name);
        engine::AudioClipResult result = AudioAssets::LoadSound(name);
        ASSERT_TRUE(result) << result.error;
        std::span<const int16_t> s = result.clip.Samples();
        // Leaves room for the two windows of 2205 samples below without overlap, and makes front
        // and back valid.
        ASSERT_GT(s.size(), 4410u);

        // The step from the last sample to the first is no bigger than steps inside the sound: no click.
        int largestStep = 0;
        for (size_t i = 1; i < s.size(); ++i) {
            // The samples are promoted to int before subtracting, so even a step of 65535 fits.
            largestStep = std::max(largestStep, std::abs(s[i] - s[i - 1]));
        }
        // If the largest step inside is 900, an end at 300 and a start at -200 pass, since the
        // join is a step of 500.
        EXPECT_LE(std::abs(s.front() - s.back()), largestStep);

        // Neither end fades: a loop that dies away at its end pulses when repeated.
        const size_t window = 2205; // 50 ms
        double whole = Rms(s);
        // A quarter of the overall level is about 12 dB down, which leaves room for natural swings
        // in the sound.
        EXPECT_GT(Rms(s.first(window)), 0.25 * whole);
        EXPECT_GT(Rms(s.last(window)), 0.25 * whole);
    }
}

TEST(GeneratedSoundsTest, GeneratorWritesTheSameBytesEveryTime) {
    testing_support::TempDir dir;
    // Both paths are quoted so that a space in either does not split the argument. The output
    // folder is the generator's one argument.
    std::string command = std::string("\"") + QUILLORY_SOUNDGEN + "\" \"" + dir.Path().string() + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::set<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        // Collects bare file names. The loop below looks up the listed sounds, so extra files in
        // the folder do not fail the test.
        written.insert(entry.path().filename().string());
    }
    for (const std::string& name : AllSounds()) {
        SCOPED_TRACE(name);
        std::string file = name + ".wav";
        // Checked first, because Bytes gives an empty string for a file that is not there.
        ASSERT_TRUE(written.contains(file));
        // Compares inside EXPECT_TRUE, so a mismatch does not print two whole audio files as
        // EXPECT_EQ would.
        EXPECT_TRUE(Bytes(dir.Path() / file) == Bytes(AudioAssets::SoundPath(name)));
    }
    EXPECT_EQ(Bytes(dir.Path() / "sounds.txt"), Bytes(AudioAssets::SoundsDir() / "sounds.txt"));
}

TEST(GeneratedSoundsTest, SoundsDirHonoursOverrides) {
    // Taken before any override, to compare with at the end.
    const std::filesystem::path built = AudioAssets::SoundsDir();
    EXPECT_TRUE(std::filesystem::exists(built / "Click.wav")) << built;

    ::setenv("QUILLORY_SOUNDS_DIR", "/tmp/quillory-env-sounds", 1);
    // The folder was already asked for above, so this also shows that the variable is read again
    // and not remembered from the first call.
    EXPECT_EQ(AudioAssets::SoundsDir(), "/tmp/quillory-env-sounds");
    EXPECT_EQ(AudioAssets::SoundPath("Honk"), "/tmp/quillory-env-sounds/Honk.wav");
    // The variable is still set here, so this shows that a folder set in code wins over it.
    AudioAssets::SetSoundsDir("/tmp/quillory-set-sounds");
    EXPECT_EQ(AudioAssets::SoundsDir(), "/tmp/quillory-set-sounds");
    engine::AudioClipResult missing = AudioAssets::LoadSound("Honk");
    EXPECT_FALSE(missing);
    // The error must carry the full path tried, which tells the reader which folder was in force.
    EXPECT_NE(missing.error.find("/tmp/quillory-set-sounds/Honk.wav"), std::string::npos) << missing.error;

    // Both overrides have to go: with either left in place, sounds would still be looked up in a
    // folder made up for this test.
    AudioAssets::ResetSoundsDir();
    ::unsetenv("QUILLORY_SOUNDS_DIR");
    EXPECT_EQ(AudioAssets::SoundsDir(), built);
}

} // namespace
