#pragma once

#include "engine/physics/Collider.h"

namespace engine {

// A sphere. Authored fields: center (Vector3, local), radius (float, scaled by the largest axis).
class SphereCollider : public Collider {
public:
    Vector3 center;
    float radius = 0.5f;

    static void Describe(FieldList<SphereCollider>& f);
    bool Shape(Vector3 scale, PhysicsShapeDesc& out) const override;
};

} // namespace engine
