#pragma once

#include "engine/core/Ref.h"

#include <vector>

namespace engine {
class GameObject;
class MeshRenderer;
class Transform;
} // namespace engine

namespace quillory {

// The moving parts of a car body, found by name under it: "Pivot" leans the body into turns,
// "WheelFLPivot"/"WheelFRPivot" steer the front wheels "WheelFL"/"WheelFR", and those and
// "WheelsRear" roll. Any part may be missing. The player car, the civil cars and the police share it.
class CarRig {
public:
    engine::Transform* myLeanPivot = nullptr;
    engine::Transform* wheelFLPivot = nullptr;
    engine::Transform* wheelFRPivot = nullptr;
    engine::Transform* wheelFL = nullptr;
    engine::Transform* wheelFR = nullptr;
    engine::Transform* wheelsRear = nullptr;
    // Every renderer of the body, inactive ones included.
    std::vector<engine::Ref<engine::MeshRenderer>> myCachedRenderers;

    // Takes the parts of that body (none without one).
    void FindParts(engine::Transform* body);
    void CacheRenderers(engine::GameObject* body);
    // Leans the body by that many degrees about its forward axis.
    void Lean(float degrees) const;
    // Rolls the wheels by spin degrees about their axles and sets the front pivots to steer degrees
    // about the vertical.
    void RollAndSteer(float spin, float steer) const;
};

// Degrees a wheel rolls per unit of speed.
inline constexpr float kWheelSpinDegrees = 57.29578f;

} // namespace quillory
