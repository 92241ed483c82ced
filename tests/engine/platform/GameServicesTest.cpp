#include "engine/platform/GameServices.h"

#include "engine/core/Log.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

using engine::GameServices;
using engine::LocalGameServices;

TEST(LocalGameServices, KeepsProgressAndRefusesWhatNoPlatformTakes) {
    LocalGameServices services;
    engine::LogCapture log;
    EXPECT_TRUE(services.ReportProgress(3, 40.0));
    EXPECT_TRUE(services.ReportProgress(3, 100.0));
    // Progress never goes back.
    EXPECT_TRUE(services.ReportProgress(3, 10.0));
    EXPECT_EQ(services.Progress(3), 100.0);
    EXPECT_TRUE(services.IsCompleted(3));
    EXPECT_FALSE(services.IsCompleted(4));
    EXPECT_EQ(services.Progress(4), 0.0);
    for (double bad :
         {-1.0, 100.5, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(services.ReportProgress(5, bad)) << bad;
    }
    EXPECT_EQ(services.ProgressReports().size(), 3u);
    EXPECT_EQ(services.Progress(5), 0.0);
    EXPECT_TRUE(log.Contains("achievement 3 at 40%"));
    EXPECT_EQ(log.Count("refused progress"), 4u);
}

TEST(LocalGameServices, LeaderboardsKeepTheBestScore) {
    LocalGameServices services;
    EXPECT_TRUE(services.ReportScore("distance", 5000));
    EXPECT_TRUE(services.ReportScore("distance", 3000));
    EXPECT_TRUE(services.ReportScore("distance", 9000000000LL));
    EXPECT_FALSE(services.ReportScore("", 10));
    EXPECT_EQ(services.BestScore("distance"), 9000000000LL);
    EXPECT_EQ(services.BestScore("other"), 0);
    ASSERT_EQ(services.ScoreReports().size(), 3u);
    EXPECT_EQ(services.ScoreReports()[1].score, 3000);
    services.Clear();
    EXPECT_TRUE(services.ScoreReports().empty());
    EXPECT_EQ(services.BestScore("distance"), 0);
}

TEST(GameServices, InstalledServicesTakeTheReports) {
    GameServices& local = GameServices::Active();
    LocalGameServices mine;
    GameServices* previous = GameServices::Install(&mine);
    EXPECT_EQ(&GameServices::Active(), &mine);
    GameServices::Active().ReportProgress(1, 100.0);
    EXPECT_TRUE(mine.IsCompleted(1));
    GameServices::Install(previous);
    EXPECT_EQ(&GameServices::Active(), &local);
}

} // namespace
