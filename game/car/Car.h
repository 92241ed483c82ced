#pragma once

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/FieldList.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"
#include "game/car/CarBrush.h"
#include "game/car/CarCondition.h"
#include "game/car/CarPowerUps.h"
#include "game/car/CarRig.h"
#include "game/car/CarTuning.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class AudioSourceComponent;
class BoxCollider;
class GameObject;
class Collision;
class Material;
class MeshRenderer;
class ParticleSystem;
class Rigidbody;
class Texture;
} // namespace engine

namespace quillory {

class CarCamera;
class Collectable;
class MaskCamera;

// The player car: an arcade car on a rigid body. Every frame it points its body's velocity where
// the car faces (plus a small slide angle), caps the speed and pushes it with a force, so it always
// goes where it points. Steering input writes targetSteer; the round controller starts and stops it.
// Its tuning (CarTuning, a base so that the authored names stay the car's own) is what the
// power-ups swap; its body's lean pivot, wheels and renderers are the rig every car shares; its fuel and
// damage, its brush and its power-up effects are parts it owns, and the methods below that game code and
// scene data call forward to them.
class Car : public engine::Component, public CarTuning, public CarRig {
public:
    enum class EngineStateType { None = 0, Starts = 1, Idle = 2, Damaged = 3 };

    int hitsToZeroHealth = 50;

    // The normal body; its parts are found by name under it when the car starts.
    engine::Ref<engine::Transform> myGraphicsParent;

    // Driving state.
    bool isActive = false;
    bool isLocal = false;
    bool isLocalTeam = true;
    float currentAccelerate = 0;
    float targetAccelerate = 0;
    float currentSteer = 0;
    float targetSteer = 0;
    float currentSlide = 0;
    float currentLean = 0;
    float lastRotationY = 0;
    float m_maxSpeed = 0;
    float currentSpeed = 0;
    float meterIncrement = 0;
    float actualMeterIncrement = 0;
    bool holdingLeftSteer = false;
    bool holdingRightSteer = false;
    engine::Quaternion customRotation;
    EngineStateType engineState = EngineStateType::None;
    float maxSpeedOriginal = 0;
    float speedWhenSteeringOriginal = 0;
    // 0..1; a worn car is slower and weaker (factor (health + 1) / 2).
    float health = 1;
    // Set while the car coasts to a stop after running dry.
    bool slowingDown = false;
    // Never set by the round; while set the movement step leaves velocity, force and lean alone.
    bool hitObstacle = false;

    // Fuel, health and damage.
    float currentFuel = 0;
    // Fuel added but not yet in the tank; a tenth of it flows in each movement step.
    float targetFuel = 0;
    // Health lost per damaging hit: 1 / hitsToZeroHealth once the car starts.
    float damageStep = 0.02f;
    engine::Ref<engine::ParticleSystem> smokeParticles;
    engine::Ref<engine::ParticleSystem> fireParticles;
    // x is the smoke's start size from half health down.
    engine::Vector2 startMinMaxSize{3, 4};
    int playerID = 0;

    // Brush and painting. The stamp is axis-aligned: full width along world x, then along world z.
    engine::Vector2 brushSize{5, 5};
    // The stamp centre in the car's own axes (x right, y up, z forward).
    engine::Vector3 brushOffset;
    engine::Ref<engine::ParticleSystem> brushPS;
    engine::Ref<MaskCamera> maskCamera;
    // True paints the team's colour; false turns cells grey again.
    bool gridUpdateState = true;
    // The body material and its skins (position 0 is the plain look), by resource name.
    std::string myMaterialName;
    std::shared_ptr<engine::Material> myMaterial;
    std::vector<std::string> skins;
    engine::Ref<engine::BoxCollider> myObjectCollider;
    engine::Ref<engine::BoxCollider> myFrontCollider;
    std::string nickname;
    engine::Color nicknameColor = engine::Color::white;

