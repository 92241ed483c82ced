#pragma once

#include "engine/physics/Collider.h"

namespace engine {

// A box. Authored fields: center (Vector3, in the object's local space), size (Vector3, local).
class BoxCollider : public Collider {
public:
    ColliderField<Vector3> center{this, Vector3()};
    ColliderField<Vector3> size{this, Vector3(1.0f, 1.0f, 1.0f)};

    static void Describe(FieldList<BoxCollider>& f);
    bool Shape(Vector3 scale, PhysicsShapeDesc& out) const override;
};

} // namespace engine
