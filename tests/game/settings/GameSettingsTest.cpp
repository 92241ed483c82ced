// The settings hub as a player meets it: first run, later runs, damaged records, the crash flag,
// going to the background and coming back, level loads, and the start-up path (first round, consent,
// language).
#include "game/settings/GameSettings.h"

#include "engine/core/Application.h"
#include "engine/core/DateTime.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/WallClock.h"
#include "engine/storage/SettingsStore.h"
#include "engine/text/Localization.h"
#include "engine/text/SystemLocale.h"
#include "game/menu/UiManagerMenu.h"
#include "game/settings/AESKrypto.h"
#include "game/settings/BuildPreferences.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/EncipheredSettings.h"
#include "game/settings/LevelPreferences.h"
#include "game/settings/SaveRecordStore.h"
#include "game/settings/Serializer.h"
#include "game/settings/Tutorial.h"
#include "game/ui/UiLoader.h"
#include "game/ui/popups/PopupManager.h"
#include "tests/game/GameFixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <sqlite3.h>

namespace quillory {
namespace {

// Three maps, three cars and the managers the hub talks to, in the order the start-up needs.
constexpr const char* kLoaderScene = R"({
  "objects": [
    { "name": "Profile", "keepAlive": true, "components": [ { "type": "BuildPreferences" } ] },
    { "name": "Levels", "keepAlive": true, "components": [ { "type": "LevelPreferences", "levelSettingsCount": 3,
      "levelSettings": [
        { "name": "One", "resourceName": "TestLevel", "rewards": [
          { "rewardType": "Coins", "unlockPercent": 30, "coinsReward": 100 },
          { "rewardType": "Blueprint", "unlockPercent": 60, "blueprintsReward": 2 },
          { "rewardType": "UnlockMap", "unlockPercent": 90 } ] },
        { "name": "Two", "resourceName": "NoSuchLevel", "rewards": [
          { "rewardType": "Coins", "unlockPercent": 30, "coinsReward": 100 },
          { "rewardType": "FreeSave", "unlockPercent": 60 },
          { "rewardType": "UnlockMap", "unlockPercent": 90 } ] },
        { "name": "Three", "resourceName": "TestLevel", "rewards": [
          { "rewardType": "Coins", "unlockPercent": 30, "coinsReward": 100 },
          { "rewardType": "EnergyRefill", "unlockPercent": 60 },
          { "rewardType": "Blueprint", "unlockPercent": 90, "blueprintsReward": 5 } ] } ] } ] },
    { "name": "Cars", "keepAlive": true, "components": [ { "type": "CarPreferences", "carSettingsCount": 3, "order": [0, 1, 2],
      "carSettings": [
        { "name": "A", "resourceName": "Carb_Petite_01", "coinPrice": 0, "skinSettings": [ {}, {} ] },
        { "name": "B", "resourceName": "CarB", "coinPrice": 500, "skinSettings": [ {}, {} ] },
        { "name": "C", "resourceName": "CarC", "coinPrice": 900, "skinSettings": [ {}, {} ] } ] } ] },
    { "name": "Tutorial", "keepAlive": true, "components": [ { "type": "Tutorial" } ] },
    { "name": "Popups", "keepAlive": true, "components": [ { "type": "PopupManager" } ] },
    { "name": "Loader", "keepAlive": true, "components": [ { "type": "UiLoader" } ] },
    { "name": "GameSettings", "tag": "GameSettings", "keepAlive": true,
      "components": [ { "type": "GameSettings", "coinsAtStart": 2000, "maxBatteryAtStart": 8,
                        "lastSavePrices": [100, 200], "batteryPrices": [150] } ] }
  ]
})";

// Levels and interfaces are recognised by scene name alone in these tests, so an empty scene is
// enough to stand for them.
constexpr const char* kEmptyScene = R"({ "objects": [] })";
// The hub with a main menu and a stand-in pre-round screen.
constexpr const char* kMenuScene = R"({ "objects": [ { "name": "Menu",
  "components": [ { "type": "UiManagerMenu", "uiScreenMainMenu": "Menu/MainMenu", "uiScreenLobby": "Menu/Lobby" } ],
  "children": [ { "name": "MainMenu", "components": [ { "type": "UiScreenMainMenu" } ] },
                { "name": "Lobby", "components": [ { "type": "ProbeScreen" } ] } ] } ] })";

// Runs the real start-up on small written scenes under a fixed clock. Tests change hub.data, end
// the run by quitting, pausing or just restarting the engine, and then look at what the next start
// makes of the stored record and the crash flag.
class GameSettingsTest : public testing_support::GameFixture {
protected:
    // The store lives in the data folder so that a test can restart the game on it.
    GameSettingsTest() : GameFixture(StoreKind::DataFolder, false) {
        // The scenes must be on disk before StartGame. "NoSuchLevel", which map Two names, is left
        // out on purpose so that a missing scene can be tried.
        WriteScene("Loader", kLoaderScene);
        WriteScene("Menu", kMenuScene);
        WriteScene("TestLevel", kEmptyScene);
        WriteScene("GameGUI", kEmptyScene);
    }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. The reference
    // belongs to the current run; after a restart, work with the one the new start returns.
    GameSettings& StartGame() {
        auto loaded = LoadScene("Loader");
        EXPECT_TRUE(loaded.ok()) << loaded.error();
        GameSettings* hub = GameSettings::Instance();
        EXPECT_NE(hub, nullptr);
        return *hub;
    }

