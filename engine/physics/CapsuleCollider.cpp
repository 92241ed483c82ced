/*
 * Builds a capsule's physics shape from its authored fields and the object's scale, stretching the
 * height by the scale along its axis and the radius by the scale across it.
 */
#include "engine/physics/CapsuleCollider.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/physics/detail/ShapeSizes.h"

#include <algorithm>

namespace engine {

ENGINE_COMPONENT(CapsuleCollider);

void CapsuleCollider::Describe(FieldList<CapsuleCollider>& f) {
    f.Base<Collider>()
        .Field("center", &CapsuleCollider::center)
        .Field("radius", &CapsuleCollider::radius)
        .Field("height", &CapsuleCollider::height)
        .Field("direction", &CapsuleCollider::direction);
}

bool CapsuleCollider::Shape(Vector3 scale, PhysicsShapeDesc& out) const {
    // A direction outside 0 to 2 falls back to y and makes the result false.
    bool fine = direction >= 0 && direction <= 2;
    int axis = fine ? direction : 1;
    float along = scale[axis];
    // The cross-section stays round, so the larger scale wins: direction 1 at scale (2, 5, 3)
    // takes 3.
    float across = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
    out.kind = PhysicsShapeKind::Capsule;
    out.direction = axis;
    out.radius = physics_detail::Extent(radius * across, fine);
    // A capsule shorter than its two caps is a sphere.
    out.height = std::max(physics_detail::Extent(height * along, fine), 2.0f * out.radius);
    out.position = physics_detail::Offset(Vector3::Scale(center, scale), fine);
    return fine;
}

} // namespace engine
