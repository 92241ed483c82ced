#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Vector3.h"
#include "game/traffic/LeanHistory.h"
#include "game/traffic/SimpleCar.h"

namespace engine {
class AudioSourceComponent;
class BoxCollider;
class NavMeshAgent;
class ParticleSystem;
class Rigidbody;
} // namespace engine

namespace quillory {

class ScaleObject;

// A civil car that roams the navigation mesh: its agent drives it to a random mesh point near the
// middle of the level, and on arrival to the next. Like a route car it greys the city while it is
// an enemy and paints it while friendly; unlike one it carries an object collider whose tag follows
// its side, so the buildings it brushes are coloured or greyed. A player, police or civil car that
// hits it makes it crash: it tumbles as a physical body, shrinks away and is gone for good. Before
// the round and while paused it stands still with its engine muted.
//
// Its trigger forwarding sends CollisionWithPlayer (with the touching collider: one tagged
// "ObjectCollider" befriends it, any other greys it) and CollisionWithEnemy.
//
// Authored fields: those of SimpleCar, myObjectCollider, scaler, particleBurst, smokeParticles
// (paths), minTime, maxTime, runUpdate (true).
class PathfindingRandomRoam : public SimpleCar {
public:
    static constexpr float kArriveDistance = 2.0f;
    // Random targets fall inside this sphere round the world origin and snap to the mesh within it.
    static constexpr float kRoamRadius = 60.0f;
    static constexpr int kRoamAreaMask = 1;
    static constexpr float kDerailSeconds = 1.5f;
    static constexpr float kDerailLongest = 3.0f;
    static constexpr float kVanishSeconds = 0.5f;

    engine::NavMeshAgent* nmAgent = nullptr;
    // The agent's speed at creation; a refuel after the out-of-fuel slow stop brings it back.
    float nmAgentOrigSpeed = 0;
    engine::Rigidbody* myRigidbody = nullptr;
    engine::Ref<engine::GameObject> myObjectCollider;
    engine::Ref<ScaleObject> scaler;
    engine::Ref<engine::ParticleSystem> particleBurst;
    engine::Ref<engine::ParticleSystem> smokeParticles;
    int minTime = 1;
    int maxTime = 5;
    engine::Vector3 driveDirection;
    // The last positions, heading and lean of this car.
    LeanHistory motion;
    bool runUpdate = true;
    float derailTimer = 0;
    engine::AudioSourceComponent* audioSource = nullptr;
    float currentAngularSpeed = 0;
    bool sleeping = false;
    bool shouldDie = false;
    float unmuteTimer = 0;
    engine::BoxCollider* myCollider = nullptr;
    engine::Vector3 finalPosition;
    int gridUpdateFrame = 0;
    // The last target pick found no mesh point: the old target stands and the next frame tries again.
    bool retryTarget = false;

    void CollisionWithPlayer(engine::Object* sender);
    void CollisionWithEnemy();
    void SetColorTeam() { CollisionWithPlayer(nullptr); }
    void SetGrayTeam() { CollisionWithEnemy(); }
    void SetRandomStartingColor();
    engine::Vector3 GetVelocity() const { return motion.Velocity(); }
    float AngularSpeed() const { return motion.angularSpeed; }
    // The out-of-fuel slow stop eases the agent towards standing still; a refuel ends it.
    void SlowDown(float dt);
    void RestoreSpeed();
    // Those on active objects, in the order they were made, as FindObjectsOfType lists them but
    // without a walk through the whole city.
    static std::vector<PathfindingRandomRoam*> AllActive();
    bool Crashed() const;

    static void Describe(engine::FieldList<PathfindingRandomRoam>& f);
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnCollisionEnter(engine::Collision& collision) override;

private:
    void PickTarget();
    void Settle(float dt);
    void TurnWheels();
    void WarnUnplaced();

    float engineVolume = 1;
    bool warnedUnplaced = false;
};

} // namespace quillory
