/*
 * Signs the player in to the platform's game services and turns claimed upgrades into achievement
 * reports. Awake starts the sign-in; the local-user answer, or a claim made while enabled, runs
 * CheckCompletedAchievements, which picks the claimed states that are neither reported nor
 * pending. ReportAchievementProgress marks a completion pending as it leaves, and the answer
 * clears that mark and records success. The request callbacks that touch the manager hold an
 * engine::Ref instead of a bare pointer, so an answer arriving after it is gone does nothing.
 */
#include "game/online/SocialManager.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/platform/GameServices.h"
#include "game/online/iCloudSave.h"
#include "game/settings/AchievementsPreferences.h"
#include "game/settings/GameSettings.h"

namespace quillory {

ENGINE_COMPONENT(SocialManager);

// Position is the only link between an id, its Achievements value and its upgrade: index 9 is
// unlockTurbo here and in the enum. Reordering one side alone would report the wrong achievement,
// and a short list would still compile, leaving empty ids at the end.
const std::array<std::string, SocialManager::AchievementCount> SocialManager::achievements = {
    "quillory.unlock_magnet",          "quillory.coin_upgrade_1",         "quillory.unlock_cop_freeze",
    "quillory.fuel_upgrade_1",         "quillory.unlock_brush_up",        "quillory.slow_cops_1",
    "quillory.unlock_super_switch",    "quillory.police_trigger",         "quillory.last_save_fuel_bonus_1",
    "quillory.unlock_turbo",           "quillory.magnet_time_1",          "quillory.unlock_cop_time",
    "quillory.cistern_collider",       "quillory.unlock_invisible",       "quillory.cop_freezer_time_1",
    "quillory.brush_up_time_1",        "quillory.last_save_fuel_bonus_2", "quillory.slow_cops_2",
    "quillory.unlock_micromagnet",     "quillory.brush_up_size_bonus_1",  "quillory.micro_machine_size_1",
    "quillory.paint_requirements_1",   "quillory.super_switch_time_1",    "quillory.cop_time_time_1",
    "quillory.invisible_time_1",       "quillory.turbo_time_1",           "quillory.magnet_time_2",
    "quillory.last_save_fuel_bonus_3", "quillory.paint_requirements_2",   "quillory.fuel_upgrade_2",
    "quillory.coin_upgrade_2",
};

namespace {

// Progress is a percentage; a report at or above this value counts as a completion.
constexpr double COMPLETED = 100.0;

} // namespace

void SocialManager::Describe(engine::FieldList<SocialManager>& f) {
    f.Field("leaderboardId", &SocialManager::leaderboardId);
}

void SocialManager::Awake() {
    // The instance is published before the sign-in starts, so code reached from there can already
    // find this manager.
    instance = this;
    engine::GameServices::Active().Activate();
    SignIn();
}

void SocialManager::OnEnable() {
    // The handler captures a bare this, so it must be removed with the kept subscription number
    // before the manager goes away. The Instance() test keeps a second manager from reporting the
    // same claim.
    claimSubscription = AchievementsPreferences::OnAchievementClaimed.Add([this] {
        if (Instance() == this) {
            CheckCompletedAchievements();
        }
    });
}

void SocialManager::OnDisable() {
    AchievementsPreferences::OnAchievementClaimed.Remove(claimSubscription);
}

// Two separate requests go out and each answer writes isSignedIn, so the one that arrives last
// decides its value.
void SocialManager::SignIn() {
    engine::Ref<SocialManager> self(this);
    engine::GameServices::Active().AuthenticateLocalUser([self](bool success) {
        if (SocialManager* social = self.Get()) {
            social->isSignedIn = success;
            // This runs after a failed sign-in too; reports refused then are picked up again by a
            // later check.
            social->CheckCompletedAchievements();
        }
    });
    engine::GameServices::Active().SignIn([self](engine::GameServices::SignInStatus status) {
        SocialManager* social = self.Get();
        if (social == nullptr) {
            return;
        }
        social->isSignedIn = status == engine::GameServices::SignInStatus::Success;
        if (social->isSignedIn) {
            if (iCloudSave* cloud = iCloudSave::Instance()) {
                cloud->LoadFromCloud(true);
            }
        }
    });
}

// When signed out, the request only starts a sign-in. Nothing opens the view once that succeeds,
// so the player has to ask again.
void SocialManager::ShowLeaderboard() {
    if (isSignedIn) {
        engine::GameServices::Active().ShowLeaderboardUI(leaderboardId);
    } else {
        SignIn();
    }
}

void SocialManager::ShowAchievements() {
    if (isSignedIn) {
        engine::GameServices::Active().ShowAchievementsUI();
    } else {
        SignIn();
    }
}

void SocialManager::CheckCompletedAchievements() {
    // Saving comes first because the loop below reads the states from the settings record; without
    // it, a fresh claim could be missed.
    if (AchievementsPreferences* chain = AchievementsPreferences::Instance()) {
        chain->Save();
    }
    GameSettings* hub = GameSettings::Instance();
    if (!hub) {
        return;
    }
    const std::vector<AchievementState>& states = hub->data.achievementsStates;
    // A chain longer than the achievements has no platform ids for the rest.
    const size_t count = std::min(states.size(), AchievementCount);
    // With 33 states, indexes 0 to 30 are checked and the last two appear only in this warning.
    // With 20 states, the loop stops at 19.
    if (states.size() > AchievementCount) {
        engine::Log::Warning(
            "SocialManager: the upgrade chain has {} upgrades; only the first {} are achievements",
            states.size(), AchievementCount);
    }
    for (size_t i = 0; i < count; ++i) {
        if (states[i] == AchievementState::claimed && !achievementsReported[i] && !completionPending[i]) {
            ReportAchievementProgress(static_cast<Achievements>(i), COMPLETED);
        }
    }
}

void SocialManager::ReportAchievementProgress(Achievements achievement, double progress) {
    const size_t index = static_cast<size_t>(achievement);
    if (index >= AchievementCount) {
        return;
    }
    engine::Ref<SocialManager> self(this);
    const bool completes = progress >= COMPLETED;
    // Set before the request, so that the answer is what clears it. The "or" keeps an outstanding
    // completion pending when partial progress, say 50, is sent meanwhile.
    completionPending[index] = completionPending[index] || completes;
    engine::GameServices::Active().ReportProgress(
        achievements[index], progress, [self, index, completes](bool success) {
            SocialManager* social = self.Get();
            if (social == nullptr || !completes) {
                return;
            }
            // A refused report stays unreported, so the next check sends it again.
            social->completionPending[index] = false;
            // An earlier success survives a later refusal, so an achievement once accepted is not
            // sent again by the check.
            social->achievementsReported[index] = social->achievementsReported[index] || success;
        });
}

// The steps are an increment, not a total, and are counted only once accepted: 3 accepted and then
// 2 refused leaves 3.
void SocialManager::ReportIncrementalAchievementProgress(Achievements achievement, int steps, int unused) {
    (void)unused;
    const size_t index = static_cast<size_t>(achievement);
    if (index >= AchievementCount) {
        return;
    }
    engine::Ref<SocialManager> self(this);
    engine::GameServices::Active().IncrementAchievement(
        achievements[index], steps, [self, index, steps](bool success) {
            if (SocialManager* social = self.Get(); social && success) {
                social->achievementStepsReported[index] += steps;
            }
        });
}

// The empty callback means the outcome is not tracked, so a refused score is not sent again from
// here.
void SocialManager::ReportScoreProgress(int64_t score) {
    engine::GameServices::Active().ReportScore(leaderboardId, score, {});
}

} // namespace quillory
