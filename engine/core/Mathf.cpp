/*
 * Scalar maths for rounding, easing and angles in degrees. The angle functions build on
 * DeltaAngle, which wraps through Repeat, so they take the shorter way round the circle.
 */
#include "engine/core/Mathf.h"

#include "engine/core/Time.h"

namespace engine {

// Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 has floor -3, which is odd,
// so it gives -2.
double Mathf::RoundToEven(double value) {
    if (!std::isfinite(value)) {
        return value;
    }
    double lower = std::floor(value);
    double diff = value - lower;
    if (diff < 0.5) {
        return lower;
    }
    if (diff > 0.5) {
        return lower + 1.0;
    }
    return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

// Drops the fraction towards zero and saturates at the int limits; NaN gives 0. The checks come
// first because casting an out-of-range double is undefined.
int Mathf::ToInt(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value);
}

float Mathf::InverseLerp(float a, float b, float value) {
    // An empty range would divide by zero.
    if (a == b) {
        return 0.0f;
    }
    return Clamp01((value - a) / (b - a));
}

// From 350 to 10 at t 0.5 the delta is 20, so the result is 360: it is not wrapped back into
// 0..360.
float Mathf::LerpAngle(float a, float b, float t) {
    return a + DeltaAngle(a, b) * Clamp01(t);
}

float Mathf::SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
}

// Lands exactly on the target once it is within maxDelta.
float Mathf::MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) {
        return target;
    }
    return current + Sign(target - current) * maxDelta;
}

float Mathf::MoveTowardsAngle(float current, float target, float maxDelta) {
    float delta = DeltaAngle(current, target);
    if (-maxDelta < delta && delta < maxDelta) {
        return target;
    }
    // The goal is current + delta, not target, so 350 towards 10 by 5 goes up to 355 instead of
    // down through 180.
    return MoveTowards(current, current + delta, maxDelta);
}

float Mathf::SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                        float deltaTime) {
    // A negative step stands for the current frame's deltaTime. A zero step leaves the velocity
    // untouched and keeps the division further down valid.
    if (deltaTime < 0.0f) {
        deltaTime = Time::deltaTime;
    }
    if (deltaTime <= 0.0f) {
        return current;
    }
    // The usual closed-form approximation of a critically damped spring.
    smoothTime = Max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float originalTarget = target;
    float maxChange = maxSpeed * smoothTime;
    // Caps the speed by shortening the distance: maxSpeed 10 and smoothTime 0.5 allow a change of
    // at most 5.
    change = Clamp(change, -maxChange, maxChange);
    target = current - change;
    float temp = (currentVelocity + omega * change) * deltaTime;
    currentVelocity = (currentVelocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;
    // Never overshoot the target.
    if ((originalTarget - current > 0.0f) == (output > originalTarget)) {
        output = originalTarget;
        currentVelocity = (output - originalTarget) / deltaTime;
    }
    return output;
}

bool Mathf::Approximately(float a, float b) {
    // The tolerance grows with the larger value, about 0.001 near 1000; the Epsilon term keeps it
    // above zero near 0.
    return std::fabs(b - a) < Max(1e-6f * Max(std::fabs(a), std::fabs(b)), Epsilon * 8.0f);
}

float Mathf::Repeat(float t, float length) {
    if (length == 0.0f) {
        return 0.0f;
    }
    // Floor makes negatives wrap upwards: -1 with length 5 gives 4. The clamp catches rounding at
    // the ends.
    return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

// Time 7 with length 5 gives 5 - |7 - 5| = 3, on the way back down.
float Mathf::PingPong(float t, float length) {
    t = Repeat(t, length * 2.0f);
    return length - std::fabs(t - length);
}

// From 10 to 350, Repeat gives 340, which becomes -20. Exactly 180 stays positive.
float Mathf::DeltaAngle(float current, float target) {
    float delta = Repeat(target - current, 360.0f);
    if (delta > 180.0f) {
        delta -= 360.0f;
    }
    return delta;
}

} // namespace engine
