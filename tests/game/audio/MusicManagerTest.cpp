/*
 * Tests the music manager by what it asks of the audio system and by what can be heard. The play
 * log shows which clip, group and volume were requested, while the level of the loopback mix shows
 * what actually sounds. Each test loads a scene holding the manager through Load or LoadWithHub
 * and then advances it in frames of 0.02 s, so that fades and playback positions can be counted in
 * frames. Tests that compare loudness first replace the clips with constant ones. The play log and
 * the settings store are shared by the whole process, so the fixture starts each test with fresh
 * ones.
 */
#include "game/audio/MusicManager.h"

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixers.h"
#include "engine/audio/AudioPlayLog.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/storage/SettingsStore.h"
#include "game/settings/GameSettings.h"
#include "tests/support/AuthoredScene.h"
#include "tests/support/EngineFixture.h"

#include <climits>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using engine::AudioPlayLog;
using quillory::GameSettings;
using quillory::MusicManager;
using SoundType = MusicManager::SoundType;

// Reads the file in binary so that the copy is byte for byte the same. A file that cannot be
// opened gives an empty string, not an error.
std::string ReadAsset(const std::string& relative) {
    std::ifstream in(std::filesystem::path(QUILLORY_ASSETS_DIR) / relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The authored manager exactly as the start-up scene gets it.
const std::string& Fragment() {
    // Built once per process and shared; tests that need a variation parse it and edit their own
    // copy.
    static const std::string fragment = testing_support::AuthoredObject("MusicManager").dump();
    return fragment;
}

// A component that asks for the menu music while it wakes, before the manager has: the hub does so
// in the start-up scene.
class EarlyMusicCaller : public engine::Component {
public:
    void Awake() override {
        // Instance has to find the manager before its Awake has run. If it returns null nothing is
        // started, and the test using this component then fails on its music checks.
        if (MusicManager* music = MusicManager::Instance()) {
            music->StartMenuMusic(0.5f, false);
        }
    }
};
// Registration lets a scene's JSON name this component by its type.
ENGINE_COMPONENT(EarlyMusicCaller);

// A headless engine with its audio system on the loopback device, the game's mixer asset, a frame of
// one fixed step (so every frame is one step of a fade) and a fresh settings store.
class MusicManagerTest : public testing_support::EngineFixture {
protected:
    MusicManagerTest() {
        AudioPlayLog::Clear();
        // The mixer file and the settings store are put in place before any scene loads, since the
        // manager looks for its mixer while the scene comes up.
        std::filesystem::create_directories(AssetsDir() / "mixers");
        std::ofstream(AssetsDir() / "mixers" / "Main.json", std::ios::binary)
            << ReadAsset("mixers/Main.json");
        engine::SettingsStore::SetShared(engine::SettingsStore::OpenInMemory());
        // Frame time and fixed step are equal, so a frame count converts directly to time: 25
        // frames are 0.5 s, 50 frames 1 s.
        Engine().SetFrameTime(kStep);
        engine::Time::fixedDeltaTime = kStep;
        audio = std::make_unique<engine::AudioSystem>(Engine());
    }
    ~MusicManagerTest() override {
        // The audio system goes first, while the engine it was built on and the settings store are
        // still there.
        audio.reset();
        engine::SettingsStore::CloseShared();
    }

    static constexpr float kStep = 0.02f;

    // Loads a start-up scene of the given objects followed by the manager, and runs its first frame.
    MusicManager* Load(const std::string& objectsBefore = "", const std::string& manager = Fragment()) {
        // Objects passed in are listed ahead of the manager, so they wake before it. ASSERT macros
        // need a function returning void, so failures here are recorded with EXPECT and the caller
        // may receive null.
        std::string scene =
            R"({"objects": [)" + objectsBefore + (objectsBefore.empty() ? "" : ", ") + manager + "]}";
        EXPECT_TRUE(LoadSceneJson("Loader", scene));
        StepFrames(1);
        MusicManager* music = MusicManager::Instance();
        EXPECT_NE(music, nullptr);
        return music;
    }

    // The hub first, as in the start-up scene: it builds a first-start record and starts the menu music.
    MusicManager* LoadWithHub() {
        // With a GameSettings object in the scene the manager takes its sound and music options
        // from there; tests reach them through hub.
        MusicManager* music = Load(R"({"name": "GameSettings", "components": [{"type": "GameSettings"}]})");
        hub = GameSettings::Instance();
        EXPECT_NE(hub, nullptr);
        return music;
    }

    // The mix of a frame after the next: OpenAL glides to a new gain over one mix.
    float SettledLevel() {
        // The two frames also move every playing sound on by 0.04 s, which tests that check
        // positions have to count.
        StepFrames(2);
        return audio->LastMixLevel();
    }

    // A steady clip in place of a generated sound, so that the mix shows the voices' volumes plainly.
    static engine::AudioClip Steady(const std::string& name, float value, double seconds = 5.0) {
        // Five seconds make 220500 mono samples of the same value. With no waveform to vary, the
        // mix level depends on volume alone and levels can be compared as ratios.
        std::vector<float> samples(static_cast<size_t>(seconds * 44100.0), value);
        return engine::AudioClip::FromPcm(name, 44100, 1, samples).clip;
    }
    static void MakeSteady(MusicManager* music, SoundType type, float value) {
        // Changes the loaded table, so it must follow Load. The clip keeps the type's name, so the
        // play log reads as before.
        music->sounds[static_cast<size_t>(type)].audioClip =
            Steady(std::string(MusicManager::SoundTypeName(type)), value);
    }

    float VolumeDb(MusicManager* music) {
        // Starts at 1, a value no test expects, so a failed read cannot pass for 0 dB.
        float dB = 1.0f;
        EXPECT_TRUE(music->soundMixer->GetFloat("Volume", dB));
        return dB;
    }

    std::unique_ptr<engine::AudioSystem> audio;
    // Stays null unless the test loads with LoadWithHub.
    GameSettings* hub = nullptr;
};

TEST_F(MusicManagerTest, EverySoundTypePlaysItsOwnClipByNumber) {
    MusicManager* music = Load();
    ASSERT_NE(music, nullptr);
    ASSERT_EQ(music->sounds.size(), static_cast<size_t>(MusicManager::SOUND_TYPE_COUNT));
    std::set<std::string> clips;
    for (int i = 0; i < MusicManager::SOUND_TYPE_COUNT; ++i) {
        auto type = static_cast<SoundType>(i);
        std::string name(MusicManager::SoundTypeName(type));
        SCOPED_TRACE(name);
        ASSERT_FALSE(name.empty());
        // A repeated name would leave the set smaller than the number of types, which the check
        // after the loops would catch.
        clips.insert(name);

        MusicManager::Sound row = music->GetSound(type);
        EXPECT_EQ(row.audioClip.Name(), name);
        EXPECT_GT(row.volume, 0.0f);
        EXPECT_LE(row.volume, 1.0f);

        // The one-shot channel keeps its own volume, 1, so the row's volume is what plays.
        AudioPlayLog::Clear();
        // The log is cleared in each round, so exactly one entry has to come from this call.
        music->PlayOneShotSound(type);
        ASSERT_EQ(AudioPlayLog::Entries().size(), 1u);
        const engine::AudioPlay& shot = AudioPlayLog::Entries()[0];
        EXPECT_EQ(shot.clip, name);
        EXPECT_EQ(shot.group, "Sounds");
        EXPECT_TRUE(shot.oneShot);
        EXPECT_FLOAT_EQ(shot.volume, row.volume);
    }
    for (int i = 0; i < MusicManager::SOUND_TYPE_COUNT; ++i) {
        auto type = static_cast<SoundType>(i);
        std::string name(MusicManager::SoundTypeName(type));
        SCOPED_TRACE(name);
        AudioPlayLog::Clear();
        // Both replacing channels are tried with the same type: each adds one entry that is not a
        // one-shot, which makes two.
        music->PlaySound(type);
        music->PlayPowerUPSound(type);
        const auto& plays = AudioPlayLog::Entries();
        ASSERT_EQ(plays.size(), 2u);
        for (const engine::AudioPlay& play : plays) {
            EXPECT_EQ(play.clip, name);
            EXPECT_EQ(play.group, "Sounds");
            EXPECT_FALSE(play.oneShot);
            EXPECT_FLOAT_EQ(play.volume, music->GetSound(type).volume);
        }
    }
    // Every number names a sound of its own.
    EXPECT_EQ(clips.size(), static_cast<size_t>(MusicManager::SOUND_TYPE_COUNT));
    // Callers compute numbers, so the values are fixed.
    struct Named {
        int number;
        const char* name;
    };
    // Samples from the start, middle and end of the table. A caller adding 5 to 25 must get 30,
    // the sixth HitDynamObject, so the runs have to stay unbroken. The numbers 58 and -1 lie just
    // outside and have an empty name.
    for (Named n :
         {Named{0, "Click"}, Named{11, "Painting"}, Named{24, "Police"}, Named{25, "HitDynamObject1"},
          Named{30, "HitDynamObject6"}, Named{33, "CarEngineDamagedEXH"}, Named{34, "CarEngineDamagedGLG"},
          Named{35, "HitStatic1"}, Named{39, "TurnSlideChannel1"}, Named{44, "PUPBrushUP"},
          Named{57, "MpLock"}, Named{58, ""}, Named{-1, ""}}) {
        EXPECT_EQ(MusicManager::SoundTypeName(static_cast<SoundType>(n.number)), n.name) << n.number;
    }
    // None sits one past MpLock, the last sound at 57, so adding a sound type moves it.
    EXPECT_EQ(static_cast<int>(SoundType::None), 58);
}

TEST_F(MusicManagerTest, GivenVolumeReplacesTheRowsAndAtTimeSetsThePosition) {
    MusicManager* music = Load();
    AudioPlayLog::Clear();
    // The arguments after the type are the start time and then the volume; PlaySound has the loop
    // flag ahead of them.
    music->PlayOneShotSound(SoundType::Click, 0.0f, 0.3f);
    music->PlaySound(SoundType::CoinsLoop, true, 0.5f, 0.4f);
    const auto& plays = AudioPlayLog::Entries();
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_FLOAT_EQ(plays[0].volume, 0.3f);
    EXPECT_FLOAT_EQ(plays[1].volume, 0.4f);
    EXPECT_TRUE(plays[1].loop);
    // No frame has run since the call, so the position is still the one that was asked for.
    EXPECT_NEAR(music->soundAudioSource->time(), 0.5f, 1e-3f);
    EXPECT_FLOAT_EQ(music->soundAudioSource->volume, 0.4f);
}

TEST_F(MusicManagerTest, NoneAndNumbersOutsideTheTablePlayNothingButStillClearAReplacingChannel) {
    MusicManager* music = Load();
    // Two looping steady clips give a constant level, so any change in it comes from the calls
    // below and not from the sounds themselves.
    MakeSteady(music, SoundType::CoinsLoop, 0.1f);
    MakeSteady(music, SoundType::PUPCopFreezerLoop, 0.1f);
    music->PlaySound(SoundType::CoinsLoop, true);
    music->PlayPowerUPSound(SoundType::PUPCopFreezerLoop, true);
    float before = SettledLevel();
    ASSERT_GT(before, 0.0f);

    // None, the nearest numbers on both sides of the table, one far beyond it and both ends of
    // int, where a careless range check or index calculation would go wrong.
    const int numbers[] = {58, -1, 59, 1000, INT_MIN, INT_MAX};
    engine::LogCapture log;
    AudioPlayLog::Clear();
    for (int number : numbers) {
        SCOPED_TRACE(number);
        auto type = static_cast<SoundType>(number);
        music->PlayOneShotSound(type);
        music->PlayOneShotSound(music->powerUpAudioSource.Get(), type, 0.5f, 1.0f);
        MusicManager::Sound row = music->GetSound(type);
        EXPECT_FALSE(row.audioClip);
        // The row for no sound has an empty clip and volume 1.
        EXPECT_FLOAT_EQ(row.volume, 1.0f);
    }
    EXPECT_TRUE(AudioPlayLog::Entries().empty());
    // A one-shot of no sound leaves what was playing untouched.
    EXPECT_TRUE(music->soundAudioSource->isPlaying());
    EXPECT_TRUE(music->powerUpAudioSource->isPlaying());
    EXPECT_NEAR(SettledLevel(), before, before * 0.01f);

    // The replacing channels are cleared before the row is looked up, so None ends a loop.
    for (int number : numbers) {
        SCOPED_TRACE(number);
        auto type = static_cast<SoundType>(number);
        // The loops are started again for each number, because the previous round stopped them.
        // The log is cleared after that, so it covers just the two calls that should play nothing.
        music->PlaySound(SoundType::CoinsLoop, true);
        music->PlayPowerUPSound(SoundType::PUPCopFreezerLoop, true);
        AudioPlayLog::Clear();
        music->PlaySound(type, true);
        music->PlayPowerUPSound(type, true);
        EXPECT_TRUE(AudioPlayLog::Entries().empty());
        EXPECT_FALSE(music->soundAudioSource->isPlaying());
        EXPECT_FALSE(music->powerUpAudioSource->isPlaying());
    }
    EXPECT_EQ(SettledLevel(), 0.0f);
    // None is how callers say "no sound"; other numbers are reported, once each.
    EXPECT_EQ(log.Count("no sound number 58"), 0u);
    // Each number goes through five calls in this test but may be logged once. The space after the
    // number keeps the text from matching a longer number that begins with the same digits.
    EXPECT_EQ(log.Count("no sound number -1 "), 1u);
    EXPECT_EQ(log.Count("no sound number 1000 "), 1u);
}

TEST_F(MusicManagerTest, ShortTableLeavesTheLaterSoundsSilent) {
    // The count agrees with the two rows, so the short table is kept as it is. Of the three calls
    // below only Buy has a row.
    MusicManager* music = Load("", R"({"name": "MusicManager", "components": [{"type": "MusicManager",
        "soundsCount": 2, "sounds": [{"audioClip": "Click"}, {"audioClip": "Buy", "volume": 0.5}]}]})");
    AudioPlayLog::Clear();
    music->PlayOneShotSound(SoundType::Buy);
    music->PlayOneShotSound(SoundType::NoCoins);
    music->PlaySound(SoundType::Honk);
    ASSERT_EQ(AudioPlayLog::Entries().size(), 1u);
    EXPECT_EQ(AudioPlayLog::Entries()[0].clip, "Buy");
    EXPECT_FALSE(music->GetSound(SoundType::Honk).audioClip);
}

