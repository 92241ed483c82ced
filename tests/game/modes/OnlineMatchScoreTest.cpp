#include "engine/core/GameObject.h"
#include "game/modes/MultiplayerController.h"
#include "tests/game/online/WebServiceFixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The online match's end in front of the local league web service, logged in as device-a.
class OnlineMatchScoreTest : public online_tests::WebServiceFixture {
protected:
    void SetUp() override { StartAccount(); }
};

TEST_F(OnlineMatchScoreTest, AWonMatchSendsTheTeamsShareToAllThreeLeagues) {
    ASSERT_TRUE(account->isLoggedIn());
    // Five others ahead of this player's old score on every board.
    service->WithLeague([&](quillory::webservice::LeagueService& league) {
        const auto self = league.FindPlayer("device-a");
        ASSERT_TRUE(self);
        std::vector<int> rivals;
        for (int i = 0; i < 5; ++i) {
            rivals.push_back(league.AddPlayer("rival-" + std::to_string(i), "Rival" + std::to_string(i)));
        }
        for (const char* board : {"CommonLeaderboard", "SpecialLeaderboard", "LegendaryLeaderboard"}) {
            const int64_t round =
                std::string(board) == "LegendaryLeaderboard" ? 0 : league.RoundId(board, serviceNow);
            for (int i = 0; i < 5; ++i) {
                league.SetScore(board, round, rivals[static_cast<size_t>(i)], 10 * (i + 1), 0, 0, serviceNow);
            }
            league.SetScore(board, round, self->id, 5, 0, 0, serviceNow);
        }
    });
    data->localTeam = 1;
    engine::GameObject* holder = engine::GameObject::Create("GameController");
    holder->tag = "GameController";
    auto* controller = holder->AddComponent<quillory::MultiplayerController>();
    controller->playersInfo[0].team = 1;
    controller->playersInfo[0].percent = 75;
    controller->playersInfo[2].team = 2;
    controller->playersInfo[2].percent = 25;
    controller->QuitGame();
    ASSERT_TRUE(AwaitIdle());
    // 75 is first on each board: five places up from sixth.
    EXPECT_EQ(data->leaderboardProgressCommon, 5);
    EXPECT_EQ(data->leaderboardProgressSpecial, 5);
    EXPECT_EQ(data->leaderboardProgressLegendary, 5);
}

} // namespace
