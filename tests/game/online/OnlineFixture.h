/*
 * Gives the cloud save and notification tests a loaded set of start-up managers on a clock that
 * stands still. The members install the clock, the notification service and the log capture, the
 * constructor then loads the texts, and SetUp loads the manager scene and looks up each manager. A
 * derived test can use the manager pointers from its body onwards, and waits for cloud answers
 * through FinishCloudRequests.
 */
#pragma once

#include "engine/core/DateTime.h"
#include "engine/core/Log.h"
#include "engine/core/TimeSpan.h"
#include "engine/core/WallClock.h"
#include "engine/platform/CloudSaves.h"
#include "engine/platform/LocalNotifications.h"
#include "engine/storage/SettingsStore.h"
#include "engine/text/Localization.h"
#include "game/online/iCloudSave.h"
#include "game/settings/AESKrypto.h"
#include "game/settings/AchievementsPreferences.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/DailyBonusPreferences.h"
#include "game/settings/GameSettings.h"
#include "tests/game/GameFixture.h"
#include "tests/support/EngineFixture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace online_tests {

// The start-up managers the cloud save and the notifications read: an upgrade chain, three cars,
// a week of daily bonus days, the hub and the cloud save.
constexpr const char* kLoaderScene = R"({
  "objects": [
    { "name": "Achievements", "keepAlive": true, "components": [ { "type": "AchievementsPreferences",
      "achievementSettingsCount": 3, "achievementSettings": [
        { "type": "fuelUpgrade", "state": "claimed", "value": 0.1, "unlockMeters": 500 },
        { "type": "coinUpgrade", "state": "locked", "value": 0.2, "unlockMeters": 1500 },
        { "type": "slowCops", "state": "locked", "value": 0.1, "unlockMeters": 4000 } ] } ] },
    { "name": "Cars", "keepAlive": true, "components": [ { "type": "CarPreferences", "carSettingsCount": 3,
      "order": [0, 1, 2], "carSettings": [
        { "name": "A", "coinPrice": 0, "skinSettings": [ {}, {} ] },
        { "name": "B", "coinPrice": 5000, "coinPriceEarlyAccess": 9000, "blueprintPrice": 4, "skinSettings": [ {}, {} ] },
        { "name": "C", "coinPrice": 7000, "coinPriceEarlyAccess": 12000, "blueprintPrice": 10,
          "skinSettings": [ {}, {} ] } ] } ] },
    { "name": "DailyBonus", "keepAlive": true, "components": [ { "type": "DailyBonusPreferences",
      "dailyBonusPreferencesCount": 7, "dailyBonusPreferences": [
        { "reward": "Coins", "value": 100 },
        { "reward": "EnergyIncrease", "value": 1 },
        { "reward": "PercentualCoinBonus", "value": 50 },
        { "reward": "FreeCar", "value": 2 },
        { "reward": "Blueprint", "value": 2 },
        { "reward": "FreeSave", "value": 1 },
        { "reward": "Coins", "value": 500 } ] } ] },
    { "name": "GameSettings", "tag": "GameSettings", "keepAlive": true,
      "components": [ { "type": "GameSettings", "coinsAtStart": 2000, "maxBatteryAtStart": 5 } ] },
    { "name": "iCloudSave", "keepAlive": true, "components": [ { "type": "iCloudSave" } ] },
    { "name": "NotificationPlanner", "keepAlive": true, "components": [ { "type": "NotificationPlanner" } ] }
  ]
})";

// A headless engine on a first run with the managers above, an in-memory settings store, the
// game's own terms in English, a fresh notification service and the clock pinned at
// 2026-03-10 12:00 UTC in a zone one hour east of UTC.
class OnlineFixture : public testing_support::GameFixture {
protected:
    // Local time is 13:00 at this moment, because of the one-hour offset given to the clock below.
    static inline const engine::DateTime kStart{2026, 3, 10, 12, 0, 0, engine::DateTimeKind::Utc};

    // Fixing the language keeps expected texts the same whatever earlier tests had selected.
    OnlineFixture() {
        engine::Localization::LoadFile(std::filesystem::path(QUILLORY_ASSETS_DIR) / "text" / "terms.json");
        engine::Localization::SetCurrentLanguage("English");
    }
    ~OnlineFixture() override {}

    // The scene has to load first, since the lookups find the components it creates. A fatal
    // failure here keeps the test body from running, so tests can use the pointers without
    // checking them again. A derived class that overrides SetUp must call this one first.
    void SetUp() override {
        auto loaded = LoadSceneJson("Loader", kLoaderScene);
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        hub = quillory::GameSettings::Instance();
        ASSERT_NE(hub, nullptr);
        cloud = quillory::iCloudSave::Instance();
        ASSERT_NE(cloud, nullptr);
        cars = hub->carPreferences.Get();
        ASSERT_NE(cars, nullptr);
        bonus = quillory::DailyBonusPreferences::Instance();
        ASSERT_NE(bonus, nullptr);
        chain = quillory::AchievementsPreferences::Instance();
        ASSERT_NE(chain, nullptr);
    }

    // Steps frames until every cloud request has answered.
    void FinishCloudRequests() {
        // A failed assertion leaves only this helper, not the test that called it, so the lines
        // after the call still run.
        ASSERT_TRUE(StepUntil([] { return engine::CloudSaves::PendingCount() == 0; }, 10));
    }

    // Follows the pinned clock, so it gives kStart until a test moves the clock.
    engine::DateTime Now() const { return engine::DateTime::UtcNow(); }

    // The clock is declared before the object that installs it, and the notifications likewise.
    // Members are destroyed in reverse, so each is uninstalled while it still exists.
    engine::FixedWallClock clock{kStart, engine::TimeSpan(1, 0, 0)};
    engine::ScopedWallClock pinned{clock};
    engine::DesktopNotifications notifications;
    engine::ScopedLocalNotifications installNotifications{notifications};
    // In place before SetUp, so it also holds what the managers log while the scene loads.
    engine::LogCapture log;
    // These point at components owned by the scene. They are null until SetUp fills them, and the
    // fixture does not delete them.
    quillory::GameSettings* hub = nullptr;
    quillory::iCloudSave* cloud = nullptr;
    quillory::CarPreferences* cars = nullptr;
    quillory::DailyBonusPreferences* bonus = nullptr;
    quillory::AchievementsPreferences* chain = nullptr;
};

} // namespace online_tests
