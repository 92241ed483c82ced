#pragma once

#include "engine/core/Mathf.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

#include <array>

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

} // namespace quillory
