#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Vector3.h"
#include "game/traffic/LeanHistory.h"
#include "game/traffic/SimpleCar.h"

#include <array>
#include <vector>

namespace engine {
class AudioSourceComponent;
class BoxCollider;
class ParticleSystem;
class Rigidbody;
} // namespace engine

namespace quillory {

class RouteController;
class Waypoint;

// A civil car that drives the waypoint graph: along the curve from its previous waypoint to its
// next one at carSpeed units per second, choosing each next waypoint at random among those it has
// not reached in its last four, easing its heading towards the road. Out of road it goes back to
// the shared pool and asks its spawner for a replacement; hit by a player, police or civil car it
// crashes, tumbles as a physical body, shrinks away and is destroyed. It changes side when its
// trigger forwarding sends "CollisionWithPlayer" or "CollisionWithEnemy".
//
// Authored fields: those of SimpleCar, slowCarSpeed (wheel speed near short road pieces, 1),
// particleBurst, smokeParticles (paths), runUpdate (true).
class WaypointCarFollow : public SimpleCar {
public:
    static constexpr float kArriveDistance = 0.3f;
    static constexpr int kRecentWaypoints = 4;
    static constexpr float kDerailSeconds = 1.5f;

    engine::Ref<Waypoint> prevWaypoint;
    engine::Ref<Waypoint> nextWaypoint;
    float actualCarSpeed = 0;
    float slowCarSpeed = 1;
    engine::Ref<engine::ParticleSystem> particleBurst;
    engine::Ref<engine::ParticleSystem> smokeParticles;
    engine::Ref<RouteController> routeController;
    int trafficID = 0;
    bool runUpdate = true;
    float posDelta = 0;
    int newWPIndex = 0;
    engine::Rigidbody* myRigidbody = nullptr;
    float derailTimer = 0;
    float currentAngularSpeed = 0;
    // The last three positions, oldest first.
    // The last four waypoints reached, oldest first.
    std::vector<engine::Ref<Waypoint>> lastWaypointsList;
    engine::AudioSourceComponent* audioSource = nullptr;
    engine::BoxCollider* trigger = nullptr;
    bool shouldDie = false;
    engine::BoxCollider* myCollider = nullptr;
    bool isNeutral = false;
    int gridUpdateFrame = 0;
    // Where this car stands while parked: parked cars never touch each other.
    int parkingSlot = 0;

    void SetStartWaypoint(Waypoint* waypoint);
    void ResetWaypointData();
    void AddLastWaypoint(Waypoint* waypoint);
    void RemoveCar() override;
    void CollisionWithPlayer();
    void CollisionWithEnemy();
    void SetNeutral();
    bool IsNeutral() const { return isNeutral; }
    void SetIsNeutral(bool value) { isNeutral = value; }
    void StartUpdate() { runUpdate = true; }
    void StopUpdate() { runUpdate = false; }
    // From the position history: the way it moved over the last frames, per second.
    engine::Vector3 GetVelocity() const { return motion.Velocity(); }
    // The last positions, heading and lean of this hand-moved car.
    LeanHistory motion;
    bool Crashed() const;

    static void Describe(engine::FieldList<WaypointCarFollow>& f);
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnCollisionEnter(engine::Collision& collision) override;
    void OnDestroy() override;

private:
    void Drive(float dt);
    void Arrive();
    void TurnWheels();
    void Settle(float dt);
    void ChangeSide(bool friendly);
    engine::Routine Vanish();

    bool engineSoundSet = false;
};

} // namespace quillory
