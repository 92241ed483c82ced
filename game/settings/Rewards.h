#pragma once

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

} // namespace quillory
