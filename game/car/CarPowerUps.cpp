// What each power-up does to a player car when it starts and ends, and the per-frame effects of
// the magnet, the invisibility fade and the freeze. Several can run at once: the body scale and
// the colliders return only when no scaling effect remains, the speed limits always return to
// their values at creation and the tuning to the values saved when the car started.
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Mathf.h"
#include "engine/core/Paths.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "game/audio/MusicManager.h"
#include "game/car/Car.h"
#include "game/core/GameControllerManager.h"
#include "game/fx/ScaleObject.h"
#include "game/pickups/Collectable.h"
#include "game/settings/AchievementsPreferences.h"
#include "game/settings/GameSettings.h"

#include <cmath>
#include <filesystem>
#include <string>

namespace quillory {

namespace {

float Upgrade(AchievementType type) {
    AchievementsPreferences* chain = AchievementsPreferences::Instance();
    return chain ? chain->GetAchievementValue(type) : 0.0f;
}

void PlayPowerUpSound(MusicManager::SoundType sound) {
    if (MusicManager* music = MusicManager::Instance()) {
        music->PlayPowerUPSound(sound);
    }
}

bool IsMultiplayerRound() {
    IGameController* controller = GameControllerManager::Current();
    return controller && controller->IsMultiplayer();
}

void SetEmission(engine::ParticleSystem* ps, bool on) {
    if (!ps) {
        return;
    }
    ps->emission.enabled = on;
    if (on && !ps->isPlaying()) {
        ps->Play();
    }
}

engine::Vector3 Scaled(engine::Vector3 v, float x, float y, float z) {
    return engine::Vector3(v.x * x, v.y * y, v.z * z);
}

// A car template read without bringing it to life: made under an inactive holder, so nothing of
// it wakes, and dropped again by the caller.
class TemplateCar {
public:
    explicit TemplateCar(const std::string& name) {
        if (name.empty() ||
            !std::filesystem::exists(engine::Paths::AssetsDir() / "templates" / (name + ".json"))) {
            engine::Log::Error("Car: no car template assets/templates/{}.json; the power-up keeps the tuning",
                               name);
            return;
        }
        holder = engine::GameObject::Create("TemplateHolder");
        holder->SetActive(false);
        if (engine::GameObject* made = engine::Object::Instantiate(name, holder->transform)) {
            car = made->GetComponent<Car>();
        }
        if (!car) {
            engine::Log::Error("Car: the template \"{}\" has no Car; the power-up keeps the tuning", name);
        }
    }
    ~TemplateCar() {
        if (holder) {
            engine::Object::DestroyImmediate(holder);
        }
    }
    TemplateCar(const TemplateCar&) = delete;
    TemplateCar& operator=(const TemplateCar&) = delete;

