/*
 * Turns a box's authored center and size, multiplied by the object's scale, into the half extents
 * and position of a physics shape.
 */
#include "engine/physics/BoxCollider.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/physics/detail/ShapeSizes.h"

namespace engine {

ENGINE_COMPONENT(BoxCollider);

void BoxCollider::Describe(FieldList<BoxCollider>& f) {
    f.Base<Collider>().Field("center", &BoxCollider::center).Field("size", &BoxCollider::size);
}

bool BoxCollider::Shape(Vector3 scale, PhysicsShapeDesc& out) const {
    bool fine = true;
    out.kind = PhysicsShapeKind::Box;
    Vector3 s = Vector3::Scale(size, scale);
    // One flag gathers the outcome of all three sides. Size 2 at scale 3 gives half extent 3.
    out.halfExtents = Vector3(physics_detail::Extent(s.x, fine), physics_detail::Extent(s.y, fine),
                              physics_detail::Extent(s.z, fine)) *
                      0.5f;
    out.position = physics_detail::Offset(Vector3::Scale(center, scale), fine);
    return fine;
}

} // namespace engine
