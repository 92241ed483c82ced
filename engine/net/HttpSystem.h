#pragma once

#include "engine/net/HttpClient.h"

#include <cstdint>
#include <memory>

namespace engine {

class Component;
class Engine;

// The engine's HTTP client, stepped once per frame in the Input phase, so answers reach game code
// at the start of a frame, before FixedUpdate and Update. A request sent for a component is
// dropped, callback and all, once that component is destroyed. One at a time; Current() finds it.
class HttpSystem {
public:
    explicit HttpSystem(Engine& engine);
    ~HttpSystem();
    HttpSystem(const HttpSystem&) = delete;
    HttpSystem& operator=(const HttpSystem&) = delete;

    // The running system, or nullptr.
    static HttpSystem* Current();

    // owner may be nullptr for a request that belongs to nobody.
    uint64_t Send(Component* owner, HttpRequest request, HttpCallback callback);
    bool Cancel(uint64_t id);

    // Stops stepping and drops every request in flight without calling back; the destructor does it too.
    void Shutdown();
    bool IsRunning() const;

    HttpClient& Client();

private:
    struct State;
    std::shared_ptr<State> state;
};

} // namespace engine
