#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/navigation/NavMeshBuilder.h"

#include <vector>

namespace engine {

// One solid piece of walkable ground, in its surface object's local space.
struct NavMeshSurfaceBox {
    Vector3 center;
    Vector3 size{1.0f, 1.0f, 1.0f};
    // 0 Walkable, 2..15 areas of the game's own; 1 (NotWalkable) makes the box a wall.
    int area = NavMeshAreas::Walkable;

    static void Describe(FieldList<NavMeshSurfaceBox>& f);
};

// Walkable ground for the navigation mesh. Authored fields:
//   agentRadius   how far the mesh keeps from walls and obstacles (0.5; negative counts as 0)
//   agentHeight   clearance an agent needs under a roof (2)
//   maxClimb      highest step an agent walks up (0.4)
//   maxSlope      steepest ground in degrees an agent walks on (45)
//   cellSize      sampling size across (0.1667, about a third of the radius; smaller is finer and
//                 slower to build); cells are half as high
//   minRegionArea islands of fewer cells than this are dropped (8)
//   boxes         the ground: records {center, size, area}, scaled, turned and placed by the
//                 object's transform; the top of each box is walked on
// The mesh of a scene is built from every active surface's boxes, carved by every active
// NavMeshObstacle, with the settings of the surface enabled first. A running NavigationSystem
// builds it as soon as a scene is loaded; otherwise, and after a surface or obstacle is enabled or
// disabled, it is built when first needed (so a loaded scene's agents find it in their Start);
// moving a surface later does not rebuild it.
class NavMeshSurface : public Component {
public:
    float agentRadius = 0.5f;
    float agentHeight = 2.0f;
    float maxClimb = 0.4f;
    float maxSlope = 45.0f;
    float cellSize = 0.1666667f;
    int minRegionArea = 8;
    std::vector<NavMeshSurfaceBox> boxes;

    ~NavMeshSurface() override;

    static void Describe(FieldList<NavMeshSurface>& f);

    NavMeshBuildSettings BuildSettings() const;
    // The boxes in world space, as solid ground.
    void AddGeometry(NavMeshBuildInput& input) const;

    void OnEnable() override;
    void OnDisable() override;
};

} // namespace engine
