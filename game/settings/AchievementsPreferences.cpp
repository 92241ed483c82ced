/*
 * Runs a chain of upgrades that unlock by distance travelled and take effect once claimed. The
 * links in achievementSettings hold the states, while cachedAchievements holds the summed value of
 * the claimed links for each kind and answers the queries. Awake prepares the authored chain, Load
 * lays the record's states over it by position, and Save copies them back into the record.
 * Claiming updates the link, the cache and the levels' bonus together, so the three stay in step.
 */
#include "game/settings/AchievementsPreferences.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/text/Format.h"
#include "engine/text/Localization.h"
#include "game/audio/MusicManager.h"
#include "game/settings/GameSettings.h"
#include "game/settings/LevelPreferences.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillory {

ENGINE_COMPONENT(AchievementsPreferences);

namespace {

// Taken from the enum's closing entry, so the bounds checks and the size of the term table follow
// the enum. A table with too few terms would still compile and end in null pointers, so a new kind
// needs its term at the matching position.
constexpr int KIND_COUNT = static_cast<int>(AchievementType::count);

// The reward term of every kind, in kind order.
constexpr const char* REWARD_TERMS[KIND_COUNT] = {
    "ACHIEV - CANISTER SIZE",
    "ACHIEV - SLOWING ALL COPS",
    "ACHIEV - MORE COINS",
    "ACHIEV - TRUCK CATCH ZONE",
    "ACHIEV - EASIER OBJECTIVES",
    "ACHIEV - SHORTER POLICE RADAR",
    "ACHIEV - COP FREEZER POWER-UP",
    "ACHIEV - COP TIME POWER-UP",
    "ACHIEV - MICROMACHINE POWER-UP",
    "ACHIEV - BRUSH UP POWER-UP",
    "ACHIEV - SUPER SWITCH POWER-UP",
    "ACHIEV - MAGNET POWER-UP",
    "ACHIEV - TURBO POWER-UP",
    "ACHIEV - INVISIBILITY POWER-UP",
    "ACHIEV - EXTRA FREEZE TIME",
    "ACHIEV - EXTRA COP TIME",
    "ACHIEV - EXTRA MICROMACHINE",
    "ACHIEV - EXTRA BRUSH UP",
    "ACHIEV - EXTRA SUPER SWITCH",
    "ACHIEV - EXTRA MAGNET TIME",
    "ACHIEV - EXTRA TURBO TIME",
    "ACHIEV - EXTRA INVISIBILITY TIME",
    "ACHIEV - SMALLER MICROMACHINE",
    "ACHIEV - BIGGER BRUSH UP",
    "ACHIEV - MAGNET PULL",
    "ACHIEV - MORE REVIVE FUEL",
};

// How a kind's argument is written around its value v.
enum class ArgumentForm { None, PlusPercentOfHundred, Percent, Plus, PercentOfHundred };

// Kinds that fall to the default, such as policeTrigger and the power-up unlocks, show their
// translation without a number. A new kind with a value to show has to be listed in one of the
// cases.
ArgumentForm FormOf(AchievementType type) {
    switch (type) {
    case AchievementType::fuelUpgrade:
    case AchievementType::slowCops:
    case AchievementType::coinUpgrade:
    case AchievementType::cisternColliderUpgrade:
    case AchievementType::magnetSizeBonus:
        return ArgumentForm::PlusPercentOfHundred;
    case AchievementType::paintRequirements:
        return ArgumentForm::Percent;
    case AchievementType::copFreezerTime:
    case AchievementType::copTimeTime:
    case AchievementType::micromachineTime:
    case AchievementType::brushUpTime:
    case AchievementType::superSwitchTime:
    case AchievementType::magnetTime:
    case AchievementType::turboTime:
    case AchievementType::invisibilityTime:
        return ArgumentForm::Plus;
    case AchievementType::micromachineSizeBonus:
    case AchievementType::brushUPSizeBonus:
    case AchievementType::lastSaveFuelBonus:
        return ArgumentForm::PercentOfHundred;
    default:
        return ArgumentForm::None;
    }
}

// General number format. Single-precision values keep to their 7 significant digits, so that
// 0.15 x 100 reads "15" and not the float's "15.000001".
std::string General(float v) {
    return engine::FormatNumber(v, "G7");
}

// An enum read from data can hold a number that matches no enumerator, so the states are compared
// one by one.
bool IsKnownState(AchievementState state) {
    return state == AchievementState::locked || state == AchievementState::unlocked ||
           state == AchievementState::claimed;
}

} // namespace

