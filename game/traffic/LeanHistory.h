#pragma once

#include "engine/core/Mathf.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

#include <array>
#include <initializer_list>

namespace quillory {

// What a car moved by hand (not by its body) remembers of its motion: its last three positions,
// which give its velocity, and last frame's heading, whose change leans the body into the turn.
struct LeanHistory {
    std::array<engine::Vector3, 3> positions{};
    int count = 0;
    engine::Vector3 lastForward;
    // The lean of the last step, in degrees.
    float angularSpeed = 0;

    engine::Vector3 Velocity() const {
        if (count < 2 || engine::Time::deltaTime <= 0.0f) {
            return engine::Vector3::zero;
        }
        const engine::Vector3 moved = positions[static_cast<size_t>(count - 1)] - positions[0];
        return moved / (static_cast<float>(count - 1) * engine::Time::deltaTime);
    }

    // Leans the pivot into the turn since the last step, by the car's speed, and records where the
    // car now is.
    void Step(engine::Transform* car, engine::Transform* leanPivot, float maxLeanAngle, float dt) {
        const engine::Vector3 forward = car->forward();
        const float side = car->InverseTransformPoint(car->position() + lastForward * 10.0f).x;
        const float turn = engine::Vector3::Angle(forward, lastForward);
        angularSpeed = engine::Mathf::Clamp((side >= 0 ? -turn : turn) * Velocity().magnitude() * dt,
                                            -maxLeanAngle, maxLeanAngle);
        if (leanPivot) {
            leanPivot->SetLocalRotation(
                engine::Quaternion::AngleAxis(angularSpeed, engine::Vector3::forward));
        }
        if (count < static_cast<int>(positions.size())) {
            positions[static_cast<size_t>(count++)] = car->position();
        } else {
            positions[0] = positions[1];
            positions[1] = positions[2];
            positions[2] = car->position();
        }
        lastForward = forward;
    }
};

// Degrees a wheel rolls per unit of speed, as the civil and police cars turn their wheels.
inline constexpr float kWheelSpinDegrees = 57.29578f;

// Rolls a hand-moved car's wheels by spin degrees about their axles and sets its front pivots to
// steer degrees about the vertical; any part may be missing.
inline void RollAndSteerWheels(engine::Transform* wheelsRear, engine::Transform* wheelFL,
                               engine::Transform* wheelFR, engine::Transform* wheelFLPivot,
                               engine::Transform* wheelFRPivot, float spin, float steer) {
    for (engine::Transform* wheel : {wheelsRear, wheelFL, wheelFR}) {
        if (wheel) {
            wheel->Rotate(engine::Vector3::right, spin, engine::Space::Self);
        }
    }
    for (engine::Transform* pivot : {wheelFLPivot, wheelFRPivot}) {
        if (pivot) {
            pivot->SetLocalRotation(engine::Quaternion::AngleAxis(steer, engine::Vector3::up));
        }
    }
}

} // namespace quillory
