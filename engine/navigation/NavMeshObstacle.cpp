/*
 * Keeps enabled obstacles in the shared NavigationWorld list, which its rebuild reads through
 * WorldBox. Enabling, disabling and destruction change that list and mark the mesh dirty; the
 * rebuild itself waits for the next Refresh.
 */
#include "engine/navigation/NavMeshObstacle.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Transform.h"
#include "engine/navigation/detail/NavigationWorld.h"

#include <algorithm>
#include <cmath>

namespace engine {

ENGINE_COMPONENT(NavMeshObstacle);

void NavMeshObstacle::Describe(FieldList<NavMeshObstacle>& f) {
    f.Field("center", &NavMeshObstacle::center).Field("size", &NavMeshObstacle::size);
}

NavMeshBox NavMeshObstacle::WorldBox() const {
    const Vector3 scale = transform->lossyScale();
    NavMeshBox box;
    box.center = transform->TransformPoint(center);
    // A mirrored object has a negative scale, and the box size must stay positive: size 2 at scale
    // -3 gives 6.
    box.size = Vector3(std::abs(size.x * scale.x), std::abs(size.y * scale.y), std::abs(size.z * scale.z));
    box.rotation = transform->rotation();
    box.area = NavMeshAreas::NotWalkable;
    return box;
}

NavMeshObstacle::~NavMeshObstacle() {
    // Also when it goes without a last OnDisable: the mesh must never read a dead component.
    if (std::erase(NavigationWorld::Get().obstacles, this) > 0) {
        // After a normal OnDisable the erase finds nothing, so no second rebuild is asked for.
        NavigationWorld::Get().MarkDirty();
    }
}

void NavMeshObstacle::OnEnable() {
    NavigationWorld::Get().obstacles.push_back(this);
    NavigationWorld::Get().MarkDirty();
}

void NavMeshObstacle::OnDisable() {
    std::erase(NavigationWorld::Get().obstacles, this);
    NavigationWorld::Get().MarkDirty();
}

} // namespace engine
