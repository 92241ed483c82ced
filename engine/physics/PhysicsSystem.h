#pragma once

#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/PhysicsTypes.h"

#include <memory>
#include <optional>
#include <string>

namespace engine {

class Engine;
class PhysicsWorld;

struct PhysicsSystemOptions {
    // Unset: read assets/config/physics.json (defaults when it is missing; a broken file is
    // logged and the defaults are used).
    std::optional<PhysicsSettings> settings;
};

// Physics for an engine, from its start to Shutdown (or destruction). In every fixed step's
// PhysicsStep phase it brings the changes of the Rigidbody and Collider components and of their
// transforms to the world, steps it by Time::fixedDeltaTime and writes the bodies' poses and
// velocities back; in the Contacts phase that follows it calls the contact hooks of the components
// of each collider's own object and of its body's object. Contacts ended by disabling or destroying
// a collider (or deactivating its object) are reported at once. One at a time; Physics queries use it.
// A sync costs what changed, not what exists: the engine lists the transforms (and layers) that game
// code changed, colliders list their own field changes, and only the bodies, which are few, have
// their fields compared each time.
class PhysicsSystem {
public:
    explicit PhysicsSystem(Engine& engine, PhysicsSystemOptions options = {});
    ~PhysicsSystem();
    PhysicsSystem(const PhysicsSystem&) = delete;
    PhysicsSystem& operator=(const PhysicsSystem&) = delete;

    void Shutdown();
    bool IsRunning() const;

    // The running system, or nullptr.
    static PhysicsSystem* Current();

    // Brings components and transforms to the world now (queries and steps do it themselves).
    void Sync();
    // Brings to the world what queries see: colliders, layers and where bodies are. A body's other
    // fields (mass, velocity, kind …) wait for the step or Sync.
    void SyncForQueries();
    PhysicsWorld& World();
    const PhysicsSettings& Settings() const;
    // Steps taken since the system started.
    long long StepCount() const;

    // What the syncs visited since the system started, a debug statistic: transforms that game code
    // changed, body poses read from transforms and colliders built again. Nothing grows while
    // nothing changes.
    struct SyncStatistics {
        long long transforms = 0;
        long long bodyPoses = 0;
        long long colliders = 0;
    };
    SyncStatistics SyncStats() const;

    struct State;

private:
    std::shared_ptr<State> state;
};

} // namespace engine
