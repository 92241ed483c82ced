/*
 * Computes a mesh's world bounds from the object's transform and the mesh filter beside it, looked
 * up afresh on each call.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/detail/RenderMath.h"

namespace engine {

ENGINE_COMPONENT(MeshRenderer);

void MeshRenderer::Describe(FieldList<MeshRenderer>& f) {
    f.Base<Renderer>();
}

MeshFilter* MeshRenderer::filter() const {
    return gameObject ? gameObject->GetComponent<MeshFilter>() : nullptr;
}

Bounds MeshRenderer::bounds() const {
    MeshFilter* f = filter();
    if (!f || !f->sharedMesh || !transform) {
        // Without a mesh the bounds shrink to a point at the object's position, or at the origin
        // without a transform.
        return Bounds(transform ? transform->position() : Vector3(), Vector3());
    }
    return detail::TransformBounds(detail::LocalToWorld(transform), f->sharedMesh->bounds);
}

} // namespace engine
