/*
 * Tests how per-map progress works: which maps are bought, unlocked or locked, when a goal pays
 * its reward, and what survives a save and a load. A test starts the game from an authored table,
 * either the default one or one built from text, sets a map's best share by hand, calls a rule on
 * the hub or the level table and then compares both the live rows and the save record. Grants go
 * by the best share stored in the row, so a test must set `percentCompleted` before it calls
 * `CheckRewards` or `CheckSettingsAfterGame`. An upgrade chain is looked up by the rules
 * themselves, which is why creating or destroying one changes goals without being passed to
 * anything.
 */
#include "engine/text/Localization.h"
#include "game/settings/AchievementsPreferences.h"
#include "tests/game/settings/RulesFixture.h"

#include <algorithm>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>

namespace rules_tests {
namespace {

using quillory::AchievementsPreferences;
using quillory::AchievementType;
using quillory::CarState;
using quillory::LevelSettings;
using quillory::LevelSizeType;
using quillory::LevelState;
using quillory::PowerUpType;
using quillory::Rewards;
using quillory::SaveData;
using ::testing::ElementsAre;

class LevelPreferencesTest : public RulesFixture {
protected:
    // Copies the states in table order, so that one assertion covers the whole table and also
    // catches a change on a map that the step should have left alone.
    std::vector<LevelState> States() const {
        std::vector<LevelState> states;
        for (const LevelSettings& level : levels->levelSettings) {
            states.push_back(level.state);
        }
        return states;
    }