TEST_F(MusicManagerTest, TableThatDisagreesWithItsCountIsReplacedByTheStandardSounds) {
    engine::LogCapture log;
    // The false table puts Honk at volume 0.1 on number 0. Hearing Click at volume 1 there shows
    // that the whole table was replaced, not just filled up to 58 rows. The log capture has to
    // exist before Load, since the message is written while the scene loads.
    MusicManager* music = Load("", R"({"name": "MusicManager", "components": [{"type": "MusicManager",
        "soundsCount": 58, "sounds": [{"audioClip": "Honk", "volume": 0.1}, {"audioClip": "Click"}]}]})");
    EXPECT_TRUE(log.Contains("soundsCount is 58 but the sound table lists 2 rows"));
    ASSERT_EQ(music->sounds.size(), static_cast<size_t>(MusicManager::SOUND_TYPE_COUNT));
    AudioPlayLog::Clear();
    music->PlayOneShotSound(SoundType::Click);
    music->PlayOneShotSound(SoundType::MpLock);
    ASSERT_EQ(AudioPlayLog::Entries().size(), 2u);
    EXPECT_EQ(AudioPlayLog::Entries()[0].clip, "Click");
    EXPECT_FLOAT_EQ(AudioPlayLog::Entries()[0].volume, 1.0f);
    EXPECT_EQ(AudioPlayLog::Entries()[1].clip, "MpLock");
}

