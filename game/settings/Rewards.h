#pragma once

#include "engine/core/FieldList.h"

#include <cstdint>

namespace quillory {

// What a paint goal or a daily-bonus day grants.
enum class Rewards : int32_t {
    Coins = 0,
    UnlockMap = 1,
    FreeSave = 2,
    UnlockCarPrice = 3,
    EnergyRefill = 4,
    EnergyIncrease = 5,
    PercentualCoinBonus = 6,
    FreeCar = 7,
    Blueprint = 8,
    none = 9,
};

// The names scene data gives the kinds, for every table that authors rewards.
template <typename T> void NameRewards(engine::FieldList<T>& f) {
    f.template EnumNames<Rewards>({{"Coins", Rewards::Coins},
                                   {"UnlockMap", Rewards::UnlockMap},
                                   {"FreeSave", Rewards::FreeSave},
                                   {"UnlockCarPrice", Rewards::UnlockCarPrice},
                                   {"EnergyRefill", Rewards::EnergyRefill},
                                   {"EnergyIncrease", Rewards::EnergyIncrease},
                                   {"PercentualCoinBonus", Rewards::PercentualCoinBonus},
                                   {"FreeCar", Rewards::FreeCar},
                                   {"Blueprint", Rewards::Blueprint},
                                   {"none", Rewards::none}});
}

} // namespace quillory
