/*
 * Sends achievement progress, steps, scores and sign-ins to the local game service and checks its
 * answers and what it keeps. No callback runs during the call that passed it: answers wait until
 * FinishPending delivers them, so each test makes its calls, delivers, and then compares.
 * FinishPending is static and does not belong to one service, which is why a destroyed service
 * must take its waiting answers with it. The last test swaps the active service and puts the old
 * one back.
 */
#include "engine/platform/GameServices.h"

#include "engine/core/Log.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <optional>

namespace {

using engine::GameServices;
using engine::LocalGameServices;

// Reports and their answers, which come only when the pending answers are delivered.
TEST(LocalGameServices, AnswersComeLaterAndRefuseWhatNoPlatformTakes) {
    LocalGameServices services;
    engine::LogCapture log;
    std::vector<bool> answers;
    // All answers go into one list in the order delivered, so the position in it tells which call
    // an answer belongs to.
    auto keep = [&](bool success) { answers.push_back(success); };
    services.ReportProgress("a.three", 40.0, keep);
    services.ReportProgress("a.three", 100.0, keep);
    // Progress never goes back.
    services.ReportProgress("a.three", 10.0, keep);
    EXPECT_TRUE(answers.empty());
    // NaN needs a case of its own, because it compares false with every bound and would slip past
    // a plain test for too small or too large.
    for (double bad :
         {-1.0, 100.5, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        services.ReportProgress("a.five", bad, keep);
    }
    services.ReportProgress("", 50.0, keep);
    services.IncrementAchievement("a.steps", 3, keep);
    services.IncrementAchievement("a.steps", 0, keep);
    GameServices::FinishPending();
    // Three true for the reports on "a.three", as the step back to 10 is accepted without effect.
    // Then five false for the four bad values and the empty id, true for three steps, and false
    // for zero steps.
    EXPECT_EQ(answers, (std::vector<bool>{true, true, true, false, false, false, false, false, true, false}));
    EXPECT_EQ(services.Progress("a.three"), 100.0);
    EXPECT_TRUE(services.IsCompleted("a.three"));
    EXPECT_EQ(services.Progress("a.five"), 0.0);
    EXPECT_EQ(services.Steps("a.steps"), 3);
    // The four bad values and the empty id; the refused zero steps are not counted under this
    // message.
    EXPECT_EQ(log.Count("refused progress"), 5u);

    services.SetRefusing(true);
    services.ReportScore("distance", 10, keep);
    GameServices::FinishPending();
    // A refusing service still answers, with false, and keeps no record of the score.
    EXPECT_FALSE(answers.back());
    EXPECT_TRUE(services.ScoreReports().empty());
}

TEST(LocalGameServices, LeaderboardsKeepTheBestScore) {
    LocalGameServices services;
    services.ReportScore("distance", 5000, {});
    services.ReportScore("distance", 3000, {});
    // Larger than 32 bits can hold, so the score has to stay 64 bits wide all the way through.
    services.ReportScore("distance", 9000000000LL, {});
    services.ReportScore("", 10, {});
    GameServices::FinishPending();
    EXPECT_EQ(services.BestScore("distance"), 9000000000LL);
    EXPECT_EQ(services.BestScore("other"), 0);
    // Four reports but three entries, because the one without a leaderboard name is refused. The
    // lower score of 3000 is still listed, though it does not change the best.
    ASSERT_EQ(services.ScoreReports().size(), 3u);
    EXPECT_EQ(services.ScoreReports()[1].score, 3000);
    services.Clear();
    EXPECT_TRUE(services.ScoreReports().empty());
}

TEST(LocalGameServices, SignInsAnswerAsScriptedAndADestroyedServiceAnswersNothingItHeld) {
    LocalGameServices services;
    std::optional<bool> local;
    std::optional<GameServices::SignInStatus> platform;
    // The first value answers AuthenticateLocalUser and the second answers SignIn, so the two can
    // be scripted apart.
    services.SetSignInAnswers(false, GameServices::SignInStatus::Canceled);
    services.AuthenticateLocalUser([&](bool success) { local = success; });
    services.SignIn([&](GameServices::SignInStatus status) { platform = status; });
    GameServices::FinishPending();
    EXPECT_EQ(local, false);
    EXPECT_EQ(platform, GameServices::SignInStatus::Canceled);
    EXPECT_FALSE(services.IsLocalUserAuthenticated());
    EXPECT_EQ(services.LocalUserId(), "");

    services.SetSignInAnswers(true, GameServices::SignInStatus::Success);
    // An empty callback is accepted, and a successful SignIn alone is enough to make the user
    // count as authenticated.
    services.SignIn({});
    GameServices::FinishPending();
    EXPECT_TRUE(services.IsLocalUserAuthenticated());
    EXPECT_FALSE(services.LocalUserId().empty());

    int calls = 0;
    {
        LocalGameServices gone;
        gone.AuthenticateLocalUser([&](bool) { ++calls; });
    }
    // The counter outlives the service, so an answer delivered after its destruction would show up
    // here.
    GameServices::FinishPending();
    EXPECT_EQ(calls, 0);
}

TEST(GameServices, InstalledServicesTakeTheReports) {
    GameServices& local = GameServices::Active();
    LocalGameServices mine;
    GameServices* previous = GameServices::Install(&mine);
    EXPECT_EQ(&GameServices::Active(), &mine);
    GameServices::Active().ReportProgress("one", 100.0, {});
    GameServices::FinishPending();
    EXPECT_TRUE(mine.IsCompleted("one"));
    // The installed service is a local variable, so it has to be replaced before it goes out of
    // scope.
    GameServices::Install(previous);
    EXPECT_EQ(&GameServices::Active(), &local);
}

} // namespace
