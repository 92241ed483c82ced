#pragma once

#include "engine/navigation/NavMeshData.h"
#include "engine/navigation/NavMeshTypes.h"

#include <memory>

namespace engine {

// Queries on the loaded scene's navigation mesh (the one its NavMeshSurface components build).
// With no mesh every query finds nothing.
class NavMesh {
public:
    static constexpr int AllAreas = -1;

    // The mesh point nearest to sourcePosition within maxDistance, on an area in areaMask.
    static bool SamplePosition(Vector3 sourcePosition, NavMeshHit& hit, float maxDistance, int areaMask);
    // The shortest path from source to target over areas in areaMask; true when it has corners
    // (complete or partial). See NavMeshData::CalculatePath.
    static bool CalculatePath(Vector3 sourcePosition, Vector3 targetPosition, int areaMask,
                              NavMeshPath& path);
    // The current mesh, built first when its sources changed; null when there is none.
    static std::shared_ptr<const NavMeshData> Current();
};

} // namespace engine