TEST_F(MusicManagerTest, CreationMakesTheThreeChannelsRoutedAndSilent) {
    MusicManager* music = Load();
    auto channels = music->gameObject->GetComponents<engine::AudioSourceComponent>();
    ASSERT_EQ(channels.size(), 3u);
    ASSERT_TRUE(music->musicAudioSource && music->soundAudioSource && music->powerUpAudioSource);
    EXPECT_EQ(music->soundMixer, engine::AudioMixers::Find("Main"));
    EXPECT_EQ(music->soundMixerGroup, engine::AudioMixers::FindGroup("Main/Sounds"));
    EXPECT_EQ(music->soundAudioSource->outputAudioMixerGroup, music->soundMixerGroup);
    EXPECT_EQ(music->powerUpAudioSource->outputAudioMixerGroup, music->soundMixerGroup);
    // The music belongs to no mixer group, which is why turning the Sounds group down leaves it
    // audible.
    EXPECT_EQ(music->musicAudioSource->outputAudioMixerGroup, nullptr);
    EXPECT_TRUE(music->musicAudioSource->ignoreListenerVolume);
    EXPECT_FALSE(music->musicAudioSource->isPlaying());
    EXPECT_FALSE(music->isMenuMusic);
    EXPECT_EQ(SettledLevel(), 0.0f);
    // No hub: the options count as on.
    EXPECT_FLOAT_EQ(VolumeDb(music), 0.0f);
}