    engine::SettingsStore& Store() { return engine::SettingsStore::Shared(); }
    // Three answers: 1 while a run is under way, 0 after a pause or a normal quit, and -1 when the
    // flag has not been written at all.
    int Crashed() { return Store().GetInt("Crashed", -1); }

    // The next start finds no record, as on a new device.
    void ForgetRecord() {
        // The record lies under its enciphered key, so deleting plain "savedata" would leave it in
        // place. The flush carries the deletion to the file that the next run opens.
        Store().DeleteKey(EncipheredSettings::StoredKey("savedata").value());
        ASSERT_TRUE(Store().Flush().ok());
    }

    static bool SceneIsLoaded(const std::string& name) {
        auto names = engine::SceneManager::LoadedSceneNames();
        return std::find(names.begin(), names.end(), name) != names.end();
    }

    // Reads the record back from the store and not from hub.data, so a test sees what was saved
    // and not what is merely in memory.
    SaveData StoredRecord() {
        auto read = SaveRecordStore(Store()).Read();
        EXPECT_TRUE(read.ok());
        EXPECT_EQ(read.value().status, SaveRecordStore::Status::Loaded) << read.value().reason;
        return read.value().data;
    }

    // Ends the run the normal way and starts the game again on the same data folder.
    GameSettings& QuitAndRestart() {
        // The step after Quit lets the quit path run, which saves the record and lowers the crash
        // flag. Both need the shared store, so it is closed afterwards; the new run then opens the
        // file afresh.
        Engine().Quit();
        Engine().Step();
        engine::SettingsStore::CloseShared();
        RestartEngine();
        return StartGame();
    }

    static inline const engine::DateTime kStart{2026, 3, 10, 12, 0, 0, engine::DateTimeKind::Utc};
    // The clock is declared before the object that pins it, so it is built first and destroyed
    // last. A fixed time lets tests compare stored times exactly.
    engine::FixedWallClock clock{kStart, engine::TimeSpan(1, 0, 0)};
    engine::ScopedWallClock pinned{clock};
};

// A device profile for one test; the detected one comes back afterwards, also when the test fails.
class ScopedProfile {
public:
    // The override has to be in place before StartGame, because the start-up path branches on the
    // profile. Keeping the object alive across QuitAndRestart gives both runs the same device.
    explicit ScopedProfile(const std::string& kind) { BuildPreferences::SetProfileOverride(kind); }
    ~ScopedProfile() { BuildPreferences::SetProfileOverride(""); }
    // A copy would end the override as soon as it was destroyed, while the original was still in
    // use.
    ScopedProfile(const ScopedProfile&) = delete;
    ScopedProfile& operator=(const ScopedProfile&) = delete;
};

TEST_F(GameSettingsTest, FirstRunBuildsAndStoresTheStartingRecord) {
    GameSettings& hub = StartGame();

    // Read before any quit or pause, which shows that the first start itself saves the record.
    SaveData stored = StoredRecord();
    EXPECT_EQ(static_cast<int>(stored.coins), 2000);
    EXPECT_EQ(static_cast<int>(stored.maxBattery), 8);
    EXPECT_EQ(stored.battery.myValue, stored.maxBattery.myValue);
    // Value and salt both match, so the starting battery is the maximum's masked pair taken over
    // whole and not the number 8 masked again.
    EXPECT_EQ(stored.battery.salt, stored.maxBattery.salt);
    ASSERT_EQ(stored.levels.size(), 3u);
    EXPECT_EQ(stored.levels[0].state, LevelState::bought);
    EXPECT_TRUE(stored.levels[0].unlockingAnimation);
    // The starting ladder of maps: the first is owned, the second is open to the player and the
    // third stays locked.
    EXPECT_EQ(stored.levels[1].state, LevelState::unlocked);
    EXPECT_EQ(stored.levels[2].state, LevelState::locked);
    // One flag per reward, so the size follows the three rewards authored for the map.
    EXPECT_EQ(stored.levels[1].isRewarded.size(), 3u);
    ASSERT_EQ(stored.cars.size(), 3u);
    EXPECT_EQ(stored.cars[0], CarState::bought);
    EXPECT_TRUE(stored.options.sound);
    EXPECT_TRUE(stored.options.music);
    EXPECT_FALSE(stored.carIconNotification.show);
    EXPECT_TRUE(stored.notificationsEnabled);
    EXPECT_EQ(stored.batteryRefillTime, kStart);
    EXPECT_EQ(stored.batteryRefillTime.Kind(), engine::DateTimeKind::Utc);
    EXPECT_EQ(stored.tutorial.state, TutorialState::GoToGame);
    // The counters the first start sets are freshly masked zeros; the coin bonus keeps its plain
    // construction pair.
    for (const SecuredInt* counter :
         {&stored.bonusCoinsDate, &stored.lastSavesUsed, &stored.batteriesBought, &stored.freeSaves}) {
        EXPECT_EQ(static_cast<int>(*counter), 0);
        // Both kinds of zero read as 0; a salt other than 0 is what shows that the counter was
        // assigned and masked.
        EXPECT_NE(counter->salt, 0);
    }
    EXPECT_EQ(stored.bonusCoinsPercentage.myValue, 0);
    EXPECT_EQ(stored.bonusCoinsPercentage.salt, 0);

    EXPECT_EQ(hub.data.appSessionCount, 1);
    EXPECT_EQ(hub.data.applicationStartupsCount, 1);
    EXPECT_EQ(hub.data.tutorial.state, TutorialState::GoToGame);
    // The flag stays up for as long as the game runs and drops on the way out, so a run that ends
    // in any other way leaves a 1 behind.
    EXPECT_EQ(Crashed(), 1);
    EXPECT_FALSE(hub.crashedLastTime);

    Engine().Quit();
    Engine().Step();
    EXPECT_EQ(Crashed(), 0);
    EXPECT_EQ(StoredRecord().appSessionCount, 1);
}

