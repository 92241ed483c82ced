// The settings hub as a player meets it: first run, later runs, damaged records, the crash flag,
// going to the background and coming back, and level loads.
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/storage/SettingsStore.h"
#include "game/settings/AESKrypto.h"
#include "game/settings/BuildPreferences.h"
#include "game/settings/EncipheredSettings.h"
#include "game/settings/GameSettings.h"
#include "game/settings/LevelPreferences.h"
#include "game/settings/SaveRecordStore.h"
#include "game/settings/Serializer.h"
#include "game/ui/UiLoader.h"
#include "game/ui/popups/PopupManager.h"
#include "tests/game/GameFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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

constexpr const char* kEmptyScene = R"({ "objects": [] })";
constexpr const char* kMenuScene = R"({ "objects": [ { "name": "Menu", "components": [ { "type": "UiManagerMenu" } ] } ] })";

class GameSettingsTest : public testing_support::GameFixture {
protected:
    // The store lives in the data folder so that a test can restart the game on it.
    GameSettingsTest() : GameFixture(StoreKind::DataFolder, false) {
        WriteScene("Loader", kLoaderScene);
        WriteScene("Menu", kMenuScene);
        WriteScene("TestLevel", kEmptyScene);
        WriteScene("GameGUI", kEmptyScene);
    }

    GameSettings& StartGame() {
        auto loaded = LoadScene("Loader");
        EXPECT_TRUE(loaded.ok()) << loaded.error();
        GameSettings* hub = GameSettings::Instance();
        EXPECT_NE(hub, nullptr);
        return *hub;
    }

    engine::SettingsStore& Store() { return engine::SettingsStore::Shared(); }
    int Crashed() { return Store().GetInt("Crashed", -1); }

    SaveData StoredRecord() {
        auto read = SaveRecordStore(Store()).Read();
        EXPECT_TRUE(read.ok());
        EXPECT_EQ(read.value().status, SaveRecordStore::Status::Loaded) << read.value().reason;
        return read.value().data;
    }

    // Ends the run the normal way and starts the game again on the same data folder.
    GameSettings& QuitAndRestart() {
        Engine().Quit();
        Engine().Step();
        engine::SettingsStore::CloseShared();
        RestartEngine();
        return StartGame();
    }
};

TEST_F(GameSettingsTest, FirstRunBuildsAndStoresTheStartingRecord) {
    GameSettings& hub = StartGame();

    SaveData stored = StoredRecord();
    EXPECT_EQ(static_cast<int>(stored.coins), 2000);
    EXPECT_EQ(static_cast<int>(stored.maxBattery), 8);
    EXPECT_EQ(stored.battery.myValue, stored.maxBattery.myValue);
    EXPECT_EQ(stored.battery.salt, stored.maxBattery.salt);
    ASSERT_EQ(stored.levels.size(), 3u);
    EXPECT_EQ(stored.levels[0].state, LevelState::bought);
    EXPECT_TRUE(stored.levels[0].unlockingAnimation);
    EXPECT_EQ(stored.levels[1].state, LevelState::unlocked);
    EXPECT_EQ(stored.levels[2].state, LevelState::locked);
    EXPECT_EQ(stored.levels[1].isRewarded.size(), 3u);
    ASSERT_EQ(stored.cars.size(), 3u);
    EXPECT_EQ(stored.cars[0], CarState::bought);
    EXPECT_TRUE(stored.options.sound);
    EXPECT_TRUE(stored.options.music);
    EXPECT_FALSE(stored.carIconNotification.show);

    EXPECT_EQ(hub.data.appSessionCount, 1);
    EXPECT_EQ(hub.data.applicationStartupsCount, 1);
    EXPECT_EQ(hub.data.tutorial.state, TutorialState::GoToGame);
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
    EXPECT_EQ(second.data.appSessionCount, 2);
    EXPECT_FALSE(second.crashedLastTime);
    EXPECT_FALSE(second.recordWasDamaged);
}

TEST_F(GameSettingsTest, AKilledRunIsReportedByTheNextStart) {
    StartGame();
    // No pause and no quit: the process just ends.
    RestartEngine();
    EXPECT_EQ(Crashed(), 1);
    GameSettings& hub = StartGame();
    EXPECT_TRUE(hub.crashedLastTime);
    EXPECT_TRUE(hub.CrashedLastTime());
}

