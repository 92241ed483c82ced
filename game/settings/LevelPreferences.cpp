/*
 * Turns the authored map table into playable progress: goal checks, power-up selection, map
 * unlocking and the copy to and from the save record. Awake mends the table before it publishes
 * the component through GameSettings. Load copies the record into the table's rows, the rules then
 * change those rows in place, and the changes reach the record when Save runs. The selected map is
 * the exception: it lives in the record alone. Rows and record entries are matched by position, so
 * reordering the table would hand one map's progress to another.
 */
#include "game/settings/LevelPreferences.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Mathf.h"
#include "engine/text/Localization.h"
#include "game/settings/AchievementsPreferences.h"
#include "game/settings/GameSettings.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace quillory {

ENGINE_COMPONENT(LevelPreferences);

namespace {

// The goal count as size_t, so comparisons with vector sizes do not mix signed and unsigned
// values.
constexpr size_t kRewards = LevelSettings::REWARDS_PER_LEVEL;

// A record entry for a map it has never seen: locked, no goal animated or granted.
SL_Level FreshLevelRecord() {
    // SL_Level's own flag lists start empty, so both are sized here to one entry per goal.
    SL_Level entry;
    entry.rewardingAnimation.assign(kRewards, false);
    entry.isRewarded.assign(kRewards, false);
    return entry;
}

bool IsKnownReward(Rewards kind) {
    const int value = static_cast<int>(kind);
    // The range test relies on Coins being the lowest kind and none the highest. A kind numbered
    // above none would be rejected until this bound moves.
    return value >= static_cast<int>(Rewards::Coins) && value <= static_cast<int>(Rewards::none);
}

bool IsKnownPowerUp(PowerUpType kind) {
    const int value = static_cast<int>(kind);
    // Count is the end marker and not a kind, so it is rejected along with negative and larger
    // values.
    return value >= 0 && value < static_cast<int>(PowerUpType::Count);
}

} // namespace

// ---- RewardStruct

void RewardStruct::Describe(engine::FieldList<RewardStruct>& f) {
    NameRewards(f);
    f.Field("rewardType", &RewardStruct::rewardType)
        .Field("unlockPercent", &RewardStruct::unlockPercent)
        .Field("coinsReward", &RewardStruct::coinsReward)
        .Field("blueprintsReward", &RewardStruct::blueprintsReward)
        .Field("unlockLevel", &RewardStruct::unlockLevel)
        .Field("carID", &RewardStruct::carID);
}

float RewardStruct::GetUnlockPercent() const {
    // Stays 0 when there is no achievements component, which leaves the authored goal unchanged.
    // With an upgrade value of 5, an authored 60 becomes 55, and an authored 3 becomes 0 rather
    // than -2.
    float easier = 0.0f;
    if (AchievementsPreferences* chain = AchievementsPreferences::Instance()) {
        easier = chain->GetAchievementValue(AchievementType::paintRequirements);
    }
    return engine::Mathf::Clamp(unlockPercent - easier, 0.0f, 100.0f);
}

// ---- LevelSettings

void LevelSettings::Describe(engine::FieldList<LevelSettings>& f) {
    f.EnumNames<LevelSizeType>({{"ExtraSmall", LevelSizeType::ExtraSmall},
                                {"Small", LevelSizeType::Small},
                                {"Medium", LevelSizeType::Medium},
                                {"Large", LevelSizeType::Large},
                                {"ExtraLarge", LevelSizeType::ExtraLarge}});
    // Count can be written by name in the data as well. ValidateTable drops it from a map's
    // forbidden list.
    f.EnumNames<PowerUpType>({{"CopFreezer", PowerUpType::CopFreezer},
                              {"CopTime", PowerUpType::CopTime},
                              {"Micromachine", PowerUpType::Micromachine},
                              {"BrushUP", PowerUpType::BrushUP},
                              {"SuperSwitch", PowerUpType::SuperSwitch},
                              {"CashOMagnet", PowerUpType::CashOMagnet},
                              {"Turbo", PowerUpType::Turbo},
                              {"Invisible", PowerUpType::Invisible},
                              {"Count", PowerUpType::Count}});
    // Progress fields such as percentCompleted and state are not listed, because Load fills them
    // from the record.
    f.Field("name", &LevelSettings::name)
        .Field("resourceName", &LevelSettings::resourceName)
        .Field("size", &LevelSettings::size)
        .Field("sprite", &LevelSettings::sprite)
        .Field("fuelCanistersCount", &LevelSettings::fuelCanistersCount)
        .Field("fuelCanisterValue", &LevelSettings::fuelCanisterValue)
        .Field("coinsCount", &LevelSettings::coinsCount)
        .Field("coinsMin", &LevelSettings::coinsMin)
        .Field("coinsMax", &LevelSettings::coinsMax)
        .Field("rewards", &LevelSettings::rewards)
        .Field("forbiddenPowerUps", &LevelSettings::forbiddenPowerUps);
}