TEST_F(MusicManagerTest, AssignedChannelIsUsedInsteadOfANewOne) {
    nlohmann::json manager = nlohmann::json::parse(Fragment());
    manager["components"][0]["musicAudioSource"] = "MusicManager/Radio";
    // The channel sits on a child object and is set to play on awake, so the test can see the
    // manager switch that off.
    manager["children"] = nlohmann::json::parse(
        R"([{"name": "Radio", "components": [{"type": "AudioSourceComponent", "playOnAwake": true}]}])");
    MusicManager* music = Load("", manager.dump());
    engine::GameObject* radio = engine::GameObject::Find("MusicManager/Radio");
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(music->musicAudioSource.Get(), radio->GetComponent<engine::AudioSourceComponent>());
    // The assigned channel lives on the child, so the manager object itself holds just the two it
    // had to create.
    EXPECT_EQ(music->gameObject->GetComponents<engine::AudioSourceComponent>().size(), 2u);
    EXPECT_FALSE(music->musicAudioSource->playOnAwake);
    EXPECT_TRUE(music->musicAudioSource->ignoreListenerVolume);
}

TEST_F(MusicManagerTest, MissingMixerIsReplacedSoTheSoundOptionStillWorks) {
    nlohmann::json manager = nlohmann::json::parse(Fragment());
    // The fixture copies Main.json alone, so no mixer of this name can be found.
    manager["components"][0]["soundMixer"] = "Studio";
    engine::LogCapture log;
    MusicManager* music = Load("", manager.dump());
    EXPECT_TRUE(
        log.Contains("mixer 'Studio' with group 'Sounds' and the parameter 'Volume' is not available"));
    ASSERT_NE(music->soundMixer, nullptr);
    EXPECT_EQ(engine::AudioMixers::FindGroup("Studio/Sounds"), music->soundMixerGroup);
    EXPECT_EQ(music->soundAudioSource->outputAudioMixerGroup, music->soundMixerGroup);
    // Proves that the new mixer really controls the channel. The sound loops, so the silence that
    // follows cannot come from the clip having ended.
    ASSERT_TRUE(music->soundMixer->SetFloat("Volume", -80.0f));
    music->PlaySound(SoundType::CoinsLoop, true);
    EXPECT_EQ(SettledLevel(), 0.0f);
}

