#pragma once

#include "engine/physics/Collider.h"

namespace engine {

// A capsule. Authored fields: center (Vector3, local), radius (float), height (float, the whole
// length with both caps), direction (int: 0 along x, 1 along y, 2 along z).
class CapsuleCollider : public Collider {
public:
    ColliderField<Vector3> center{this, Vector3()};
    ColliderField<float> radius{this, 0.5f};
    ColliderField<float> height{this, 2.0f};
    ColliderField<int> direction{this, 1};

    static void Describe(FieldList<CapsuleCollider>& f);
    bool Shape(Vector3 scale, PhysicsShapeDesc& out) const override;
};

} // namespace engine
