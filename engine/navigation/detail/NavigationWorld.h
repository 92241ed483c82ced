#pragma once

// Private to engine/navigation: the scene's mesh, its crowd and the components that feed them.

#include "engine/navigation/NavCrowd.h"
#include "engine/navigation/NavMeshData.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class NavMeshAgent;
class NavMeshObstacle;
class NavMeshSurface;

class NavigationWorld {
public:
    static NavigationWorld& Get();

    // Enabled surfaces and obstacles, in the order they were enabled; every live agent in the
    // order it was made, which keeps crowd updates reproducible.
    std::vector<NavMeshSurface*> surfaces;
    std::vector<NavMeshObstacle*> obstacles;
    std::vector<NavMeshAgent*> agents;

    void MarkDirty() { dirty = true; }
    // Builds the mesh and a fresh crowd when a surface or obstacle changed; a new build counts up
    // the version, telling agents to place themselves again.
    void Refresh();
    const std::shared_ptr<const NavMeshData>& Mesh() {
        Refresh();
        return mesh;
    }
    NavCrowd* Crowd() {
        Refresh();
        return crowd.get();
    }
    uint64_t Version() {
        Refresh();
        return version;
    }
    // Whether a crowd member placed at that version is still in the crowd, without building.
    bool IsCurrent(uint64_t placed) const { return !dirty && crowd && placed == version; }
    NavCrowd* ExistingCrowd() const { return crowd.get(); }
    // One frame of every enabled agent: resync or park, steer, move, write back.
    void Step(float deltaTime);

private:
    bool dirty = true;
    uint64_t version = 0;
    std::shared_ptr<const NavMeshData> mesh;
    std::unique_ptr<NavCrowd> crowd;
    std::vector<NavMeshAgent*> stepping;
};

} // namespace engine
