#pragma once

#include "engine/core/Result.h"
#include "engine/navigation/NavMeshData.h"
#include "engine/navigation/NavMeshTypes.h"

#include <memory>
#include <vector>

namespace engine {

// The geometry a mesh is built from, in world space: ground triangles (three indices each, an
// upward face wound clockwise seen from above, that is Cross(b - a, c - a) points up), each with
// an area (none listed: all Walkable), and boxes that mark an area over the ground inside them,
// NotWalkable ones carving it away (the mesh keeps the agent's radius from carved edges).
struct NavMeshBuildInput {
    std::vector<Vector3> vertices;
    std::vector<int> triangles;
    std::vector<int> triangleAreas;
    std::vector<NavMeshBox> markers;

    // Adds a solid box as ground: its top is walked on, its sides are walls.
    void AddSolidBox(const NavMeshBox& box);
};

// Builds a navigation mesh (one tile) from plain geometry with no engine running. Out-of-range
// settings are put right with a warning (a negative radius becomes 0, a cell size of 0 becomes a
// third of the radius, a grid too large for one tile gets bigger cells). Fails with a message
// when there is no geometry, an index or area is out of range, or nothing walkable is left.
class NavMeshBuilder {
public:
    static Result<std::shared_ptr<const NavMeshData>> Build(const NavMeshBuildSettings& settings,
                                                            const NavMeshBuildInput& input);
};

} // namespace engine
