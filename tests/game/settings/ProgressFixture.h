/*
 * Builds the JSON tables of the progress managers as text, loads them in one start-up scene and
 * hands the test pointers to the managers that result. Row builders feed table builders, and
 * StartGame splices the tables into the scene. A test calls StartGame first, then moves time with
 * SetNow or Advance and reads the outcome from the managers or the sound log. Clock, game services
 * and sound log are reached through static calls, so the fixture installs its own clock and
 * services for its lifetime and clears the log at set points.
 */
#pragma once

#include "tests/game/GameFixture.h"
#include "tests/support/AuthoredScene.h"

// The start-up managers the progress rules live with (upgrade chain, daily bonus, daily task),
// next to the map and car tables, the music manager, the popup queue and the game services, in a
// headless engine on a pinned clock.

#include "engine/audio/AudioPlayLog.h"
#include "engine/core/DateTime.h"
#include "engine/core/Log.h"
#include "engine/core/TimeSpan.h"
#include "engine/core/WallClock.h"
#include "engine/platform/GameServices.h"
#include "engine/storage/SettingsStore.h"
#include "engine/text/Culture.h"
#include "engine/text/Localization.h"
#include "game/audio/MusicManager.h"
#include "game/online/SocialManager.h"
#include "game/settings/AESKrypto.h"
#include "game/settings/AchievementsPreferences.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/DailyBonusPreferences.h"
#include "game/settings/DailyTaskPreferences.h"
#include "game/settings/GameSettings.h"
#include "game/ui/popups/PopupManager.h"
#include "tests/support/EngineFixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace progress_tests {

using quillory::MusicManager;

// A terms table for the test's lifetime; the game's own table comes back afterwards.
class ScopedTerms {
public:
    // Turns a flat object of key and text into the nested form the loader takes: {"play": "Go"}
    // becomes terms.play.English = "Go". An empty object gives a table without a terms entry.
    explicit ScopedTerms(const nlohmann::json& englishTerms) {
        nlohmann::json table;
        table["languages"] =
            nlohmann::json::array({{{"name", "English"}, {"code", "en-US"}, {"region", "United States"}}});
        for (auto it = englishTerms.begin(); it != englishTerms.end(); ++it) {
            table["terms"][it.key()]["English"] = it.value();
        }
        engine::Localization::LoadText(table.dump(), "test terms");
        engine::Localization::SetCurrentLanguage("English");
    }
    ~ScopedTerms() { engine::Localization::LoadFile(std::string(QUILLORY_ASSETS_DIR) + "/text/terms.json"); }
    // A copy would reload the game's table when it died, while the original was still in use.
    ScopedTerms(const ScopedTerms&) = delete;
    ScopedTerms& operator=(const ScopedTerms&) = delete;

private:
    // As a member it is in place before the constructor body loads the table, and it is released
    // after the destructor body has loaded the game's table again.
    engine::Culture::ScopedOverride culture{"en-US"};
};

// One day row of the daily bonus table.
inline std::string Day(const std::string& reward, float value, const std::string& image = "Picture",
                       float width = 100.0f) {
    // Just the width can be chosen; the height stays at 100.
    nlohmann::json row = {
        {"reward", reward}, {"value", value}, {"image", image}, {"imageSize", {width, 100.0f}}};
    return row.dump();
}

// Joins texts that are already valid JSON, without quoting or checking them: two rows a and b give
// [a, b], and an empty list gives [].
inline std::string Rows(const std::vector<std::string>& rows) {
    std::string joined;
    for (const std::string& row : rows) {
        joined += (joined.empty() ? "" : ", ") + row;
    }
    return "[" + joined + "]";
}

// The count is passed separately from the list, so a test can declare a number that differs from
// the links it supplies.
inline std::string ChainTable(const std::vector<std::string>& links, int declaredCount) {
    return R"({"type": "AchievementsPreferences", "achievementSettings": )" + Rows(links) +
           R"(, "achievementSettingsCount": )" + std::to_string(declaredCount) + "}";
}

