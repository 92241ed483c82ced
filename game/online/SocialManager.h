#pragma once

#include "engine/core/FieldList.h"
#include "game/utility/Singleton.h"

#include <cstdint>
#include <set>
#include <string>

namespace quillory {

// The game-services manager: reports the upgrade chain as achievements and the lifetime distance
// to the one distance leaderboard. Reports go to engine::GameServices and are never waited for.
class SocialManager : public Singleton<SocialManager> {
public:
    // Authored: the distance leaderboard's identifier at the game services.
    std::string leaderboardId = "quillory.distance";

    static void Describe(engine::FieldList<SocialManager>& f);

    // Saves the chain's states into the record, then reports every claimed link not reported
    // before in this run as its achievement (the chain position) with progress 100.
    void CheckCompletedAchievements();
    // The new lifetime distance for the distance leaderboard.
    void ReportScoreProgress(int64_t score);

    // Chain positions reported in this run.
    const std::set<int>& ReportedAchievements() const { return reportedAchievements; }

private:
    std::set<int> reportedAchievements;
};

} // namespace quillory