TEST_F(GameSettingsTest, LaterRunsLoadTheRecordAndCountTheSession) {
    GameSettings& first = StartGame();
    first.data.coins = 1234;
    first.data.levels[2].percentCompleted = 12.5f;

    GameSettings& second = QuitAndRestart();
    EXPECT_EQ(static_cast<int>(second.data.coins), 1234);
    // The first start counted session 1 and the reload adds one, which also shows that the count
    // itself was stored.
    EXPECT_EQ(second.data.appSessionCount, 2);
    EXPECT_FALSE(second.crashedLastTime);
    EXPECT_FALSE(second.recordWasDamaged);
}

TEST_F(GameSettingsTest, AKilledRunIsReportedByTheNextStart) {
    StartGame();
    // No pause and no quit: the process just ends.
    RestartEngine();
    // The start raised the flag, and no pause or quit has lowered it.
    EXPECT_EQ(Crashed(), 1);
    GameSettings& hub = StartGame();
    // The new start raises the flag as well, so the old value has to be read before that;
    // otherwise each start would look like the one after a crash.
    EXPECT_TRUE(hub.crashedLastTime);
    EXPECT_TRUE(hub.CrashedLastTime());
}

TEST_F(GameSettingsTest, ADamagedRecordIsKeptAsideAndTheGameStartsFresh) {
    struct Case {
        const char* what;
        std::string storedValue;
    };
    // One value for each stage at which reading can fail: decoding the text, deciphering it, and
    // parsing the result as a record.
    const std::vector<Case> cases = {
        {"not Base64", "%%% not base64 %%%"},
        {"does not decipher", "AAAAAAAAAAAAAAAAAAAAAA=="},
        {"not a record", AESKrypto().Encrypt("<NotASave>hello</NotASave>").value()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::SettingsStore::CloseShared();
        RestartEngine();
        // The copy kept by the case before is removed, so the later comparison cannot pass on a
        // leftover.
        Store().DeleteKey("savedata.damaged");
        Store().SetString(EncipheredSettings::StoredKey("savedata").value(), c.storedValue);
        ASSERT_TRUE(Store().Flush().ok());

        // Capturing starts before the game does, because the message is logged while the record is
        // being loaded.
        engine::LogCapture log;
        GameSettings& hub = StartGame();
        EXPECT_TRUE(hub.recordWasDamaged);
        EXPECT_EQ(hub.damagedRecordKey, "savedata.damaged");
        // The copy holds the stored text byte for byte, still enciphered, so nothing of the
        // damaged record is lost.
        EXPECT_EQ(Store().GetString("savedata.damaged", ""), c.storedValue);
        EXPECT_EQ(static_cast<int>(hub.data.coins), 2000);
        // The fresh record has taken the damaged one's place in the store, so the next start loads
        // normally.
        EXPECT_EQ(static_cast<int>(StoredRecord().coins), 2000);
        EXPECT_TRUE(log.Contains("savedata.damaged"));

        // The player's notice is looked for after one frame, not straight after the scene load.
        StepFrames(1);
        PopupManager* popups = PopupManager::Instance();
        ASSERT_NE(popups, nullptr);
        ASSERT_FALSE(popups->popupPool.empty());
        EXPECT_EQ(popups->popupPool.front().title, "SAVE DAMAGED TITLE");
    }
}

TEST_F(GameSettingsTest, PauseSavesAndClearsTheCrashFlagAndTheReturnCountsOnce) {
    GameSettings& hub = StartGame();
    hub.data.coins = 777;

    Engine().SendApplicationPause(true);
    EXPECT_EQ(Crashed(), 0);
    // appStarted drops with the pause, and that is what marks the next return as one that counts.
    EXPECT_FALSE(hub.appStarted);
    EXPECT_EQ(static_cast<int>(StoredRecord().coins), 777);

    // A second trip to the background without a return saves again and keeps the flag down.
    hub.data.coins = 778;
    // The second pause finds appStarted already down and must still save, or the 778 coins would
    // be lost if the system ended the game now.
    Engine().SendApplicationPause(true);
    EXPECT_EQ(Crashed(), 0);
    EXPECT_EQ(static_cast<int>(StoredRecord().coins), 778);

    const int startups = hub.data.applicationStartupsCount;
    Engine().SendApplicationPause(false);
    EXPECT_EQ(Crashed(), 1);
    EXPECT_TRUE(hub.appStarted);
    EXPECT_EQ(hub.data.applicationStartupsCount, startups + 1);
    // A return without a pause before it finds appStarted up, so the start-up count stays where it
    // is.
    Engine().SendApplicationPause(false);
    EXPECT_EQ(hub.data.applicationStartupsCount, startups + 1);
}

TEST_F(GameSettingsTest, BatterySaverSetsFrameRateAndPhysicsStep) {
    GameSettings& hub = StartGame();
    hub.data.options.battery = true;
    hub.SetPerformance();
    // Saving mode halves the frame rate and lengthens the physics step to 0.025 s, which is 40
    // steps a second against 62.5 at 0.016 s.
    EXPECT_EQ(engine::Application::targetFrameRate, 30);
    EXPECT_FLOAT_EQ(engine::Time::fixedDeltaTime, 0.025f);
    // These are engine-wide settings, so the way back is checked too, and the test leaves the
    // normal values behind.
    hub.data.options.battery = false;
    hub.SetPerformance();
    EXPECT_EQ(engine::Application::targetFrameRate, 60);
    EXPECT_FLOAT_EQ(engine::Time::fixedDeltaTime, 0.016f);
}

TEST_F(GameSettingsTest, LevelLoadsCountThePlayAndBringTheInterface) {
    WriteScene("MapThree", kEmptyScene);
    WriteScene("MP_03", kEmptyScene);
    WriteScene("MP_02", kEmptyScene);
    WriteScene("MPLocalGameGUI", kEmptyScene);
    WriteScene("MPGameGUI", kEmptyScene);
    GameSettings& hub = StartGame();
    StepFrames(3);
    // The scene first authored for this map is also used by map One and by the first round, so its
    // presence would prove nothing. A name of its own ties the arrival to this load.
    hub.levelPreferences->levelSettings[2].resourceName = "MapThree";
    hub.levelPreferences->SetSelectedLevelIndex(2);

    // The multiplayer cases load the scene named by mpLevelName, and localMP picks between the two
    // multiplayer interfaces. The single-player case passes no name and goes by the selected map.
    struct Case {
        bool multiplayer;
        const char* mpLevelName;
        bool localMP;
        const char* scene;
        const char* hud;
        int played; // added to the selected map's count
    };
    // Each case's interface differs from the one before, so its arrival shows.
    for (const Case& c : {Case{true, "MP_03", true, "MP_03", "MPLocalGameGUI", 0},
                          Case{true, "MP_02", false, "MP_02", "MPGameGUI", 0},
                          Case{false, "", false, "MapThree", "GameGUI", 1}}) {
        SCOPED_TRACE(c.hud);
        // Counts are taken again for each case, so the expectation is what this one load added.
        std::vector<int> before;
        for (const auto& level : hub.levelPreferences->levelSettings) {
            before.push_back(level.playedCount);
        }
        hub.LoadLevel(c.multiplayer, c.mpLevelName, c.localMP);
        // Waits for the interface before looking at the level scene, so both have to be there
        // together.
        ASSERT_TRUE(StepUntil([&] { return SceneIsLoaded(c.hud); }));
        EXPECT_TRUE(SceneIsLoaded(c.scene));
        for (size_t i = 0; i < before.size(); ++i) {
            // A single-player round adds 1 to the selected map alone. A multiplayer round adds
            // nothing, not even to the map that happens to be selected.
            EXPECT_EQ(hub.levelPreferences->levelSettings[i].playedCount, before[i] + (i == 2 ? c.played : 0))
                << i;
        }
    }
}

TEST_F(GameSettingsTest, AMissingLevelSceneReturnsToTheMenu) {
    GameSettings& hub = StartGame();
    StepFrames(3);
    // Points the selected map at a scene that was not written, so the load has to fail after the
    // player has already asked for it.
    hub.levelPreferences->levelSettings[0].resourceName = "NoSuchLevel";
    hub.levelPreferences->SetSelectedLevelIndex(0);
    engine::LogCapture log;
    hub.LoadLevel(false, "", false);
    ASSERT_TRUE(StepUntil([] {
        auto names = engine::SceneManager::LoadedSceneNames();
        return std::find(names.begin(), names.end(), "Menu") != names.end();
    }));
    // The log must give the scene's name, since the player merely sees the menu again.
    EXPECT_TRUE(log.Contains("NoSuchLevel"));
}

TEST_F(GameSettingsTest, TheFirstRoundRepeatsUntilItIsOverAndTheMenuArrivalEndsTheTutorial) {
    StartGame();
    ASSERT_TRUE(StepUntil([] { return SceneIsLoaded("GameGUI"); }));
    EXPECT_TRUE(SceneIsLoaded("TestLevel"));

    // Quitting during the first round: the next start goes into a round again.
    QuitAndRestart();
    // The state moves on when the round is over, not when it starts, so quitting in the middle
    // leaves GoToGame in the record.
    EXPECT_EQ(Tutorial::Instance()->State(), TutorialState::GoToGame);
    ASSERT_TRUE(StepUntil([] { return SceneIsLoaded("GameGUI"); }));
    EXPECT_FALSE(SceneIsLoaded("Menu"));

    // The round is over, but the player quits before the menu opens.
    Tutorial::Instance()->SetState(TutorialState::GoToMainMenu);
    // The quit stores GoToMainMenu, so the next start knows that the round was played and goes
    // straight to the menu.
    QuitAndRestart();
    ASSERT_TRUE(StepUntil([] { return UiLoader::Instance()->sceneLoaded == SceneType::Menu; }));
    EXPECT_FALSE(SceneIsLoaded("TestLevel"));
    // The menu opens its first screen a moment after it arrives.
    EXPECT_TRUE(StepUntil([] { return UiManagerMenu::Instance()->CurrentScreen == Screens::MainMenu; }, 60));
    // Reaching the menu's first screen is what completes the tutorial; the finished round by
    // itself does not.
    EXPECT_EQ(Tutorial::Instance()->State(), TutorialState::Done);

    // One more restart shows that Done is stored and that the menu stays the place to start.
    QuitAndRestart();
    ASSERT_TRUE(StepUntil([] { return UiLoader::Instance()->sceneLoaded == SceneType::Menu; }));
    EXPECT_EQ(Tutorial::Instance()->State(), TutorialState::Done);
}

TEST_F(GameSettingsTest, OnAnIPhoneWithoutConsentTheStartWaitsForTheConsentPopup) {
    ScopedProfile iPhone("IOS");
    GameSettings& first = StartGame();
    // A few frames give the start-up the chance to go on wrongly; without consent no round may
    // load in them.
    StepFrames(5);
    EXPECT_FALSE(SceneIsLoaded("TestLevel"));
    ASSERT_NE(PopupManager::Instance(), nullptr);
    EXPECT_TRUE(PopupManager::Instance()->IsQueued(PopupType::GDPR));

    // Consent given and stored: the next start goes on to the first round.
    first.data.gdprAccepted = true;
    // Quitting saves the accepted flag, and the second run starts under the same device profile,
    // so consent is the difference that lets it pass.
    QuitAndRestart();
    ASSERT_TRUE(StepUntil([] { return SceneIsLoaded("GameGUI"); }));
    EXPECT_FALSE(PopupManager::Instance()->IsQueued(PopupType::GDPR));
}

TEST_F(GameSettingsTest, AFirstStartOnATraditionalChineseDeviceSwitchesToEnglish) {
    // The language table belongs to the whole process and outlives the test. A destructor puts the
    // shipped one back even when an ASSERT leaves early.
    struct TermsBack {
        ~TermsBack() {
            engine::Localization::LoadFile(std::string(QUILLORY_ASSETS_DIR) + "/text/terms.json");
        }
    } termsBack;
    // Loading the terms also chooses the language that fits the device's locale, so this has to
    // run after the locale override is set.
    const auto loadTerms = [] {
        engine::Localization::LoadText(R"({"languages": [
            {"name": "English", "code": "en-US", "region": "United States"},
            {"name": "German", "code": "de-DE", "region": "Germany"},
            {"name": "ChineseTraditional", "code": "zh-Hant-TW", "region": "Taiwan"}],
            "terms": {}})",
                                       "test terms");
    };
    struct Case {
        const char* locale;
        const char* language; // after the first start
        bool switched;
    };
    for (const Case& c : {Case{"zh_TW.UTF-8", "English", true}, Case{"zh_HK.UTF-8", "English", true},
                          Case{"de_DE.UTF-8", "German", false}}) {
        SCOPED_TRACE(c.locale);
        engine::SystemLocale::ScopedOverride device(c.locale);
        engine::SettingsStore::CloseShared();
        RestartEngine();
        // The switch belongs to a first start, so the record left by the case before must go. The
        // store is closed and the engine restarted without a quit, since quitting would save the
        // record again.
        ForgetRecord();
        loadTerms();
        engine::LogCapture log;
        StartGame();
        EXPECT_EQ(engine::Localization::CurrentLanguage(), c.language);
        // German also ends up with the device's language, so the log line is what shows that no
        // switch took place there.
        EXPECT_EQ(log.Contains("Language - switch from chinese to english"), c.switched);
    }

    // Later starts leave the language alone.
    engine::SystemLocale::ScopedOverride device("zh_TW.UTF-8");
    loadTerms();
    // Confirms the starting point: the language really is Chinese here, so a switch on the
    // following start would be visible.
    ASSERT_EQ(engine::Localization::CurrentLanguage(), "ChineseTraditional");
    QuitAndRestart();
    EXPECT_EQ(engine::Localization::CurrentLanguage(), "ChineseTraditional");
}

} // namespace
} // namespace quillory