void AchievementSettings::Describe(engine::FieldList<AchievementSettings>& f) {
    f.EnumNames<AchievementType>({{"fuelUpgrade", AchievementType::fuelUpgrade},
                                  {"slowCops", AchievementType::slowCops},
                                  {"coinUpgrade", AchievementType::coinUpgrade},
                                  {"cisternColliderUpgrade", AchievementType::cisternColliderUpgrade},
                                  {"paintRequirements", AchievementType::paintRequirements},
                                  {"policeTrigger", AchievementType::policeTrigger},
                                  {"unlockCopFreezer", AchievementType::unlockCopFreezer},
                                  {"unlockCopTime", AchievementType::unlockCopTime},
                                  {"unlockMicromachine", AchievementType::unlockMicromachine},
                                  {"unlockBrushUP", AchievementType::unlockBrushUP},
                                  {"unlockSuperSwitch", AchievementType::unlockSuperSwitch},
                                  {"unlockMagnet", AchievementType::unlockMagnet},
                                  {"unlockTurbo", AchievementType::unlockTurbo},
                                  {"unlockInvisibility", AchievementType::unlockInvisibility},
                                  {"copFreezerTime", AchievementType::copFreezerTime},
                                  {"copTimeTime", AchievementType::copTimeTime},
                                  {"micromachineTime", AchievementType::micromachineTime},
                                  {"brushUpTime", AchievementType::brushUpTime},
                                  {"superSwitchTime", AchievementType::superSwitchTime},
                                  {"magnetTime", AchievementType::magnetTime},
                                  {"turboTime", AchievementType::turboTime},
                                  {"invisibilityTime", AchievementType::invisibilityTime},
                                  {"micromachineSizeBonus", AchievementType::micromachineSizeBonus},
                                  {"brushUPSizeBonus", AchievementType::brushUPSizeBonus},
                                  {"magnetSizeBonus", AchievementType::magnetSizeBonus},
                                  {"lastSaveFuelBonus", AchievementType::lastSaveFuelBonus},
                                  {"count", AchievementType::count}});
    f.EnumNames<AchievementState>({{"locked", AchievementState::locked},
                                   {"unlocked", AchievementState::unlocked},
                                   {"claimed", AchievementState::claimed}});
    // achiID is left out of the described fields because Awake and Load derive it from the link's
    // position.
    f.Field("type", &AchievementSettings::type)
        .Field("state", &AchievementSettings::state)
        .Field("value", &AchievementSettings::value)
        .Field("unlockMeters", &AchievementSettings::unlockMeters);
}

// Picks the translated term by kind and writes the value in that kind's form. A fuelUpgrade of
// 0.15 gives "+15%", a paintRequirements of 5 gives "5%", a turboTime of 2 gives "+2" and a
// brushUPSizeBonus of 0.5 gives "50%".
std::string AchievementSettings::GetRewardString() const {
    const int kind = static_cast<int>(type);
    // Must come before the table lookup, since a link with an invalid kind stays in the chain.
    if (kind < 0 || kind >= KIND_COUNT) {
        return "undefined";
    }
    const std::string translation = engine::Localization::GetTranslation(REWARD_TERMS[kind]);
    std::string argument;
    switch (FormOf(type)) {
    case ArgumentForm::None:
        return translation;
    case ArgumentForm::PlusPercentOfHundred:
        argument = "+" + General(value * 100.0f) + "%";
        break;
    case ArgumentForm::Percent:
        argument = General(value) + "%";
        break;
    case ArgumentForm::Plus:
        argument = "+" + General(value);
        break;
    case ArgumentForm::PercentOfHundred:
        argument = General(value * 100.0f) + "%";
        break;
    }
    return engine::Format::Composite(translation, argument);
}

