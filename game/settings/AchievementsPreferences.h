#pragma once

#include "engine/core/Event.h"
#include "engine/core/FieldList.h"
#include "game/core/PowerUpType.h"
#include "game/core/Singleton.h"
#include "game/settings/SaveData.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quillory {

// The kinds of permanent upgrade. Gameplay reads the summed value of a kind's claimed links at
// the moment it applies the effect. The unlock kinds 6..13 follow the PowerUpType order.
enum class AchievementType : int32_t {
    fuelUpgrade = 0,
    slowCops = 1,
    coinUpgrade = 2,
    cisternColliderUpgrade = 3,
    paintRequirements = 4,
    policeTrigger = 5,
    unlockCopFreezer = 6,
    unlockCopTime = 7,
    unlockMicromachine = 8,
    unlockBrushUP = 9,
    unlockSuperSwitch = 10,
    unlockMagnet = 11,
    unlockTurbo = 12,
    unlockInvisibility = 13,
    copFreezerTime = 14,
    copTimeTime = 15,
    micromachineTime = 16,
    brushUpTime = 17,
    superSwitchTime = 18,
    magnetTime = 19,
    turboTime = 20,
    invisibilityTime = 21,
    micromachineSizeBonus = 22,
    brushUPSizeBonus = 23,
    magnetSizeBonus = 24,
    lastSaveFuelBonus = 25,
    count = 26,
};

// One link of the upgrade chain.
struct AchievementSettings {
    AchievementType type = AchievementType::fuelUpgrade;
    AchievementState state = AchievementState::locked;
    float value = 0.0f;   // added to the kind's total when claimed
    int unlockMeters = 0; // lifetime distance at which the link opens
    int achiID = 0;       // position in the chain, set on every load; also the game-services number

    // What the link grants, in the current language ("undefined" for a kind without a text).
    std::string GetRewardString() const;

    static void Describe(engine::FieldList<AchievementSettings>& f);
};

// The upgrade chain of the start-up scene: links open as the lifetime distance passes their
// thresholds, the player claims them, and claimed links add to a per-kind total. The states live
// in the save record.
class AchievementsPreferences : public Singleton<AchievementsPreferences> {
public:
    static constexpr int CACHE_SIZE = static_cast<int>(AchievementType::count) + 1;

    // Authored.
    std::vector<AchievementSettings> achievementSettings; // the chain, in order
    int achievementSettingsCount = 0;                     // must equal achievementSettings' count

    // One entry per kind (count included): the summed value of its claimed links, unlocked when
    // at least one is claimed. Rebuilt on every load, updated on every claim.
    std::array<AchievementSettings, CACHE_SIZE> cachedAchievements{};

    static void Describe(engine::FieldList<AchievementsPreferences>& f);

    void Awake() override;

    // Takes the link states from the record (growing a short stored list with locked entries)
    // and rebuilds the cache. A fresh record without states keeps the authored ones.
    void Load();
    // The chain's states into the record.
    void Save();

    // Opens at most one link: the first locked one whose threshold the lifetime distance has
    // reached. The link opened, or nullptr.
    AchievementSettings* CheckAchievements();
    // CheckAchievements once, then the number of opened, unclaimed links.
    int GetNotClaimedCount();
    // The first locked link in chain order, or nullptr.
    AchievementSettings* AchievementInProgress();
    // The link before this one in the chain; nullptr for the first.
    AchievementSettings* GetPrevious(const AchievementSettings& link);
    // Raised after a claim for the game services, which report the chain (and save the record).
    static inline engine::Event<> OnAchievementClaimed;

    // Claims the link at that chain position (paying its value once), then reports the chain to
    // the game services. A position outside the chain only reports.
    void ClaimCompletedAchievement(int position);
    bool IsAllAchievementCompleted() const;
    // False for a kind beyond the cache.
    bool IsAchievementUnlocked(AchievementType type) const;
    // Whether the power-up type's unlock upgrade is claimed; false for a value that is no type or
    // without the upgrade chain.
    static bool IsPowerUpUnlocked(PowerUpType puType);
    // 0 for a kind beyond the cache.
    float GetAchievementValue(AchievementType type) const;

    // Checks the authored chain: a declared count that differs from the rows is logged and the
    // rows win. False when something was wrong.
    bool ValidateTable();

private:
    void RebuildCache();
    // Every map's bonusPercent: the claimed easier-objectives total, whole points.
    void WriteBonusPercent() const;
};

} // namespace quillory