// The usual case, where the declared count equals the number of links.
inline std::string ChainTable(const std::vector<std::string>& links) {
    return ChainTable(links, static_cast<int>(links.size()));
}

inline std::string Link(const std::string& type, float value, int unlockMeters,
                        const std::string& state = "locked") {
    // A float is widened to double here, so 0.1f is written as 0.10000000149011612; converted back
    // to float it is the same value again.
    nlohmann::json row = {{"type", type}, {"state", state}, {"value", value}, {"unlockMeters", unlockMeters}};
    return row.dump();
}

// Both counts come from the lists themselves. The two lists may differ in length, as nothing here
// pads the shorter one.
inline std::string BonusTable(const std::vector<std::string>& days,
                              const std::vector<std::string>& alternatives) {
    return R"({"type": "DailyBonusPreferences", "dailyBonusPreferences": )" + Rows(days) +
           R"(, "dailyBonusPreferencesCount": )" + std::to_string(days.size()) +
           R"(, "dailyBonusAlternatives": )" + Rows(alternatives) + R"(, "dailyBonusAlternativesCount": )" +
           std::to_string(alternatives.size()) + "}";
}

// The meter bounds are written as given, with no check that the minimum lies below the maximum.
inline std::string TaskTable(const std::vector<std::string>& rewards, int metersMin, int metersMax,
                             int waitTime = 12) {
    return R"({"type": "DailyTaskPreferences", "settings": )" + Rows(rewards) + R"(, "settingsCount": )" +
           std::to_string(rewards.size()) + R"(, "generateMetersMin": )" + std::to_string(metersMin) +
           R"(, "generateMetersMax": )" + std::to_string(metersMax) + R"(, "waitTime": )" +
           std::to_string(waitTime) + "}";
}

inline std::string TaskReward(const std::string& type, int value) {
    return nlohmann::json({{"type", type}, {"rewardValue", value}}).dump();
}

// A seven-day streak with every kind the days grant, and alternatives on days 0 and 6.
inline std::string SevenDays() {
    // Alternatives have no day field and are matched by position, so five "none" rows fill indexes
    // 1 to 5 and put the 500 coins at index 6.
    return BonusTable({Day("Coins", 100), Day("FreeSave", 2), Day("EnergyRefill", 3),
                       Day("EnergyIncrease", 1), Day("PercentualCoinBonus", 20), Day("Blueprint", 3),
                       Day("FreeCar", 2, "CarCard", 260.0f)},
                      {Day("Coins", 150), Day("none", 0), Day("none", 0), Day("none", 0), Day("none", 0),
                       Day("none", 0), Day("Coins", 500, "CoinsBig")});
}

inline std::string ThreeRewards() {
    // Leaves the wait time at its default of 12, with meter bounds of 1500 and 4000.
    return TaskTable({TaskReward("Coins", 300), TaskReward("Blueprints", 2), TaskReward("Coins", 500)}, 1500,
                     4000);
}

// The authored component of the start-up scene, as the game loads it.
inline std::string FragmentComponent(const std::string& type) {
    return testing_support::AuthoredComponent(type);
}

// Member order matters here: the clock comes before the object that pins it, and the services
// before the pointer whose initializer installs them.
class ProgressFixture : public testing_support::GameFixture {
protected:
    // 2026-03-10 12:00 UTC, two hours east of UTC: the day number turns at 02:00 UTC.
    static inline const engine::DateTime kStart{2026, 3, 10, 12, 0, 0, engine::DateTimeKind::Utc};
    static inline const engine::TimeSpan kOffset{2, 0, 0};
    // Lies 14 hours after kStart, so advancing by 14 hours lands exactly on the turn.
    static inline const engine::DateTime kNextDayTurn{2026, 3, 11, 2, 0, 0, engine::DateTimeKind::Utc};