TEST_F(GameSettingsTest, ADamagedRecordIsKeptAsideAndTheGameStartsFresh) {
    struct Case {
        const char* what;
        std::string storedValue;
    };
    const std::vector<Case> cases = {
        {"not Base64", "%%% not base64 %%%"},
        {"does not decipher", "AAAAAAAAAAAAAAAAAAAAAA=="},
        {"not a record", AESKrypto().Encrypt("<NotASave>hello</NotASave>").value()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::SettingsStore::CloseShared();
        RestartEngine();
        Store().DeleteKey("savedata.damaged");
        Store().SetString(EncipheredSettings::StoredKey("savedata").value(), c.storedValue);
        ASSERT_TRUE(Store().Flush().ok());

        engine::LogCapture log;
        GameSettings& hub = StartGame();
        EXPECT_TRUE(hub.recordWasDamaged);
        EXPECT_EQ(hub.damagedRecordKey, "savedata.damaged");
        EXPECT_EQ(Store().GetString("savedata.damaged", ""), c.storedValue);
        EXPECT_EQ(static_cast<int>(hub.data.coins), 2000);
        EXPECT_EQ(static_cast<int>(StoredRecord().coins), 2000);
        EXPECT_TRUE(log.Contains("savedata.damaged"));

        StepFrames(1);
        PopupManager* popups = PopupManager::Instance();
        ASSERT_NE(popups, nullptr);
        ASSERT_FALSE(popups->queue.empty());
        EXPECT_EQ(popups->queue.front().title, "SAVE DAMAGED TITLE");
    }
}

TEST_F(GameSettingsTest, PauseSavesAndClearsTheCrashFlagAndTheReturnCountsOnce) {
    GameSettings& hub = StartGame();
    hub.data.coins = 777;

    Engine().SendApplicationPause(true);
    EXPECT_EQ(Crashed(), 0);
    EXPECT_FALSE(hub.appStarted);
    EXPECT_EQ(static_cast<int>(StoredRecord().coins), 777);

    // A second trip to the background without a return saves again and keeps the flag down.
    hub.data.coins = 778;
    Engine().SendApplicationPause(true);
    EXPECT_EQ(Crashed(), 0);
    EXPECT_EQ(static_cast<int>(StoredRecord().coins), 778);

    const int startups = hub.data.applicationStartupsCount;
    Engine().SendApplicationPause(false);
    EXPECT_EQ(Crashed(), 1);
    EXPECT_TRUE(hub.appStarted);
    EXPECT_EQ(hub.data.applicationStartupsCount, startups + 1);
    Engine().SendApplicationPause(false);
    EXPECT_EQ(hub.data.applicationStartupsCount, startups + 1);
}

TEST_F(GameSettingsTest, BatterySaverSetsFrameRateAndPhysicsStep) {
    GameSettings& hub = StartGame();
    hub.data.options.battery = true;
    hub.SetPerformance();
    EXPECT_EQ(engine::Application::targetFrameRate, 30);
    EXPECT_FLOAT_EQ(engine::Time::fixedDeltaTime, 0.025f);
    hub.data.options.battery = false;
    hub.SetPerformance();
    EXPECT_EQ(engine::Application::targetFrameRate, 60);
    EXPECT_FLOAT_EQ(engine::Time::fixedDeltaTime, 0.016f);
}

TEST_F(GameSettingsTest, LevelLoadsCountThePlayAndBringTheInterface) {
    GameSettings& hub = StartGame();
    StepFrames(3);
    hub.levelPreferences->SetSelectedLevelIndex(0);
    const int played = hub.levelPreferences->CurrentLevel().playedCount;
    hub.LoadLevel(false, "", false);
    ASSERT_TRUE(StepUntil([] {
        auto names = engine::SceneManager::LoadedSceneNames();
        return std::find(names.begin(), names.end(), "GameGUI") != names.end();
    }));
    EXPECT_EQ(hub.levelPreferences->CurrentLevel().playedCount, played + 1);
    auto names = engine::SceneManager::LoadedSceneNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "TestLevel"), names.end());
}

TEST_F(GameSettingsTest, AMissingLevelSceneReturnsToTheMenu) {
    GameSettings& hub = StartGame();
    StepFrames(3);
    hub.levelPreferences->levelSettings[0].resourceName = "NoSuchLevel";
    hub.levelPreferences->SetSelectedLevelIndex(0);
    engine::LogCapture log;
    hub.LoadLevel(false, "", false);
    ASSERT_TRUE(StepUntil([] {
        auto names = engine::SceneManager::LoadedSceneNames();
        return std::find(names.begin(), names.end(), "Menu") != names.end();
    }));
    EXPECT_TRUE(log.Contains("NoSuchLevel"));
}

TEST_F(GameSettingsTest, TheFirstStartGoesIntoARoundAndLaterStartsToTheMenu) {
    StartGame();
    StepFrames(5);
    // The first map's scene exists here, so the first run is in a round.
    auto names = engine::SceneManager::LoadedSceneNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "TestLevel"), names.end());

    GameSettings& hub = QuitAndRestart();
    hub.data.tutorial.state = TutorialState::GoToMainMenu;
    UiLoader::Instance()->LoadNextScene();
    ASSERT_TRUE(StepUntil([] { return UiLoader::Instance()->sceneLoaded == SceneType::Menu; }));
}

} // namespace
} // namespace quillory

namespace quillory {
namespace {

TEST_F(GameSettingsTest, OnAndroidTheFirstLoadTurnsNotificationsOffOnce) {
    BuildPreferences::SetProfileOverride("AndroidMobile");
    GameSettings& first = StartGame();
    EXPECT_FALSE(first.data.notificationsEnabled);
    EXPECT_TRUE(first.data.isAndroidDefaultNotificationsTurnedOff);
    EXPECT_FALSE(first.data.isEveryplayEnabled);

    // The player turns them on again; later loads keep that choice.
    first.data.notificationsEnabled = true;
    GameSettings& second = QuitAndRestart();
    EXPECT_TRUE(second.data.notificationsEnabled);
    BuildPreferences::SetProfileOverride("");
}

} // namespace
} // namespace quillory