namespace quillory {
namespace {

TEST_F(GameSettingsTest, OnAndroidTheFirstLoadTurnsNotificationsOffOnce) {
    ScopedProfile android("AndroidMobile");
    GameSettings& first = StartGame();
    EXPECT_FALSE(first.data.notificationsEnabled);
    // This flag is stored with the record and marks the switch-off as done, which is why it does
    // not happen again on the second load.
    EXPECT_TRUE(first.data.isAndroidDefaultNotificationsTurnedOff);
    EXPECT_FALSE(first.data.isEveryplayEnabled);

    // The player turns them on again; later loads keep that choice.
    first.data.notificationsEnabled = true;
    GameSettings& second = QuitAndRestart();
    // The same device profile is still in force, so it is the stored flag that protects the
    // player's choice.
    EXPECT_TRUE(second.data.notificationsEnabled);
}

} // namespace
} // namespace quillory

namespace quillory {
namespace {

TEST_F(GameSettingsTest, TheFirstMenuScreenChecksTheDailyBonus) {
    // A daily bonus table of five days, so the check has something to offer.
    std::string scene = kLoaderScene;
    const std::string bonus =
        R"({ "name": "Bonus", "keepAlive": true, "components": [ { "type": "DailyBonusPreferences",
      "dailyBonusPreferences": [ { "reward": "Coins", "value": 100 }, { "reward": "Coins", "value": 150 },
        { "reward": "FreeSave", "value": 1 }, { "reward": "Coins", "value": 250 }, { "reward": "Blueprint", "value": 3 } ] } ] },
    )";
    // The object goes in ahead of Tutorial, and so ahead of the settings hub at the end of the
    // list. The inserted text ends with a comma to keep the array valid.
    scene.insert(scene.find(R"({ "name": "Tutorial")"), bonus);
    WriteScene("Loader", scene);
    GameSettings& hub = StartGame();
    // The tutorial is moved past the first round by hand and the menu is then asked for directly,
    // so no round has to be played first.
    hub.data.tutorial.state = TutorialState::GoToMainMenu;
    UiLoader::Instance()->LoadMenu(Screens::MainMenu);
    ASSERT_TRUE(StepUntil([] { return UiLoader::Instance()->sceneLoaded == SceneType::Menu; }));
    PopupManager* popups = PopupManager::Instance();
    ASSERT_NE(popups, nullptr);
    // Removes whatever the start-up queued, so the bonus found later comes from the menu's own
    // screen switch.
    popups->popupPool.clear();

    // The first screen opens 0.3 s after the menu arrives; its switch queues the bonus once.
    ASSERT_TRUE(StepUntil([&] { return popups->IsQueued(PopupType::DailyBonus); }, 60));
    // A second switch runs the check again while the popup is still waiting; the count must stay
    // at one.
    UiManagerMenu::Instance()->SwitchToScreen(Screens::Lobby, 0.0f);
    StepFrames(2);
    EXPECT_EQ(std::count_if(popups->popupPool.begin(), popups->popupPool.end(),
                            [](const PopupData& r) { return r.popupType == PopupType::DailyBonus; }),
              1);
    EXPECT_EQ(UiManagerMenu::Instance()->CurrentScreen, Screens::Lobby);
}

} // namespace
} // namespace quillory