void AchievementsPreferences::Describe(engine::FieldList<AchievementsPreferences>& f) {
    f.Field("achievementSettings", &AchievementsPreferences::achievementSettings)
        .Field("achievementSettingsCount", &AchievementsPreferences::achievementSettingsCount);
}

void AchievementsPreferences::Awake() {
    instance = this;
    // Runs before the cache is built, so RebuildCache sees the corrected states.
    ValidateTable();
    // Until the record loads, the authored states stand.
    for (size_t i = 0; i < achievementSettings.size(); ++i) {
        achievementSettings[i].achiID = static_cast<int>(i);
    }
    RebuildCache();
}

// Corrects the declared count and unknown states in place, and returns false if it found anything
// to report. A chain that declares 30 links but lists 28 goes on with 28.
bool AchievementsPreferences::ValidateTable() {
    bool valid = true;
    if (achievementSettingsCount != static_cast<int>(achievementSettings.size())) {
        engine::Log::Error(
            "AchievementsPreferences: the chain declares {} links but lists {}; using the {} listed",
            achievementSettingsCount, achievementSettings.size(), achievementSettings.size());
        achievementSettingsCount = static_cast<int>(achievementSettings.size());
        valid = false;
    }
    for (size_t i = 0; i < achievementSettings.size(); ++i) {
        AchievementSettings& link = achievementSettings[i];
        const int kind = static_cast<int>(link.type);
        // The link is reported but not removed, because the record stores states by position and
        // removing one would shift all that follow. The cache code skips such a kind.
        if (kind < 0 || kind >= KIND_COUNT) {
            engine::Log::Error(
                "AchievementsPreferences: link {} has no upgrade kind ({}); it will grant nothing", i, kind);
            valid = false;
        }
        if (!IsKnownState(link.state)) {
            engine::Log::Error("AchievementsPreferences: link {} has an unknown state ({}); it starts locked",
                               i, static_cast<int>(link.state));
            link.state = AchievementState::locked;
            valid = false;
        }
    }
    return valid;
}

// Takes the states from the record by index, so the order of the links is part of the saved
// format. Positions are assigned even when there is no record to read.
void AchievementsPreferences::Load() {
    GameSettings* hub = GameSettings::Instance();
    std::vector<AchievementState>* stored = hub ? &hub->data.achievementsStates : nullptr;
    // An empty list is a record that never stored the chain: the authored states stand.
    const bool hasStates = stored && !stored->empty();
    // With 24 links, a record of 20 states gains four locked ones and a record of 30 loses its
    // last six. The record's own list is resized, which keeps the indexing in the loop below
    // within bounds.
    if (hasStates && stored->size() != achievementSettings.size()) {
        // A shorter list predates links added since; new links start locked. A longer one is
        // cut to the chain, which is what counts.
        stored->resize(achievementSettings.size(), AchievementState::locked);
    }
    for (size_t i = 0; i < achievementSettings.size(); ++i) {
        AchievementSettings& link = achievementSettings[i];
        link.achiID = static_cast<int>(i);
        if (hasStates) {
            AchievementState state = (*stored)[i];
            // The corrected state goes into the record as well as the link, so the two agree
            // afterwards.
            if (!IsKnownState(state)) {
                engine::Log::Error(
                    "AchievementsPreferences: the record holds an unknown state ({}) for link {}; "
                    "it counts as locked",
                    static_cast<int>(state), i);
                state = AchievementState::locked;
                (*stored)[i] = state;
            }
            link.state = state;
        }
    }
    // The cache has to be rebuilt first, because WriteBonusPercent reads its total from there.
    RebuildCache();
    WriteBonusPercent();
}

