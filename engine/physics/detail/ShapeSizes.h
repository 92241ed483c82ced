#pragma once

// Private to engine/physics: how authored sizes become safe shape sizes.

#include "engine/core/Vector3.h"

#include <cmath>

namespace engine::physics_detail {

// Sizes below this are clamped up to it: Bullet needs a volume.
inline constexpr float kSmallestSize = 1e-4f;

// A positive finite size; fine turns false when the value had to be changed (a negative size
// counts as its magnitude, as a mirrored scale does).
inline float Extent(float value, bool& fine) {
    if (!std::isfinite(value)) {
        fine = false;
        return kSmallestSize;
    }
    float magnitude = std::abs(value);
    if (magnitude < kSmallestSize) {
        fine = false;
        return kSmallestSize;
    }
    return magnitude;
}

inline Vector3 Offset(Vector3 value, bool& fine) {
    if (!std::isfinite(value.x) || !std::isfinite(value.y) || !std::isfinite(value.z)) {
        fine = false;
        return Vector3();
    }
    return value;
}

} // namespace engine::physics_detail
