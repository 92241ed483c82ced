#pragma once

#include "engine/core/Vector3.h"

namespace quillory {

class Bezier {
public:
    // The quadratic curve's point (1 - t)^2 start + 2t(1 - t) control + t^2 end, on the ground
    // plane (y = 0) when ignoreY.
    static engine::Vector3 Bezier2(engine::Vector3 start, engine::Vector3 control, engine::Vector3 end,
                                   float t, bool ignoreY);
};

// Points spread evenly through the unit cube: the Halton sequence over bases 2, 3 and 5 for x, y
// and z, starting after index 0.
class HaltonSequence {
public:
    void Reset();
    void Increment();
    // The next point of the sequence.
    engine::Vector3 GetNextPosition();

    engine::Vector3 currentPosition;
    int index = 0;

private:
    static float RadicalInverse(int index, int base);
};

} // namespace quillory
