#pragma once

#include "engine/physics/Collider.h"

namespace engine {

// A box. Authored fields: center (Vector3, in the object's local space), size (Vector3, local).
class BoxCollider : public Collider {
public:
    Vector3 center;
    Vector3 size{1.0f, 1.0f, 1.0f};

    static void Describe(FieldList<BoxCollider>& f);
    bool Shape(Vector3 scale, PhysicsShapeDesc& out) const override;
};

} // namespace engine
