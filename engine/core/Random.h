#pragma once

#include "engine/core/Vector3.h"

#include <cstdint>

namespace engine {

// The one seedable generator the whole game draws from (xorshift128).
// Integer draws give a..b-1 (b excluded; an empty range gives a), float draws a..b inclusive.
class Random {
public:
    static void InitState(int32_t seed);

    static int32_t Range(int32_t minInclusive, int32_t maxExclusive);
    static float Range(float minInclusive, float maxInclusive);
    // A float in [0, 1].
    static float Value();
    // A point inside the sphere of radius 1, every point as likely (three float draws a try).
    static Vector3 InsideUnitSphere();

    // Raw 32 bits; for code that needs its own mapping.
    static uint32_t NextUInt();

    struct State {
        uint32_t s[4];
    };
    static State GetState();
    static void SetState(const State& state);
};

} // namespace engine