TEST_F(MusicManagerTest, MenuMusicStartsOnARandomTrackOfTheThree) {
    MusicManager* music = Load();
    std::map<std::string, int> picked;
    for (int seed = 1; seed <= 30; ++seed) {
        // Fixed seeds make the picks repeatable, and thirty of them are enough for each of the
        // three tracks to turn up.
        engine::Random::InitState(seed);
        music->StartMenuMusic(0.2f, false);
        std::string first = music->musicAudioSource->clip.Name();
        ++picked[first];
        // The shared generator decides: the same seed picks the same track.
        engine::Random::InitState(seed);
        music->StartMenuMusic(0.2f, false);
        EXPECT_EQ(music->musicAudioSource->clip.Name(), first);
    }
    EXPECT_EQ(picked.size(), 3u);
    for (const auto& [track, count] : picked) {
        EXPECT_TRUE(track == "MenuMusic1" || track == "MenuMusic2" || track == "MenuMusic3") << track;
    }
    EXPECT_TRUE(music->isMenuMusic);
    EXPECT_FALSE(music->isGameMusic);
    EXPECT_TRUE(music->musicAudioSource->loop);
    EXPECT_TRUE(music->IsMusicPlaying());
    EXPECT_FLOAT_EQ(music->musicAudioSource->volume, 0.2f);
    EXPECT_FLOAT_EQ(music->referenceVolume, 0.2f);
    EXPECT_GT(SettledLevel(), 0.0f);
}

TEST_F(MusicManagerTest, MenuMusicFadesInFromSilenceOverASecond) {
    MusicManager* music = Load();
    // The target is 0.8 * 0.5 = 0.4. After 25 of 50 steps the fade is halfway, at 0.2, and the 30
    // frames after that carry it past its end. Applying the factor twice would end at 0.2 instead.
    music->musicVolume = 0.5f;
    music->StartMenuMusic(0.8f, true);
    EXPECT_FLOAT_EQ(music->musicAudioSource->volume, 0.0f);
    EXPECT_TRUE(music->isAdjusting);
    StepFrames(25);
    EXPECT_NEAR(music->musicAudioSource->volume, 0.2f, 0.01f);
    StepFrames(30);
    EXPECT_FALSE(music->isAdjusting);
    // The factor applies once to the target.
    EXPECT_FLOAT_EQ(music->musicAudioSource->volume, 0.4f);
    // currentVolume keeps the requested volume without the factor, so a later change of
    // musicVolume can be applied to it afresh.
    EXPECT_FLOAT_EQ(music->currentVolume, 0.8f);
}

TEST_F(MusicManagerTest, MusicAskedForBeforeTheManagerWakesStillPlays) {
    MusicManager* music = Load(R"({"name": "Early", "components": [{"type": "EarlyMusicCaller"}]})");
    EXPECT_TRUE(music->isMenuMusic);
    EXPECT_TRUE(music->IsMusicPlaying());
    // The early call already needs the channels and tracks. Three of each shows that the manager's
    // own waking did not create them a second time.
    EXPECT_EQ(music->gameObject->GetComponents<engine::AudioSourceComponent>().size(), 3u);
    EXPECT_EQ(music->menuMusic.size(), 3u);
    EXPECT_GT(SettledLevel(), 0.0f);
}