    Car* car = nullptr;

private:
    engine::GameObject* holder = nullptr;
};

} // namespace

void Car::DescribePowerUps(engine::FieldList<Car>& f) {
    f.Field("copGraphicsParent", &Car::copGraphicsParent)
        .Field("carsGraphicsParent", &Car::carsGraphicsParent)
        .Field("particlesParent", &Car::particlesParent)
        .Field("magnetParticles", &Car::magnetParticles)
        .Field("brushUpParticles", &Car::brushUpParticles)
        .Field("turboParticles", &Car::turboParticles)
        .Field("turboShield", &Car::turboShield)
        .Field("invisibilityParticles", &Car::invisibilityParticles)
        .Field("myFrontCollider", &Car::myFrontCollider)
        .Field("myObjectCollider", &Car::myObjectCollider)
        .Field("myCollider", &Car::myCollider)
        .Field("myCollectableCollider", &Car::myCollectableCollider)
        .Field("brushSize", &Car::brushSize)
        .Field("brushPS", &Car::brushPS)
        .Field("isTank", &Car::isTank);
}

void Car::AwakePowerUps() {
    ConfigureMyColliders();
    originalBrushSize = engine::Vector3(brushSize.x, brushSize.y, 0);
    if (engine::ParticleSystem* ps = brushPS.Get()) {
        brushPSOriginalSize = ps->main.startSize;
    }
    if (engine::Transform* body = myGraphicsParent.Get()) {
        myGraphicsOriginalSize = body->localScale();
    }
    if (std::filesystem::exists(engine::Paths::AssetsDir() / "templates" / "LightningParticle.json")) {
        if (engine::GameObject* fx = engine::Object::Instantiate("LightningParticle", transform)) {
            fx->transform->SetLocalPosition(engine::Vector3(0, 0.8f, 0));
            freezeParticle = fx->GetComponentInChildren<engine::ParticleSystem>(true);
            SetEmission(freezeParticle.Get(), false);
        }
    }
}

void Car::StartPowerUps() {
    SaveOriginalSettings();
    if (myCachedRenderers.empty()) {
        if (engine::Transform* body = myGraphicsParent.Get()) {
            for (engine::MeshRenderer* r :
                 body->gameObject->GetComponentsInChildren<engine::MeshRenderer>(true)) {
                myCachedRenderers.emplace_back(r);
            }
        }
    }
    SetAllActiveGraphicsChilds(false);
    SwitchGraphicsTransforms(myGraphicsParent.Get());
    SetCachedRenderersAlpha(1);
}

// ---- Shared building blocks

void Car::ConfigureMyColliders() {
    if (engine::BoxCollider* c = myCollider.Get()) {
        myColliderOriginalCenter = c->center;
        myColliderOriginalSize = c->size;
    }
    if (engine::BoxCollider* c = myFrontCollider.Get()) {
        myFrontColliderOriginalCenter = c->center;
        myFrontColliderOriginalSize = c->size;
    }
    if (engine::BoxCollider* c = myObjectCollider.Get()) {
        myObjectColliderOriginalSize = c->size;
    }
    if (engine::BoxCollider* c = myCollectableCollider.Get()) {
        myCollectableColliderOriginalSize = c->size;
    }
}

void Car::ResetColliders() {
    if (engine::BoxCollider* c = myCollider.Get()) {
        c->size = myColliderOriginalSize;
    }
    if (engine::BoxCollider* c = myCollectableCollider.Get()) {
        c->size = myCollectableColliderOriginalSize;
    }
    if (engine::BoxCollider* c = myObjectCollider.Get()) {
        c->size = myObjectColliderOriginalSize;
    }
    if (engine::BoxCollider* c = myFrontCollider.Get()) {
        c->center = myFrontColliderOriginalCenter;
        c->size = myFrontColliderOriginalSize;
    }
}

void Car::SaveOriginalSettings() {
    carOriginalSettings = {fuelConsumption,
                           fuelCapacity,
                           power,
                           maxSpeed,
                           speedWhenSteering,
                           accelerateLerp,
                           steerStrength,
                           steerLerp,
                           maxSlide,
                           slidePower,
                           maxLeanAngle,
                           leanPower,
                           extraSteer,
                           obstacleHitRecovery,
                           damageHitRecovery,
                           carOriginalSettings.fireLocalPosition};
}

namespace {

template <typename From> void TakeTuning(Car& to, const From& from) {
    const float oldCapacity = to.fuelCapacity;
    to.fuelConsumption = from.fuelConsumption;
    to.fuelCapacity = from.fuelCapacity;
    to.power = from.power;
    to.maxSpeed = from.maxSpeed;
    to.speedWhenSteering = from.speedWhenSteering;
    to.accelerateLerp = from.accelerateLerp;
    to.steerStrength = from.steerStrength;
    to.steerLerp = from.steerLerp;
    to.maxSlide = from.maxSlide;
    to.slidePower = from.slidePower;
    to.maxLeanAngle = from.maxLeanAngle;
    to.leanPower = from.leanPower;
    to.extraSteer = from.extraSteer;
    to.obstacleHitRecovery = from.obstacleHitRecovery;
    to.damageHitRecovery = from.damageHitRecovery;
    // The tank keeps its share of fuel.
    if (oldCapacity > 0) {
        to.currentFuel = to.currentFuel / oldCapacity * to.fuelCapacity;
    }
}

} // namespace

void Car::CopyCarPreferences(const Car& copyFrom) {
    TakeTuning(*this, copyFrom);
}

void Car::RestoreOriginalCarPreferences() {
    TakeTuning(*this, carOriginalSettings);
}

void Car::SetActiveGraphicsChild(engine::Transform* body, bool state) {
    if (!body) {
        return;
    }
    for (engine::Transform* child : *body) {
        child->gameObject->SetActive(state);
    }
}

void Car::SetAllActiveGraphicsChilds(bool state) {
    SetActiveGraphicsChild(myGraphicsParent.Get(), state);
    SetActiveGraphicsChild(copGraphicsParent.Get(), state);
    for (const SuperSwitchData& data : carsGraphicsParent) {
        SetActiveGraphicsChild(data.carGraphics.Get(), state);
    }
}

void Car::SwitchGraphicsTransforms(engine::Transform* body) {
    SetActiveGraphicsChild(body, true);
    currentGraphicsParent = body;
    FindBodyParts();
}

void Car::ScaleBody(engine::Transform* body, engine::Vector3 from, engine::Vector3 to, bool reverse) {
    if (!body) {
        return;
    }
    if (ScaleObject* scaler = body->gameObject->GetComponent<ScaleObject>()) {
        scaler->Scale(from, to, reverse);
    } else {
        body->SetLocalScale(to);
    }
}

void Car::ScaleAllGraphicsParents(engine::Vector3 from, engine::Vector3 to, bool reverse) {
    ScaleBody(particlesParent.Get(), from, to, reverse);
    ScaleBody(myGraphicsParent.Get(), from, to, reverse);
    ScaleBody(copGraphicsParent.Get(), from, to, reverse);
    for (const SuperSwitchData& data : carsGraphicsParent) {
        ScaleBody(data.carGraphics.Get(), from, to, reverse);
    }
}

bool Car::IsAnyScalablePowerupActive() const {
    return micromachineActive || brushUpActive || (!IsMultiplayerRound() && isInvisible);
}

void Car::SetCachedRenderersAlpha(float alpha) {
    for (engine::MeshRenderer* renderer : myCachedRenderers) {
        if (renderer) {
            if (const auto& material = renderer->material()) {
                material->SetFloat("_Alpha", alpha);
            }
        }
    }
}

void Car::SetVisibleParticles(bool state) {
    if (turboActive) {
        for (const auto& ps : turboParticles) {
            SetEmission(ps.Get(), state);
        }
    }
    if (brushUpActive) {
        SetEmission(brushUpParticles.Get(), state);
    }
}

void Car::CacheAllCollectables(const std::vector<Collectable*>& cached) {
    allCollectables.assign(cached.begin(), cached.end());
}

// ---- Per frame

void Car::UpdatePowerUps(float dt) {
    const float C = GameSettings::DELTA_TIME_COEFF;
    if (cashOMagnetEnabled) {
        const float reach = 15 + 3 * Upgrade(AchievementType::magnetSizeBonus);
        const float pull = engine::Mathf::Clamp01(8 * dt * C);
        const engine::Vector3 at = transform->position();
        for (const engine::Ref<Collectable>& ref : allCollectables) {
            Collectable* c = ref.Get();
            if (!c) {
                continue;
            }
            const engine::Vector3 from = c->transform->position();
            if ((at - from).magnitude() < reach) {
                c->transform->SetPosition(from + (at - from) * pull);
            }
        }
    }
    if (isInvisible || invisibilityAlpha < 1) {
        if (isInvisible && invisibilityAlpha > 0.3f) {
            invisibilityAlpha -= 3 * dt * C;
        } else if (!isInvisible) {
            invisibilityAlpha += 3 * dt * C;
        }
        invisibilityAlpha = engine::Mathf::Clamp01(invisibilityAlpha);
        SetCachedRenderersAlpha(invisibilityAlpha);
    }
    if (isFreezeActive) {
        StopCarSlowly(dt);
    }
}

// ---- CopFreezer (team match)

void Car::ActivateFreeze() {
    isFreezeActive = true;
    SetEmission(freezeParticle.Get(), true);
}

void Car::DeactivateFreeze() {
    isFreezeActive = false;
    SetEmission(freezeParticle.Get(), false);
    targetAccelerate = 1;
    maxSpeed = maxSpeedOriginal;
    speedWhenSteering = speedWhenSteeringOriginal;
}

// ---- CopTime: the car becomes a police car

void Car::ActivateCopTime() {
    copTimeActive = true;
    if (engine::BoxCollider* c = myCollider.Get()) {
        c->center = engine::Vector3(0, 0.6f, 0.1f);
        c->size = engine::Vector3(1.48f, 1.1f, 3.49f);
    }
    if (engine::BoxCollider* c = myFrontCollider.Get()) {
        c->center = engine::Vector3(0, 0.5f, 1.65f);
        c->size = engine::Vector3(1.42f, 1, 0.6f);
    }
    {
        TemplateCar cop(COP_TIME_CAR);
        if (cop.car) {
            CopyCarPreferences(*cop.car);
        }
    }
    SetAllActiveGraphicsChilds(false);
    SwitchGraphicsTransforms(copGraphicsParent.Get());
    ScaleAllGraphicsParents(engine::Vector3::zero, engine::Vector3::one, false);
}

void Car::DeactivateCopTime() {
    copTimeActive = false;
    RestoreOriginalCarPreferences();
    if (engine::BoxCollider* c = myCollider.Get()) {
        c->center = myColliderOriginalCenter;
        c->size = myColliderOriginalSize;
    }
    if (engine::BoxCollider* c = myFrontCollider.Get()) {
        c->center = myFrontColliderOriginalCenter;
        c->size = myFrontColliderOriginalSize;
    }
    SetAllActiveGraphicsChilds(false);
    SwitchGraphicsTransforms(myGraphicsParent.Get());
    if (!IsAnyScalablePowerupActive()) {
        const engine::Vector3 now = myGraphicsParent ? myGraphicsParent->localScale() : engine::Vector3::one;
        ScaleAllGraphicsParents(now, myGraphicsOriginalSize, true);
        ResetColliders();
    }
    if (engine::BoxCollider* c = myObjectCollider.Get()) {
        c->gameObject->tag = isLocalTeam ? "ObjectCollider" : "EnemyTeamObjectCollider";
    }
    PlayPowerUpSound(MusicManager::SoundType::PUPEnd);
}

// ---- Micromachine: smaller and faster

void Car::ActivateMicromachine() {
    micromachineActive = true;
    const float b = Upgrade(AchievementType::micromachineSizeBonus);
    const float look = 0.5f - b;
    const float box = 0.5f + b;
    const engine::Vector3 now = myGraphicsParent ? myGraphicsParent->localScale() : engine::Vector3::one;
    ScaleAllGraphicsParents(now, engine::Vector3(look, look, look), false);
    if (engine::BoxCollider* c = myCollider.Get()) {
        c->size = static_cast<engine::Vector3>(c->size) * box;
    }
    if (engine::BoxCollider* c = myCollectableCollider.Get()) {
        c->size = static_cast<engine::Vector3>(c->size) * box;
    }
    if (engine::BoxCollider* c = myFrontCollider.Get()) {
        const engine::Vector3 size = c->size;
        c->center = engine::Vector3(0, 0.5f, box * static_cast<const engine::Vector3&>(c->center).z * 0.75f);
        c->size = engine::Vector3(size.x * box, size.y * box, size.z);
    }
    maxSpeed *= 1.2f;
    speedWhenSteering *= 1.2f;
}

void Car::DeactivateMicromachine() {
    micromachineActive = false;
    if (!IsAnyScalablePowerupActive()) {
        const engine::Vector3 now = myGraphicsParent ? myGraphicsParent->localScale() : engine::Vector3::one;
        ScaleAllGraphicsParents(now, myGraphicsOriginalSize, true);
        ResetColliders();
    }
    PlayPowerUpSound(MusicManager::SoundType::PUPEnd);
    maxSpeed = maxSpeedOriginal;
    speedWhenSteering = speedWhenSteeringOriginal;
}

// ---- BrushUP: a bigger car with a bigger brush

void Car::ActivateBrushUp() {
    brushUpActive = true;
    const float b = Upgrade(AchievementType::brushUPSizeBonus);
    const float a = 1.5f + b;
    const engine::Vector3 now = myGraphicsParent ? myGraphicsParent->localScale() : engine::Vector3::one;
    ScaleAllGraphicsParents(now, engine::Vector3(a, a, a), false);
    for (engine::BoxCollider* c : {myCollider.Get(), myCollectableCollider.Get()}) {
        if (c) {
            c->size = Scaled(c->size, a, 1, a);
        }
    }
    brushSize = brushSize * (2 + b);
    if (engine::ParticleSystem* ps = brushPS.Get()) {
        ps->main.startSize *= 2 + b;
    }
    SetEmission(brushUpParticles.Get(), true);
    if (engine::BoxCollider* c = myObjectCollider.Get()) {
        c->size = static_cast<engine::Vector3>(c->size) * a;
    }
    PlayPowerUpSound(MusicManager::SoundType::PUPBrushUP);
}

void Car::DeactivateBrushUp() {
    brushUpActive = false;
    if (!IsAnyScalablePowerupActive()) {
        const engine::Vector3 now = myGraphicsParent ? myGraphicsParent->localScale() : engine::Vector3::one;
        ScaleAllGraphicsParents(now, myGraphicsOriginalSize, true);
        ResetColliders();
    }
    if (engine::ParticleSystem* ps = brushPS.Get()) {
        ps->main.startSize = brushPSOriginalSize;
    }
    brushSize = engine::Vector2(originalBrushSize.x, originalBrushSize.y);
    SetEmission(brushUpParticles.Get(), false);
    PlayPowerUpSound(MusicManager::SoundType::PUPEnd);
}

// ---- SuperSwitch: another car at random

void Car::ActivateSuperSwitch() {
    if (MusicManager* music = MusicManager::Instance()) {
        music->PlayPowerUPSound(MusicManager::SoundType::BuyCar);
    }
    const int n = static_cast<int>(carsGraphicsParent.size());
    // Without alternative bodies there is nothing to draw from: the car stays as it is.
    if (n >= 1) {
        engine::Random::InitState(static_cast<int32_t>(engine::Time::realtimeSinceStartup));
        const int a = engine::Random::Range(0, n);
        const int b = engine::Random::Range(0, n);
        const SuperSwitchData& first = carsGraphicsParent[static_cast<size_t>(a)];
        const SuperSwitchData& second = carsGraphicsParent[static_cast<size_t>(b)];
        const bool ownBody = !first.carResourceName.empty() &&
                             gameObject->name.find(first.carResourceName) != std::string::npos;
        const SuperSwitchData& chosen =
            ownBody || second.carResourceName.find("Titan") != std::string::npos ? second : first;
        TemplateCar other(chosen.carResourceName);
        if (other.car) {
            CopyCarPreferences(*other.car);
            SetAllActiveGraphicsChilds(false);
            SwitchGraphicsTransforms(chosen.carGraphics.Get());
            ScaleAllGraphicsParents(engine::Vector3::zero, engine::Vector3::one, false);
            auto take = [](engine::BoxCollider* to, engine::BoxCollider* from, bool center) {
                if (to && from) {
                    if (center) {
                        to->center = static_cast<engine::Vector3>(from->center);
                    }
                    to->size = static_cast<engine::Vector3>(from->size);
                }
            };
            take(myCollectableCollider.Get(), other.car->myCollectableCollider.Get(), false);
            take(myCollider.Get(), other.car->myCollider.Get(), true);
            take(myObjectCollider.Get(), other.car->myObjectCollider.Get(), false);
            take(myFrontCollider.Get(), other.car->myFrontCollider.Get(), true);
            if (chosen.carResourceName.find("Titan") != std::string::npos) {
                // A tank for a while; the damage step stays as it was.
                tankUpdate = true;
                hitsToZeroHealth = 100;
            }
        }
    }
    superSwitchActive = true;
}

void Car::DeactivateSuperSwitch() {
    RestoreOriginalCarPreferences();
    SetAllActiveGraphicsChilds(false);
    SwitchGraphicsTransforms(myGraphicsParent.Get());
    ScaleAllGraphicsParents(engine::Vector3::zero, engine::Vector3::one, false);
    PlayPowerUpSound(MusicManager::SoundType::PUPEnd);
    if (engine::BoxCollider* c = myCollider.Get()) {
        c->center = myColliderOriginalCenter;
        c->size = myColliderOriginalSize;
    }
    if (engine::BoxCollider* c = myFrontCollider.Get()) {
        c->center = myFrontColliderOriginalCenter;
        c->size = myFrontColliderOriginalSize;
    }
    if (engine::BoxCollider* c = myObjectCollider.Get()) {
        c->size = myObjectColliderOriginalSize;
    }
    if (engine::BoxCollider* c = myCollectableCollider.Get()) {
        c->size = myCollectableColliderOriginalSize;
    }
    if (!isTank && tankUpdate) {
        hitsToZeroHealth = 50;
        damageStep = 0.02f;
        tankUpdate = false;
    }
    superSwitchActive = false;
}

// ---- CashOMagnet

void Car::EnableCashOMagnet() {
    cashOMagnetEnabled = true;
    SetEmission(magnetParticles.Get(), true);
}

void Car::DisableCashOMagnet() {
    cashOMagnetEnabled = false;
    SetEmission(magnetParticles.Get(), false);
    PlayPowerUpSound(MusicManager::SoundType::PUPEnd);
}

// ---- Turbo

void Car::ActivateTurbo() {
    turboActive = true;
    isInvincible = true;
    maxSpeed *= 1.5f;
    speedWhenSteering *= 1.5f;
    for (const auto& ps : turboParticles) {
        SetEmission(ps.Get(), true);
    }
    if (engine::GameObject* shield = turboShield.Get()) {
        shield->SetActive(true);
    }
    PlayPowerUpSound(MusicManager::SoundType::PUPTurbo);
}

void Car::DeactivateTurbo() {
    turboActive = false;
    isInvincible = false;
    maxSpeed = maxSpeedOriginal;
    speedWhenSteering = speedWhenSteeringOriginal;
    for (const auto& ps : turboParticles) {
        SetEmission(ps.Get(), false);
    }
    if (engine::GameObject* shield = turboShield.Get()) {
        shield->SetActive(false);
    }
    PlayPowerUpSound(MusicManager::SoundType::PUPEnd);
}

// ---- Invisible

void Car::ActivateInvisibility() {
    isInvisible = true;
    isInvincible = true;
    if (engine::ParticleSystem* ps = invisibilityParticles.Get()) {
        ps->Play();
    }
    gameObject->layer = INVISIBLE_LAYER;
    if (engine::BoxCollider* c = myFrontCollider.Get()) {
        c->gameObject->layer = INVISIBLE_LAYER;
    }
    PlayPowerUpSound(MusicManager::SoundType::PUPInvisibility);
}

void Car::DeactivateInvisibility() {
    isInvisible = false;
    isInvincible = false;
    if (!IsAnyScalablePowerupActive()) {
        if (!isLocal) {
            const engine::Vector3 now =
                myGraphicsParent ? myGraphicsParent->localScale() : engine::Vector3::one;
            ScaleAllGraphicsParents(now, engine::Vector3::one, false);
        }
        ResetColliders();
    }
    if (!isLocal) {
        SetVisibleParticles(true);
    }
    gameObject->layer = 0;
    if (engine::BoxCollider* c = myFrontCollider.Get()) {
        c->gameObject->layer = 0;
    }
    PlayPowerUpSound(MusicManager::SoundType::PUPEnd);
}

} // namespace quillory
