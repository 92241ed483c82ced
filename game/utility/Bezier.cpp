/*
 * Evaluates points on a quadratic curve and produces an even sequence of 3D points. HaltonSequence
 * keeps its place in index: Increment advances it and recomputes currentPosition from it alone, so
 * Reset replays the same points.
 */
#include "game/utility/Bezier.h"

namespace quillory {

engine::Vector3 Bezier::Bezier2(engine::Vector3 start, engine::Vector3 control, engine::Vector3 end, float t,
                                bool ignoreY) {
    const float u = 1 - t;
    engine::Vector3 point = start * (u * u) + control * (2 * t * u) + end * (t * t);
    if (ignoreY) {
        point.y = 0;
    }
    return point;
}

void HaltonSequence::Reset() {
    index = 0;
    currentPosition = engine::Vector3::zero;
}

// Mirrors the digits of i around the point: 6 in base 2 is 110, read lowest digit first, giving
// 0/2 + 1/4 + 1/8 = 0.375.
float HaltonSequence::RadicalInverse(int i, int base) {
    float result = 0;
    float fraction = 1.0f / static_cast<float>(base);
    while (i > 0) {
        result += static_cast<float>(i % base) * fraction;
        i /= base;
        fraction /= static_cast<float>(base);
    }
    return result;
}

void HaltonSequence::Increment() {
    ++index;
    currentPosition = {RadicalInverse(index, 2), RadicalInverse(index, 3), RadicalInverse(index, 5)};
}

engine::Vector3 HaltonSequence::GetNextPosition() {
    Increment();
    return currentPosition;
}

} // namespace quillory
