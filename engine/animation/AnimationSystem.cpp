/*
 * Advances all animation once per frame through an engine hook. The hook and the system share one
 * State, and its running flag turns the hook into a no-op after Shutdown.
 */
#include "engine/animation/AnimationSystem.h"

#include "engine/animation/Animation.h"
#include "engine/animation/Animator.h"
#include "engine/animation/Tween.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"

namespace engine {

struct AnimationSystem::State {
    Engine* engine = nullptr;
    uint64_t generation = 0;
    int hookId = 0;
    bool running = false;

    void Frame() const {
        if (!running) {
            return;
        }
        // Tweens run last, so their writes override those of the two players before them.
        Animator::UpdateAll(Time::deltaTime, Time::unscaledDeltaTime);
        Animation::UpdateAll(Time::deltaTime, Time::unscaledDeltaTime);
        Tweens::Update(Time::deltaTime, Time::unscaledDeltaTime);
    }
};

AnimationSystem::AnimationSystem(Engine& engine) : state(std::make_shared<State>()) {
    state->engine = &engine;
    state->generation = Engine::Generation();
    state->running = true;
    // The hook holds the state, not this object, so it stays harmless if it outlives the system.
    state->hookId = engine.AddHook(EnginePhase::Animation, [s = state] { s->Frame(); });
}

AnimationSystem::~AnimationSystem() {
    Shutdown();
}

void AnimationSystem::Shutdown() {
    if (!state->running) {
        return;
    }
    state->running = false;
    // The saved pointer is compared before it is used, as the engine may already be gone. The
    // generation tells apart a later engine that happens to sit at the same address.
    if (Engine::Current() == state->engine && Engine::Generation() == state->generation) {
        state->engine->RemoveHook(state->hookId);
    }
}

bool AnimationSystem::IsRunning() const {
    return state->running;
}

} // namespace engine
