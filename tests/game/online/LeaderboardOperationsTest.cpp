/*
 * Tests saving scores and reading the leagues in three layers: the requests themselves, the league
 * data built on them, and the readers of the answer text. The first two run against a local
 * service with a logged-in account, and their answers arrive later, so each step waits for its
 * callbacks or for idle requests before it checks. The reader tests need no service and pass
 * literal answers.
 */
#include "tests/game/online/WebServiceFixture.h"

#include <gtest/gtest.h>

using quillory::Operations;

namespace {

class LeaderboardOperationsTest : public online_tests::WebServiceFixture {
protected:
    // Done here and not in a constructor, so the account starts on a fully built fixture.
    void SetUp() override { StartAccount(); }
};

TEST_F(LeaderboardOperationsTest, ASavedScoreMovesThePlayerUpAndEveryLeagueCountsIt) {
    ASSERT_TRUE(account->isLoggedIn());
    std::vector<Operations::SaveScoreResult> results;
    int calls = 0;
    // Shared by all three saves. A missing result is stored as -1 in every field, so it fails the
    // checks below instead of going unnoticed.
    auto keep = [&](const auto& error, const auto& result) {
        ++calls;
        EXPECT_FALSE(error) << error->message;
        results.push_back(result.value_or(Operations::SaveScoreResult{-1, -1, -1, -1}));
    };
    Operations& operations = Operations::GetInstance();
    operations.CommonLeaderboardSaveScore(Login().commonSettingsId, 120, 2, 1, keep);
    operations.SpecialLeaderboardSaveScore(Login().specialSettingsId, 80, 2, 1, keep);
    // Takes no settings id, unlike the other two leagues.
    operations.LegendaryLeaderboardSaveScore(300, 2, 1, keep);
    // calls is never reset, so the awaited totals grow through the test: 3, then 6, then 7.
    ASSERT_TRUE(Await(calls, 3));
    for (const Operations::SaveScoreResult& result : results) {
        // An old rank of 0 means the player had no place before.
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

TEST_F(LeaderboardOperationsTest, TheLeagueDataKeepsPlacesGainedAndTheLegendaryCrowns) {
    // A value no score here produces, so the checks show whether SendScore touched it: logged out
    // it stays 7, after the first real save it becomes 0.
    data->leaderboardProgressLegendary = 7;
    Login().Logout();
    data->SendScore(100, 1, 0);
    EXPECT_EQ(data->leaderboardProgressCommon, 0);
    EXPECT_EQ(data->leaderboardProgressLegendary, 7);
    EXPECT_EQ(http->Client().InFlight(), 0u);

    Login().TryLogin();
    ASSERT_TRUE(AwaitIdle());
    // Five others ahead on every board: a first score has no old place, a better one climbs.
    service->WithLeague([&](quillory::webservice::LeagueService& league) {
        // The rivals get 100, 200, 300, 400 and 500 points on each board. The legendary board uses
        // round 0, the others their current round.
        for (int i = 0; i < 5; ++i) {
            const int id = league.AddPlayer("rival-" + std::to_string(i), "Rival" + std::to_string(i));
            for (const char* board : {"CommonLeaderboard", "SpecialLeaderboard", "LegendaryLeaderboard"}) {
                const int64_t round =
                    std::string(board) == "LegendaryLeaderboard" ? 0 : league.RoundId(board, serviceNow);
                league.SetScore(board, round, id, 100 * (i + 1), 0, 0, serviceNow);
            }
        }
    });
    // 50 points are below all rivals, which makes sixth place, but a first entry counts as no
    // places gained.
    data->SendScore(50, 1, 0);
    ASSERT_TRUE(AwaitIdle());
    EXPECT_EQ(data->leaderboardProgressCommon, 0);
    EXPECT_EQ(data->leaderboardProgressLegendary, 0);
    // 320 passes 100, 200 and 300, so the player climbs from sixth to third: 3 places gained.
    data->SendScore(320, 1, 0);
    ASSERT_TRUE(AwaitIdle());
    EXPECT_EQ(data->leaderboardProgressCommon, 3);
    EXPECT_EQ(data->leaderboardProgressSpecial, 3);
    EXPECT_EQ(data->leaderboardProgressLegendary, 3);

    EXPECT_FALSE(data->playersWithCrown);
    data->LoadPlayersWithCrown();
    ASSERT_TRUE(AwaitIdle());
    ASSERT_TRUE(data->playersWithCrown);
    ASSERT_EQ(data->playersWithCrown->size(), 5u);
    for (size_t i = 0; i < data->playersWithCrown->size(); ++i) {
        EXPECT_EQ((*data->playersWithCrown)[i].crownType, static_cast<int>(i) + 1);
    }
    // Starts at -1 so that the 0 afterwards proves crown is written even when the answer is false.
    int crown = -1;
    EXPECT_FALSE(data->HasCrown((*data->playersWithCrown)[0].playerID, crown));
    EXPECT_EQ(crown, 0);
    // The short board holds the top five; a failed request keeps the table.
    service->SetFaults({.status = 500});
    data->LoadPlayersWithCrown();
    ASSERT_TRUE(AwaitIdle());
    EXPECT_EQ(data->playersWithCrown->size(), 5u);

    data->players[2].playerID = -1;
    data->teammateQuit = true;
    data->ResetMultiplayerData();
    EXPECT_EQ(data->players[2].playerID, 0);
    EXPECT_FALSE(data->teammateQuit);
}

TEST(LeaderboardAnswers, SaveScoresAndCountsReadAsTheirAnswersSay) {
    // An answer without any fields is valid and reads as zeros.
    auto zeros = Operations::ReadSaveScore("OK: ");
    ASSERT_TRUE(zeros);
    EXPECT_EQ(zeros.value().newRank, 0);
    // "new rank" comes twice and the later line wins, so the result is 1.
    auto full = Operations::ReadSaveScore(
        "OK: \nold score: 5\nnew score: 9\nold rank: 4\nnew rank: 2\nnew rank: 1\n");
    ASSERT_TRUE(full);
    EXPECT_EQ(full.value().oldScore, 5);
    EXPECT_EQ(full.value().newScore, 9);
    EXPECT_EQ(full.value().oldRank, 4);
    EXPECT_EQ(full.value().newRank, 1);
    // A value that is no number, or a name without a value, makes the whole answer unreadable.
    EXPECT_FALSE(Operations::ReadSaveScore("OK: \nold rank: x"));
    EXPECT_FALSE(Operations::ReadSaveScore("OK: \nnew score"));

    EXPECT_EQ(Operations::ReadCount("OK: \ntotal_players: 1234\n", "total_players"), 1234);
    // Counts are read more leniently: a bad number gives 0, and a name without a value leaves the
    // 7 read before it.
    EXPECT_EQ(Operations::ReadCount("OK: \ntotal_players: many\n", "total_players"), 0);
    EXPECT_EQ(Operations::ReadCount("OK: \ntotal_players: 7\ntotal_players\n", "total_players"), 7);
}

} // namespace