bool LevelSettings::IsGoalCompleted(int rewardIndex, float percentFromGame) const {
    if (rewardIndex < 0 || static_cast<size_t>(rewardIndex) >= rewards.size()) {
        return false;
    }
    const float goal = rewards[rewardIndex].GetUnlockPercent();
    // A round that falls short does not settle the answer, because the test below still looks at
    // the map's best share. With a goal of 50, a round at 40 and a best share of 60, the goal
    // counts as completed.
    if (percentFromGame > 0.0f && percentFromGame >= goal) {
        return true;
    }
    return goal <= percentCompleted;
}

std::string LevelSettings::GetSizeName() const {
    switch (size) {
    case LevelSizeType::ExtraSmall:
        return engine::Localization::GetTranslation("EXTRA SMALL");
    case LevelSizeType::Small:
        return engine::Localization::GetTranslation("SMALL");
    case LevelSizeType::Medium:
        return engine::Localization::GetTranslation("MEDIUM");
    case LevelSizeType::Large:
        return engine::Localization::GetTranslation("LARGE");
    case LevelSizeType::ExtraLarge:
        return engine::Localization::GetTranslation("EXTRA LARGE");
    }
    return std::string();
}

std::vector<PowerUpType> LevelSettings::GetAllowedPowerUps() const {
    std::vector<PowerUpType> allowed;
    // Walking the kinds by number needs them to run from 0 to Count - 1 without gaps. The order of
    // the result comes from this loop, so the order of forbiddenPowerUps and any duplicates in it
    // do not matter.
    for (int i = 0; i < static_cast<int>(PowerUpType::Count); ++i) {
        const auto kind = static_cast<PowerUpType>(i);
        if (std::find(forbiddenPowerUps.begin(), forbiddenPowerUps.end(), kind) != forbiddenPowerUps.end()) {
            continue;
        }
        if (!AchievementsPreferences::IsPowerUpUnlocked(kind)) {
            continue;
        }
        allowed.push_back(kind);
    }
    return allowed;
}

// ---- LevelPreferences

void LevelPreferences::Describe(engine::FieldList<LevelPreferences>& f) {
    f.Field("levelSettings", &LevelPreferences::levelSettings)
        .Field("levelSettingsCount", &LevelPreferences::levelSettingsCount);
}

void LevelPreferences::Awake() {
    ValidateTable();
    if (GameSettings* hub = Hub()) {
        hub->levelPreferences = this;
    } else {
        engine::Log::Error("LevelPreferences: no GameSettings in the scene to register with");
    }
}

GameSettings* LevelPreferences::Hub() const {
    // Looked up on each call, and callers must handle null. Without a hub, Save and Load return
    // without effect and the selection reads as map 0.
    return GameSettings::Instance();
}

