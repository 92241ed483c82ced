// The hub's paint-goal rewards and the bookkeeping after a single-player round.

#include "game/settings/CarPreferences.h"
#include "game/settings/Counters.h"
#include "game/settings/GameSettings.h"
#include "game/settings/LevelPreferences.h"

#include <cstddef>

namespace quillory {

namespace {

// A player who keeps failing the map-unlock goal of map index 10 is given a better car.
constexpr int kFreeCarLevel = 10;

} // namespace

// Grants each reward of the map whose goal is met and not yet rewarded, in list order. True means
// this call granted a map unlock; an index outside the table gives false. Both lastReceivedStars
// and unlockedNewCar start over on every call, so they describe the latest call only.
bool GameSettings::CheckRewards(int levelIndex) {
    unlockedNewCar = false;
    lastReceivedStars = 0;
    bool unlockedMap = false;
    LevelPreferences* levels = levelPreferences.Get();
    if (!levels || levelIndex < 0 || static_cast<size_t>(levelIndex) >= levels->levelSettings.size()) {
        return false;
    }
    CarPreferences* cars = carPreferences.Get();
    const size_t rewardCount = levels->levelSettings[levelIndex].rewards.size();
    for (size_t k = 0; k < rewardCount; ++k) {
        // Granting may reach the map table again (BuyMap), so the map is looked up afresh each time.
        LevelSettings& level = levels->levelSettings[levelIndex];
        RewardStruct& reward = level.rewards[k];
        if (reward.isRewarded || !level.IsGoalCompleted(static_cast<int>(k), 0.0f)) {
            continue;
        }
        // Marked before the grant, so a grant that leads back here cannot pay the same reward
        // twice.
        reward.isRewarded = true;
        ++lastReceivedStars;
        // A copy, because the references into the map table may no longer hold once a grant has
        // touched it.
        const RewardStruct granted = reward;
        switch (granted.rewardType) {
        case Rewards::Coins:
            AddCoins(granted.coinsReward);
            break;
        case Rewards::UnlockMap:
            levels->BuyMap();
            unlockedMap = true;
            break;
        case Rewards::FreeSave:
            AddFreeSave(1);
            break;
        case Rewards::UnlockCarPrice:
            if (cars) {
                cars->UnlockCar();
            }
            unlockedNewCar = true;
            break;
        case Rewards::EnergyRefill:
            // Fills up to the maximum and no further: 3 of 8 becomes 8, while 10 of 8 stays 10.
            EnergyReffil();
            break;
        case Rewards::EnergyIncrease:
            // Raises the maximum but not the charge: 8 of 8 becomes 8 of 9, and the refill clock
            // supplies the ninth.
            IncreaseBatteryCapacity(1);
            break;
        case Rewards::PercentualCoinBonus:
            // Replaces a running bonus instead of adding to it, and dates it today.
            SetPercentualCoinBonus(static_cast<int>(granted.GetUnlockPercent()));
            break;
        case Rewards::FreeCar:
            if (cars) {
                cars->FreeCar(granted.carID);
            }
            break;
        case Rewards::Blueprint:
            AddBlueprint(granted.blueprintsReward);
            break;
        case Rewards::none:
            break;
        }
    }
    return unlockedMap;
}

void GameSettings::CheckRewardsInAllLevels() {
    LevelPreferences* levels = levelPreferences.Get();
    if (!levels) {
        return;
    }
    for (size_t i = 0; i < levels->levelSettings.size(); ++i) {
        CheckRewards(static_cast<int>(i));
    }
}

// Rewards are settled first, because the hint and free-car steps below depend on whether this
// round unlocked a map.
void GameSettings::CheckSettingsAfterGame() {
    data.playedCount = SaturatingAdd(data.playedCount, 1);
    LevelPreferences* levels = levelPreferences.Get();
    if (!levels) {
        return;
    }
    const int selected = levels->SelectedLevelIndex();
    const bool unlockedMap = CheckRewards(selected);
    const int count = static_cast<int>(levels->levelSettings.size());
    if (!unlockedMap && selected >= 0 && selected < count) {
        // The last map has no successor, so rounds on it never raise this count.
        if (selected + 1 < count && levels->levelSettings[selected + 1].state == LevelState::unlocked) {
            data.notFinishedLevelCount = SaturatingAdd(data.notFinishedLevelCount, 1);
        }
        // The hint takes three counted rounds, or just one once boughtNewCar is set.
        if (data.notFinishedLevelCount > 2 || (data.notFinishedLevelCount > 0 && data.boughtNewCar)) {
            data.showTryOldLevels = true;
        }
        if (selected == kFreeCarLevel) {
            bool mapUnlockGranted = false;
            for (const RewardStruct& reward : levels->levelSettings[selected].rewards) {
                if (reward.rewardType == Rewards::UnlockMap) {
                    mapUnlockGranted = reward.isRewarded;
                }
            }
            if (!mapUnlockGranted) {
                data.notFinishedLevel10Count = SaturatingAdd(data.notFinishedLevel10Count, 1);
                CarPreferences* cars = carPreferences.Get();
                // The first failed round only counts; the second brings the car, once per record.
                if (data.notFinishedLevel10Count > 1 && !data.gotFreeCarLevel10 && cars) {
                    data.gotFreeCarLevel10CarIndex = cars->FreeBetterCar();
                    // An index of 0 or below leaves the gift open, so the next failed round tries
                    // again.
                    if (data.gotFreeCarLevel10CarIndex > 0) {
                        data.gotFreeCarLevel10 = true;
                    }
                }
            }
        }
    }
    // A round on any other map breaks the run, so only failures with no other map between them add
    // up.
    if (selected != kFreeCarLevel) {
        data.notFinishedLevel10Count = 0;
    }
    if (unlockedNewCar) {
        if (CarPreferences* cars = carPreferences.Get()) {
            cars->carSaleManager.Check();
        }
    }
}

// All three go together: a boughtNewCar left set would bring the hint back after one counted
// round.
void GameSettings::ResetTryOldLevelsNotification() {
    data.notFinishedLevelCount = 0;
    data.showTryOldLevels = false;
    data.boughtNewCar = false;
}

// Applies the same goal test as CheckRewards but grants nothing. Ask before CheckRewards runs,
// since that marks the reward and turns the answer to false.
bool GameSettings::IsNewRewardCompleted(int levelIndex, Rewards rewardtype) {
    LevelPreferences* levels = levelPreferences.Get();
    if (!levels || levelIndex < 0 || static_cast<size_t>(levelIndex) >= levels->levelSettings.size()) {
        return false;
    }
    const LevelSettings& level = levels->levelSettings[levelIndex];
    for (size_t k = 0; k < level.rewards.size(); ++k) {
        const RewardStruct& reward = level.rewards[k];
        if (reward.rewardType == rewardtype && !reward.isRewarded &&
            level.IsGoalCompleted(static_cast<int>(k), 0.0f)) {
            return true;
        }
    }
    return false;
}

} // namespace quillory