    // Collisions, hits, snapshots and the tank.
    // A damaging hit happened less than damageHitRecovery seconds ago.
    bool hitDamage = false;
    float touchingReduceTime = 0.3f;
    float touchingActualTime = 0;
    int touchingDynamicObjects = 0;
    int touchingCars = 0;
    int touchingMaxDynamicObjects = 0;
    int touchingMaxCars = 0;
    // A civil car was thrown into the air and no top photo has used it yet.
    bool anyCarInAir = false;
    bool isTank = false;
    bool tankUpdate = false;
    engine::Coroutine tankFireRoutine;
    engine::Transform* turretTransform = nullptr;
    engine::Transform* turretFirePivot = nullptr;
    engine::Ref<engine::Transform> transformToLookAt;
    // The police cars and the route traffic the turret may aim at: found when the tank starts, and
    // each police car that appears after it joins.
    std::vector<engine::Ref<engine::GameObject>> allPoliceCars;
    engine::Ref<engine::Component> routeController;
    // Shell templates of the colour team and of the grey team; a missing one fires nothing.
    std::string projectilePrefab;
    std::string projectileGrayPrefab;
    // The follow camera, given by the round controller.
    engine::Ref<CarCamera> carCamera;

    // Power-up state that fuel, brush, hits and the tank read; the effects set it.
    bool copTimeActive = false;
    bool brushUpActive = false;
    bool micromachineActive = false;
    bool turboActive = false;
    bool isFreezeActive = false;
    bool superSwitchActive = false;
    bool isInvisible = false;
    bool isInvincible = false;
    // The bodies the power-ups switch to, authored on the template.
    struct SuperSwitchData {
        engine::Ref<engine::Transform> carGraphics;
        std::string carResourceName;
        static void Describe(engine::FieldList<SuperSwitchData>& f);
    };
    engine::Ref<engine::Transform> copGraphicsParent;
    std::vector<SuperSwitchData> carsGraphicsParent;
    engine::Ref<engine::Transform> particlesParent;

    static void Describe(engine::FieldList<Car>& f);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;
    void OnCollisionEnter(engine::Collision& collision) override;

    // Fuel, health and damage.
    // Pending fuel, never more than the free room in the tank; ends a slow stop.
    void AddFuel(float value) { condition.AddFuel(value); }
    void AddHealth(float healthToAdd) { condition.AddHealth(healthToAdd); }
    // One damaging hit; nothing while invincible.
    void AddDamage() { condition.AddDamage(); }
    // Raised when fuel ends the slow stop of a car that ran dry in a single-player round: the
    // traffic and police that slowed with it drive on.
    static inline engine::Event<Car&> onRefuelledAfterRunningDry;
    float CurrentFuel() const { return currentFuel; }
    float Health() const { return health; }

    // Brush and painting.
    engine::Vector3 GetBrushPosition() const { return brush.GetBrushPosition(); }
    void SetGridUpdateState(bool state) { brush.SetGridUpdateState(state); }
    void SetNickname(const std::string& name, engine::Color color);
    // In a team match: a name tag from the team HUD, tinted in the car's name-tag colour.
    void AskForNameTag();
    void SetPlayerIndex(int index);
    void SetDesaturationByTeam();
    void CheckCarSkin();
    void SetCarSkin(int index);
    bool ParticlesEnabled() const { return brush.ParticlesEnabled(); }

    // Hits, photos and the tank.
    bool IsAnyPowerupWorthSnapshotActive() const;
    // Aims and fires from now on; a firing routine already running is replaced, never doubled.
    void StartTank(bool findTransforms);
    void FindTankNecessaryTransforms(engine::Transform* body);
    // Stops the firing and the aiming, and forgets the turret.
    void StopTank();

    // The round is a team match (its controller says so).
    static bool InTeamMatch();

    // Starts the engine sound of that state: None stops it, Starts plays the start once, Idle and
    // Damaged loop their sounds.
    void SetEngineState(EngineStateType state);

    void Steer(float input) { targetSteer = input; }
    void Accelerate(float input) { targetAccelerate = input; }
    void SetHoldingLeftSteer(bool state) { holdingLeftSteer = state; }
    void SetHoldingRightSteer(bool state) { holdingRightSteer = state; }
    void Activate();
    void Deactivate();
    // Sound is heard from the car: a listener rides on it and the main camera's is switched off.
    void InitializeAudioListeners();

    engine::Transform* MyTransform() const { return transform; }
    float CurrentAccelerate() const { return currentAccelerate; }
    float TargetAccelerate() const { return targetAccelerate; }
    float ActualMeterIncrement() const { return actualMeterIncrement; }
    engine::Rigidbody* Body() const { return myRigidbody; }
    // The speed limit of the current steer, before the health factor.
    float SpeedLimit() const;

    engine::AudioSourceComponent* EngineAudioSource() const { return engineAudioSource; }
    engine::AudioSourceComponent* TurnSlideChannel(int channel) const {
        return channel == 1 ? turnSlideChannel1 : turnSlideChannel2;
    }
    // ---- Power-up effects (CarPowerUps) ----
    // The car template CopTime takes its tuning from.
    static constexpr const char* COP_TIME_CAR = "Car_09_Celerator";
    static constexpr int INVISIBLE_LAYER = 14;