// Each check mends its fault and carries on, so one pass reports on the whole table. A second call
// on the mended table returns true, unless the table is empty, which cannot be mended here.
bool LevelPreferences::ValidateTable() {
    bool valid = true;
    const std::string where = gameObject ? gameObject->name : std::string("LevelPreferences");
    if (levelSettingsCount != static_cast<int>(levelSettings.size())) {
        engine::Log::Error(
            "LevelPreferences ({}): levelSettingsCount is {} but the table lists {} maps; using {}", where,
            levelSettingsCount, levelSettings.size(), levelSettings.size());
        levelSettingsCount = static_cast<int>(levelSettings.size());
        valid = false;
    }
    if (levelSettings.empty()) {
        engine::Log::Error("LevelPreferences ({}): the map table is empty", where);
        valid = false;
    }
    for (size_t i = 0; i < levelSettings.size(); ++i) {
        LevelSettings& level = levelSettings[i];
        if (level.rewards.size() != kRewards) {
            engine::Log::Error("LevelPreferences ({}): map {} \"{}\" has {} paint goals instead of {}", where,
                               i, level.name, level.rewards.size(), kRewards);
            // A missing goal asks for the whole map and grants nothing.
            RewardStruct filler(Rewards::none);
            filler.unlockPercent = 100.0f;
            // One call covers both cases: a map with two goals gains one filler, and a map with
            // five loses its last two.
            level.rewards.resize(kRewards, filler);
            valid = false;
        }
        for (size_t k = 0; k < level.rewards.size(); ++k) {
            if (!IsKnownReward(level.rewards[k].rewardType)) {
                // Logged before the overwrite below, so the message still shows the bad number.
                engine::Log::Error(
                    "LevelPreferences ({}): map {} goal {} has the unknown reward kind {}; it grants "
                    "nothing",
                    where, i, k, static_cast<int>(level.rewards[k].rewardType));
                level.rewards[k].rewardType = Rewards::none;
                valid = false;
            }
        }
        // Every pick-up is placed before the round starts: a huge count would never let it start.
        for (auto [field, count] : {std::pair{"coinsCount", &level.coinsCount},
                                    std::pair{"fuelCanistersCount", &level.fuelCanistersCount}}) {
            // The pairs hold pointers, so one loop body can write the bounded value back into
            // either field. A count of -5 becomes 0 and one of 5000 becomes 1000.
            if (*count < 0 || *count > LevelSettings::kMaxPickupsPerMap) {
                const int bounded = std::clamp(*count, 0, LevelSettings::kMaxPickupsPerMap);
                engine::Log::Error("LevelPreferences ({}): map {} \"{}\" asks for {} {} (0 to {}); using {}",
                                   where, i, level.name, *count, field, LevelSettings::kMaxPickupsPerMap,
                                   bounded);
                *count = bounded;
                valid = false;
            }
        }
        // remove_if only moves the known kinds to the front, in their order; the erase below cuts
        // off the leftover tail. Nothing may change the list in between, or the iterator would no
        // longer be valid.
        const auto unknown = std::remove_if(level.forbiddenPowerUps.begin(), level.forbiddenPowerUps.end(),
                                            [](PowerUpType kind) { return !IsKnownPowerUp(kind); });
        if (unknown != level.forbiddenPowerUps.end()) {
            engine::Log::Error("LevelPreferences ({}): map {} forbids an unknown power-up; ignored", where,
                               i);
            level.forbiddenPowerUps.erase(unknown, level.forbiddenPowerUps.end());
            valid = false;
        }
    }
    return valid;
}

// Returns the stored number without checking it against the table. Code that indexes with it needs
// its own bounds check, as CurrentLevel has.
int LevelPreferences::SelectedLevelIndex() const {
    GameSettings* hub = Hub();
    return hub ? static_cast<int>(hub->data.selectedLevelIndex) : 0;
}

void LevelPreferences::SetSelectedLevelIndex(int value) {
    // Only the map's existence is checked, not its state, so a locked map can be selected too.
    if (value < 0 || static_cast<size_t>(value) >= levelSettings.size()) {
        engine::Log::Warning("LevelPreferences: map {} does not exist ({} maps); the selection stays", value,
                             levelSettings.size());
        return;
    }
    if (GameSettings* hub = Hub()) {
        // Goes straight into the record; Save has no part in storing the selection.
        hub->data.selectedLevelIndex = value;
    }
}

