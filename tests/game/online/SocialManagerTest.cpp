// The game-services manager: the upgrade chain reported as achievements, once per link and run,
// and the lifetime distance on the leaderboard.
#include "game/online/SocialManager.h"

#include "engine/core/Log.h"
#include "engine/platform/GameServices.h"
#include "engine/storage/SettingsStore.h"
#include "game/settings/AESKrypto.h"
#include "game/settings/AchievementsPreferences.h"
#include "game/settings/GameSettings.h"
#include "tests/support/EngineFixture.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace quillory {
namespace {

// Game services that are offline: every report is refused.
class OfflineServices : public engine::GameServices {
public:
    int attempts = 0;
    bool ReportProgress(int, double) override {
        ++attempts;
        return false;
    }
    bool ReportScore(const std::string&, int64_t) override {
        ++attempts;
        return false;
    }
};

class SocialManagerTest : public testing_support::EngineFixture {
protected:
    SocialManagerTest() : previous(engine::GameServices::Install(&services)) {
        engine::Log::SetQuiet(true);
        // A store of the test's own, so the start is a first run; the record needs the cipher.
        std::filesystem::create_directories(AssetsDir() / "config");
        std::filesystem::copy_file(std::filesystem::path(QUILLORY_ASSETS_DIR) / "config" / "cipher.json",
                                   AssetsDir() / "config" / "cipher.json");
        (void)AESKrypto::ReloadConfig();
        engine::SettingsStore::SetShared(engine::SettingsStore::OpenInMemory());
        EXPECT_TRUE(LoadSceneJson("Loader", R"({"objects": [
            {"name": "Social", "components": [{"type": "SocialManager", "leaderboardId": "distance.alltime"}]},
            {"name": "Chain", "components": [{"type": "AchievementsPreferences", "achievementSettingsCount": 3,
              "achievementSettings": [
                {"type": "coinUpgrade", "value": 0.1, "unlockMeters": 100, "state": "unlocked"},
                {"type": "unlockTurbo", "value": 1, "unlockMeters": 200, "state": "unlocked"},
                {"type": "fuelUpgrade", "value": 0.2, "unlockMeters": 300, "state": "unlocked"}]}]},
            {"name": "GameSettings", "tag": "GameSettings", "components": [{"type": "GameSettings"}]}
        ]})"));
        social = SocialManager::Instance();
        chain = AchievementsPreferences::Instance();
        hub = GameSettings::Instance();
    }
    ~SocialManagerTest() override {
        engine::SettingsStore::CloseShared();
        (void)AESKrypto::ReloadConfig();
        engine::GameServices::Install(previous);
        engine::Log::SetQuiet(false);
    }

    std::vector<int> Reported() const {
        std::vector<int> positions;
        for (const auto& report : services.ProgressReports()) {
            EXPECT_EQ(report.percent, 100.0);
            positions.push_back(report.achievement);
        }
        return positions;
    }

    engine::LocalGameServices services;
    engine::GameServices* previous;
    SocialManager* social = nullptr;
    AchievementsPreferences* chain = nullptr;
    GameSettings* hub = nullptr;
};

TEST_F(SocialManagerTest, ReportsEachClaimedLinkOncePerRun) {
    ASSERT_NE(social, nullptr);
    ASSERT_NE(chain, nullptr);
    ASSERT_NE(hub, nullptr);
    chain->ClaimCompletedAchievement(2);
    EXPECT_EQ(Reported(), (std::vector<int>{2}));
    chain->ClaimCompletedAchievement(0);
    social->CheckCompletedAchievements();
    EXPECT_EQ(Reported(), (std::vector<int>{2, 0}));
    // The states went into the record before the report.
    EXPECT_EQ(hub->data.achievementsStates,
              (std::vector<AchievementState>{AchievementState::claimed, AchievementState::unlocked,
                                             AchievementState::claimed}));
    EXPECT_EQ(social->ReportedAchievements(), (std::set<int>{0, 2}));
}

TEST_F(SocialManagerTest, RefusedReportsAreTriedAgain) {
    ASSERT_NE(social, nullptr);
    OfflineServices offline;
    engine::GameServices::Install(&offline);
    chain->ClaimCompletedAchievement(1);
    EXPECT_EQ(offline.attempts, 1);
    EXPECT_TRUE(social->ReportedAchievements().empty());

    engine::GameServices::Install(&services);
    chain->ClaimCompletedAchievement(0);
    EXPECT_EQ(Reported(), (std::vector<int>{0, 1}));
}

TEST_F(SocialManagerTest, TheDistanceGoesToTheLeaderboard) {
    ASSERT_NE(social, nullptr);
    social->ReportScoreProgress(123456789012LL);
    ASSERT_EQ(services.ScoreReports().size(), 1u);
    EXPECT_EQ(services.ScoreReports()[0].leaderboard, "distance.alltime");
    EXPECT_EQ(services.ScoreReports()[0].score, 123456789012LL);
}

} // namespace
} // namespace quillory
