// The daily distance task over its cycle: the first task, driving toward it, the claim and its
// cooldown, the rewards in turn, and records that hold what the table cannot use.
#include "engine/core/Random.h"
#include "tests/game/settings/ProgressFixture.h"

#include <limits>

namespace progress_tests {
namespace {

using engine::TimeSpan;
using quillory::DailyTaskReward;
using quillory::DailyTaskRewardType;

class DailyTaskTest : public ProgressFixture {
protected:
    // Drives the task to its target and claims it; what the wallet got.
    std::pair<int, int> FinishAndClaim() {
        const int coins = hub->data.coins;
        const int blueprints = hub->data.blueprints;
        task->SetCurrentMeters(task->GeneratedMeters());
        task->ClaimReward();
        return {hub->data.coins - coins, hub->data.blueprints - blueprints};
    }
};

TEST_F(DailyTaskTest, FirstRunDrawsATaskWithTheFirstReward) {
    StartGame();
    EXPECT_EQ(task->RewardIndex(), 0);
    EXPECT_GE(task->GeneratedMeters(), 1500);
    EXPECT_LE(task->GeneratedMeters(), 4000);
    EXPECT_EQ(task->CurrentMeters(), 0);
    // The record's default time means at once.
    EXPECT_TRUE(task->IsAvailable());
    EXPECT_EQ(task->GetReward().type, DailyTaskRewardType::Coins);
    EXPECT_EQ(task->GetReward().rewardValue, 300);
}

TEST_F(DailyTaskTest, TargetsStayWithinTheBounds) {
    StartGame(ChainTable({}), SevenDays(), TaskTable({TaskReward("Coins", 1)}, 10, 12));
    std::set<int> seen;
    for (int draw = 0; draw < 300; ++draw) {
        task->GenerateNextReward();
        const int target = task->GeneratedMeters();
        ASSERT_GE(target, 10);
        ASSERT_LE(target, 12);
        seen.insert(target);
        EXPECT_EQ(task->CurrentMeters(), 0);
    }
    // The draw is over the whole range, not stuck at one end.
    EXPECT_TRUE(seen.contains(10));
    EXPECT_TRUE(seen.contains(11));
}

TEST_F(DailyTaskTest, MetersNeverPassTheTarget) {
    StartGame();
    const int target = task->GeneratedMeters();
    task->SetCurrentMeters(target - 100);
    EXPECT_EQ(task->CurrentMeters(), target - 100);
    // The meters screen asks before it credits the round.
    EXPECT_FALSE(task->IsDailyTaskFinished(99));
    EXPECT_TRUE(task->IsDailyTaskFinished(100));
    EXPECT_EQ(task->CurrentMeters(), target - 100);
    task->SetCurrentMeters(1'000'000'000);
    EXPECT_EQ(task->CurrentMeters(), target);
    EXPECT_TRUE(task->IsDailyTaskFinished(0));
}

TEST_F(DailyTaskTest, ClaimsUseTheRewardsInTurnWithACooldown) {
    StartGame();
    const std::vector<std::pair<int, int>> expected = {{300, 0}, {0, 2}, {500, 0}, {300, 0}};
    for (size_t claim = 0; claim < expected.size(); ++claim) {
        SCOPED_TRACE(claim);
        ASSERT_TRUE(task->IsAvailable());
        EXPECT_EQ(FinishAndClaim(), expected[claim]);
        // The next task is drawn at once and waits out the cooldown.
        EXPECT_FALSE(task->IsAvailable());
        EXPECT_EQ(task->RemainingTime(), TimeSpan(12, 0, 0));
        EXPECT_EQ(task->CurrentMeters(), 0);
        EXPECT_GE(task->GeneratedMeters(), 1500);
        Advance(TimeSpan(11, 59, 59));
        EXPECT_FALSE(task->IsAvailable());
        EXPECT_EQ(task->RemainingTime(), TimeSpan(0, 0, 1));
        // The last fraction of a second still counts.
        Advance(TimeSpan::FromTicks(TimeSpan::TicksPerSecond - 1));
        EXPECT_FALSE(task->IsAvailable());
        Advance(TimeSpan::FromTicks(1));
        EXPECT_TRUE(task->IsAvailable());
    }
}

TEST_F(DailyTaskTest, AClaimPaysOnce) {
    StartGame();
    EXPECT_EQ(FinishAndClaim(), std::make_pair(300, 0));
    // A second press: the new task is neither finished nor open.
    const int coins = hub->data.coins;
    task->ClaimReward();
    task->SetCurrentMeters(task->GeneratedMeters());
    task->ClaimReward();
    EXPECT_EQ(static_cast<int>(hub->data.coins), coins);
    EXPECT_EQ(task->RewardIndex(), 1);
    // Nor does an unfinished open task pay.
    Advance(TimeSpan(12, 0, 0));
    task->SetCurrentMeters(task->GeneratedMeters() - 1);
    task->ClaimReward();
    EXPECT_EQ(static_cast<int>(hub->data.blueprints), 0);
    EXPECT_EQ(task->RewardIndex(), 1);
}

TEST_F(DailyTaskTest, ClaimsAtTheIntLimitsStayThere) {
    constexpr int kMax = std::numeric_limits<int32_t>::max();
    StartGame();
    // A record (or cloud copy) with a full wallet and the last reward index there is.
    hub->data.coins = kMax - 100;
    hub->data.dailyTask.rewardIndex = kMax;
    task->SetCurrentMeters(task->GeneratedMeters());
    task->ClaimReward();
    EXPECT_EQ(static_cast<int>(hub->data.coins), kMax) << "the wallet stays full instead of turning negative";
    EXPECT_EQ(task->RewardIndex(), 0) << "the next task starts the list again";
}

struct CheckTimeCase {
    const char* name;
    engine::DateTime stored;
    engine::DateTime expected;
};

TEST_F(DailyTaskTest, CheckTimeKeepsTheCooldownWithinWaitTime) {
    StartGame();
    const engine::DateTime now = Now();
    const std::vector<CheckTimeCase> cases = {
        {"the record's default: open at once, and it stays open", engine::DateTime::MinValue,
         engine::DateTime::MinValue},
        {"passed an hour ago: stays open", now - TimeSpan(1, 0, 0), now - TimeSpan(1, 0, 0)},
        {"a cooldown running: unchanged", now + TimeSpan(5, 0, 0), now + TimeSpan(5, 0, 0)},
        {"exactly waitTime ahead: unchanged", now + TimeSpan(12, 0, 0), now + TimeSpan(12, 0, 0)},
        {"ahead by more than a cooldown (the clock went back): cut to waitTime", now + TimeSpan(100, 0, 0, 0),
         now + TimeSpan(12, 0, 0)},
        {"the last date there is: cut to waitTime", engine::DateTime::MaxValue, now + TimeSpan(12, 0, 0)},
    };
    for (const CheckTimeCase& c : cases) {
        SCOPED_TRACE(c.name);
        hub->data.dailyTask.time = c.stored;
        // The game comes back from the background.
        Engine().SendApplicationPause(true);
        Engine().SendApplicationPause(false);
        EXPECT_EQ(task->Time(), c.expected);
        EXPECT_EQ(task->IsAvailable(), c.expected <= now);
    }
}

struct RecordCase {
    const char* name;
    int rewardIndex;
    int currentMeters;
    int generatedMeters;
    int expectedIndex;
    int expectedMeters;
};

TEST_F(DailyTaskTest, LoadMendsWhatTheTableCannotUse) {
    StartGame();
    const std::vector<RecordCase> cases = {
        {"a valid task stays as it is", 2, 700, 2000, 2, 700},
        {"a reward index past the list falls back to the first", 3, 700, 2000, 0, 700},
        {"a negative reward index falls back to the first", -1, 700, 2000, 0, 700},
        {"metres past the target are lowered to it", 1, 5000, 2000, 1, 2000},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        hub->data.dailyTask.rewardIndex = c.rewardIndex;
        hub->data.dailyTask.currentMeters = c.currentMeters;
        hub->data.dailyTask.generatedMeters = c.generatedMeters;
        task->Load();
        EXPECT_EQ(task->RewardIndex(), c.expectedIndex);
        EXPECT_EQ(task->CurrentMeters(), c.expectedMeters);
        EXPECT_EQ(task->GeneratedMeters(), c.generatedMeters);
    }
    // Even unmended, a reward index outside the list never reads past it.
    hub->data.dailyTask.rewardIndex = 42;
    EXPECT_EQ(task->GetReward().rewardValue, 300);
}

} // namespace
} // namespace progress_tests