// Gives every level the same bonus, taken from the cached total. It assigns and does not add, so
// calling it after each claim cannot count an upgrade twice. Without the hub or its level
// preferences it does nothing.
void AchievementsPreferences::WriteBonusPercent() const {
    GameSettings* hub = GameSettings::Instance();
    LevelPreferences* levels = hub ? hub->levelPreferences.Get() : nullptr;
    if (!levels) {
        return;
    }
    // The whole points of the claimed easier-objectives upgrades, kept within an int.
    const double total = cachedAchievements[static_cast<int>(AchievementType::paintRequirements)].value;
    // Converting NaN or an out-of-range number to int is undefined in C++, so NaN becomes 0 and
    // the rest is clamped before the cast. Truncation drops the fraction: 7.9 gives 7, and two
    // claimed upgrades of 2.5 give 5. A double holds both int limits exactly, so clamping at them
    // loses nothing.
    const int bonus = std::isnan(total)
                          ? 0
                          : static_cast<int>(std::clamp(
                                std::trunc(total), static_cast<double>(std::numeric_limits<int>::min()),
                                static_cast<double>(std::numeric_limits<int>::max())));
    for (LevelSettings& level : levels->levelSettings) {
        level.bonusPercent = bonus;
    }
}

// Replaces the record's list with the current states in chain order, the order Load expects. This
// changes only the data held in memory by the hub; writing it to storage is a separate step.
void AchievementsPreferences::Save() {
    GameSettings* hub = GameSettings::Instance();
    if (!hub) {
        return;
    }
    std::vector<AchievementState> states;
    states.reserve(achievementSettings.size());
    for (const AchievementSettings& link : achievementSettings) {
        states.push_back(link.state);
    }
    hub->data.achievementsStates = std::move(states);
}

void AchievementsPreferences::RebuildCache() {
    for (int k = 0; k < CACHE_SIZE; ++k) {
        cachedAchievements[k] = AchievementSettings{};
        cachedAchievements[k].type = static_cast<AchievementType>(k);
    }
    for (const AchievementSettings& link : achievementSettings) {
        const int kind = static_cast<int>(link.type);
        if (link.state != AchievementState::claimed || kind < 0 || kind >= CACHE_SIZE) {
            continue;
        }
        cachedAchievements[kind].value += link.value;
        // In the cache, unlocked means that at least one link of the kind has been claimed. On a
        // link the same state means earned but not yet claimed.
        cachedAchievements[kind].state = AchievementState::unlocked;
    }
}

// Unlocks at most one link per call and returns it, or null if there is nothing new. At 500
// metres, with locked links at 200, 400 and 800, the first call returns the 200 link, the second
// the 400 link and the third null. The pointer refers into the vector, so it lasts only while the
// vector is not resized.
AchievementSettings* AchievementsPreferences::CheckAchievements() {
    GameSettings* hub = GameSettings::Instance();
    if (!hub) {
        return nullptr;
    }
    const int meters = hub->data.totalMetersTraveled;
    for (AchievementSettings& link : achievementSettings) {
        // A link that is still too far away does not end the search, so a later one with a smaller
        // distance can unlock first.
        if (link.state == AchievementState::locked && link.unlockMeters <= meters) {
            link.state = AchievementState::unlocked;
            return &link;
        }
    }
    return nullptr;
}

int AchievementsPreferences::GetNotClaimedCount() {
    // Makes a link whose distance has just been reached part of the count. This getter can
    // therefore change a link's state.
    CheckAchievements();
    return static_cast<int>(std::count_if(
        achievementSettings.begin(), achievementSettings.end(),
        [](const AchievementSettings& link) { return link.state == AchievementState::unlocked; }));
}

// Goes by chain order and ignores the distances, so it returns the first locked link, or null once
// none is locked.
AchievementSettings* AchievementsPreferences::AchievementInProgress() {
    for (AchievementSettings& link : achievementSettings) {
        if (link.state == AchievementState::locked) {
            return &link;
        }
    }
    return nullptr;
}