    // An upgrade chain whose easier-objectives total is `easier` and whose power-up unlocks are claimed
    // for the kinds given.
    AchievementsPreferences* Chain(float easier, std::vector<PowerUpType> unlocked = {}) {
        // The component sits on a fresh game object that outlives this call. A test that needs a
        // second chain, or none, has to destroy that object first.
        auto* chain = engine::GameObject::Create("Chain")->AddComponent<AchievementsPreferences>();
        auto& paint = chain->cachedAchievements[static_cast<int>(AchievementType::paintRequirements)];
        paint.value = easier;
        paint.state = quillory::AchievementState::unlocked;
        for (PowerUpType kind : unlocked) {
            // The kind's number is added to `unlockCopFreezer`, so the achievements that unlock
            // power-ups must stay in the same order as `PowerUpType`; otherwise a test would
            // unlock a different power-up from the one it names.
            chain
                ->cachedAchievements[static_cast<int>(AchievementType::unlockCopFreezer) +
                                     static_cast<int>(kind)]
                .state = quillory::AchievementState::unlocked;
        }
        return chain;
    }
};

TEST_F(LevelPreferencesTest, AFirstStartBuysTheFirstMapAndOpensTheSecond) {
    StartGame();
    EXPECT_THAT(States(), ElementsAre(LevelState::bought, LevelState::unlocked, LevelState::locked,
                                      LevelState::locked, LevelState::locked));
    // The flag is true when nothing is left to play: map 0 is bought from the start, while a map
    // bought later by `BuyMap` has it false until the menu has shown the animation.
    EXPECT_TRUE(levels->levelSettings[0].unlockingAnimation);
    // Stops the test here on a wrong size, because the next lines index into the record.
    ASSERT_EQ(hub->data.levels.size(), 5u);
    EXPECT_EQ(hub->data.levels[0].state, LevelState::bought);
    EXPECT_EQ(hub->data.levels[1].state, LevelState::unlocked);
    // Each entry holds one flag per goal, three in all, and none may be set before a round was
    // played.
    for (const quillory::SL_Level& entry : hub->data.levels) {
        EXPECT_THAT(entry.isRewarded, ElementsAre(false, false, false));
        EXPECT_THAT(entry.rewardingAnimation, ElementsAre(false, false, false));
    }
}

TEST_F(LevelPreferencesTest, BuyMapBuysTheNextMapToBeWonAndOpensTheOneAfter) {
    StartGame();
    // Both hint fields start away from their resting values, so the checks below prove that buying
    // a map resets them.
    hub->data.notFinishedLevelCount = 2;
    hub->data.showTryOldLevels = true;
    levels->BuyMap();
    EXPECT_THAT(States(), ElementsAre(LevelState::bought, LevelState::bought, LevelState::unlocked,
                                      LevelState::locked, LevelState::locked));
    EXPECT_FALSE(levels->levelSettings[1].unlockingAnimation) << "the menu still has to play its animation";
    EXPECT_EQ(hub->data.notFinishedLevelCount, 0);
    EXPECT_FALSE(hub->data.showTryOldLevels);

    // With nothing unlocked the first locked map is bought; with everything bought nothing changes.
    for (LevelSettings& level : levels->levelSettings) {
        level.state = LevelState::locked;
    }
    levels->levelSettings[0].state = LevelState::unlocked;
    // A bought map behind a gap: the states are unlocked, locked, bought, locked, locked. The next
    // call buys map 0 and opens each locked map that follows a bought one, so maps 1 and 3 both
    // open.
    levels->levelSettings[2].state = LevelState::bought;
    levels->BuyMap();
    EXPECT_THAT(States(), ElementsAre(LevelState::bought, LevelState::unlocked, LevelState::bought,
                                      LevelState::unlocked, LevelState::locked));
    // Three maps are still not bought, so the fourth call finds nothing to buy and has to leave
    // the table as it is.
    for (int i = 0; i < 4; ++i) {
        levels->BuyMap();
    }
    EXPECT_THAT(States(), ::testing::Each(LevelState::bought));
}

// ---- every reward kind, granted once

using Expect = std::function<void(const quillory::GameSettings& hub, const SaveData& before)>;

struct GrantCase {
    const char* name;
    std::string reward;
    // Runs twice, right after the grant and again after a save, a load and a second check. It must
    // therefore compare with `before` or with fixed values and change nothing itself.
    Expect expect;
    // The expected result of `CheckRewards`, which tells whether a map was bought and not whether
    // anything was granted.
    bool unlocksMap = false;
    bool unlocksCar = false;
};

class RewardGrantTest : public LevelPreferencesTest, public ::testing::WithParamInterface<GrantCase> {};

TEST_P(RewardGrantTest, AMetGoalGrantsItsRewardOnce) {
    const GrantCase& c = GetParam();
    // The reward under test is the first goal. The other two need 90 and 95, out of reach of the
    // 50 % set below, so exactly one star is expected whatever the kind.
    StartGame(LevelTable(
        Join({Map("First", {c.reward, Reward("none", 90), Reward("none", 95)}), PlainMaps(3)}), 4));
    // A charge of 3 out of 8 leaves room for a refill to show, and lets the case that raises the
    // maximum prove that the charge itself stays put.
    SetBattery(3, 8);
    // Set ten minutes ahead so that the refill case can see the time move back.
    hub->data.batteryRefillTime = Now() + engine::TimeSpan(0, 10, 0);
    levels->levelSettings[0].percentCompleted = 50.0f;
    // A copy taken after all the preparation, so the differences measured later come from the
    // grant alone.
    const SaveData before = hub->data;

    EXPECT_EQ(hub->CheckRewards(0), c.unlocksMap);
    EXPECT_EQ(hub->unlockedNewCar, c.unlocksCar);
    EXPECT_EQ(hub->lastReceivedStars, 1);
    EXPECT_TRUE(levels->levelSettings[0].rewards[0].isRewarded);
    EXPECT_FALSE(levels->levelSettings[0].rewards[1].isRewarded);
    c.expect(*hub, before);

    // Nothing is granted twice, also not after a save and a load.
    hub->SaveAll();
    LoadRecord(hub->data);
    // One minute stays well short of the ten minutes until the refill time, so the cases that
    // expect an unchanged battery still hold.
    Advance(engine::TimeSpan(0, 1, 0));
    // The best share of 50 % still meets the goal, so only the `isRewarded` flag carried through
    // the record prevents a second grant. Without it the coin case would end 300 above `before`
    // instead of 150.
    EXPECT_FALSE(hub->CheckRewards(0));
    EXPECT_FALSE(hub->unlockedNewCar);
    EXPECT_EQ(hub->lastReceivedStars, 0);
    c.expect(*hub, before);
}

// Turns the secured value into a plain int, so that the assertions compare and print ordinary
// numbers.
int Int(const quillory::SecuredInt& value) {
    return value;
}

// Has the signature of `Expect`, so a case can name it directly as its check. It compares six
// amounts; the refill time and the date of the coin bonus are not among them.
void WalletUnchanged(const quillory::GameSettings& hub, const SaveData& before) {
    EXPECT_EQ(Int(hub.data.coins), Int(before.coins));
    EXPECT_EQ(Int(hub.data.blueprints), Int(before.blueprints));
    EXPECT_EQ(Int(hub.data.freeSaves), Int(before.freeSaves));
    EXPECT_EQ(Int(hub.data.battery), Int(before.battery));
    EXPECT_EQ(Int(hub.data.maxBattery), Int(before.maxBattery));
    EXPECT_EQ(Int(hub.data.bonusCoinsPercentage), Int(before.bonusCoinsPercentage));
}

// The shared test body also expects one star and a set `isRewarded` flag from the cases that
// change nothing: a goal of kind none, or a free car with an ID outside the table, still counts as
// reached. Each case name becomes part of the test name, so it must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RewardGrantTest,
    ::testing::Values(GrantCase{"Coins", Reward("Coins", 30, R"("coinsReward": 150)"),
                                [](const quillory::GameSettings& hub, const SaveData& before) {
                                    EXPECT_EQ(Int(hub.data.coins), Int(before.coins) + 150);
                                }},
                      GrantCase{"UnlockMap", Reward("UnlockMap", 30),
                                [](const quillory::GameSettings& hub, const SaveData& before) {
                                    const auto& maps = hub.levelPreferences->levelSettings;
                                    // The goal belongs to map 0, yet it buys map 1, the one that
                                    // was open, and this opens map 2 in turn.
                                    EXPECT_EQ(maps[1].state, LevelState::bought);
                                    EXPECT_EQ(maps[2].state, LevelState::unlocked);
                                    EXPECT_EQ(maps[3].state, LevelState::locked);
                                    WalletUnchanged(hub, before);
                                },
                                true},
                      GrantCase{"FreeSave", Reward("FreeSave", 30),
                                [](const quillory::GameSettings& hub, const SaveData& before) {
                                    EXPECT_EQ(Int(hub.data.freeSaves), Int(before.freeSaves) + 1);
                                }},
                      GrantCase{"UnlockCarPrice", Reward("UnlockCarPrice", 30),
                                [](const quillory::GameSettings& hub, const SaveData&) {
                                    // After a first start car 2 is the early-access one.
                                    const auto& table = hub.carPreferences->carSettings;
                                    // Early access moves on: the car that had it becomes unlocked
                                    // and the next one in the table takes its place.
                                    EXPECT_EQ(table[2].state, CarState::unlocked);
                                    EXPECT_EQ(table[3].state, CarState::earlyAccess);
                                },
                                false, true},
                      GrantCase{"EnergyRefill", Reward("EnergyRefill", 30),
                                [](const quillory::GameSettings& hub, const SaveData& before) {
                                    EXPECT_EQ(Int(hub.data.battery), 8);
                                    EXPECT_LT(hub.data.batteryRefillTime, before.batteryRefillTime);
                                }},
                      GrantCase{"EnergyIncrease", Reward("EnergyIncrease", 30),
                                [](const quillory::GameSettings& hub, const SaveData&) {
                                    // Only the maximum rises, from 8 to 9. The charge stays at 3,
                                    // so this reward does not refill anything.
                                    EXPECT_EQ(Int(hub.data.maxBattery), 9);
                                    EXPECT_EQ(Int(hub.data.battery), 3);
                                }},
                      GrantCase{"PercentualCoinBonus", Reward("PercentualCoinBonus", 30.7f),
                                [](const quillory::GameSettings& hub, const SaveData&) {
                                    EXPECT_EQ(Int(hub.data.bonusCoinsPercentage), 30)
                                        << "the whole part of the goal";
                                    // The bonus is stored together with the index of the day on
                                    // which it was granted.
                                    EXPECT_EQ(Int(hub.data.bonusCoinsDate), hub.TodayIndex());
                                }},
                      GrantCase{"FreeCar", Reward("FreeCar", 30, R"("carID": 4)"),
                                [](const quillory::GameSettings& hub, const SaveData&) {
                                    // The car is bought and selected in one step. `unlockedNewCar`
                                    // stays false for this case, since it reports a car that
                                    // became available for purchase, while `boughtNewCar` reports
                                    // this one.
                                    EXPECT_EQ(hub.carPreferences->carSettings[4].state, CarState::bought);
                                    EXPECT_EQ(hub.carPreferences->SelectedCarIndex(), 4);
                                    EXPECT_TRUE(hub.data.boughtNewCar);
                                }},
                      GrantCase{"FreeCarOutsideTheTable", Reward("FreeCar", 30, R"("carID": 6)"),
                                WalletUnchanged},
                      GrantCase{"Blueprint", Reward("Blueprint", 30, R"("blueprintsReward": 3)"),
                                [](const quillory::GameSettings& hub, const SaveData& before) {
                                    EXPECT_EQ(Int(hub.data.blueprints), Int(before.blueprints) + 3);
                                    EXPECT_EQ(Int(hub.data.coins), Int(before.coins));
                                }},
                      GrantCase{"None", Reward("none", 30), WalletUnchanged}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LevelPreferencesTest, GoalsAreCheckedAgainstTheRoundThenTheBestShare) {
    StartGame();
    LevelSettings& map = levels->levelSettings[0];
    map.percentCompleted = 40.0f;
    // A goal is met when either the round or the best share of 40 reaches it. A round of 0
    // therefore still meets goal 0 (30), and reaching a goal exactly is enough: 55.0 meets goal 1
    // and 54.9 does not.
    struct Case {
        int goal;
        float round;
        bool met;
    };
    // Goals 30, 55, 80.
    for (const Case& c :
         {Case{0, 0.0f, true}, Case{1, 0.0f, false}, Case{1, 55.0f, true}, Case{1, 54.9f, false},
          Case{2, 100.0f, true}, Case{0, 10.0f, true}, Case{3, 100.0f, false}, Case{-1, 100.0f, false}}) {
        // Goal indexes 3 and -1 lie outside the three goals and must give false even for a perfect
        // round.
        EXPECT_EQ(map.IsGoalCompleted(c.goal, c.round), c.met) << "goal " << c.goal << " round " << c.round;
    }
}

TEST_F(LevelPreferencesTest, GoalsMetOnlyBecauseOfTheRoundAreNotGranted) {
    StartGame();
    LevelSettings& map = levels->levelSettings[0];
    map.percentCompleted = 20.0f;
    // A round of 60 % meets the first two goals (30, 55) ...
    ASSERT_TRUE(map.IsGoalCompleted(0, 60.0f));
    ASSERT_TRUE(map.IsGoalCompleted(1, 60.0f));
    // ... but the grant goes by the map's best share, which the round has not raised.
    const int coins = hub->data.coins;
    // Together with the coins this covers what the first two goals of the default table would pay.
    const int blueprints = hub->data.blueprints;
    EXPECT_FALSE(hub->CheckRewards(0));
    EXPECT_EQ(hub->lastReceivedStars, 0);
    EXPECT_FALSE(map.rewards[0].isRewarded);
    EXPECT_FALSE(map.rewards[1].isRewarded);
    EXPECT_EQ(static_cast<int>(hub->data.coins), coins);
    EXPECT_EQ(static_cast<int>(hub->data.blueprints), blueprints);
    // Map indexes outside the table are answered with false instead of being used.
    EXPECT_FALSE(hub->CheckRewards(99));
    EXPECT_FALSE(hub->CheckRewards(-1));
}

TEST_F(LevelPreferencesTest, TheCoinBonusOfAGoalIsItsEffectiveGoal) {
    StartGame(LevelTable(
        Join({Map("First", {Reward("PercentualCoinBonus", 30.7f), Reward("none", 90), Reward("none", 95)}),
              PlainMaps(2)}),
        3));
    // Lowers the first goal from 30.7 to 20.7, which brings it within reach of the best share of
    // 25 set next.
    Chain(10.0f);
    levels->levelSettings[0].percentCompleted = 25.0f;
    // False although the goal is granted, because no map was bought; the flag checked next shows
    // the grant.
    EXPECT_FALSE(hub->CheckRewards(0));
    ASSERT_TRUE(levels->levelSettings[0].rewards[0].isRewarded)
        << "25 % meets the goal of 30.7 lowered by 10";
    EXPECT_EQ(static_cast<int>(hub->data.bonusCoinsPercentage), 20) << "the whole part of 20.7, not of 30.7";
}

// ---- the easier-objectives upgrade

TEST_F(LevelPreferencesTest, ThePaintUpgradeLowersEveryGoalWithinZeroToHundred) {
    StartGame();
    struct Case {
        float authored, easier, effective;
    };
    // The upgrade is subtracted first and the result is then held between 0 and 100: 5 - 10 gives
    // 0, 98 + 5 gives 100, and an authored 130 gives 100 even with no upgrade.
    for (const Case& c :
         {Case{95, 10, 85}, Case{5, 10, 0}, Case{50, 0, 50}, Case{98, -5, 100}, Case{130, 0, 100}}) {
        engine::GameObject* holder = nullptr;
        {
            AchievementsPreferences* chain = Chain(c.easier);
            holder = chain->gameObject;
            quillory::RewardStruct reward(Rewards::Coins);
            reward.unlockPercent = c.authored;
            EXPECT_FLOAT_EQ(reward.GetUnlockPercent(), c.effective) << c.authored << " - " << c.easier;
        }
        // The chain must be gone before the next pass creates its own, and before the last check
        // below, which expects that none exists.
        engine::Object::DestroyImmediate(holder);
    }
    quillory::RewardStruct reward;
    reward.unlockPercent = 70.0f;
    EXPECT_FLOAT_EQ(reward.GetUnlockPercent(), 70.0f) << "without an upgrade chain goals stay as authored";
}

TEST_F(LevelPreferencesTest, AClaimedUpgradeLetsTheNextLoadGrantGoalsTheBestShareNowMeets) {
    StartGame();
    // Meets the goal of 30 but not the one of 55, so the second goal is still open when the
    // upgrade arrives.
    levels->levelSettings[0].percentCompleted = 50.0f;
    hub->CheckRewards(0);
    ASSERT_FALSE(levels->levelSettings[0].rewards[1].isRewarded);
    const int blueprints = hub->data.blueprints;

    Chain(10.0f);
    hub->SaveAll();
    LoadRecord(hub->data);
    // The lowered goals are now 20, 45 and 70. No round is played after the upgrade, so this pass
    // over all maps is what grants the second goal.
    hub->CheckRewardsInAllLevels();
    EXPECT_TRUE(levels->levelSettings[0].rewards[1].isRewarded) << "55 - 10 is met by 50";
    EXPECT_FALSE(levels->levelSettings[0].rewards[2].isRewarded);
    EXPECT_EQ(static_cast<int>(hub->data.blueprints), blueprints + 3);

    // Neither -1 is a possible answer, so the checks below prove that the search wrote both
    // outputs.
    int map = -1;
    int percent = -1;
    EXPECT_TRUE(levels->ExistReward(Rewards::UnlockMap, false, map, percent));
    EXPECT_EQ(map, 0);
    // The search reports the goal as lowered by the upgrade, 80 - 10, and not the authored number.
    EXPECT_EQ(percent, 70);
}

TEST_F(LevelPreferencesTest, ExistRewardFindsTheFirstMapAndGoalOfAKind) {
    StartGame(LevelTable(
        Join({Map("A", {Reward("Coins", 10), Reward("FreeSave", 20.5f), Reward("UnlockMap", 80)}),
              Map("B", {Reward("FreeSave", 30), Reward("FreeSave", 40), Reward("UnlockMap", 80)})}),
        2));
    int map = -1;
    int percent = -1;
    EXPECT_TRUE(levels->ExistReward(Rewards::FreeSave, false, map, percent));
    EXPECT_EQ(map, 0);
    // The fraction is dropped: 20.5 is reported as 20.
    EXPECT_EQ(percent, 20);

    levels->levelSettings[0].rewards[1].isRewarded = true;
    // The second argument picks between goals already granted and goals still open. With the same
    // goal now granted, true finds map 0 and false moves on to map 1, whose first match is the
    // goal of 30 and not the one of 40.
    EXPECT_TRUE(levels->ExistReward(Rewards::FreeSave, true, map, percent));
    EXPECT_EQ(map, 0);
    EXPECT_TRUE(levels->ExistReward(Rewards::FreeSave, false, map, percent));
    EXPECT_EQ(map, 1);
    EXPECT_EQ(percent, 30);

    EXPECT_FALSE(levels->ExistReward(Rewards::FreeCar, false, map, percent));
    // A failed search sets both outputs to 0, and 0 is also a valid map. Callers have to look at
    // the returned value before they use them.
    EXPECT_EQ(map, 0);
    EXPECT_EQ(percent, 0);
}

// ---- after a round

TEST_F(LevelPreferencesTest, ARoundThatReachesTheUnlockGoalBuysTheMap) {
    StartGame();
    // The check after a round works on the selected map, so the selection has to be made first.
    levels->SetSelectedLevelIndex(1);
    // Reaches all three goals (30, 55 and 80), hence three stars. The third one buys the open map,
    // which here is map 1 itself.
    levels->levelSettings[1].percentCompleted = 85.0f;
    hub->CheckSettingsAfterGame();
    EXPECT_EQ(levels->levelSettings[1].state, LevelState::bought);
    EXPECT_FALSE(levels->levelSettings[1].unlockingAnimation);
    EXPECT_EQ(levels->levelSettings[2].state, LevelState::unlocked);
    EXPECT_EQ(hub->lastReceivedStars, 3);
    EXPECT_EQ(hub->data.notFinishedLevelCount, 0);
    EXPECT_EQ(hub->data.playedCount, 1);
}

TEST_F(LevelPreferencesTest, RoundsThatUnlockNothingWhileTheNextMapIsOpenCountTowardTheHint) {
    StartGame();
    // Map 0 is already bought and map 1 is open but not won, so a round here that brings nothing
    // adds one to the count. The hint appears at the third such round.
    levels->SetSelectedLevelIndex(0);
    hub->CheckSettingsAfterGame();
    hub->CheckSettingsAfterGame();
    EXPECT_EQ(hub->data.notFinishedLevelCount, 2);
    EXPECT_FALSE(hub->data.showTryOldLevels);
    hub->CheckSettingsAfterGame();
    EXPECT_EQ(hub->data.notFinishedLevelCount, 3);
    EXPECT_TRUE(hub->data.showTryOldLevels);
    EXPECT_EQ(hub->data.playedCount, 3);

    hub->ResetTryOldLevelsNotification();
    // With a newly bought car the hint no longer waits for three rounds.
    hub->data.boughtNewCar = true;
    hub->CheckSettingsAfterGame();
    EXPECT_TRUE(hub->data.showTryOldLevels) << "after a new car one such round is enough";

    // On the newest open map there is no next map to count.
    hub->ResetTryOldLevelsNotification();
    // Map 1 is the newest open map and map 2 is still locked, so the count stays at 0.
    levels->SetSelectedLevelIndex(1);
    hub->CheckSettingsAfterGame();
    EXPECT_EQ(hub->data.notFinishedLevelCount, 0);
}

class MapTenTest : public LevelPreferencesTest {
protected:
    void SetUp() override {
        // Twelve maps leave one map after index 10, so that winning map 10 has something to open.
        StartGame(LevelTable(PlainMaps(12), 12));
        for (int i = 0; i < 10; ++i) {
            levels->levelSettings[i].state = LevelState::bought;
        }
        // Lets the table work out the remaining states after the ten were set by hand; map 10
        // follows a bought map and opens.
        levels->CheckAndSetStates();
        levels->SetSelectedLevelIndex(10);
    }
};

TEST_F(MapTenTest, TwoFailedRoundsGiveABetterCarOnce) {
    hub->CheckSettingsAfterGame();
    // The first failed round is only counted. The car comes with the second.
    EXPECT_EQ(hub->data.notFinishedLevel10Count, 1);
    EXPECT_FALSE(hub->data.gotFreeCarLevel10);
    EXPECT_EQ(cars->carSettings[1].state, CarState::unlocked);

    hub->CheckSettingsAfterGame();
    EXPECT_TRUE(hub->data.gotFreeCarLevel10);
    // The index of the given car is stored in the record along with the flag, and the third round
    // below must not change it.
    EXPECT_EQ(hub->data.gotFreeCarLevel10CarIndex, 1);
    EXPECT_EQ(cars->carSettings[1].state, CarState::bought);
    EXPECT_EQ(cars->SelectedCarIndex(), 1);

    hub->CheckSettingsAfterGame();
    EXPECT_EQ(hub->data.gotFreeCarLevel10CarIndex, 1);
    EXPECT_EQ(cars->carSettings[2].state, CarState::earlyAccess) << "only one car is given";
}

TEST_F(MapTenTest, ARoundElsewhereStartsTheCountAgain) {
    hub->CheckSettingsAfterGame();
    levels->SetSelectedLevelIndex(3);
    hub->CheckSettingsAfterGame();
    // A round on another map clears the count, so the later round on map 10 is again the first and
    // not the second. Only two failed rounds in a row on that map give the car.
    EXPECT_EQ(hub->data.notFinishedLevel10Count, 0);
    levels->SetSelectedLevelIndex(10);
    hub->CheckSettingsAfterGame();
    EXPECT_FALSE(hub->data.gotFreeCarLevel10);
}

TEST_F(MapTenTest, NoCarOnceTheMapIsWon) {
    levels->levelSettings[10].percentCompleted = 85.0f;
    hub->CheckSettingsAfterGame();
    EXPECT_EQ(levels->levelSettings[11].state, LevelState::unlocked);
    // Makes the map look unfinished again, with no best share and its first goal open, while its
    // third goal stays granted and map 11 stays open. Two more rounds must still not count as
    // failed ones.
    levels->levelSettings[10].rewards[0].isRewarded = false;
    levels->levelSettings[10].percentCompleted = 0.0f;
    hub->CheckSettingsAfterGame();
    hub->CheckSettingsAfterGame();
    EXPECT_EQ(hub->data.notFinishedLevel10Count, 0);
    EXPECT_FALSE(hub->data.gotFreeCarLevel10);
}

// ---- the repair of map index 21

struct RepairCase {
    const char* name;
    int maps;
    Rewards kind; // of map 20's third goal
    bool granted;
    // The states of map 21 around the repair. They play no part in the case whose table ends at
    // index 20.
    LevelState before;
    LevelState after;
};

class HotFixTest : public LevelPreferencesTest, public ::testing::WithParamInterface<RepairCase> {};

TEST_P(HotFixTest, OpensMapTwentyOneOnlyWhenMapTwentysUnlockWasGranted) {
    const RepairCase& c = GetParam();
    StartGame(LevelTable(PlainMaps(c.maps), c.maps));
    // Needs a table of at least 21 maps, so no case may use fewer.
    LevelSettings& twenty = levels->levelSettings[20];
    twenty.rewards[2].rewardType = c.kind;
    twenty.rewards[2].isRewarded = c.granted;
    // With 21 maps the last index is 20. The repair then has no row to change and the call just
    // has to return without reaching past the end.
    if (c.maps > 21) {
        levels->levelSettings[21].state = c.before;
    }
    levels->UpdateHotFixLevel20();
    if (c.maps > 21) {
        EXPECT_EQ(levels->levelSettings[21].state, c.after);
    }
    // The repair reads the goal of map 20 but leaves that map's own state alone.
    EXPECT_EQ(twenty.state, LevelState::locked);
}

// A granted UnlockMap goal turns both a locked and an unlocked map 21 into a bought one. Taking
// away either condition, the grant or the kind, must leave the state as it was.
INSTANTIATE_TEST_SUITE_P(
    Cases, HotFixTest,
    ::testing::Values(
        RepairCase{"LockedIsBought", 22, Rewards::UnlockMap, true, LevelState::locked, LevelState::bought},
        RepairCase{"UnlockedIsBought", 24, Rewards::UnlockMap, true, LevelState::unlocked,
                   LevelState::bought},
        RepairCase{"NotGranted", 22, Rewards::UnlockMap, false, LevelState::unlocked, LevelState::unlocked},
        RepairCase{"AnotherKind", 22, Rewards::Coins, true, LevelState::locked, LevelState::locked},
        RepairCase{"NoMapTwentyOne", 21, Rewards::UnlockMap, true, LevelState::locked, LevelState::locked}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the record

TEST_F(LevelPreferencesTest, SaveAndLoadCarryEveryMapsProgress) {
    StartGame();
    LevelSettings& map = levels->levelSettings[2];
    map.percentCompleted = 66.5f;
    map.state = LevelState::unlocked;
    map.unlockingAnimation = true;
    // The two kinds of flag are set on different goals, so a mix-up between them or a shifted
    // index would show after loading.
    map.rewards[0].isRewarded = true;
    map.rewards[2].rewardingAnimation = true;
    map.playedCount = 4;
    levels->Save();
    const SaveData saved = hub->data;

    // Clears the live row through the reference, so the values checked below can only come from
    // the saved copy.
    map = LevelSettings();
    LoadRecord(saved);
    const LevelSettings& loaded = levels->levelSettings[2];
    EXPECT_FLOAT_EQ(loaded.percentCompleted, 66.5f);
    EXPECT_EQ(loaded.state, LevelState::unlocked);
    EXPECT_TRUE(loaded.unlockingAnimation);
    EXPECT_TRUE(loaded.rewards[0].isRewarded);
    EXPECT_FALSE(loaded.rewards[1].isRewarded);
    EXPECT_TRUE(loaded.rewards[2].rewardingAnimation);
    EXPECT_EQ(loaded.playedCount, 4);
}

TEST_F(LevelPreferencesTest, AShortOrDamagedRecordIsGrownAndMendedWithoutLosingProgress) {
    StartGame();
    SaveData record;
    // Two entries for a table of five maps; loading has to add the other three as locked ones.
    record.levels.resize(2);
    record.levels[0].state = LevelState::bought;
    record.levels[0].percentCompleted = 90.0f;
    record.levels[0].isRewarded = {true, true, true};
    // One flag instead of three. The one that is present is kept and the others are filled with
    // false.
    record.levels[0].rewardingAnimation = {true};
    record.levels[1].state = LevelState::unlocked;
    // NaN compares false with every number, so a best share of NaN could never be compared
    // properly with a goal. Loading turns it into 0 and keeps the map's state.
    record.levels[1].percentCompleted = std::numeric_limits<float>::quiet_NaN();
    // Outside the valid indexes 0 to 4, so the selection falls back to map 0.
    record.selectedLevelIndex = 9;
    LoadRecord(record);

    ASSERT_EQ(hub->data.levels.size(), 5u);
    for (const quillory::SL_Level& entry : hub->data.levels) {
        EXPECT_EQ(entry.isRewarded.size(), 3u);
        EXPECT_EQ(entry.rewardingAnimation.size(), 3u);
    }
    EXPECT_THAT(hub->data.levels[0].rewardingAnimation, ElementsAre(true, false, false));
    EXPECT_EQ(hub->data.levels[4].state, LevelState::locked);
    EXPECT_THAT(States(), ElementsAre(LevelState::bought, LevelState::unlocked, LevelState::locked,
                                      LevelState::locked, LevelState::locked));
    EXPECT_TRUE(levels->levelSettings[0].rewards[2].isRewarded);
    EXPECT_FLOAT_EQ(levels->levelSettings[0].percentCompleted, 90.0f);
    EXPECT_FLOAT_EQ(levels->levelSettings[1].percentCompleted, 0.0f);
    EXPECT_EQ(levels->SelectedLevelIndex(), 0);
    EXPECT_EQ(levels->CurrentLevel().name, "Map0");

    record.selectedLevelIndex = 3;
    LoadRecord(record);
    // Map 3 is locked in this record, so a selection is checked against the size of the table and
    // not against the map's state.
    EXPECT_EQ(levels->SelectedLevelIndex(), 3) << "a valid selection stays";
    levels->SetSelectedLevelIndex(5);
    EXPECT_EQ(levels->SelectedLevelIndex(), 3) << "a map outside the table is not selected";
}

TEST_F(LevelPreferencesTest, ARecordLongerThanTheTableKeepsItsExtraMaps) {
    StartGame();
    SaveData record = hub->data;
    // Two entries more than the table has maps. Saving must write its own five rows without
    // cutting the record down to that size, or the progress in the extra entries would be lost.
    record.levels.resize(7);
    record.levels[6].percentCompleted = 12.0f;
    LoadRecord(record);
    levels->Save();
    ASSERT_EQ(hub->data.levels.size(), 7u);
    EXPECT_FLOAT_EQ(hub->data.levels[6].percentCompleted, 12.0f);
}

// ---- map rows

TEST_F(LevelPreferencesTest, SizeNamesAreTranslatedAndUnknownSizesHaveNone) {
    StartGame();
    LevelSettings map;
    const std::pair<int, const char*> sizes[] = {
        {0, "EXTRA SMALL"}, {1, "SMALL"}, {2, "MEDIUM"}, {3, "LARGE"}, {4, "EXTRA LARGE"}};
    // Compares with the translation of the term and not with fixed text, so the check does not
    // depend on the active language.
    for (const auto& [size, term] : sizes) {
        map.size = static_cast<LevelSizeType>(size);
        EXPECT_EQ(map.GetSizeName(), engine::Localization::GetTranslation(term));
    }
    // No size has this number, so the name is empty text.
    map.size = static_cast<LevelSizeType>(7);
    EXPECT_EQ(map.GetSizeName(), "");
}

TEST_F(LevelPreferencesTest, AllowedPowerUpsAreTheUnlockedOnesThatAreNotForbidden) {
    StartGame();
    LevelSettings map;
    map.forbiddenPowerUps = {PowerUpType::Turbo, PowerUpType::CopFreezer};
    EXPECT_TRUE(map.GetAllowedPowerUps().empty()) << "without an upgrade chain every power-up is locked";

    // Five kinds are unlocked and two of them are forbidden, which leaves three. The list comes
    // back in its own order and not in the order given here.
    Chain(0.0f, {PowerUpType::Invisible, PowerUpType::CopFreezer, PowerUpType::CopTime, PowerUpType::Turbo,
                 PowerUpType::CashOMagnet});
    EXPECT_THAT(map.GetAllowedPowerUps(),
                ElementsAre(PowerUpType::CopTime, PowerUpType::CashOMagnet, PowerUpType::Invisible));
}

// ---- the authored table

TEST_F(LevelPreferencesTest, ATableWhoseCountDiffersFromItsRowsIsMendedAndReported) {
    // Has to exist before the game starts, since the reports are written while the table is
    // loaded.
    engine::LogCapture log;
    StartGame(LevelTable(Join({PlainMaps(2), Map("Short", {Reward("Coins", 20)})}), 5));
    EXPECT_TRUE(log.Contains("levelSettingsCount is 5 but the table lists 3 maps"));
    EXPECT_TRUE(log.Contains("map 2 \"Short\" has 1 paint goals instead of 3"));
    // The rows decide: two plain maps and the short one make 3, and the count is corrected to
    // match them.
    EXPECT_EQ(levels->levelSettingsCount, 3);
    ASSERT_EQ(hub->data.levels.size(), 3u) << "the first start sizes the record by the rows";
    ASSERT_EQ(levels->levelSettings[2].rewards.size(), 3u);
    EXPECT_EQ(levels->levelSettings[2].rewards[1].rewardType, Rewards::none);

    // The mended map plays like any other: its one real goal is granted, the fillers need 100.
    levels->levelSettings[2].percentCompleted = 99.0f;
    hub->CheckRewards(2);
    EXPECT_EQ(hub->lastReceivedStars, 1);
}

TEST_F(LevelPreferencesTest, PickupCountsOutsideTheirBoundAreBoundedAndReported) {
    engine::LogCapture log;
    // Adds fields to a finished map row by dropping its closing brace, appending the counts and
    // closing it again.
    auto row = [](const std::string& name, const std::string& counts) {
        std::string map = Map(name, {Reward("Coins", 30), Reward("Blueprint", 55), Reward("UnlockMap", 80)});
        return map.substr(0, map.size() - 1) + ", " + counts + "}";
    };
    // The largest 32-bit int and a negative number test both ends; the valid 4 next to the -3 must
    // come through unchanged.
    StartGame(LevelTable(Join({row("Huge", R"("coinsCount": 2147483647, "fuelCanistersCount": 5000)"),
                               row("Negative", R"("coinsCount": -3, "fuelCanistersCount": 4)")}),
                         2));
    EXPECT_TRUE(log.Contains("map 0 \"Huge\" asks for 2147483647 coinsCount (0 to 1000); using 1000"));
    EXPECT_TRUE(log.Contains("map 0 \"Huge\" asks for 5000 fuelCanistersCount"));
    EXPECT_TRUE(log.Contains("map 1 \"Negative\" asks for -3 coinsCount"));
    EXPECT_EQ(levels->levelSettings[0].coinsCount, 1000);
    EXPECT_EQ(levels->levelSettings[0].fuelCanistersCount, 1000);
    EXPECT_EQ(levels->levelSettings[1].coinsCount, 0);
    EXPECT_EQ(levels->levelSettings[1].fuelCanistersCount, 4);
}

TEST_F(LevelPreferencesTest, TheAuthoredMapTableIsCompleteAndPlayable) {
    engine::LogCapture log;
    // Uses the authored map and car tables together, because the free-car goals name cars by their
    // index in the car table.
    StartGame(FragmentComponent("LevelPreferences"), FragmentComponent("CarPreferences"));
    EXPECT_FALSE(log.Contains("LevelPreferences (")) << "the authored table needs no mending";
    ASSERT_EQ(levels->levelSettings.size(), 24u);
    EXPECT_EQ(levels->levelSettingsCount, 24);

    // One slot for each reward kind, `none` included. The vector is indexed without a bounds
    // check, so a new kind needs a larger size here and a higher limit in the loop below.
    std::vector<bool> kinds(10, false);
    for (size_t i = 0; i < levels->levelSettings.size(); ++i) {
        const LevelSettings& map = levels->levelSettings[i];
        ASSERT_EQ(map.rewards.size(), 3u) << i;
        EXPECT_FALSE(map.resourceName.empty()) << i;
        EXPECT_LE(map.coinsMin, map.coinsMax) << i;
        EXPECT_GT(map.fuelCanistersCount, 0) << i;
        // Starts at 0, so the first goal must be above 0 and each later one strictly higher than
        // the one before.
        float previous = 0.0f;
        for (const quillory::RewardStruct& reward : map.rewards) {
            kinds[static_cast<int>(reward.rewardType)] = true;
            EXPECT_GT(reward.unlockPercent, previous) << "goals rise within map " << i;
            EXPECT_LE(reward.unlockPercent, 100.0f) << i;
            previous = reward.unlockPercent;
            if (reward.rewardType == Rewards::FreeCar) {
                // An ID outside the car table would mark the goal as granted without giving a car.
                EXPECT_TRUE(cars->IsCarIndex(reward.carID)) << "map " << i << " gives car " << reward.carID;
            }
        }
        const bool unlocksNext = std::any_of(map.rewards.begin(), map.rewards.end(), [](const auto& reward) {
            return reward.rewardType == Rewards::UnlockMap;
        });
        // Every map but the last opens the next one.
        EXPECT_EQ(unlocksNext, i + 1 < levels->levelSettings.size()) << i;
    }
    for (int kind = 0; kind < 9; ++kind) {
        EXPECT_TRUE(kinds[kind]) << "reward kind " << kind << " never occurs";
    }
    // `none` is only the filler for rows with missing goals, so the authored table must not
    // contain it.
    EXPECT_FALSE(kinds[static_cast<int>(Rewards::none)]);
    EXPECT_EQ(levels->levelSettings[0].state, LevelState::bought);
    EXPECT_EQ(levels->levelSettings[1].state, LevelState::unlocked);
}

} // namespace
} // namespace rules_tests