// The reference normally points into levelSettings, so it must not be kept across a change in the
// table's size. With an empty table it points to fallbackLevel, whose changes Save does not copy.
LevelSettings& LevelPreferences::CurrentLevel() {
    const int index = SelectedLevelIndex();
    if (index >= 0 && static_cast<size_t>(index) < levelSettings.size()) {
        return levelSettings[index];
    }
    return levelSettings.empty() ? fallbackLevel : levelSettings.front();
}

void LevelPreferences::Save() {
    GameSettings* hub = Hub();
    if (!hub) {
        return;
    }
    std::vector<SL_Level>& records = hub->data.levels;
    // The record only grows. Entries past the end of the table are neither removed nor
    // overwritten, here or in the loop below.
    if (records.size() < levelSettings.size()) {
        records.resize(levelSettings.size(), FreshLevelRecord());
    }
    for (size_t i = 0; i < levelSettings.size(); ++i) {
        const LevelSettings& level = levelSettings[i];
        SL_Level& entry = records[i];
        entry.percentCompleted = level.percentCompleted;
        entry.state = level.state;
        entry.unlockingAnimation = level.unlockingAnimation;
        // At least three flags, and more if the map has more goals, so the indexed writes below
        // stay within both lists. Longer stored lists keep their extra flags.
        const size_t flags = std::max(kRewards, level.rewards.size());
        if (entry.rewardingAnimation.size() < flags) {
            entry.rewardingAnimation.resize(flags, false);
        }
        if (entry.isRewarded.size() < flags) {
            entry.isRewarded.resize(flags, false);
        }
        for (size_t k = 0; k < level.rewards.size(); ++k) {
            entry.rewardingAnimation[k] = level.rewards[k].rewardingAnimation;
            entry.isRewarded[k] = level.rewards[k].isRewarded;
        }
        entry.playedCount = level.playedCount;
    }
}

void LevelPreferences::Load() {
    GameSettings* hub = Hub();
    if (!hub) {
        return;
    }
    SaveData& data = hub->data;
    // Must come before the copy loop, which indexes the record by table row. With 25 maps and a
    // record of 22, three locked entries are added.
    if (data.levels.size() < levelSettings.size()) {
        data.levels.resize(levelSettings.size(), FreshLevelRecord());
    }
    for (SL_Level& entry : data.levels) {
        if (entry.rewardingAnimation.size() < kRewards) {
            entry.rewardingAnimation.resize(kRewards, false);
        }
        if (entry.isRewarded.size() < kRewards) {
            entry.isRewarded.resize(kRewards, false);
        }
    }
    const int selected = data.selectedLevelIndex;
    // An empty table fails this test for every index, so the selection is then set to 0 as well.
    if (selected < 0 || static_cast<size_t>(selected) >= levelSettings.size()) {
        engine::Log::Warning("LevelPreferences: the record selects map {} of {}; selecting the first map",
                             selected, levelSettings.size());
        data.selectedLevelIndex = 0;
    }
    for (size_t i = 0; i < levelSettings.size(); ++i) {
        LevelSettings& level = levelSettings[i];
        const SL_Level& entry = data.levels[i];
        // A damaged share would never compare; the rules only know 0..100.
        level.percentCompleted = std::isnan(entry.percentCompleted)
                                     ? 0.0f
                                     : engine::Mathf::Clamp(entry.percentCompleted, 0.0f, 100.0f);
        // Copied as stored. Load does not work out new unlocks; that is left to CheckAndSetStates.
        level.state = entry.state;
        level.unlockingAnimation = entry.unlockingAnimation;
        // The size checks inside matter for a map with more than three goals, since the lists
        // above are only guaranteed three flags. A goal without a stored flag reads as false.
        for (size_t k = 0; k < level.rewards.size(); ++k) {
            level.rewards[k].rewardingAnimation =
                k < entry.rewardingAnimation.size() && entry.rewardingAnimation[k];
            level.rewards[k].isRewarded = k < entry.isRewarded.size() && entry.isRewarded[k];
        }
        level.playedCount = entry.playedCount;
    }
}

