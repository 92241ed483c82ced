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

class SocialManagerTest : public testing_support::EngineFixture {
protected:
    // The local services are installed before the scene is loaded, because the manager signs in as
    // soon as it starts and must already find them.
    SocialManagerTest() : previous(engine::GameServices::Install(&services)) {
        engine::Log::SetQuiet(true);
        // A store of the test's own, so the start is a first run; the record needs the cipher.
        std::filesystem::create_directories(AssetsDir() / "config");
        std::filesystem::copy_file(std::filesystem::path(QUILLORY_ASSETS_DIR) / "config" / "cipher.json",
                                   AssetsDir() / "config" / "cipher.json");
        (void)AESKrypto::ReloadConfig();
        // Has to happen before the scene is loaded, so that its components open this empty store.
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
        // The instances exist only once the scene has been loaded. They stay null if a component
        // is missing, which the tests check before using them.
        social = SocialManager::Instance();
        chain = AchievementsPreferences::Instance();
        hub = GameSettings::Instance();
    }
    // The earlier services are put back here because the local ones are destroyed right after this
    // body, while the base fixture is torn down later and must not find a dangling pointer
    // installed.
    ~SocialManagerTest() override {
        engine::SettingsStore::CloseShared();
        (void)AESKrypto::ReloadConfig();
        engine::GameServices::Install(previous);
        engine::Log::SetQuiet(false);
    }

    // Returns the ids in the order in which the reports were accepted, and checks on the way that
    // each was sent as fully completed.
    std::vector<std::string> Reported() const {
        std::vector<std::string> ids;
        for (const auto& report : services.ProgressReports()) {
            EXPECT_EQ(report.percent, 100.0);
            ids.push_back(report.achievement);
        }
        return ids;
    }
    static std::string Id(SocialManager::Achievements achievement) {
        return SocialManager::achievements[static_cast<size_t>(achievement)];
    }

    // Must be declared before previous: members are initialised in this order, and the initialiser
    // of previous already hands out the address of services.
    engine::LocalGameServices services;
    engine::GameServices* previous;
    SocialManager* social = nullptr;
    AchievementsPreferences* chain = nullptr;
    GameSettings* hub = nullptr;
};

TEST_F(SocialManagerTest, SignsInAtOnceAndReportsEachClaimedUpgradeUntilTheReportSucceeds) {
    ASSERT_NE(social, nullptr);
    ASSERT_NE(chain, nullptr);
    ASSERT_NE(hub, nullptr);
    EXPECT_TRUE(services.IsActivated());
    // One sign-in attempt shows up as two requests, as it does again in the test of the views
    // below.
    EXPECT_EQ(services.SignInRequests(), 2);
    StepFrames(2);
    EXPECT_TRUE(social->isSignedIn);
    EXPECT_TRUE(Reported().empty());

    // The index is the position in the chain. The entry at index 2 has the type fuelUpgrade but is
    // reported as unlockCopFreeze, so the id does not follow the type name.
    chain->ClaimCompletedAchievement(2);
    StepFrames(1);
    EXPECT_EQ(Reported(), (std::vector<std::string>{Id(SocialManager::Achievements::unlockCopFreeze)}));
    // The states went into the record before the report.
    EXPECT_EQ(hub->data.achievementsStates,
              (std::vector<AchievementState>{AchievementState::unlocked, AchievementState::unlocked,
                                             AchievementState::claimed}));

    // A refused report is sent again with the next claim, with the new one.
    services.SetRefusing(true);
    chain->ClaimCompletedAchievement(0);
    StepFrames(1);
    // A refused report must leave its mark unset, since that mark decides whether the next claim
    // sends it again.
    EXPECT_FALSE(social->AchievementsReported()[0]);
    services.SetRefusing(false);
    chain->ClaimCompletedAchievement(1);
    StepFrames(1);
    // The first id appears once, although two more claims followed: a report that got through is
    // not repeated, while the refused one is made up for along with the new claim.
    EXPECT_EQ(Reported(), (std::vector<std::string>{Id(SocialManager::Achievements::unlockCopFreeze),
                                                    Id(SocialManager::Achievements::unlockMagnet),
                                                    Id(SocialManager::Achievements::coinUpgrade1)}));
    EXPECT_TRUE(social->AchievementsReported()[0]);
}

TEST_F(SocialManagerTest, ViewsOpenOnlyWhenSignedInAndTheDistanceGoesToTheLeaderboard) {
    ASSERT_NE(social, nullptr);
    // The sign-in is made to fail first, so the views are tried by a player who is signed out.
    services.SetSignInAnswers(false, engine::GameServices::SignInStatus::InternalError);
    social->SignIn();
    StepFrames(2);
    EXPECT_FALSE(social->isSignedIn);
    const int before = services.SignInRequests();
    // Opens nothing while signed out but starts a new sign-in attempt, hence the two further
    // requests.
    social->ShowLeaderboard();
    EXPECT_TRUE(services.ViewsShown().empty());
    EXPECT_EQ(services.SignInRequests(), before + 2);

    services.SetSignInAnswers(true, engine::GameServices::SignInStatus::Success);
    // Gives the attempt started by ShowLeaderboard time to finish before a new one is made.
    StepFrames(2);
    social->SignIn();
    StepFrames(2);
    ASSERT_TRUE(social->isSignedIn);
    social->ShowLeaderboard();
    social->ShowAchievements();
    EXPECT_EQ(services.ViewsShown(),
              (std::vector<std::string>{"leaderboard distance.alltime", "achievements"}));

    // Far above 2147483647, so the score would be damaged if it passed through a 32-bit integer on
    // its way to the service.
    social->ReportScoreProgress(123456789012LL);
    StepFrames(1);
    ASSERT_EQ(services.ScoreReports().size(), 1u);
    EXPECT_EQ(services.ScoreReports()[0].leaderboard, "distance.alltime");
    EXPECT_EQ(services.ScoreReports()[0].score, 123456789012LL);

    // Progress in steps is recorded per achievement; the four steps given here must show up in
    // slot 25 one frame later.
    social->ReportIncrementalAchievementProgress(SocialManager::Achievements::turboTime1, 4, 0);
    StepFrames(1);
    EXPECT_EQ(social->AchievementStepsReported()[25], 4);
}

} // namespace
} // namespace quillory