TEST_F(MusicManagerTest, FadeReachesItsTargetOverTheGivenTimeInFixedSteps) {
    MusicManager* music = Load();
    music->PlayMusic(0.5f);
    music->AdjustVolume(1.0f, 1.0f);
    // savedVolume is where the fade starts and referenceVolume where it is heading.
    EXPECT_FLOAT_EQ(music->savedVolume, 0.5f);
    EXPECT_FLOAT_EQ(music->referenceVolume, 1.0f);
    // One fixed step per frame: 0.5 + k * 0.02 * 0.5 after k steps.
    for (int k = 1; k <= 45; ++k) {
        StepFrames(1);
        ASSERT_NEAR(music->musicAudioSource->volume, 0.5f + 0.01f * static_cast<float>(k), 1e-4f)
            << "step " << k;
        ASSERT_TRUE(music->isAdjusting);
    }
    StepFrames(6);
    EXPECT_FALSE(music->isAdjusting);
    EXPECT_FLOAT_EQ(music->musicAudioSource->volume, 1.0f);
    EXPECT_FLOAT_EQ(music->currentVolume, 1.0f);

    // No time at all lands at once.
    music->AdjustVolume(0.3f, 0.0f);
    // Checked without running a frame, so the volume must be set inside the call itself.
    EXPECT_FALSE(music->isAdjusting);
    EXPECT_FLOAT_EQ(music->musicAudioSource->volume, 0.3f);
}

TEST_F(MusicManagerTest, SecondFadeStartsFromThePresentVolume) {
    MusicManager* music = Load();
    music->PlayMusic(0.0f);
    music->AdjustVolume(1.0f, 1.0f);
    StepFrames(25);
    // Read back instead of assumed to be 0.5, because the second fade has to start from exactly
    // this value.
    float present = music->musicAudioSource->volume;
    ASSERT_NEAR(present, 0.5f, 0.02f);

    music->AdjustVolume(0.0f, 1.0f);
    // Starting a new fade must not make the volume jump, neither to the old target nor to the old
    // start.
    EXPECT_FLOAT_EQ(music->currentVolume, present);
    EXPECT_FLOAT_EQ(music->musicAudioSource->volume, present);
    StepFrames(25);
    // Halfway from the present volume down to 0, so about 0.25.
    EXPECT_NEAR(music->musicAudioSource->volume, present * 0.5f, 0.02f);
    StepFrames(30);
    EXPECT_FLOAT_EQ(music->musicAudioSource->volume, 0.0f);
    EXPECT_FALSE(music->isAdjusting);
}

TEST_F(MusicManagerTest, SoundOptionOffSilencesTheGroupAndLeavesTheMusicAlone) {
    MusicManager* music = LoadWithHub();
    ASSERT_NE(hub, nullptr);
    // The hub started the menu music with a fade; once it is over, a steady track makes the level plain.
    ASSERT_TRUE(music->isMenuMusic);
    ASSERT_TRUE(StepUntil([music] { return !music->isAdjusting; }));
    // With a single track in the list the random pick cannot matter, and its 20 seconds outlast
    // the waiting frames below.
    music->menuMusic = {Steady("Track", 0.1f, 20.0)};
    music->StartMenuMusic(0.5f, false);
    MakeSteady(music, SoundType::Police, 0.1f);
    MakeSteady(music, SoundType::PUPCopFreezerLoop, 0.1f);
    ASSERT_TRUE(music->IsMusicPlaying());
    float musicAlone = SettledLevel();
    ASSERT_GT(musicAlone, 0.0f);

    struct Case {
        bool sound;
        float dB;
        bool soundsHeard;
    };
    // Off comes first, so that the second case also shows the sounds returning after they were
    // silenced.
    for (Case c : {Case{false, -80.0f, false}, Case{true, 0.0f, true}}) {
        SCOPED_TRACE(c.sound ? "sound on" : "sound off");
        // An option takes effect in three steps: change the data, push it from the hub, then let
        // MusicUpdate apply it.
        hub->data.options.sound = c.sound;
        hub->PushAudioOptions();
        music->MusicUpdate();
        EXPECT_FLOAT_EQ(VolumeDb(music), c.dB);
        EXPECT_TRUE(music->IsMusicPlaying());
        EXPECT_FALSE(music->musicAudioSource->mute);
        EXPECT_NEAR(SettledLevel(), musicAlone, musicAlone * 0.01f);

        music->PlaySound(SoundType::Police, true, 0.0f, 1.0f);
        music->PlayPowerUPSound(SoundType::PUPCopFreezerLoop, true, 0.0f, 1.0f);
        float withSounds = SettledLevel();
        // Each sound is twice the music's level (full volume against half).
        EXPECT_NEAR(withSounds, musicAlone * (c.soundsHeard ? 5.0f : 1.0f), musicAlone * 0.01f);
        // Both loops are stopped, as the next case compares the level with the music on its own.
        music->StopSound();
        music->powerUpAudioSource->Stop();
    }
}

