#pragma once

#include "engine/physics/Collider.h"

namespace engine {

// A sphere. Authored fields: center (Vector3, local), radius (float, scaled by the largest axis).
class SphereCollider : public Collider {
public:
    ColliderField<Vector3> center{this, Vector3()};
    ColliderField<float> radius{this, 0.5f};

    static void Describe(FieldList<SphereCollider>& f);
    bool Shape(Vector3 scale, PhysicsShapeDesc& out) const override;
};

} // namespace engine
