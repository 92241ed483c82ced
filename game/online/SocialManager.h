#pragma once

#include "engine/core/FieldList.h"
#include "game/core/Singleton.h"

#include <array>
#include <cstdint>
#include <string>

namespace quillory {

// The game-services manager: signs the player in when it is made, reports each claimed upgrade of
// the upgrade chain as its achievement, posts the lifetime distance to the distance leaderboard,
// opens the platform's views, and peeks at the cloud save's date after a platform sign-in. Nothing
// waits: every answer comes on a later frame.
class SocialManager : public Singleton<SocialManager> {
public:
    // Achievement i belongs to upgrade i of the chain.
    enum class Achievements {
        unlockMagnet = 0,
        coinUpgrade1,
        unlockCopFreeze,
        fuelUpgrade1,
        unlockBrushUp,
        slowCops1,
        unlockSuperSwitch,
        policeTrigger,
        lastSaveFuelBonus1,
        unlockTurbo,
        magnetTime1,
        unlockCopTime,
        cisternCollider,
        unlockInvisible,
        copFreezerTime1,
        brushUpTime1,
        lastSaveFuelBonus2,
        slowCops2,
        unlockMicromagnet,
        brushUpSizeBonus1,
        microMachineSize1,
        paintRequirements1,
        superSwitchTime1,
        copTimeTime1,
        invisibleTime1,
        turboTime1,
        magnetTime2,
        lastSaveFuelBonus3,
        paintRequirements2,
        fuelUpgrade2,
        coinUpgrade2,
    };
    static constexpr size_t AchievementCount = 31;
    // The platform ids of the achievements.
    static const std::array<std::string, AchievementCount> achievements;

    // Authored: the distance leaderboard's id at the game services.
    std::string leaderboardId = "quillory.distance";
    bool isSignedIn = false;

    static void Describe(engine::FieldList<SocialManager>& f);

    void Awake() override;
    // A claimed upgrade is reported while the manager is enabled.
    void OnEnable() override;
    void OnDisable() override;

    void SignIn();
    void ShowLeaderboard();
    void ShowAchievements();
    // Saves the chain's states into the record, then reports every claimed upgrade whose report
    // has not succeeded in this run (and is not waiting for its answer) as its achievement with
    // progress 100.
    void CheckCompletedAchievements();
    void ReportAchievementProgress(Achievements achievement, double progress);
    void ReportIncrementalAchievementProgress(Achievements achievement, int steps, int unused);
    // The new lifetime distance for the distance leaderboard.
    void ReportScoreProgress(int64_t score);

    const std::array<bool, AchievementCount>& AchievementsReported() const { return achievementsReported; }
    const std::array<int, AchievementCount>& AchievementStepsReported() const {
        return achievementStepsReported;
    }

private:
    int claimSubscription = 0;
    std::array<bool, AchievementCount> achievementsReported{};
    std::array<int, AchievementCount> achievementStepsReported{};
    // Completion reports sent and not answered yet; a check does not send these again.
    std::array<bool, AchievementCount> completionPending{};
};

} // namespace quillory