    bool cashOMagnetEnabled = false;
    // The pick-ups the magnet may pull; the pick-ups pull them (see magnetStep).
    std::vector<engine::Ref<Collectable>> allCollectables;
    // Raised each frame the magnet runs, before the car moves, with the frame time.
    static inline engine::Event<Car&, float> magnetStep;
    // The body being driven: the normal one, the police one or a switched one.
    engine::Transform* currentGraphicsParent = nullptr;
    engine::Ref<engine::ParticleSystem> magnetParticles;
    engine::Ref<engine::ParticleSystem> brushUpParticles;
    std::vector<engine::Ref<engine::ParticleSystem>> turboParticles;
    engine::Ref<engine::GameObject> turboShield;
    engine::Ref<engine::ParticleSystem> invisibilityParticles;
    // The body collider and the pick-up trigger, which the size-changing effects scale.
    engine::Ref<engine::BoxCollider> myCollider;
    engine::Ref<engine::BoxCollider> myCollectableCollider;

    void ActivateFreeze() { powerUps.ActivateFreeze(); }
    void DeactivateFreeze() { powerUps.DeactivateFreeze(); }
    void ActivateCopTime() { powerUps.ActivateCopTime(); }
    void DeactivateCopTime() { powerUps.DeactivateCopTime(); }
    void ActivateMicromachine() { powerUps.ActivateMicromachine(); }
    void DeactivateMicromachine() { powerUps.DeactivateMicromachine(); }
    void ActivateBrushUp() { powerUps.ActivateBrushUp(); }
    void DeactivateBrushUp() { powerUps.DeactivateBrushUp(); }
    void ActivateSuperSwitch() { powerUps.ActivateSuperSwitch(); }
    void DeactivateSuperSwitch() { powerUps.DeactivateSuperSwitch(); }
    void EnableCashOMagnet() { powerUps.EnableCashOMagnet(); }
    void DisableCashOMagnet() { powerUps.DisableCashOMagnet(); }
    void ActivateTurbo() { powerUps.ActivateTurbo(); }
    void DeactivateTurbo() { powerUps.DeactivateTurbo(); }
    void ActivateInvisibility() { powerUps.ActivateInvisibility(); }
    void DeactivateInvisibility() { powerUps.DeactivateInvisibility(); }
    // A template so that the pick-up type is complete only where the round hands them over.
    template <typename C = Collectable> void CacheAllCollectables(const std::vector<C*>& cached) {
        allCollectables.assign(cached.begin(), cached.end());
    }

    // The car's parts; they act on its state above.
    CarCondition condition{*this};
    CarBrush brush{*this};
    CarPowerUps powerUps{*this};

private:
    friend class CarPowerUps;

    void MovementStep(float dt);
    void CollisionWindow(float dt);
    // Asks the HUD for a photo of that priority, at once or after waitTime seconds.
    void RequestSnapshot(float waitTime, int priority);
    engine::Routine SnapRoutine(float waitTime, int priority);
    engine::Routine DamageHitTimeout();
    engine::Routine IE_FireProjectileUpdate();
    void AimTurret(float dt);
    void ChooseTurretTarget();
    void AddPoliceCar(engine::GameObject& police);
    void FireProjectile();
    void PlayOnSource3D(int sound);
    void EngineSound(float dt);
    void SlideSounds(float steer, float dt);
    // A fully spatial source of the car's own, into the sound mixer group.
    engine::AudioSourceComponent* AddSpatialSource();
    void SpinWheels();
    // The rig of the body being driven.
    void FindBodyParts();

    engine::Rigidbody* myRigidbody = nullptr;
    std::array<engine::Vector3, 2> storedVelocities{};
    engine::AudioSourceComponent* sounds3DAudioSource = nullptr;
    engine::AudioSourceComponent* engineAudioSource = nullptr;
    engine::AudioSourceComponent* turnSlideChannel1 = nullptr;
    engine::AudioSourceComponent* turnSlideChannel2 = nullptr;
    // The damaged engine's extra sounds: time since the last and when the next is due.
    float engineExtraSoundTime = 0;
    float playEngineExtraSoundAtTime = 0;

    // The listener that hears of police cars appearing; 0 while none is added.
    int policeAppearedListener = 0;
};

} // namespace quillory
