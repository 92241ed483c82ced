#pragma once

#include <memory>

namespace engine {

class Engine;

// Moves the navigation agents once a frame, in the engine's Animation phase (after Update and
// the routines it wakes, before LateUpdate), by the scaled frame time: agents resync to objects
// that something else moved, the crowd steps, and the agents write their objects back. Queries
// (NavMesh, NavMeshAgent) work without it; only movement needs it. It also builds a loaded scene's
// mesh as soon as the scene is in, so that the first frame's queries (an agent's Start) find it
// ready rather than building it inside that frame. From construction to Shutdown (or destruction).
class NavigationSystem {
public:
    explicit NavigationSystem(Engine& engine);
    ~NavigationSystem();
    NavigationSystem(const NavigationSystem&) = delete;
    NavigationSystem& operator=(const NavigationSystem&) = delete;

    void Shutdown();
    bool IsRunning() const;

private:
    struct State;
    std::shared_ptr<State> state;
};

} // namespace engine
