#include "tests/game/online/WebServiceFixture.h"

#include <gtest/gtest.h>

using quillory::Operations;

namespace {

class LeaderboardOperationsTest : public online_tests::WebServiceFixture {
protected:
    void SetUp() override { StartAccount(); }
};

TEST_F(LeaderboardOperationsTest, ASavedScoreMovesThePlayerUpAndEveryLeagueCountsIt) {
    ASSERT_TRUE(account->isLoggedIn());
    std::vector<Operations::SaveScoreResult> results;
    int calls = 0;
    auto keep = [&](const auto& error, const auto& result) {
        ++calls;
        EXPECT_FALSE(error) << error->message;
        results.push_back(result.value_or(Operations::SaveScoreResult{-1, -1, -1, -1}));
    };
    Operations& operations = Operations::GetInstance();
    operations.CommonLeaderboardSaveScore(Login().commonSettingsId, 120, 2, 1, keep);
    operations.SpecialLeaderboardSaveScore(Login().specialSettingsId, 80, 2, 1, keep);
    operations.LegendaryLeaderboardSaveScore(300, 2, 1, keep);
    ASSERT_TRUE(Await(calls, 3));
    for (const Operations::SaveScoreResult& result : results) {
        EXPECT_EQ(result.oldRank, 0);
        EXPECT_EQ(result.newRank, 1);
        EXPECT_GT(result.newScore, 0);
    }

    std::vector<int> counts;
    auto count = [&](const auto& error, int n) {
        ++calls;
        EXPECT_FALSE(error);
        counts.push_back(n);
    };
    operations.GetPlayerCountLeaderboardCommon(count);
    operations.GetPlayerCountLeaderboardSpecial(count);
    operations.GetPlayerCountLeaderboardLegendary(count);
    ASSERT_TRUE(Await(calls, 6));
    EXPECT_EQ(counts, (std::vector<int>{1, 1, 1}));

    // A refusal reaches the callback once as an error with no result.
    service->SetFaults({.status = 500});
    operations.LegendaryLeaderboardSaveScore(5, 0, 0, [&](const auto& error, const auto& result) {
        ++calls;
        EXPECT_TRUE(error);
        EXPECT_FALSE(result);
    });
    ASSERT_TRUE(Await(calls, 7));
}

TEST(LeaderboardAnswers, SaveScoresAndCountsReadAsTheirAnswersSay) {
    auto zeros = Operations::ReadSaveScore("OK: ");
    ASSERT_TRUE(zeros);
    EXPECT_EQ(zeros.value().newRank, 0);
    auto full = Operations::ReadSaveScore(
        "OK: \nold score: 5\nnew score: 9\nold rank: 4\nnew rank: 2\nnew rank: 1\n");
    ASSERT_TRUE(full);
    EXPECT_EQ(full.value().oldScore, 5);
    EXPECT_EQ(full.value().newScore, 9);
    EXPECT_EQ(full.value().oldRank, 4);
    EXPECT_EQ(full.value().newRank, 1);
    EXPECT_FALSE(Operations::ReadSaveScore("OK: \nold rank: x"));
    EXPECT_FALSE(Operations::ReadSaveScore("OK: \nnew score"));

    EXPECT_EQ(Operations::ReadCount("OK: \ntotal_players: 1234\n", "total_players"), 1234);
    EXPECT_EQ(Operations::ReadCount("OK: \ntotal_players: many\n", "total_players"), 0);
    EXPECT_EQ(Operations::ReadCount("OK: \ntotal_players: 7\ntotal_players\n", "total_players"), 7);
}

} // namespace
