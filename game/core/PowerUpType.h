/*
 * Numbers the kinds from 0 without gaps, so Count equals how many there are.
 */
#pragma once

#include <cstdint>

namespace quillory {

enum class PowerUpType : int32_t {
    CopFreezer = 0,
    CopTime = 1,
    Micromachine = 2,
    BrushUP = 3,
    SuperSwitch = 4,
    CashOMagnet = 5,
    Turbo = 6,
    Invisible = 7,
    Count = 8, // none
};

} // namespace quillory
