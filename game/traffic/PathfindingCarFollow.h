#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Vector3.h"
#include "game/car/CarRig.h"
#include "game/car/IHandDrivenCar.h"
#include "game/car/ITankTarget.h"
#include "game/traffic/LeanHistory.h"
#include "game/traffic/PathGoal.h"

#include <array>
#include <string>
#include <vector>

namespace engine {
class AudioSourceComponent;
class BoxCollider;
class MeshRenderer;
class NavMeshAgent;
class ParticleSystem;
class Rigidbody;
class SphereCollider;
} // namespace engine

namespace quillory {

class Car;
class InterleavedAlphaBlinking;
class MaskCamera;

enum class VehicleType { None = 0, Police1 = 1, Police2 = 2, Police3 = 3 };

// A police car. Its navigation agent drives it: it stands (or roams to random mesh points when
// shouldRoam) until a player car enters its detection sphere and the sphere's trigger forwarding
// sends StartFollowing, then it heads for that car every frame with siren and blinking lights
// (Police3 also sounds its horn now and then). A player car that rams it or keeps pushing makes it
// a physical body until it slows down. Frozen it stands; in cop time it wears its civil body,
// paints the city and a ram dooms it. Once its target has no health or fuel it gives up and is
// destroyed the first time it is off-screen.
//
// Its bodies (myGraphicsParent, civilGraphicsParent) carry "Pivot", "WheelFLPivot"/"WheelFL",
// "WheelFRPivot"/"WheelFR" and "WheelsRear"; the car has a child "ObjectCollider" whose tag says
// which side touched a building.
//
// Authored fields: vehicleType (0..3), maxLeanAngle (5), myGraphicsParent, flashLights, brush,
// civilGraphicsParent, lightningParticles, damagedSmokeParticles, scaler (paths), shouldRoam,
// followPlayer.
class PathfindingCarFollow : public engine::Component,
                             public CarRig,
                             public IHandDrivenCar,
                             public ITankTarget {
public:
    VehicleType vehicleType = VehicleType::Police1;
    engine::NavMeshAgent* nmAgent = nullptr;
    // The speed the agent drives at once the round runs, the slowCops upgrade taken off; a refuel
    // after the slow stop brings it back.
    float nmAgentOrigSpeed = 0;
    engine::Ref<Car> playerCar;
    engine::Transform* myTransform = nullptr;
    engine::Rigidbody* myRigidbody = nullptr;
    float maxLeanAngle = 5;
    engine::Ref<engine::GameObject> myGraphicsParent;
    engine::Ref<engine::GameObject> flashLights;
    engine::Ref<engine::ParticleSystem> brush;
    engine::Ref<InterleavedAlphaBlinking> flashLightsScript;
    engine::Ref<engine::GameObject> civilGraphicsParent;
    engine::Ref<engine::ParticleSystem> lightningParticles;
    engine::Ref<engine::ParticleSystem> damagedSmokeParticles;
    engine::Ref<engine::GameObject> scaler;
    bool shouldRoam = false;
    bool followPlayer = false;
    int levelSize = 0;
    engine::Vector3 finalPosition;
    // The last three positions, oldest first.
    engine::AudioSourceComponent* audioSource = nullptr;
    engine::SphereCollider* trigger = nullptr;
    bool isFrozen = false;
    engine::BoxCollider* myCollider = nullptr;
    engine::Vector3 originalColliderCenter;
    engine::Vector3 originalColliderSize;
    engine::Ref<MaskCamera> maskCamera;
    bool isCopTime = false;
    bool shouldDeleteAfterCollision = false;
    // The civil body's renderers; the police body's are the rig's.
    std::vector<engine::Ref<engine::MeshRenderer>> carCachedRenderers;
    int gridUpdateFrame = 0;
    float currentAngularSpeed = 0;
    float hornDuration = 0;
    float hornDelay = 0;
    engine::AudioClip audioClipHorn;
    engine::AudioClip audioClipPolice;
    bool clipsLoaded = false;
    engine::Ref<engine::GameObject> myObjectCollider;
    float unmuteTimer = 0;
    bool tryGenerateNewPosition = false;

    engine::Transform* MyTransform() const { return myTransform; }
    bool IsFrozen() const { return isFrozen; }
    // A tank leaves a frozen police car alone and aims at the highest type in range.
    bool MayBeAimedAt() const override { return !isFrozen; }
    int AimRank() const override { return static_cast<int>(vehicleType); }

    void StartFollowing(engine::Object* sender);
    void StopFollowing(engine::Object* sender);
    void Freeze();
    void Unfreeze();
    void ActivateCopTime();
    void DeactivateCopTime();
    // From the position history: the way it moved over the last frames, per second.
    engine::Vector3 GetVelocity() const override { return motion.Velocity(); }
    // The last positions, heading and lean of this hand-moved car.
    LeanHistory motion;
    // The out-of-fuel slow stop eases the agent towards standing still; a refuel ends it.
    void SlowDown(float dt);
    void RestoreSpeed();
    // Those on active objects, in the order they were made, as FindObjectsOfType lists them but
    // without a walk through the whole city.
    static std::vector<PathfindingCarFollow*> AllActive();

    static void Describe(engine::FieldList<PathfindingCarFollow>& f);
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnCollisionEnter(engine::Collision& collision) override;
    void OnCollisionStay(engine::Collision& collision) override;
    void OnTriggerEnter(engine::Collider* other) override;

private:
    void SwitchGraphicsTransforms(engine::Transform* graphicsParent);
    void PlayHornAudio(bool forcePlay);
    void RandomHorn(float dt);
    void StartPhysics();
    void StopPhysics();
    void Shove(engine::Collision& collision);
    void UpdateWheels();
    void Roam();
    bool PoliceBodyVisible() const;
    bool TargetInvisible(const Car& target) const;
    engine::Routine DelayGraphics();
    engine::Routine IE_FreezeForTime(float freezeTime);
    engine::Routine WaitScaleDestroy();

    void EnableAgent(bool on);
    void HeadFor(engine::Vector3 where);

    bool warnedUnplaced = false;
    // The goal of the agent's current path, asked for since it was last enabled.
    PathGoal goal;
    bool frozenHeld = false;
    float sirenVolume = 1;
    float hornVolume = 1;
    float engineVolume = 1;
};

} // namespace quillory
