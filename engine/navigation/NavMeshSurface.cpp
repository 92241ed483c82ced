/*
 * Turns authored ground boxes into world-space solids and supplies the agent settings for the mesh
 * build. NavigationWorld lists the enabled surfaces; its Refresh calls AddGeometry on all of them
 * but BuildSettings only on the front one. List changes just mark the mesh dirty, so several
 * surfaces enabled in a row share one rebuild if nothing asks for the mesh in between.
 */
#include "engine/navigation/NavMeshSurface.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Transform.h"
#include "engine/navigation/detail/NavigationWorld.h"

#include <algorithm>

namespace engine {

ENGINE_COMPONENT(NavMeshSurface);

void NavMeshSurfaceBox::Describe(FieldList<NavMeshSurfaceBox>& f) {
    f.Field("center", &NavMeshSurfaceBox::center)
        .Field("size", &NavMeshSurfaceBox::size)
        .Field("area", &NavMeshSurfaceBox::area);
}

void NavMeshSurface::Describe(FieldList<NavMeshSurface>& f) {
    f.Field("agentRadius", &NavMeshSurface::agentRadius)
        .Field("agentHeight", &NavMeshSurface::agentHeight)
        .Field("maxClimb", &NavMeshSurface::maxClimb)
        .Field("maxSlope", &NavMeshSurface::maxSlope)
        .Field("cellSize", &NavMeshSurface::cellSize)
        .Field("minRegionArea", &NavMeshSurface::minRegionArea)
        .Field("boxes", &NavMeshSurface::boxes);
}

NavMeshBuildSettings NavMeshSurface::BuildSettings() const {
    NavMeshBuildSettings s;
    s.agentRadius = agentRadius;
    s.agentHeight = agentHeight;
    s.agentClimb = maxClimb;
    s.agentSlope = maxSlope;
    s.cellSize = cellSize;
    // Follows the authored cell size: 0.1666667 gives about 0.083, not the 0.1 that the settings
    // struct starts with.
    s.cellHeight = cellSize * 0.5f;
    s.minRegionArea = minRegionArea;
    return s;
}

void NavMeshSurface::AddGeometry(NavMeshBuildInput& input) const {
    const Vector3 scale = transform->lossyScale();
    for (const NavMeshSurfaceBox& box : boxes) {
        NavMeshBox world;
        world.center = transform->TransformPoint(box.center);
        // The sign of a mirrored scale is dropped, which loses nothing as a box is symmetric about
        // its centre.
        world.size = Vector3(std::abs(box.size.x * scale.x), std::abs(box.size.y * scale.y),
                             std::abs(box.size.z * scale.z));
        world.rotation = transform->rotation();
        world.area = box.area;
        input.AddSolidBox(world);
    }
}

NavMeshSurface::~NavMeshSurface() {
    // Also when it goes without a last OnDisable: the mesh must never read a dead component.
    if (std::erase(NavigationWorld::Get().surfaces, this) > 0) {
        NavigationWorld::Get().MarkDirty();
    }
}

void NavMeshSurface::OnEnable() {
    // Appending matters, as the front entry supplies the settings: disabling and re-enabling the
    // first of two surfaces hands that role to the other.
    NavigationWorld::Get().surfaces.push_back(this);
    NavigationWorld::Get().MarkDirty();
}

void NavMeshSurface::OnDisable() {
    std::erase(NavigationWorld::Get().surfaces, this);
    NavigationWorld::Get().MarkDirty();
}

} // namespace engine
