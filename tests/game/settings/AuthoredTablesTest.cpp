// The tables the game ships with, loaded from the real start-up scene: complete, consistent and
// playable.
#include "engine/core/Paths.h"
#include "engine/storage/SettingsStore.h"
#include "game/audio/MusicManager.h"
#include "game/settings/AESKrypto.h"
#include "game/settings/AchievementsPreferences.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/DailyBonusPreferences.h"
#include "game/settings/DailyTaskPreferences.h"
#include "game/settings/GameSettings.h"
#include "game/settings/LevelPreferences.h"
#include "tests/support/EngineFixture.h"

#include <gtest/gtest.h>
#include <set>

namespace quillory {
namespace {

// Loads the shipped start-up scene for each test and keeps the settings hub it creates. The checks
// compare the tables with each other and with the code's enums, so they can fail after an edit to
// the data alone.
class AuthoredTablesTest : public testing_support::EngineFixture {
protected:
    // GoogleTest's ASSERT macros cannot be used in a constructor, so a failed load is only
    // recorded here and the test body still runs. That is why each test checks its pointers before
    // using them.
    AuthoredTablesTest() {
        // The folder is set before the cipher reload, which reads its settings from there, and
        // both come before the scene load that needs them.
        engine::Paths::SetAssetsDir(QUILLORY_ASSETS_DIR);
        (void)AESKrypto::ReloadConfig();
        engine::SettingsStore::CloseShared();
        auto loaded = LoadScene("Loader");
        EXPECT_TRUE(loaded.ok()) << loaded.error();
        hub = GameSettings::Instance();
    }
    ~AuthoredTablesTest() override { engine::SettingsStore::CloseShared(); }

    GameSettings* hub = nullptr;
};

TEST_F(AuthoredTablesTest, MapsHaveThreeGoalsEachAndEveryRewardKindOccurs) {
    ASSERT_NE(hub, nullptr);
    LevelPreferences* levels = hub->levelPreferences;
    ASSERT_NE(levels, nullptr);
    EXPECT_GE(levels->levelSettings.size(), 22u);
    // The count is stored apart from the list, so adding a map means changing both.
    EXPECT_EQ(levels->levelSettingsCount, static_cast<int>(levels->levelSettings.size()));
    std::set<Rewards> kinds;
    std::set<std::string> scenes;
    for (const LevelSettings& level : levels->levelSettings) {
        SCOPED_TRACE(level.name);
        ASSERT_EQ(level.rewards.size(), 3u);
        // Starting from 0 for each map makes the first goal greater than zero. Goals of 40, 70 and
        // 100 pass, while 40, 40 and 100 fail, since equal goals do not rise.
        float previous = 0;
        for (const RewardStruct& reward : level.rewards) {
            kinds.insert(reward.rewardType);
            EXPECT_GT(reward.unlockPercent, previous) << "goals rise within a map";
            EXPECT_LE(reward.unlockPercent, 100.0f);
            previous = reward.unlockPercent;
        }
        EXPECT_LE(level.coinsMin, level.coinsMax);
        EXPECT_GT(level.fuelCanistersCount, 0);
        // Inserting into a set reports false for a name already there, which exposes two maps that
        // share a scene.
        EXPECT_TRUE(scenes.insert(level.resourceName).second) << "each map has its own scene";
    }
    // The kinds were gathered over all maps, so each one listed here has to be a reward somewhere
    // but not on every map.
    for (Rewards kind : {Rewards::Coins, Rewards::UnlockMap, Rewards::FreeSave, Rewards::UnlockCarPrice,
                         Rewards::EnergyRefill, Rewards::EnergyIncrease, Rewards::PercentualCoinBonus,
                         Rewards::FreeCar, Rewards::Blueprint}) {
        EXPECT_TRUE(kinds.count(kind)) << static_cast<int>(kind);
    }
    // The first start opens map 0 and shows map 1 as the next to win.
    EXPECT_EQ(hub->data.levels[0].state, LevelState::bought);
    // This state comes from starting the game on the shipped data, not from the table itself.
    EXPECT_EQ(hub->data.levels[1].state, LevelState::unlocked);
}

TEST_F(AuthoredTablesTest, CarsHaveTwoSkinsAndPricesRiseAlongTheDisplayOrder) {
    ASSERT_NE(hub, nullptr);
    CarPreferences* cars = hub->carPreferences;
    ASSERT_NE(cars, nullptr);
    EXPECT_GE(cars->carSettings.size(), 12u);
    EXPECT_EQ(cars->carSettingsCount, static_cast<int>(cars->carSettings.size()));
    // The order list holds indexes into carSettings. With equal sizes and strictly rising prices
    // no car can appear twice, so the list names each car once.
    ASSERT_EQ(cars->order.size(), cars->carSettings.size());
    EXPECT_EQ(cars->carSettings[static_cast<size_t>(cars->order[0])].resourceName, "Carb_Petite_01");
    // Starting below zero lets the first car be free, while every later one must cost more than
    // the car before it.
    int previousPrice = -1;
    for (int index : cars->order) {
        const CarSettings& car = cars->carSettings[static_cast<size_t>(index)];
        SCOPED_TRACE(car.name);
        EXPECT_EQ(car.skinSettings.size(), 2u);
        EXPECT_GT(car.coinPrice, previousPrice);
        EXPECT_GE(car.coinPriceEarlyAccess, car.coinPrice);
        previousPrice = car.coinPrice;
    }
}

TEST_F(AuthoredTablesTest, TheUpgradeChainCoversEveryKindInFewerThan32Links) {
    AchievementsPreferences* chain = AchievementsPreferences::Instance();
    ASSERT_NE(chain, nullptr);
    EXPECT_LT(chain->achievementSettings.size(), 32u);
    std::set<AchievementType> kinds;
    for (const AchievementSettings& link : chain->achievementSettings) {
        kinds.insert(link.type);
        EXPECT_GT(link.value, 0.0f);
    }
    // The set drops repeated kinds, so several links may share one. Its size reaches count only
    // when no kind is left out.
    EXPECT_EQ(kinds.size(), static_cast<size_t>(AchievementType::count));
}

TEST_F(AuthoredTablesTest, BonusDaysTaskAndSoundsAreComplete) {
    DailyBonusPreferences* bonus = DailyBonusPreferences::Instance();
    ASSERT_NE(bonus, nullptr);
    EXPECT_GE(bonus->dailyBonusPreferences.size(), 5u);
    DailyTaskPreferences* task = DailyTaskPreferences::Instance();
    ASSERT_NE(task, nullptr);
    EXPECT_FALSE(task->settings.empty());
    EXPECT_LE(task->generateMetersMin, task->generateMetersMax);
    // Together with the check above, this keeps both ends of the range positive. The two may be
    // equal, which gives a fixed distance.
    EXPECT_GT(task->generateMetersMin, 0);
    MusicManager* music = MusicManager::Instance();
    ASSERT_NE(music, nullptr);
    // The number of None serves as the expected length, so a new sound placed before it needs its
    // own entry in the table.
    EXPECT_EQ(music->sounds.size(), static_cast<size_t>(MusicManager::SoundType::None));
    EXPECT_EQ(music->menuMusic.size(), 3u);
}

} // namespace
} // namespace quillory