TEST_F(MusicManagerTest, MusicOptionOffMutesTheMusicWhichKeepsItsPlace) {
    MusicManager* music = LoadWithHub();
    ASSERT_NE(hub, nullptr);
    ASSERT_TRUE(StepUntil([music] { return !music->isAdjusting; }));
    ASSERT_GT(SettledLevel(), 0.0f);

    hub->data.options.music = false;
    hub->PushAudioOptions();
    music->MusicUpdate();
    // A muted track goes on running silently, unlike a paused one. SettledLevel takes two frames
    // and the wait 25, so the position moves on by 27 steps, or 0.54 s.
    float mutedAt = music->musicAudioSource->time();
    EXPECT_EQ(SettledLevel(), 0.0f);
    StepFrames(25);
    EXPECT_TRUE(music->IsMusicPlaying());
    EXPECT_NEAR(music->musicAudioSource->time(), mutedAt + 27 * kStep, 1e-3f);
    // The sound option is another matter.
    EXPECT_FLOAT_EQ(VolumeDb(music), 0.0f);

    hub->data.options.music = true;
    hub->PushAudioOptions();
    music->MusicUpdate();
    EXPECT_FALSE(music->musicAudioSource->mute);
    EXPECT_GT(SettledLevel(), 0.0f);
    EXPECT_GT(music->musicAudioSource->time(), mutedAt + 27 * kStep);

    // The authored switch mutes it whatever the option says.
    music->muteMenuMusic = true;
    music->MusicUpdate();
    EXPECT_TRUE(music->musicAudioSource->mute);
    EXPECT_EQ(SettledLevel(), 0.0f);
}

TEST_F(MusicManagerTest, MusicFactorAtZeroStopsTheMenuMusicAndAboveZeroPlaysIt) {
    MusicManager* music = Load();
    music->StartMenuMusic(0.2f, false);
    // A factor of zero stops the track outright, where the music option merely mutes it. Raising
    // the factor lets MusicUpdate start it again.
    music->musicVolume = 0.0f;
    music->MusicUpdate();
    EXPECT_FALSE(music->IsMusicPlaying());
    music->musicVolume = 1.0f;
    music->MusicUpdate();
    EXPECT_TRUE(music->IsMusicPlaying());
}

TEST_F(MusicManagerTest, PlaySoundWithLoopRepeatsUntilStopped) {
    MusicManager* music = Load();
    float clipLength = music->GetSound(SoundType::CoinsLoop).audioClip.Length();
    ASSERT_GT(clipLength, 0.0f);
    // Long enough for a single play to be over and a loop to have come round several times. A clip
    // of 1 s would give 150 + 2 = 152 frames.
    int pastThreeLengths = static_cast<int>(3.0f * clipLength / kStep) + 2;
    struct Case {
        bool loop;
        bool heardAfterwards;
    };
    for (Case c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.loop ? "looped" : "once");
        music->PlaySound(SoundType::CoinsLoop, c.loop);
        StepFrames(pastThreeLengths);
        EXPECT_EQ(music->soundAudioSource->isPlaying(), c.heardAfterwards);
        EXPECT_EQ(SettledLevel() > 0.0f, c.heardAfterwards);
    }
    music->PlaySound(SoundType::CoinsLoop, true);
    StepFrames(3);
    music->StopSound();
    EXPECT_FALSE(music->soundAudioSource->isPlaying());
    EXPECT_EQ(SettledLevel(), 0.0f);

    // Another PlaySound takes the channel over.
    music->PlaySound(SoundType::CoinsLoop, true);
    music->PlaySound(SoundType::Click);
    EXPECT_EQ(music->soundAudioSource->clip.Name(), "Click");
    StepFrames(10);
    EXPECT_FALSE(music->soundAudioSource->isPlaying());
    EXPECT_EQ(SettledLevel(), 0.0f);
}