namespace quillory {
namespace {

// Runs one statement on the closed settings file as another tool would, ?1 bound to the record's
// stored key.
void RawExec(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    // A failed ASSERT returns to the caller, which carries on; the caller checks the stored type
    // afterwards for that reason.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    const std::string key = EncipheredSettings::StoredKey("savedata").value();
    // SQLite prepares just the first statement of a text, so a case that needs several steps
    // passes them as separate strings.
    ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    // CREATE, INSERT, DROP and ALTER have no ?1, and binding a parameter that is not there is an
    // error.
    if (sqlite3_bind_parameter_count(statement) > 0) {
        // SQLITE_TRANSIENT makes SQLite take its own copy of the key, so the binding does not
        // depend on the local string.
        sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    }
    EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE) << sql << ": " << sqlite3_errmsg(db);
    // The statement is finalized first, because sqlite3_close refuses to close a connection that
    // still has one open.
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

TEST_F(GameSettingsTest, ARecordStoredAsAnotherTypeIsKeptAsideInsteadOfOverwritten) {
    struct Case {
        const char* what;
        std::vector<std::string> sql;
    };
    // The three ways a value can be present without being text. For NULL the table is rebuilt with
    // an untyped, unconstrained value column and renamed, and the record is then emptied in it.
    const std::vector<Case> cases = {
        {"BLOB", {"UPDATE prefs SET value = CAST(value AS BLOB) WHERE key = ?1"}},
        {"INTEGER", {"UPDATE prefs SET value = 42 WHERE key = ?1"}},
        // The store's own table takes no NULL; another tool's may.
        {"NULL",
         {"CREATE TABLE loose(key TEXT PRIMARY KEY NOT NULL, value)", "INSERT INTO loose SELECT * FROM prefs",
          "DROP TABLE prefs", "ALTER TABLE loose RENAME TO prefs",
          "UPDATE prefs SET value = NULL WHERE key = ?1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::SettingsStore::CloseShared();
        RestartEngine();
        // The folder is removed after the store has been closed, so no open file is pulled away,
        // and each case begins with the original table.
        std::filesystem::remove_all(DataDir());
        std::filesystem::create_directories(DataDir());
        GameSettings& first = StartGame();
        first.data.coins = 4321;
        first.SaveAll();
        // GetStored gives the raw bytes together with their type, where GetString would hand back
        // text alone.
        auto held = Store().GetStored(EncipheredSettings::StoredKey("savedata").value());
        ASSERT_TRUE(held.has_value());
        const std::string recordText = held->bytes;

        // The shared store must be closed before another connection edits the file. The run is
        // dropped without a quit, so nothing is saved after SaveAll.
        engine::SettingsStore::CloseShared();
        RestartEngine();
        for (const std::string& sql : c.sql) {
            RawExec(DataDir() / "settings.db", sql);
        }
        auto before = Store().GetStored(EncipheredSettings::StoredKey("savedata").value());
        ASSERT_TRUE(before.has_value());
        // Makes sure the statements had their effect: a column's type affinity can turn a number
        // back into text, and the case would then test an ordinary value.
        ASSERT_EQ(engine::SettingsStore::TypeName(before->type), std::string(c.what));

        engine::LogCapture log;
        GameSettings& hub = StartGame();
        EXPECT_TRUE(hub.recordWasDamaged);
        EXPECT_EQ(hub.damagedRecordKey, "savedata.damaged");
        EXPECT_EQ(Store().GetString("savedata.damaged", "none"), before->bytes) << "its bytes are kept";
        // Casting to BLOB changes the type and keeps the bytes, so the full record survives. The
        // other two cases replaced the value, so there is no record text to compare.
        if (before->type == engine::SettingsStore::StoredType::Blob) {
            EXPECT_EQ(before->bytes, recordText) << "a BLOB record keeps the record itself";
        }
        EXPECT_TRUE(log.Contains(c.what)) << "the log says how it was stored";
        EXPECT_TRUE(log.Contains("savedata.damaged"));
        EXPECT_EQ(static_cast<int>(hub.data.coins), 2000) << "the run starts fresh";
    }
}

TEST_F(GameSettingsTest, ARecordUnderAnotherCipherKeyIsReportedAndKept) {
    StartGame();
    engine::SettingsStore::CloseShared();
    RestartEngine();
    // The names under which the first run stored its entries, taken while the original key is
    // still in force.
    const std::vector<std::string> keysBefore = Store().Keys();
    engine::SettingsStore::CloseShared();
    // Another build's key: valid, so everything enciphers, but nothing stored deciphers.
    {
        std::ofstream config(AssetsDir() / "config" / "cipher.json", std::ios::trunc);
        config
            << R"({"key": "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=", "iv": "AAECAwQFBgcICQoLDA0ODw=="})";
    }
    // The cipher's configuration is held in memory, so rewriting the file has no effect until it
    // is loaded again.
    ASSERT_TRUE(AESKrypto::ReloadConfig().ok());

    engine::LogCapture log;
    // Entry names are enciphered too, so under the new key the old record is not found at all and
    // looks absent rather than damaged. Without a special check this would pass for a first run.
    GameSettings& hub = StartGame();
    EXPECT_TRUE(log.Contains("this key cannot decipher")) << "said plainly, not a silent new game";
    EXPECT_TRUE(log.Contains("cipher.json"));
    const std::vector<std::string> keysAfter = Store().Keys();
    for (const std::string& key : keysBefore) {
        // The new run writes under differently enciphered names, so the old entries can stay
        // beside them and remain readable with their own key.
        EXPECT_NE(std::find(keysAfter.begin(), keysAfter.end(), key), keysAfter.end()) << key << " is kept";
    }
    EXPECT_EQ(static_cast<int>(hub.data.coins), 2000);

    // A first run under one key reports nothing.
    engine::SettingsStore::CloseShared();
    std::filesystem::remove_all(DataDir());
    std::filesystem::create_directories(DataDir());
    RestartEngine();
    // A second capture keeps the messages of the run above out of this one. The changed key is
    // still loaded, but the folder is empty, so there is nothing it fails to decipher.
    engine::LogCapture fresh;
    StartGame();
    EXPECT_FALSE(fresh.Contains("decipher"));
}

TEST_F(GameSettingsTest, CountersFromTheRecordStopAtTheIntLimits) {
    constexpr int kMax = std::numeric_limits<int32_t>::max();
    GameSettings& first = StartGame();
    // Each counter is put where one more signed increment would overflow, which is undefined in
    // C++. The quit stores them, so the next start meets them as a loaded record.
    first.data.applicationStartupsCount = kMax;
    first.data.appSessionCount = kMax;
    first.data.playedCount = kMax;
    first.data.notFinishedLevelCount = kMax;
    first.data.carSale.boughtCarsCount = kMax;
    first.data.carSale.rejectedCarsCount = kMax;
    first.levelPreferences->levelSettings[0].playedCount = kMax;

    // The load and the start count once more; a round on the map and its bookkeeping too.
    GameSettings& hub = QuitAndRestart();
    EXPECT_EQ(hub.data.appSessionCount, kMax);
    EXPECT_EQ(hub.data.applicationStartupsCount, kMax);
    hub.LoadLevel(false, "", false);
    EXPECT_EQ(hub.levelPreferences->levelSettings[0].playedCount, kMax);
    hub.CheckSettingsAfterGame();
    EXPECT_EQ(hub.data.playedCount, kMax);
    // The check comes before the answers, and each answer then tries to add one to a counter that
    // is already full.
    hub.carPreferences->carSaleManager.Check();
    hub.carPreferences->carSaleManager.AcceptOffer();
    hub.carPreferences->carSaleManager.RejectOffer();
    EXPECT_EQ(hub.data.carSale.boughtCarsCount, kMax);
    EXPECT_EQ(hub.data.carSale.rejectedCarsCount, kMax);

    // The quit path gets to the save.
    hub.data.coins = 99;
    // Coins are changed after the counters were exercised, so finding 99 in the store proves that
    // the quit got through to saving and did not stop on the way.
    Engine().Quit();
    Engine().Step();
    EXPECT_EQ(static_cast<int>(StoredRecord().coins), 99);
    EXPECT_EQ(Crashed(), 0);
}

TEST_F(GameSettingsTest, NegativeCountsAndStartValuesAreRepairedWithAWarning) {
    GameSettings& first = StartGame();
    first.data.coins = -50;
    first.data.blueprints = -1;
    first.data.battery = -3;
    first.data.maxBattery = -8;
    first.data.freeSaves = -2;
    // Set up before the restart, because the repair and its warnings happen while the record
    // loads.
    engine::LogCapture log;
    GameSettings& hub = QuitAndRestart();
    for (const SecuredInt* count : {&hub.data.coins, &hub.data.blueprints, &hub.data.battery,
                                    &hub.data.maxBattery, &hub.data.freeSaves}) {
        // Each count is raised to 0 by itself, and the log names it with the value it had, as in
        // "-50 coins".
        EXPECT_EQ(static_cast<int>(*count), 0);
    }
    for (const char* line : {"-50 coins", "-1 blueprints", "-3 battery", "-8 maxBattery", "-2 freeSaves"}) {
        EXPECT_TRUE(log.Contains(line)) << line;
    }

    // Authored start values and prices below 0.
    std::string scene = kLoaderScene;
    const std::string authored = R"("coinsAtStart": 2000, "maxBatteryAtStart": 8,
                        "lastSavePrices": [100, 200], "batteryPrices": [150])";
    // The searched text must match the scene to the blank. If it is not found, replace gets a
    // position past the end and throws, so a changed scene cannot slip through unnoticed.
    scene.replace(
        scene.find(authored), authored.size(),
        R"("coinsAtStart": -5, "maxBatteryAtStart": -1, "lastSavePrices": [100, -200], "batteryPrices": [-150])");
    WriteScene("Loader", scene);
    // Start values matter when there is no record, so the saved one goes first. No quit follows,
    // as that would write it back.
    ForgetRecord();
    engine::SettingsStore::CloseShared();
    RestartEngine();
    engine::LogCapture authoredLog;
    GameSettings& fresh = StartGame();
    EXPECT_EQ(fresh.coinsAtStart, 0);
    EXPECT_EQ(fresh.maxBatteryAtStart, 0);
    // The repair works entry by entry: the valid 100 stays, the -200 becomes 0, and the warning
    // gives the index.
    EXPECT_EQ(fresh.lastSavePrices, (std::vector<int>{100, 0}));
    EXPECT_EQ(fresh.batteryPrices, (std::vector<int>{0}));
    EXPECT_EQ(static_cast<int>(fresh.data.coins), 0);
    for (const char* line : {"coinsAtStart is -5", "maxBatteryAtStart is -1", "lastSavePrices[1] is -200",
                             "batteryPrices[0] is -150"}) {
        EXPECT_TRUE(authoredLog.Contains(line)) << line;
    }
}

} // namespace
} // namespace quillory
