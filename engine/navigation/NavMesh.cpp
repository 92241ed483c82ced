/*
 * Forwards static queries to the mesh held by the NavigationWorld, clearing the caller's result
 * first so that a failed query leaves no earlier data in it.
 */
#include "engine/navigation/NavMesh.h"

#include "engine/navigation/detail/NavigationWorld.h"

namespace engine {

bool NavMesh::SamplePosition(Vector3 sourcePosition, NavMeshHit& hit, float maxDistance, int areaMask) {
    hit = NavMeshHit{};
    if (const auto& mesh = NavigationWorld::Get().Mesh()) {
        hit = mesh->SamplePosition(sourcePosition, maxDistance, areaMask);
    }
    return hit.hit;
}

bool NavMesh::CalculatePath(Vector3 sourcePosition, Vector3 targetPosition, int areaMask, NavMeshPath& path) {
    path.ClearCorners();
    // Mesh() is asked on each call, so a query does not hold on to a mesh that has since been
    // replaced.
    const auto& mesh = NavigationWorld::Get().Mesh();
    return mesh && mesh->CalculatePath(sourcePosition, targetPosition, areaMask, path);
}

std::shared_ptr<const NavMeshData> NavMesh::Current() {
    return NavigationWorld::Get().Mesh();
}

} // namespace engine
