/*
 * Turns an authored sphere into the shape description that the physics world builds from.
 */
#include "engine/physics/SphereCollider.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/physics/detail/ShapeSizes.h"

#include <algorithm>

namespace engine {

ENGINE_COMPONENT(SphereCollider);

void SphereCollider::Describe(FieldList<SphereCollider>& f) {
    f.Base<Collider>().Field("center", &SphereCollider::center).Field("radius", &SphereCollider::radius);
}

// Fills out even when it returns false, with substitutes for unusable sizes. A radius of 0.5 under
// scale (2, 1, 3) becomes 1.5.
bool SphereCollider::Shape(Vector3 scale, PhysicsShapeDesc& out) const {
    bool fine = true;
    out.kind = PhysicsShapeKind::Sphere;
    out.radius = physics_detail::Extent(radius * std::max({scale.x, scale.y, scale.z}), fine);
    out.position = physics_detail::Offset(Vector3::Scale(center, scale), fine);
    return fine;
}

} // namespace engine
