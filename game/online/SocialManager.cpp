#include "game/online/SocialManager.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/platform/GameServices.h"
#include "game/settings/AchievementsPreferences.h"
#include "game/settings/GameSettings.h"

namespace quillory {

ENGINE_COMPONENT(SocialManager);

namespace {

constexpr double COMPLETED = 100.0;

} // namespace

void SocialManager::Describe(engine::FieldList<SocialManager>& f) {
    f.Field("leaderboardId", &SocialManager::leaderboardId);
}

void SocialManager::CheckCompletedAchievements() {
    if (AchievementsPreferences* chain = AchievementsPreferences::Instance()) {
        chain->Save();
    }
    GameSettings* hub = GameSettings::Instance();
    if (!hub) {
        return;
    }
    const std::vector<AchievementState>& states = hub->data.achievementsStates;
    for (size_t i = 0; i < states.size(); ++i) {
        const int position = static_cast<int>(i);
        if (states[i] != AchievementState::claimed || reportedAchievements.contains(position)) {
            continue;
        }
        // A refused report is tried again with the next claim.
        if (engine::GameServices::Active().ReportProgress(position, COMPLETED)) {
            reportedAchievements.insert(position);
        }
    }
}

void SocialManager::ReportScoreProgress(int64_t score) {
    engine::GameServices::Active().ReportScore(leaderboardId, score);
}

} // namespace quillory
