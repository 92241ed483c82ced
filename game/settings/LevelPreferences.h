#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "game/core/PowerUpType.h"
#include "game/settings/Rewards.h"
#include "game/settings/SaveData.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quillory {

class GameSettings;

// The size class a map shows in the menu.
enum class LevelSizeType : int32_t { ExtraSmall = 0, Small = 1, Medium = 2, Large = 3, ExtraLarge = 4 };

// One paint goal of a map: the painted share to reach and what reaching it grants once.
struct RewardStruct {
    Rewards rewardType = Rewards::Coins;
    float unlockPercent = 0.0f; // authored goal in percent
    int coinsReward = 0;
    int blueprintsReward = 0;
    int unlockLevel = -1; // kept for the table's shape; the next map is always the one unlocked
    // The after screen's reward bar has animated the goal as reached.
    bool rewardingAnimation = false;
    bool isRewarded = false;
    int carID = 0; // car given by a FreeCar goal

    RewardStruct() = default;
    explicit RewardStruct(Rewards rewardType) : rewardType(rewardType) {}

    // The goal the player has to reach: the authored one lowered by the easier-objectives upgrade,
    // kept within 0..100.
    float GetUnlockPercent() const;

    // Authored fields only; the two flags come from the save record.
    static void Describe(engine::FieldList<RewardStruct>& f);
};

// One map of the map table. Its index in LevelPreferences::levelSettings is the map index used
// everywhere, the save record's `levels` included.
struct LevelSettings {
    static constexpr int REWARDS_PER_LEVEL = 3;
    // The most coins or fuel cans one map may place (the shipped maps place under a hundred).
    static constexpr int kMaxPickupsPerMap = 1000;

    std::string name = "Level Name";
    std::string resourceName = "bla"; // the map's scene
    LevelSizeType size = LevelSizeType::Small;
    std::string sprite; // menu picture, by resource name
    int fuelCanistersCount = 0;
    float fuelCanisterValue = 0.0f;
    int coinsCount = 0;
    int coinsMin = 0;
    int coinsMax = 0;
    // Progress, copied from and to the save record.
    float percentCompleted = 0.0f; // best painted share, 0..100
    LevelState state = LevelState::locked;
    bool unlockingAnimation = false; // the unlock animation was already shown
    std::vector<RewardStruct> rewards = std::vector<RewardStruct>(REWARDS_PER_LEVEL);
    std::vector<PowerUpType> forbiddenPowerUps;
    int bonusPercent = 0; // written by the upgrade chain
    int playedCount = 0;

    // Whether goal rewardIndex is met: by the round's share when one is given (above 0), else by the
    // map's best share. False for a goal the map does not have.
    bool IsGoalCompleted(int rewardIndex, float percentFromGame) const;
    // The translated size class; empty for a value outside the known sizes.
    std::string GetSizeName() const;
    // The power-ups a round may place here: every kind in kind order but the forbidden ones and
    // those whose unlock upgrade is not claimed.
    std::vector<PowerUpType> GetAllowedPowerUps() const;

    static void Describe(engine::FieldList<LevelSettings>& f);
};

// The map table of the start-up scene. It copies the maps' progress to and from the save record
// and decides which maps are playable. Registers itself as the hub's levelPreferences when it wakes.
class LevelPreferences : public engine::Component {
public:
    // Authored.
    std::vector<LevelSettings> levelSettings;
    int levelSettingsCount = 0; // must equal levelSettings' count

    static void Describe(engine::FieldList<LevelPreferences>& f);

    void Awake() override;

    // The record's selected map. Setting an index outside the table is ignored.
    int SelectedLevelIndex() const;
    void SetSelectedLevelIndex(int value);
    // The selected map (the first map when the selection is outside the table).
    LevelSettings& CurrentLevel();

    // Every map's progress into the record.
    void Save();
    // Brings the record's map fields in line with the table (missing entries and flags grown, a
    // selection outside the table reset to the first map), then copies the progress in.
    void Load();
    // A new player's maps: map 0 bought (its animation counts as shown), then the states walk.
    void FirstStart();
    // A locked map right after a bought one (or a locked first map) becomes unlocked.
    void CheckAndSetStates();
    // Buys the next map to be won: the first unlocked map, else the first locked one.
    void BuyMap();
    // The first map, and within it the first goal, of that kind whose granted flag is `completed`:
    // its map index and effective goal (whole part). False, 0 and 0 when there is none.
    bool ExistReward(Rewards rewardType, bool completed, int& levelIndex, int& unlockAtPercent) const;
    // Opens map index 21 when map index 20's unlock goal was granted without opening it.
    void UpdateHotFixLevel20();

    // Checks the authored table and mends what the rules cannot work with: a declared count that
    // differs from the rows (the rows win) and maps without exactly three goals (padded with goals
    // that grant nothing, extras dropped). False, with a log line per fault, when anything was mended.
    bool ValidateTable();

private:
    GameSettings* Hub() const;
    LevelSettings fallbackLevel;
};

} // namespace quillory