AchievementSettings* AchievementsPreferences::GetPrevious(const AchievementSettings& link) {
    // Relies on achiID being the link's index, as Awake and Load set it. Link 3 leads to index 2,
    // while link 0 gives -1 and so null.
    const int position = link.achiID - 1;
    if (position < 0 || position >= static_cast<int>(achievementSettings.size())) {
        return nullptr;
    }
    return &achievementSettings[position];
}

// Finds the link by its achiID, marks it claimed and makes its upgrade count at once.
void AchievementsPreferences::ClaimCompletedAchievement(int position) {
    auto it = std::find_if(achievementSettings.begin(), achievementSettings.end(),
                           [position](const AchievementSettings& link) { return link.achiID == position; });
    // A second claim of the same link (a double press) pays nothing.
    if (it != achievementSettings.end() && it->state != AchievementState::claimed) {
        it->state = AchievementState::claimed;
        const int kind = static_cast<int>(it->type);
        if (kind >= 0 && kind < CACHE_SIZE) {
            // Adds just this link's value, which gives the same total as a full rebuild: 0.1
            // already claimed plus 0.15 now makes 0.25.
            cachedAchievements[kind].value += it->value;
            cachedAchievements[kind].state = AchievementState::unlocked;
        }
        // Has to follow the cache update, or the levels would keep the bonus from before this
        // claim.
        WriteBonusPercent();
        if (MusicManager* music = MusicManager::Instance()) {
            music->PlayOneShotSound(MusicManager::SoundType::ClaimCoin);
        }
    }
    // Reached for an unknown or already claimed position too, so listeners may be called when no
    // state has changed. When there are listeners, this method does not call Save itself.
    if (!OnAchievementClaimed.Empty()) {
        OnAchievementClaimed.Invoke();
    } else {
        // Without game services the record still gets the claim.
        Save();
    }
}

// Maps the power-up's number onto the run of unlock kinds that starts at unlockCopFreezer: 0 is
// that kind itself and 2 is unlockMicromachine. Both enums must list the power-ups in the same
// order. The range check keeps the sum from reaching the kinds after the unlocks, and without a
// chain instance the answer is false.
bool AchievementsPreferences::IsPowerUpUnlocked(PowerUpType puType) {
    const int type = static_cast<int>(puType);
    if (type < 0 || type >= static_cast<int>(PowerUpType::Count)) {
        return false;
    }
    AchievementsPreferences* chain = Instance();
    return chain && chain->IsAchievementUnlocked(static_cast<AchievementType>(
                        static_cast<int>(AchievementType::unlockCopFreezer) + type));
}

// Completed here means that no link is locked, so links still waiting to be claimed count as
// completed. An empty chain gives true.
bool AchievementsPreferences::IsAllAchievementCompleted() const {
    return std::none_of(
        achievementSettings.begin(), achievementSettings.end(),
        [](const AchievementSettings& link) { return link.state == AchievementState::locked; });
}

// Reads the cache, so an earned link has no effect here until it is claimed. One claimed link of
// the kind is enough.
bool AchievementsPreferences::IsAchievementUnlocked(AchievementType type) const {
    const int kind = static_cast<int>(type);
    if (kind < 0 || kind >= CACHE_SIZE) {
        return false;
    }
    return cachedAchievements[kind].state == AchievementState::unlocked;
}

// Returns the sum over the claimed links of the kind, and 0 for a number outside the cache. The
// unit depends on the kind: GetRewardString shows coinUpgrade as a fraction times 100, but
// paintRequirements as percentage points already.
float AchievementsPreferences::GetAchievementValue(AchievementType type) const {
    const int kind = static_cast<int>(type);
    if (kind < 0 || kind >= CACHE_SIZE) {
        return 0.0f;
    }
    return cachedAchievements[kind].value;
}

} // namespace quillory
