/*
 * Moves a point smoothly toward a target like a damped spring; the caller keeps currentVelocity
 * between calls, and a zero time step leaves both unchanged.
 */
#include "engine/core/Vector3.h"

#include "engine/core/Mathf.h"
#include "engine/core/Time.h"

namespace engine {

Vector3 Vector3::SmoothDamp(Vector3 current, Vector3 target, Vector3& currentVelocity, float smoothTime,
                            float maxSpeed, float deltaTime) {
    if (deltaTime < 0.0f) {
        deltaTime = Time::deltaTime;
    }
    if (deltaTime <= 0.0f) {
        return current;
    }
    // The speed limit applies to the whole vector, so clamp the change by length, not per axis.
    smoothTime = Mathf::Max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    // Approximates exp(-x): smoothTime 1 and deltaTime 0.5 give omega 2, x 1 and decay 1 / 2.715,
    // about 0.368.
    float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    Vector3 change = current - target;
    Vector3 originalTarget = target;
    change = ClampMagnitude(change, maxSpeed * smoothTime);
    target = current - change;
    Vector3 temp = (currentVelocity + change * omega) * deltaTime;
    currentVelocity = (currentVelocity - temp * omega) * decay;
    Vector3 output = target + (change + temp) * decay;
    // A positive dot product means the step went past the real target, so it lands there and the
    // velocity becomes zero.
    if (Dot(originalTarget - current, output - originalTarget) > 0.0f) {
        output = originalTarget;
        currentVelocity = (output - originalTarget) / deltaTime;
    }
    return output;
}

} // namespace engine
