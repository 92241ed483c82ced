#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"
#include "engine/navigation/NavMeshTypes.h"
#include "engine/physics/Physics.h"
#include "game/traffic/PathGoal.h"

#include <array>

namespace engine {
class MeshRenderer;
class NavMeshAgent;
class ParticleSystem;
class Rigidbody;
} // namespace engine

namespace quillory {

class Car;

// A pursuer that drives itself: its navigation agent only plans the way to the round's player car
// (give the agent speed 0 so it never moves the car), and the car steers at the next corner of
// that path and pushes its rigid body with the player car's slide model. It waits until its body
// has first come to rest after it is placed. No level needs it; it exists with its behaviour.
//
// Authored fields: the tuning below (power, maxSpeed, accelerateLerp, steerStrength, steerLerp,
// maxSlide, slidePower, desiredHeight, spring, maxLeanAngle, leanPower, obstacleHitRecovery,
// damageHitRecovery, brushSize, brushOffset, fuelConsumption, fuelCapacity), isActive, followPlayer.
class PathfindingCarFollowPhysical : public engine::Component {
public:
    engine::NavMeshAgent* nmAgent = nullptr;
    engine::Ref<Car> playerCar;
    engine::Ref<engine::MeshRenderer> myMeshRenderer;
    float fuelConsumption = 1;
    float fuelCapacity = 100;
    float power = 100;
    float maxSpeed = 30;
    float accelerateLerp = 0.15f;
    float steerStrength = 30;
    float steerLerp = 0.15f;
    float maxSlide = 0.15f;
    float slidePower = 0.15f;
    float desiredHeight = 0.5f;
    float spring = 50;
    float maxLeanAngle = 15;
    float leanPower = 1;
    float obstacleHitRecovery = 0.1f;
    float damageHitRecovery = 0.5f;
    engine::Vector2 brushSize{5, 5};
    engine::Vector3 brushOffset;
    engine::Ref<engine::ParticleSystem> brushPS;
    engine::Ref<engine::Transform> wheelFL, wheelFR, wheelRL, wheelRR, myLeanPivot;
    float suspensionFL = 0, suspensionFR = 0, suspensionRL = 0, suspensionRR = 0;
    engine::RaycastHit wheelFLRay, wheelFRRay, wheelRLRay, wheelRRRay;
    engine::Transform* myTransform = nullptr;
    engine::Rigidbody* myRigidbody = nullptr;
    std::array<engine::Vector3, 2> storedVelocities{};
    bool isActive = true;
    bool shouldRoam = false;
    float currentAccelerate = 0;
    float targetAccelerate = 0;
    float currentSteer = 0;
    float targetSteer = 0;
    float currentSlide = 0;
    float currentLean = 0;
    engine::Vector3 lastVelocity;
    bool hitObstacle = false;
    bool hitDamage = false;
    float m_maxSpeed = 0;
    float m_steerStrength = 0;
    float m_spring = 0;
    bool followPlayer = true;
    bool hitGround = false;
    engine::Vector3 destination;

    engine::Transform* MyTransform() const { return myTransform; }
    void Steer(float input) { targetSteer = input; }
    void Accelerate(float input) { targetAccelerate = input; }
    // Neither flag changes how it drives.
    void StartFollowing() { followPlayer = true; }
    void StopFollowing() {
        followPlayer = false;
        shouldRoam = true;
    }
    engine::Vector3 GetBrushPosition() const;
    // A suspension ray under a wheel: -1 without ground, else the compression, pushing the body up.
    float WheelRay(engine::Transform* wheel, engine::RaycastHit& ray);

    static void Describe(engine::FieldList<PathfindingCarFollowPhysical>& f);
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnCollisionEnter(engine::Collision& collision) override;

private:
    engine::Routine DamageHitTimeout();
    engine::Routine ObstacleHitTimeout();

    // The agent's path, kept so that reading it every frame allocates nothing.
    engine::NavMeshPath path;
    // The goal the agent's path was last asked for.
    PathGoal goal;
};

} // namespace quillory
