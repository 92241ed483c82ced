/*
 * Steps one HttpClient from the engine's Input phase and ties requests to the components that sent
 * them. Construction installs the hook and takes over the slot Current reads; Shutdown undoes both
 * and cancels what is in flight. The hook and this object share the state, whose running flag
 * stops the stepping.
 */
#include "engine/net/HttpSystem.h"

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Ref.h"

namespace engine {

namespace {

HttpSystem* current = nullptr;

} // namespace

struct HttpSystem::State {
    Engine* engine = nullptr;
    uint64_t generation = 0;
    int hookId = 0;
    bool running = false;
    HttpClient client;
};

HttpSystem::HttpSystem(Engine& engine) : state(std::make_shared<State>()) {
    state->engine = &engine;
    state->generation = Engine::Generation();
    state->running = true;
    // The hook holds the state, not this object, so it stays harmless if it outlives the system.
    state->hookId = engine.AddHook(EnginePhase::Input, [s = state] {
        if (s->running) {
            s->client.Step();
        }
    });
    current = this;
}

HttpSystem::~HttpSystem() {
    Shutdown();
}

HttpSystem* HttpSystem::Current() {
    return current;
}

uint64_t HttpSystem::Send(Component* owner, HttpRequest request, HttpCallback callback) {
    HttpOwnerCheck alive;
    if (owner != nullptr) {
        alive = [ref = Ref<Component>(owner)] { return ref.Get() != nullptr; };
    }
    return state->client.Send(std::move(request), std::move(callback), std::move(alive));
}

bool HttpSystem::Cancel(uint64_t id) {
    return state->client.Cancel(id);
}

void HttpSystem::Shutdown() {
    if (!state->running) {
        return;
    }
    state->running = false;
    // The hook id belongs to the engine recorded at construction. The generation tells that engine
    // from a later one at the same address, and the stored pointer is only compared until both
    // checks pass.
    if (Engine::Current() == state->engine && Engine::Generation() == state->generation) {
        state->engine->RemoveHook(state->hookId);
    }
    state->client.CancelAll();
    // A newer system may have taken the slot, and it must stay.
    if (current == this) {
        current = nullptr;
    }
}

bool HttpSystem::IsRunning() const {
    return state->running;
}

HttpClient& HttpSystem::Client() {
    return state->client;
}

} // namespace engine