void LevelPreferences::FirstStart() {
    if (levelSettings.empty()) {
        return;
    }
    // Only map 0 is set, and the other rows are not reset, so this expects a table still in its
    // default locked state. Four such maps end up bought, unlocked, locked, locked.
    levelSettings.front().state = LevelState::bought;
    levelSettings.front().unlockingAnimation = true;
    CheckAndSetStates();
}

void LevelPreferences::CheckAndSetStates() {
    // Stands for an imaginary bought map before the first one, which is what lets a locked map 0
    // open.
    LevelState previous = LevelState::bought;
    for (LevelSettings& level : levelSettings) {
        if (level.state == LevelState::locked && previous == LevelState::bought) {
            level.state = LevelState::unlocked;
        }
        // Takes the state after the change above, so an unlock does not cascade: bought, locked,
        // locked becomes bought, unlocked, locked. Running the walk again changes nothing more.
        previous = level.state;
    }
}

// Takes no payment and changes only the table. Bought, unlocked, locked, locked becomes bought,
// bought, unlocked, locked. When every map is bought already, nothing changes and the notification
// is not reset.
void LevelPreferences::BuyMap() {
    // Brings the states up to date first, so a map still locked right after a bought one is found
    // as unlocked by the search.
    CheckAndSetStates();
    auto next = std::find_if(levelSettings.begin(), levelSettings.end(),
                             [](const LevelSettings& level) { return level.state == LevelState::unlocked; });
    if (next == levelSettings.end()) {
        next = std::find_if(levelSettings.begin(), levelSettings.end(),
                            [](const LevelSettings& level) { return level.state == LevelState::locked; });
    }
    if (next != levelSettings.end()) {
        next->state = LevelState::bought;
        // The menu plays the unlock animation and marks it shown.
        next->unlockingAnimation = false;
        if (GameSettings* hub = Hub()) {
            hub->ResetTryOldLevelsNotification();
        }
    }
    // Opens the map that follows the one just bought.
    CheckAndSetStates();
}

bool LevelPreferences::ExistReward(Rewards rewardType, bool completed, int& levelIndex,
                                   int& unlockAtPercent) const {
    for (size_t i = 0; i < levelSettings.size(); ++i) {
        for (const RewardStruct& reward : levelSettings[i].rewards) {
            if (reward.rewardType == rewardType && reward.isRewarded == completed) {
                levelIndex = static_cast<int>(i);
                // The cast drops the fraction, so the number can lie just below the real goal: an
                // authored 62.5 lowered by 5 gives 57.5 and is reported as 57.
                unlockAtPercent = static_cast<int>(reward.GetUnlockPercent());
                return true;
            }
        }
    }
    // Both outputs are written on a miss too. Since 0 is also a valid map index, only the return
    // value tells a miss from a hit on map 0.
    levelIndex = 0;
    unlockAtPercent = 0;
    return false;
}

// Reads the granted flags from the table, so Load has to run first for the record's grants to
// count.
void LevelPreferences::UpdateHotFixLevel20() {
    constexpr size_t kUnlocking = 20;
    constexpr size_t kRepaired = 21;
    // Index 21 must exist, so a table of fewer than 22 maps is left alone.
    if (levelSettings.size() <= kRepaired) {
        return;
    }
    const std::vector<RewardStruct>& rewards = levelSettings[kUnlocking].rewards;
    bool granted = false;
    for (size_t k = 0; k < std::min(kRewards, rewards.size()); ++k) {
        granted = granted || (rewards[k].rewardType == Rewards::UnlockMap && rewards[k].isRewarded);
    }
    LevelSettings& repaired = levelSettings[kRepaired];
    if (granted && repaired.state != LevelState::bought) {
        // Only the state changes here. A locked map after this one stays locked until
        // CheckAndSetStates runs.
        repaired.state = LevelState::bought;
    }
}

} // namespace quillory
