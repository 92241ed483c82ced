// What the car does when it hits something solid, the round photos its hits ask for, and the tank.
#include "engine/audio/AudioSourceComponent.h"
#include "engine/core/GameObject.h"
#include "engine/core/Paths.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "game/audio/MusicManager.h"
#include "game/car/Car.h"
#include "game/car/CarCamera.h"
#include "game/car/IHandDrivenCar.h"
#include "game/car/IRouteTraffic.h"
#include "game/car/ITankShell.h"
#include "game/car/ITankTarget.h"
#include "game/core/GameStateManager.h"
#include "game/core/IGameGui.h"
#include "game/paint/MaskCamera.h"
#include "game/settings/GameSettings.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string_view>

namespace quillory {

namespace {

constexpr float kShotInterval = 2;
// Shell range without a target.
constexpr float kShotRange = 30;
constexpr float kPoliceAimRange = 20;
constexpr float kTrafficAimRange = 25;

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

bool TemplateExists(const std::string& name) {
    std::error_code ec;
    return !name.empty() &&
           std::filesystem::is_regular_file(engine::Paths::AssetsDir() / "templates" / (name + ".json"), ec);
}

} // namespace

void Car::PlayOnSource3D(int sound) {
    if (MusicManager* music = MusicManager::Instance()) {
        music->PlayOneShotSound(sounds3DAudioSource, static_cast<MusicManager::SoundType>(sound));
    }
}

bool Car::IsAnyPowerupWorthSnapshotActive() const {
    return brushUpActive || micromachineActive || turboActive || copTimeActive;
}

// Sorts the contact by tag: obstacles and shells first, then other cars. hitDamage is the gate for
// both: the first damaging hit closes it and DamageHitTimeout opens it again, so one crash with
// many contacts costs health once. Loose obstacles pass by the gate, since they do no damage and
// just count towards photos.
void Car::OnCollisionEnter(engine::Collision& collision) {
    if (!collision.gameObject) {
        return;
    }
    const std::string_view tag = collision.gameObject->tag;
    const bool teamMatch = InTeamMatch();
    // The contact arrives after the step has stopped the car: its speed as it hit comes from the
    // velocities at the start of the step.
    const engine::Vector3 theirs =
        collision.rigidbody ? collision.rigidbody->velocity : engine::Vector3::zero;
    // relativeVelocity is theirs minus ours, so taking it from theirs leaves our own velocity.
    // With theirs 4 and ours 10 along one axis it is -6, and 4 - (-6) gives 10.
    const float speed = (theirs - collision.relativeVelocity).magnitude();
    const bool shell = tag == "TankProjectile";
    if (Contains(tag, "Obstacle") || shell) {
        const bool loose = Contains(tag, "Rigid");
        if (!hitDamage && !loose) {
            if (teamMatch && copTimeActive) {
                return;
            }
            for (int step = 0; step < (shell ? 3 : 1); ++step) {
                AddDamage();
            }
            StartCoroutine(DamageHitTimeout());
            hitDamage = true;
            if (!GameStateManager::gamePaused) {
                PlayOnSource3D(static_cast<int>(MusicManager::SoundType::HitStatic1) +
                               engine::Random::Range(0, 4));
            }
            if (CarCamera* camera = carCamera.Get()) {
                for (const engine::ContactPoint& contact : collision.contacts) {
                    // Only a touch on the front box pushes the camera, by the speed on impact up
                    // to 9: a hit at 6 pushes by 6, one at 14 by 9.
                    if (contact.thisCollider && contact.thisCollider->gameObject->name == "FrontCollider") {
                        camera->SetHitOffset(transform->forward() * std::fmin(speed, 9.0f));
                    }
                }
            }
        } else if (loose) {
            // Each loose object adds to the count and sets the window back to its full length, so
            // a string of hits keeps CollisionWindow counting.
            ++touchingDynamicObjects;
            touchingActualTime = touchingReduceTime;
        }
        return;
    }
    if (tag != "Enemy" && tag != "Civil" && tag != "Player") {
        return;
    }
    // A car touched during the recovery time is passed over altogether: no damage, shake or photo,
    // and no place in touchingCars.
    if (hitDamage || (teamMatch && copTimeActive)) {
        return;
    }
    AddDamage();
    hitDamage = true;
    StartCoroutine(DamageHitTimeout());
    const bool sourceSilent = sounds3DAudioSource && !sounds3DAudioSource->isPlaying();
    if (!GameStateManager::gamePaused && sourceSilent) {
        if (tag == "Enemy" || (tag == "Player" && !isLocal)) {
            const int r = engine::Random::Range(0, 5);
            PlayOnSource3D(r == 0 ? static_cast<int>(MusicManager::SoundType::HitPolice) : 34 + r);
        } else if (tag == "Civil") {
            PlayOnSource3D(static_cast<int>(MusicManager::SoundType::HitCivil));
        }
    }
    if (CarCamera* camera = carCamera.Get()) {
        float strength = 1;
        if (tag == "Enemy") {
            // The police car's own speed against ours: a chase at equal speed does not shake.
            // A police car is driven by its agent, not its body: its speed is the way it moved.
            const auto* police = collision.gameObject->GetComponent<IHandDrivenCar>();
            const float policeSpeed = police ? police->GetVelocity().magnitude() : theirs.magnitude();
            // With a police speed of 12, ours 20 and maxSpeed 16 this is 8 / 16 * 0.5 = 0.25. A
            // maxSpeed of zero would divide by zero, so it gives no shake.
            strength = maxSpeed != 0 ? std::fabs(policeSpeed - speed) / maxSpeed * 0.5f : 0.0f;
        }
        camera->StartCameraShake(strength);
    }
    // Team matches take the damage and the shake but stop here, so car hits ask for no photos and
    // open no window.
    if (teamMatch) {
        return;
    }
    RequestSnapshot(0, IsAnyPowerupWorthSnapshotActive() ? 4 : 1);
    ++touchingCars;
    touchingActualTime = touchingReduceTime;
}

engine::Routine Car::DamageHitTimeout() {
    co_await engine::WaitForSeconds(damageHitRecovery);
    hitDamage = false;
}

// Turns the counts gathered by OnCollisionEnter into photo requests while the window is open, and
// does nothing once it has closed. The counts fall back to zero at the end, but the two maxima
// stay, so a later pile-up must beat the earlier one to be a new record.
void Car::CollisionWindow(float dt) {
    if (touchingActualTime <= 0) {
        return;
    }
    touchingActualTime -= dt * GameSettings::DELTA_TIME_COEFF;
    const bool worthy = IsAnyPowerupWorthSnapshotActive();
    // This branch leaves touchingMaxDynamicObjects alone, which lets the record test further down
    // still pass in the same call: with a maximum of 2 and 3 objects touched during a power-up, 5
    // is asked for at once and 9 follows after 0.1.
    if (touchingDynamicObjects >= 1 && worthy) {
        RequestSnapshot(0, 5);
    } else if (touchingDynamicObjects > touchingMaxDynamicObjects) {
        RequestSnapshot(0, 2);
        touchingMaxDynamicObjects = touchingDynamicObjects;
    }
    if (touchingCars >= 1 && touchingDynamicObjects >= 1 && worthy) {
        RequestSnapshot(0.1f, 7);
    }
    if (touchingCars > touchingMaxCars && worthy) {
        touchingMaxCars = touchingCars;
        RequestSnapshot(0, 8);
    }
    if (touchingDynamicObjects > touchingMaxDynamicObjects && worthy) {
        RequestSnapshot(0.1f, 9);
        touchingMaxDynamicObjects = touchingDynamicObjects;
    }
    if (touchingCars >= 2 && touchingDynamicObjects >= 2 && worthy && anyCarInAir) {
        // Clearing the flag here keeps the request from repeating on the next call while the
        // counts still stand.
        anyCarInAir = false;
        RequestSnapshot(0, 10);
    }
    if (touchingActualTime <= 0) {
        touchingActualTime = 0;
        touchingDynamicObjects = 0;
        touchingCars = 0;
    }
}

void Car::RequestSnapshot(float waitTime, int priority) {
    if (waitTime > 0) {
        StartCoroutine(SnapRoutine(waitTime, priority));
    } else if (IGameGui* gui = GuiManager::Gui()) {
        gui->RenderSnapshot(priority);
    }
}

// The gui is looked up after the wait, not before, so a photo whose gui has gone in the meantime
// is dropped.
engine::Routine Car::SnapRoutine(float waitTime, int priority) {
    co_await engine::WaitForSeconds(waitTime);
    if (IGameGui* gui = GuiManager::Gui()) {
        gui->RenderSnapshot(priority);
    }
    co_await engine::NextFrame{};
}

// Makes the car fight as a tank: a new hitsToZeroHealth, a fresh list of police cars, the route
// traffic and one running fire loop. Callers that pass false must find the turret themselves;
// while none is known, AimTurret and FireProjectile return early.
void Car::StartTank(bool findTransforms) {
    hitsToZeroHealth = 100;
    allPoliceCars.clear();
    for (engine::GameObject* police : engine::GameObject::FindGameObjectsWithTag("Enemy")) {
        AddPoliceCar(*police);
    }
    routeController = dynamic_cast<engine::Component*>(engine::Object::FindObjectOfType<IRouteTraffic>());
    if (findTransforms) {
        FindTankNecessaryTransforms(myGraphicsParent.Get() ? myGraphicsParent.Get() : transform);
    }
    // A tank by itself that switches into a tank body keeps one rhythm of shots.
    StopCoroutine(tankFireRoutine);
    tankFireRoutine = StartCoroutine(IE_FireProjectileUpdate());
    tankUpdate = true;
}

// Leaves hitsToZeroHealth as StartTank set it, so the caller must put back its own value.
void Car::StopTank() {
    StopCoroutine(tankFireRoutine);
    tankFireRoutine = {};
    tankUpdate = false;
    turretTransform = nullptr;
    turretFirePivot = nullptr;
    transformToLookAt = nullptr;
}

void Car::AddPoliceCar(engine::GameObject& police) {
    for (const engine::Ref<engine::GameObject>& known : allPoliceCars) {
        if (known.Get() == &police) {
            return;
        }
    }
    allPoliceCars.emplace_back(&police);
}

// Follows Pivot, TurretParent and TurretFirePivot down from the body. A missing link leaves the
// rest null: no turret means no aiming or firing, while a missing fire pivot lets shells start at
// the turret.
void Car::FindTankNecessaryTransforms(engine::Transform* body) {
    engine::Transform* pivot = body ? body->Find("Pivot") : nullptr;
    turretTransform = pivot ? pivot->Find("TurretParent") : nullptr;
    turretFirePivot = turretTransform ? turretTransform->Find("TurretFirePivot") : nullptr;
}

// Turns towards the target chosen on the previous call, then chooses the next one.
void Car::AimTurret(float dt) {
    const float C = GameSettings::DELTA_TIME_COEFF;
    if (!turretTransform) {
        return;
    }
    if (engine::Transform* target = transformToLookAt.Get()) {
        engine::Vector3 to = target->position() - turretTransform->position();
        // Height is dropped so the turret turns level. A target straight above or below then
        // leaves no direction to look in, and the turret holds still.
        to.y = 0;
        if (to.sqrMagnitude() > 1e-8f) {
            engine::Quaternion wanted = engine::Quaternion::LookRotation(to);
            if (engine::Transform* parent = turretTransform->parent()) {
                // The look direction is in world space but the turret turns in its parent's: with
                // the parent facing 90 degrees and the target at 120, the local angle is 30.
                wanted = engine::Quaternion::Inverse(parent->rotation()) * wanted;
            }
            turretTransform->SetLocalRotation(
                engine::Quaternion::RotateTowards(turretTransform->localRotation(), wanted, 90 * dt * C));
        }
    } else {
        turretTransform->SetLocalRotation(engine::Quaternion::RotateTowards(
            turretTransform->localRotation(), engine::Quaternion::identity, 75 * dt * C));
    }
    ChooseTurretTarget();
}

void Car::ChooseTurretTarget() {
    transformToLookAt = nullptr;
    const engine::Vector3 at = transform->position();
    // Police first: of those in range and not frozen the highest type, the first found on a tie.
    int bestRank = 0;
    for (const engine::Ref<engine::GameObject>& police : allPoliceCars) {
        engine::GameObject* car = police.Get();
        if (!car || !car->activeInHierarchy() ||
            (car->transform->position() - at).magnitude() >= kPoliceAimRange) {
            continue;
        }
        const ITankTarget* target = car->GetComponent<ITankTarget>();
        if (target && !target->MayBeAimedAt()) {
            continue;
        }
        const int rank = target ? target->AimRank() : 0;
        // The null test lets in the first car even at rank 0, the rank of a car without an
        // ITankTarget.
        if (!transformToLookAt || rank > bestRank) {
            transformToLookAt = car->transform;
            bestRank = rank;
        }
    }
    if (transformToLookAt) {
        return;
    }
    // Else the route traffic that still greys the city: the last one near enough.
    const auto* traffic = dynamic_cast<const IRouteTraffic*>(routeController.Get());
    if (!traffic) {
        return;
    }
    const size_t count = traffic->SpawnedCarCount();
    for (size_t i = 0; i < count; ++i) {
        engine::GameObject* car = traffic->SpawnedCar(i);
        if (!car || (car->transform->position() - at).magnitude() >= kTrafficAimRange) {
            continue;
        }
        const ITankTarget* target = car->GetComponent<ITankTarget>();
        if (!target || target->MayBeAimedAt()) {
            transformToLookAt = car->transform;
        }
    }
}

// Loops without end; StartTank and StopTank stop it through its handle. The wait stands first, so
// a skipped shot still pauses instead of spinning.
engine::Routine Car::IE_FireProjectileUpdate() {
    while (true) {
        co_await engine::WaitForSeconds(kShotInterval);
        if (!GameStateManager::IsRunning()) {
            continue;
        }
        // A tank that is a police car or another car for a while holds its fire.
        if (isTank && (superSwitchActive || copTimeActive)) {
            continue;
        }
        FireProjectile();
    }
}

void Car::FireProjectile() {
    const std::string& shell = isLocalTeam ? projectilePrefab : projectileGrayPrefab;
    if (!turretTransform || !TemplateExists(shell)) {
        return;
    }
    engine::Transform* pivot = turretFirePivot ? turretFirePivot : turretTransform;
    engine::GameObject* projectile =
        engine::Object::Instantiate(shell, pivot->position(), turretTransform->rotation());
    if (!projectile) {
        return;
    }
    if (auto* tankProjectile = projectile->GetComponent<ITankShell>()) {
        engine::Transform* target = transformToLookAt.Get();
        // The aim point lies along the barrel at the target's distance, so a turret still turning
        // shoots where it points, not at the target. With a target 12 away the shell is aimed 12
        // ahead.
        const float d = target ? (target->position() - transform->position()).magnitude() : kShotRange;
        tankProjectile->Aim(maskCamera.Get(), turretTransform->position() + turretTransform->forward() * d);
    }
    PlayOnSource3D(static_cast<int>(MusicManager::SoundType::TankShot));
}

} // namespace quillory
