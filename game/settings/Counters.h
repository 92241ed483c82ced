#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace quillory {

// Counting on values of the player's data: a stored record or a cloud copy (plain XML) can hold any
// 32-bit number, so a count that would pass a limit stays at it instead of overflowing.
inline int32_t SaturateToInt(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

inline int32_t SaturatingAdd(int32_t value, int64_t amount) {
    return SaturateToInt(static_cast<int64_t>(value) + amount);
}

} // namespace quillory