    // Each test starts on an empty store of its own, so its first start is a first run.
    ProgressFixture() : previousServices(engine::GameServices::Install(&services)) {
        // The log is static and can still hold sounds from an earlier test.
        engine::AudioPlayLog::Clear();
    }
    // Runs before the members are destroyed, so the installed pointer never refers to a dead
    // services object.
    ~ProgressFixture() override { engine::GameServices::Install(previousServices); }

    // The start-up scene on a first run: the tables first, the hub last, as the loader orders them.
    void StartGame(const std::string& chainTable = ChainTable({Link("coinUpgrade", 0.1f, 1000)}),
                   const std::string& bonusTable = SevenDays(),
                   const std::string& taskTable = ThreeRewards()) {
        // Each table argument must be the text of a component object, since it is pasted between
        // the brackets of a components list. The fixed part gives one level with rewards at 30, 60
        // and 90 percent, four cars of which the first costs nothing, and 2000 starting coins.
        const std::string scene = R"({"objects": [
            {"name": "Levels", "keepAlive": true, "components": [{"type": "LevelPreferences", "levelSettingsCount": 1,
              "levelSettings": [{"name": "One", "resourceName": "One", "rewards": [
                {"rewardType": "Coins", "unlockPercent": 30, "coinsReward": 100},
                {"rewardType": "Blueprint", "unlockPercent": 60, "blueprintsReward": 2},
                {"rewardType": "UnlockMap", "unlockPercent": 90}]}]}]},
            {"name": "Cars", "keepAlive": true, "components": [{"type": "CarPreferences", "carSettingsCount": 4,
              "order": [0, 1, 2, 3], "carSettings": [
                {"name": "A", "resourceName": "Carb_Petite_01", "coinPrice": 0, "skinSettings": [{}, {}]},
                {"name": "B", "resourceName": "CarB", "coinPrice": 500, "skinSettings": [{}, {}]},
                {"name": "C", "resourceName": "CarC", "coinPrice": 900, "skinSettings": [{}, {}]},
                {"name": "D", "resourceName": "CarD", "coinPrice": 1500, "skinSettings": [{}, {}]}]}]},
            {"name": "Music", "keepAlive": true, "components": [)" +
                                  MusicTable() + R"(]},
            {"name": "Popups", "keepAlive": true, "components": [{"type": "PopupManager"}]},
            {"name": "Social", "keepAlive": true, "components": [{"type": "SocialManager", "leaderboardId": "distance"}]},
            {"name": "Chain", "keepAlive": true, "components": [)" +
                                  chainTable + R"(]},
            {"name": "DailyBonus", "keepAlive": true, "components": [)" +
                                  bonusTable + R"(], "children": [)" + DaySlots() + R"(]},
            {"name": "DailyTask", "keepAlive": true, "components": [)" +
                                  taskTable + R"(]},
            {"name": "GameSettings", "tag": "GameSettings", "keepAlive": true,
             "components": [{"type": "GameSettings", "coinsAtStart": 2000, "maxBatteryAtStart": 8,
                             "lastSavePrices": [100], "batteryPrices": [150]}]}
        ]})";
        // A failed ASSERT returns from this function alone, and the calling test carries on. If
        // the load fails, the pointers below have not been set by this call. No frame is stepped
        // here, so tests that need one must step it themselves.
        ASSERT_TRUE(LoadSceneJson("Loader", scene));
        hub = quillory::GameSettings::Instance();
        chain = quillory::AchievementsPreferences::Instance();
        bonus = quillory::DailyBonusPreferences::Instance();
        task = quillory::DailyTaskPreferences::Instance();
        popups = quillory::PopupManager::Instance();
        social = quillory::SocialManager::Instance();
        ASSERT_NE(hub, nullptr);
        ASSERT_NE(chain, nullptr);
        ASSERT_NE(bonus, nullptr);
        ASSERT_NE(task, nullptr);
        ASSERT_NE(popups, nullptr);
        ASSERT_NE(social, nullptr);
        // Checks that the hub has a car table through its own reference, beyond the table merely
        // being in the scene.
        ASSERT_NE(hub->carPreferences.Get(), nullptr);
        // Drops whatever was logged during start-up, so later counts cover just what the test
        // itself triggers.
        engine::AudioPlayLog::Clear();
    }

    // How often the sound of that type was asked for.
    static int Played(MusicManager::SoundType type) {
        // The log is searched by clip name, which works because MusicTable names each clip after
        // its sound type. Two plays of one type give 2, and a type that was not played gives 0.
        const std::string clip(MusicManager::SoundTypeName(type));
        const auto& entries = engine::AudioPlayLog::Entries();
        return static_cast<int>(
            std::count_if(entries.begin(), entries.end(),
                          [&](const engine::AudioPlay& play) { return play.clip == clip; }));
    }
    // Counts entries of any clip, which lets a test show that nothing was played at all.
    static int SoundsPlayed() { return static_cast<int>(engine::AudioPlayLog::Entries().size()); }

    // Sets an absolute time, while Advance moves on from the current one. Neither steps a frame.
    void SetNow(engine::DateTime utc) { clock.SetUtcNow(utc); }
    void Advance(engine::TimeSpan span) { clock.Advance(span); }
    // Reads the time through the engine's static call rather than from the clock member, so it
    // goes by way of the pinned clock.
    engine::DateTime Now() const { return engine::DateTime::UtcNow(); }

    engine::FixedWallClock clock{kStart, kOffset};
    // Refers to the clock above, so it must be declared after it and is destroyed before it.
    engine::ScopedWallClock pinned{clock};
    engine::LocalGameServices services;
    // These six pointers stay null until StartGame fills them, and the fixture does not delete
    // what they point to.
    quillory::GameSettings* hub = nullptr;
    quillory::AchievementsPreferences* chain = nullptr;
    quillory::DailyBonusPreferences* bonus = nullptr;
    quillory::DailyTaskPreferences* task = nullptr;
    quillory::PopupManager* popups = nullptr;
    quillory::SocialManager* social = nullptr;

private:
    // Every sound from its generated clip of the same name.
    static std::string MusicTable() {
        nlohmann::json rows = nlohmann::json::array();
        // Rows carry no type field, so the row's index has to equal the enum value; the loop
        // therefore runs from 0 up to SOUND_TYPE_COUNT without gaps.
        for (int i = 0; i < MusicManager::SOUND_TYPE_COUNT; ++i) {
            rows.push_back({{"audioClip", std::string(MusicManager::SoundTypeName(
                                              static_cast<MusicManager::SoundType>(i)))},
                            {"volume", 1.0}});
        }
        nlohmann::json music = {{"type", "MusicManager"},
                                {"soundMixer", "Main"},
                                {"soundMixerGroup", "Sounds"},
                                {"soundsCount", MusicManager::SOUND_TYPE_COUNT},
                                {"sounds", rows}};
        return music.dump();
    }

    // Returns the slot objects separated by commas but without brackets, because StartGame already
    // supplies those around the children. Names count from 1, so the first slot is Day1, while the
    // rows of the bonus table count from 0.
    static std::string DaySlots() {
        std::string slots;
        for (int i = 1; i <= quillory::DailyBonusPreferences::DAY_SLOTS; ++i) {
            slots += (i == 1 ? "" : ", ") + std::string(R"({"name": "Day)") + std::to_string(i) +
                     R"(", "children": [{"name": "RewardText"}, {"name": "RewardImage"}, {"name": "Free"}]})";
        }
        return slots;
    }

    // Declared last, so services is fully built when this member's initializer installs it and
    // keeps the earlier one for the destructor.
    engine::GameServices* previousServices;
};

} // namespace progress_tests
