#include "engine/navigation/NavigationSystem.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/FrameProfile.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/navigation/NavMeshWalker.h"
#include "engine/navigation/detail/NavigationWorld.h"

namespace engine {

struct NavigationSystem::State {
    Engine* engine = nullptr;
    uint64_t generation = 0;
    int hookId = 0;
    int loadedId = 0;
    bool running = false;

    void Frame() {
        if (running) {
            FrameProfile::Scope navigation(FrameSection::Navigation);
            NavigationWorld::Get().Step(Time::deltaTime);
        }
    }
    // The scene's surfaces and obstacles are enabled by now; a mesh built later would be built the
    // same way, only inside a frame.
    void Loaded() {
        if (running) {
            NavigationWorld::Get().Refresh();
        }
    }
};

NavigationSystem::NavigationSystem(Engine& engine) : state(std::make_shared<State>()) {
    // Scenes name the testbed's walker only as text; naming its type here links it in with the
    // system (the surface, obstacle and agent are linked in by the frame's own use of them).
    (void)ComponentRegistry::Find(typeid(NavMeshWalker));
    state->engine = &engine;
    state->generation = Engine::Generation();
    state->running = true;
    // The hook holds the state, not this object, so it stays harmless if it outlives the system.
    state->hookId = engine.AddHook(EnginePhase::Animation, [s = state] { s->Frame(); });
    state->loadedId = SceneManager::sceneLoaded.Add([s = state](Scene, LoadSceneMode) { s->Loaded(); });
}

NavigationSystem::~NavigationSystem() {
    Shutdown();
}

void NavigationSystem::Shutdown() {
    if (!state->running) {
        return;
    }
    state->running = false;
    if (Engine::Current() == state->engine && Engine::Generation() == state->generation) {
        state->engine->RemoveHook(state->hookId);
        SceneManager::sceneLoaded.Remove(state->loadedId);
    }
}

bool NavigationSystem::IsRunning() const {
    return state->running;
}

} // namespace engine
