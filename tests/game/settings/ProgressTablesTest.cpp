// The authored tables of the upgrade chain, the daily bonus and the daily task: the start-up
// scene's tables load cleanly and make sense to a player, and a table whose declared
// count disagrees with its rows is reported and used as listed.
#include "engine/core/GameObject.h"
#include "tests/game/settings/ProgressFixture.h"

#include <map>
#include <set>

namespace progress_tests {
namespace {

using quillory::AchievementSettings;
using quillory::AchievementType;
using quillory::DailyBonusPreferences;
using quillory::Rewards;

class ProgressTablesTest : public ProgressFixture {};

TEST_F(ProgressTablesTest, TheAuthoredTablesLoadCleanly) {
    engine::LogCapture log;
    StartGame(FragmentComponent("AchievementsPreferences"), FragmentComponent("DailyBonusPreferences"),
              FragmentComponent("DailyTaskPreferences"));
    for (const engine::LogCapture::Line& line : log.Lines()) {
        const bool mine = line.text.find("AchievementsPreferences") != std::string::npos ||
                          line.text.find("DailyBonusPreferences") != std::string::npos ||
                          line.text.find("DailyTaskPreferences") != std::string::npos;
        EXPECT_FALSE(mine && line.level != engine::Log::Level::Info) << line.text;
    }

    // The chain: every kind of upgrade is earned somewhere, each power-up unlocked exactly once,
    // every link worth something, and the thresholds rise.
    std::map<int, int> kinds;
    int previousMeters = -1;
    for (const AchievementSettings& link : chain->achievementSettings) {
        ++kinds[static_cast<int>(link.type)];
        EXPECT_GT(link.value, 0.0f);
        EXPECT_GT(link.unlockMeters, previousMeters);
        previousMeters = link.unlockMeters;
        EXPECT_EQ(link.state, quillory::AchievementState::locked);
    }
    for (int kind = 0; kind < static_cast<int>(AchievementType::count); ++kind) {
        EXPECT_GE(kinds[kind], 1) << "kind " << kind;
    }
    for (int kind = static_cast<int>(AchievementType::unlockCopFreezer);
         kind <= static_cast<int>(AchievementType::unlockInvisibility); ++kind) {
        EXPECT_EQ(kinds[kind], 1) << "kind " << kind;
    }
    EXPECT_EQ(kinds.count(static_cast<int>(AchievementType::count)), 0u);

    // The daily bonus: at least the popup's five days, each granting something, a free car that
    // exists, and an alternative for the free-car day once the car is owned.
    ASSERT_GE(bonus->dailyBonusPreferences.size(), 5u);
    for (const auto& day : bonus->dailyBonusPreferences) {
        EXPECT_NE(day.reward, Rewards::none);
        EXPECT_NE(day.reward, Rewards::UnlockMap);
        EXPECT_GT(day.value, 0.0f);
        EXPECT_FALSE(day.image.empty());
    }
    for (size_t i = 0; i < bonus->dailyBonusPreferences.size(); ++i) {
        if (bonus->dailyBonusPreferences[i].reward == Rewards::FreeCar) {
            ASSERT_LT(i, bonus->dailyBonusAlternatives.size());
            EXPECT_NE(bonus->dailyBonusAlternatives[i].reward, Rewards::none);
            EXPECT_NE(bonus->dailyBonusAlternatives[i].reward, Rewards::FreeCar);
        }
    }
    for (int i = 0; i < DailyBonusPreferences::DAY_SLOTS; ++i) {
        EXPECT_NE(bonus->daysTransforms[i], nullptr) << i;
    }

    // The daily task: rewards to pay and a reachable distance.
    EXPECT_FALSE(task->settings.empty());
    for (const auto& reward : task->settings) {
        EXPECT_GT(reward.rewardValue, 0);
    }
    EXPECT_GE(task->generateMetersMin, 1);
    EXPECT_LE(task->generateMetersMin, task->generateMetersMax);
    EXPECT_GT(task->waitTime, 0);
}

TEST_F(ProgressTablesTest, TheAuthoredFreeCarIsACarOfTheTable) {
    engine::LogCapture log;
    const std::string cars = FragmentComponent("CarPreferences");
    ASSERT_TRUE(LoadSceneJson("Cars", R"({"objects": [{"name": "Cars", "components": [)" + cars +
                                          R"(]}, {"name": "DailyBonus", "components": [)" +
                                          FragmentComponent("DailyBonusPreferences") + "]}]}"));
    const auto* carTable = engine::Object::FindObjectOfType<quillory::CarPreferences>();
    const auto* table = engine::Object::FindObjectOfType<DailyBonusPreferences>();
    ASSERT_NE(carTable, nullptr);
    ASSERT_NE(table, nullptr);
    for (const auto& day : table->dailyBonusPreferences) {
        if (day.reward == Rewards::FreeCar) {
            EXPECT_TRUE(carTable->IsCarIndex(static_cast<int>(day.value))) << day.value;
            // Not the starter car, which every player owns from the first run.
            EXPECT_NE(carTable->order.front(), static_cast<int>(day.value));
        }
    }
}

struct MismatchCase {
    const char* name;
    std::string chain;
    std::string bonus;
    std::string task;
    const char* logged;
};

TEST_F(ProgressTablesTest, ADeclaredCountThatDisagreesIsReportedAndTheRowsWin) {
    const std::string fiveDays =
        Rows({Day("Coins", 1), Day("Coins", 2), Day("Coins", 3), Day("Coins", 4), Day("Coins", 5)});
    const std::vector<MismatchCase> cases = {
        {"the chain", ChainTable({Link("coinUpgrade", 0.1f, 100), Link("fuelUpgrade", 0.1f, 200)}, 3),
         SevenDays(), ThreeRewards(), "declares 3 links but lists 2"},
        {"the bonus days", ChainTable({}),
         R"({"type": "DailyBonusPreferences", "dailyBonusPreferences": )" + fiveDays +
             R"(, "dailyBonusPreferencesCount": 7})",
         ThreeRewards(), "declares 7 days but lists 5"},
        {"the bonus alternatives", ChainTable({}),
         R"({"type": "DailyBonusPreferences", "dailyBonusPreferences": )" + fiveDays +
             R"(, "dailyBonusPreferencesCount": 5, "dailyBonusAlternatives": [], "dailyBonusAlternativesCount": 2})",
         ThreeRewards(), "declares 2 alternatives but lists 0"},
        {"the task rewards", ChainTable({}), SevenDays(),
         R"({"type": "DailyTaskPreferences", "settings": [{"type": "Coins", "rewardValue": 10}], "settingsCount": 4,
             "generateMetersMin": 100, "generateMetersMax": 200})",
         "declares 4 rewards but lists 1"},
    };
    for (const MismatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        engine::LogCapture log;
        StartGame(c.chain, c.bonus, c.task);
        EXPECT_TRUE(log.Contains(c.logged));
        EXPECT_EQ(chain->achievementSettingsCount, static_cast<int>(chain->achievementSettings.size()));
        EXPECT_EQ(bonus->dailyBonusPreferencesCount, static_cast<int>(bonus->dailyBonusPreferences.size()));
        EXPECT_EQ(task->settingsCount, static_cast<int>(task->settings.size()));
        // The listed rows work: the bonus is due and its claim goes through, the task has its reward.
        bonus->CheckDailyBonus();
        ASSERT_TRUE(bonus->isAvailableToday);
        const int day = bonus->currentDay;
        bonus->GiveReward();
        EXPECT_EQ(bonus->currentDay, day + 1);
        EXPECT_EQ(task->GetReward().type, quillory::DailyTaskRewardType::Coins);
        // The next case is a later run, on the next day.
        RestartEngine();
        Advance(engine::TimeSpan(1, 0, 0, 0));
    }
}

TEST_F(ProgressTablesTest, UnusableTaskBoundsAreMended) {
    engine::LogCapture log;
    StartGame(ChainTable({}), SevenDays(), TaskTable({TaskReward("Coins", 10)}, 4000, 1500));
    EXPECT_TRUE(log.Contains("distance bounds are swapped"));
    EXPECT_EQ(task->generateMetersMin, 1500);
    EXPECT_EQ(task->generateMetersMax, 4000);
    EXPECT_GE(task->GeneratedMeters(), 1500);
    EXPECT_LE(task->GeneratedMeters(), 4000);
}

} // namespace
} // namespace progress_tests