TEST_F(MusicManagerTest, OneShotsOverlapWhileThePowerUpChannelHoldsOneSound) {
    MusicManager* music = Load();
    MakeSteady(music, SoundType::Police, 0.1f);
    music->PlayOneShotSound(SoundType::Police, 0.0f, 0.5f);
    float one = SettledLevel();
    ASSERT_GT(one, 0.0f);
    // The first shot is still sounding, so two equal steady clips add up to twice the level.
    music->PlayOneShotSound(SoundType::Police, 0.0f, 0.5f);
    EXPECT_NEAR(SettledLevel(), one * 2.0f, one * 0.01f);
    // The steady shots last five seconds. They are cut here so that they cannot be heard in the
    // silence check at the end.
    music->soundAudioSource->Stop();

    music->PlayPowerUPSound(SoundType::PUPCopFreezerLoop, true);
    StepFrames(5);
    music->PlayPowerUPSound(SoundType::PUPEnd);
    EXPECT_EQ(music->powerUpAudioSource->clip.Name(), "PUPEnd");
    EXPECT_FALSE(music->powerUpAudioSource->loop);
    float endLength = music->GetSound(SoundType::PUPEnd).audioClip.Length();
    // Covers the length of the end sound, with two frames to spare for the rounding down.
    StepFrames(static_cast<int>(endLength / kStep) + 2);
    // The freezer loop went with the cut: nothing is left once the end sound is over.
    EXPECT_FALSE(music->powerUpAudioSource->isPlaying());
    EXPECT_EQ(SettledLevel(), 0.0f);
}

TEST_F(MusicManagerTest, MuteListenerHaltsEverySoundAndUnmuteBringsThemBack) {
    MusicManager* music = Load();
    music->StartMenuMusic(0.5f, false);
    music->PlaySound(SoundType::CoinsLoop, true);
    music->PlayPowerUPSound(SoundType::PUPCopFreezerLoop, true);
    float playing = SettledLevel();
    ASSERT_GT(playing, 0.0f);

    music->MuteListener();
    // The music normally ignores the listener's volume, so muting has to take that exemption away
    // as well as pause the listener.
    EXPECT_FALSE(music->musicAudioSource->ignoreListenerVolume);
    EXPECT_TRUE(engine::AudioListener::pause);
    float musicAt = music->musicAudioSource->time();
    float soundAt = music->soundAudioSource->time();
    EXPECT_EQ(SettledLevel(), 0.0f);
    StepFrames(20);
    EXPECT_EQ(audio->LastMixLevel(), 0.0f);
    // Positions stand still, so this is a pause and not a mute; the sounds resume where they
    // stopped.
    EXPECT_NEAR(music->musicAudioSource->time(), musicAt, 1e-3f);
    EXPECT_NEAR(music->soundAudioSource->time(), soundAt, 1e-3f);

    music->UnmuteListener();
    EXPECT_TRUE(music->musicAudioSource->ignoreListenerVolume);
    EXPECT_FALSE(engine::AudioListener::pause);
    EXPECT_GT(SettledLevel(), 0.0f);
    EXPECT_GT(music->musicAudioSource->time(), musicAt);
    EXPECT_TRUE(music->powerUpAudioSource->isPlaying());
}

TEST_F(MusicManagerTest, PausedMusicFadesOutHoldsItsPlaceAndFadesBackIn) {
    MusicManager* music = Load();
    music->StartMenuMusic(0.2f, false);
    StepFrames(5);
    // The pause begins with a fade, so the track is still running right after this call and stops
    // once the volume reaches 0.
    music->PauseMusic();
    // One volume unit per second: 0.2 takes ten steps.
    StepFrames(12);
    EXPECT_FALSE(music->IsMusicPlaying());
    EXPECT_FLOAT_EQ(music->musicAudioSource->volume, 0.0f);
    float heldAt = music->musicAudioSource->time();
    StepFrames(10);
    // Ten more frames must not move the position, which shows the track is held rather than
    // playing at volume 0.
    EXPECT_FLOAT_EQ(music->musicAudioSource->time(), heldAt);

    music->UnpauseMusic();
    EXPECT_TRUE(music->IsMusicPlaying());
    StepFrames(12);
    EXPECT_FLOAT_EQ(music->musicAudioSource->volume, 0.2f);
    EXPECT_GT(music->musicAudioSource->time(), heldAt);

    music->StopMusic();
    EXPECT_FALSE(music->IsMusicPlaying());
    // MusicUpdate must not bring back music that was stopped on purpose, although it does restart
    // music when the factor rises from zero.
    music->MusicUpdate();
    EXPECT_FALSE(music->IsMusicPlaying());
}

} // namespace
