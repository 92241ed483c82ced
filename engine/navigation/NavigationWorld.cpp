/*
 * Owns the scene's single navigation mesh and its crowd, and rebuilds them lazily. Components edit
 * the lists and set the dirty flag; Refresh, which Mesh, Crowd, Version and Step call first, turns
 * the lists into a build input and replaces mesh and crowd under a new version. Step then works in
 * passes: the enabled agents prepare, the crowd moves once, and the agents take over the result.
 */
#include "engine/navigation/detail/NavigationWorld.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshBuilder.h"
#include "engine/navigation/NavMeshObstacle.h"
#include "engine/navigation/NavMeshSurface.h"

namespace engine {

NavigationWorld& NavigationWorld::Get() {
    static NavigationWorld world;
    return world;
}

void NavigationWorld::Refresh() {
    if (!dirty) {
        return;
    }
    // Cleared before the build, so a failed one is not retried by each query but waits for the
    // next MarkDirty.
    dirty = false;
    ++version;
    crowd.reset();
    mesh.reset();
    if (surfaces.empty()) {
        return;
    }
    NavMeshBuildInput input;
    for (const NavMeshSurface* surface : surfaces) {
        surface->AddGeometry(input);
    }
    // Obstacles go in as markers, not solids: their NotWalkable area removes mesh without adding a
    // top to walk on.
    for (const NavMeshObstacle* obstacle : obstacles) {
        input.markers.push_back(obstacle->WorldBox());
    }
    const NavMeshSurface& first = *surfaces.front();
    for (const NavMeshSurface* other : surfaces) {
        if (other->agentRadius != first.agentRadius || other->agentHeight != first.agentHeight ||
            other->maxClimb != first.maxClimb || other->maxSlope != first.maxSlope ||
            other->cellSize != first.cellSize) {
            Log::Warning("NavMeshSurface '{}': one mesh serves the scene, built with the settings of '{}'",
                         other->gameObject->name, first.gameObject->name);
        }
    }
    auto built = NavMeshBuilder::Build(first.BuildSettings(), input);
    if (!built) {
        Log::Error("NavMeshSurface '{}': no navigation mesh: {}; agents stay parked", first.gameObject->name,
                   built.error());
        return;
    }
    mesh = built.value();
    crowd = std::make_unique<NavCrowd>(mesh);
    Log::Info("Navigation mesh: {} polygons from {} surfaces and {} obstacles", mesh->PolygonCount(),
              surfaces.size(), obstacles.size());
}

void NavigationWorld::Step(float deltaTime) {
    Refresh();
    // Copied: a log listener or a transform write must not disturb the walk. The copy keeps its
    // room from frame to frame.
    stepping.assign(agents.begin(), agents.end());
    for (NavMeshAgent* agent : stepping) {
        if (agent->gameObject && agent->isActiveAndEnabled()) {
            agent->BeforeCrowd();
        }
    }
    if (crowd) {
        crowd->Update(deltaTime);
    }
    // Agents are tested again, since one may have been disabled since the first pass.
    for (NavMeshAgent* agent : stepping) {
        if (agent->gameObject && agent->isActiveAndEnabled()) {
            agent->AfterCrowd(deltaTime);
        }
    }
}

} // namespace engine
