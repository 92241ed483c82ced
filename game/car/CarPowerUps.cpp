/*
 * Switches a car's power-ups on and off by changing its tuning, collision boxes, visible body,
 * particles and layers in place. Awake and Start record the car's own values, and ending a
 * power-up goes back to recorded ones. CopTime and SuperSwitch borrow the tuning of another car
 * template and show another body, while the others work on what the car already has. Size is
 * shared between several power-ups, so one that ends clears its flag first and resets the size
 * only when no other still needs it. Update carries the effects that run over time: magnet, fading
 * and freezing.
 */
#include "game/car/CarPowerUps.h"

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
#include "game/settings/AchievementsPreferences.h"
#include "game/settings/GameSettings.h"
#include "game/utility/FollowTransform.h"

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

// Switching off stops new particles but leaves the system playing, and switching on starts it only
// if it is not playing yet, so repeated calls do not restart the effect.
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
    // Every failure leaves car null, which callers must test before copying from it. The holder
    // may exist all the same, and the destructor takes it away.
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
    // Pointers into the template die here, so all copying must be done while the TemplateCar is in
    // scope.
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

// Records the box and body sizes, so it has to run before anything changes them. The lightning
// effect is optional: without its template the freeze works with no particles, and with it they
// start switched off.
void CarPowerUps::Awake() {
    ConfigureMyColliders();
    if (engine::Transform* body = car.myGraphicsParent.Get()) {
        myGraphicsOriginalSize = body->localScale();
    }
    if (std::filesystem::exists(engine::Paths::AssetsDir() / "templates" / "LightningParticle.json")) {
        if (engine::GameObject* fx = engine::Object::Instantiate("LightningParticle", car.transform)) {
            fx->transform->SetLocalPosition(engine::Vector3(0, 0.8f, 0));
            freezeParticle = fx->GetComponentInChildren<engine::ParticleSystem>(true);
            SetEmission(freezeParticle.Get(), false);
        }
    }
}

void CarPowerUps::Start() {
    // The cast copies just the CarTuning part of the car. It must happen before the first
    // power-up, or RestoreOriginalCarPreferences would bring back borrowed values.
    carOriginalSettings = static_cast<const CarTuning&>(car);
    if (engine::ParticleSystem* fire = car.fireParticles.Get()) {
        originalFirePosition = fire->transform->localPosition();
    }
    if (car.myCachedRenderers.empty()) {
        if (engine::Transform* body = car.myGraphicsParent.Get()) {
            car.CacheRenderers(body->gameObject);
        }
    }
    // All bodies are hidden first and the car's own is shown after, since the reverse order would
    // hide it again.
    SetAllActiveGraphicsChilds(false);
    SwitchGraphicsTransforms(car.myGraphicsParent.Get());
    SetCachedRenderersAlpha(1);
}

// ---- Shared building blocks

void CarPowerUps::ConfigureMyColliders() {
    // Centres are recorded for the main and front boxes alone, because no power-up here moves the
    // centre of the other two.
    if (engine::BoxCollider* c = car.myCollider.Get()) {
        myColliderOriginalCenter = c->center;
        myColliderOriginalSize = c->size;
    }
    if (engine::BoxCollider* c = car.myFrontCollider.Get()) {
        myFrontColliderOriginalCenter = c->center;
        myFrontColliderOriginalSize = c->size;
    }
    if (engine::BoxCollider* c = car.myObjectCollider.Get()) {
        myObjectColliderOriginalSize = c->size;
    }
    if (engine::BoxCollider* c = car.myCollectableCollider.Get()) {
        myCollectableColliderOriginalSize = c->size;
    }
}

// The centre of myCollider is left alone here; CopTime and SuperSwitch, which move it, put it back
// themselves.
void CarPowerUps::ResetColliders() {
    if (engine::BoxCollider* c = car.myCollider.Get()) {
        c->size = myColliderOriginalSize;
    }
    if (engine::BoxCollider* c = car.myCollectableCollider.Get()) {
        c->size = myCollectableColliderOriginalSize;
    }
    if (engine::BoxCollider* c = car.myObjectCollider.Get()) {
        c->size = myObjectColliderOriginalSize;
    }
    if (engine::BoxCollider* c = car.myFrontCollider.Get()) {
        c->center = myFrontColliderOriginalCenter;
        c->size = myFrontColliderOriginalSize;
    }
}

void CarPowerUps::TakeTuning(const CarTuning& from, engine::Vector3 firePosition) {
    // The old capacity has to be read before the next line overwrites it. With 20 of 50 in the
    // tank and a new capacity of 80, the fuel becomes 20 / 50 * 80 = 32. An old capacity of zero
    // leaves the fuel as it was.
    const float oldCapacity = car.fuelCapacity;
    static_cast<CarTuning&>(car) = from;
    // The tank keeps its share of fuel.
    if (oldCapacity > 0) {
        car.currentFuel = car.currentFuel / oldCapacity * car.fuelCapacity;
    }
    // A damaged car burns where the body it wears has its engine.
    if (engine::ParticleSystem* fire = car.fireParticles.Get()) {
        fire->transform->SetLocalPosition(firePosition);
    }
}

void CarPowerUps::CopyCarPreferences(const Car& from) {
    const engine::ParticleSystem* fire = from.fireParticles.Get();
    TakeTuning(from, fire ? fire->transform->localPosition() : originalFirePosition);
}

void CarPowerUps::RestoreOriginalCarPreferences() {
    TakeTuning(carOriginalSettings, originalFirePosition);
}

// Works on the children and leaves the body object itself as it is, so a hidden body can still be
// scaled.
void CarPowerUps::SetActiveGraphicsChild(engine::Transform* body, bool state) {
    if (!body) {
        return;
    }
    for (engine::Transform* child : *body) {
        child->gameObject->SetActive(state);
    }
}

void CarPowerUps::SetAllActiveGraphicsChilds(bool state) {
    SetActiveGraphicsChild(car.myGraphicsParent.Get(), state);
    SetActiveGraphicsChild(car.copGraphicsParent.Get(), state);
    for (const Car::SuperSwitchData& data : car.carsGraphicsParent) {
        SetActiveGraphicsChild(data.carGraphics.Get(), state);
    }
}

// Expects the other bodies to be hidden already, as it only shows the new one. The new parent is
// stored before FindBodyParts runs, so the search can go by the body now worn.
void CarPowerUps::SwitchGraphicsTransforms(engine::Transform* body) {
    SetActiveGraphicsChild(body, true);
    car.currentGraphicsParent = body;
    car.FindBodyParts();
}

// The from and reverse values matter only when the body has a ScaleObject; without one the size
// jumps straight to the target.
void CarPowerUps::ScaleBody(engine::Transform* body, engine::Vector3 from, engine::Vector3 to, bool reverse) {
    if (!body) {
        return;
    }
    if (ScaleObject* scaler = body->gameObject->GetComponent<ScaleObject>()) {
        scaler->Scale(from, to, reverse);
    } else {
        body->SetLocalScale(to);
    }
}

// Hidden bodies are scaled along with the visible one, so a switch of body in between does not
// show an old size.
void CarPowerUps::ScaleAllGraphicsParents(engine::Vector3 from, engine::Vector3 to, bool reverse) {
    ScaleBody(car.particlesParent.Get(), from, to, reverse);
    ScaleBody(car.myGraphicsParent.Get(), from, to, reverse);
    ScaleBody(car.copGraphicsParent.Get(), from, to, reverse);
    for (const Car::SuperSwitchData& data : car.carsGraphicsParent) {
        ScaleBody(data.carGraphics.Get(), from, to, reverse);
    }
}

engine::Vector3 CarPowerUps::BodyScale() const {
    return car.myGraphicsParent ? car.myGraphicsParent->localScale() : engine::Vector3::one;
}

// Callers clear their own flag before asking, or they would count themselves and never reset the
// size. If Micromachine ends while BrushUp runs, this is true and the reset is left to BrushUp.
bool CarPowerUps::IsAnyScalablePowerupActive() const {
    return car.micromachineActive || car.brushUpActive || (!IsMultiplayerRound() && car.isInvisible);
}

void CarPowerUps::SetCachedRenderersAlpha(float alpha) {
    for (engine::MeshRenderer* renderer : car.myCachedRenderers) {
        if (renderer) {
            if (const auto& material = renderer->material()) {
                material->SetFloat("_Alpha", alpha);
            }
        }
    }
}

// Touches the particles of running power-ups only, so making the car visible again does not light
// effects that are off.
void CarPowerUps::SetVisibleParticles(bool state) {
    if (car.turboActive) {
        for (const auto& ps : car.turboParticles) {
            SetEmission(ps.Get(), state);
        }
    }
    if (car.brushUpActive) {
        SetEmission(car.brushUpParticles.Get(), state);
    }
}

// ---- Per frame

void CarPowerUps::Update(float dt) {
    const float C = GameSettings::DELTA_TIME_COEFF;
    if (car.cashOMagnetEnabled) {
        Car::magnetStep.Invoke(car, dt);
    }
    // The second test keeps the fade going after invisibility ends until alpha is back at 1. Going
    // down, the fade stops once alpha is no longer above 0.3, so it can land slightly lower: in
    // steps of 0.06 it passes 0.34 and rests at 0.28.
    if (car.isInvisible || invisibilityAlpha < 1) {
        if (car.isInvisible && invisibilityAlpha > 0.3f) {
            invisibilityAlpha -= 3 * dt * C;
        } else if (!car.isInvisible) {
            invisibilityAlpha += 3 * dt * C;
        }
        invisibilityAlpha = engine::Mathf::Clamp01(invisibilityAlpha);
        SetCachedRenderersAlpha(invisibilityAlpha);
    }
    if (car.isFreezeActive) {
        car.condition.StopCarSlowly(dt);
    }
}

// ---- CopFreezer (team match)

void CarPowerUps::ActivateFreeze() {
    // The flag is what slows the car: Update calls the braking on each frame while it is set.
    car.isFreezeActive = true;
    SetEmission(freezeParticle.Get(), true);
}

void CarPowerUps::DeactivateFreeze() {
    car.isFreezeActive = false;
    SetEmission(freezeParticle.Get(), false);
    car.targetAccelerate = 1;
    car.maxSpeed = car.maxSpeedOriginal;
    car.speedWhenSteering = car.speedWhenSteeringOriginal;
}

// ---- CopTime: the car becomes a police car

void CarPowerUps::ActivateCopTime() {
    car.copTimeActive = true;
    if (engine::BoxCollider* c = car.myCollider.Get()) {
        c->center = engine::Vector3(0, 0.6f, 0.1f);
        c->size = engine::Vector3(1.48f, 1.1f, 3.49f);
    }
    if (engine::BoxCollider* c = car.myFrontCollider.Get()) {
        c->center = engine::Vector3(0, 0.5f, 1.65f);
        c->size = engine::Vector3(1.42f, 1, 0.6f);
    }
    {
        // The inner block drops the template as soon as its tuning is copied. If it cannot be
        // read, the car still gets the police body and boxes but drives with the tuning it had.
        TemplateCar cop(Car::COP_TIME_CAR);
        if (cop.car) {
            CopyCarPreferences(*cop.car);
        }
    }
    SetAllActiveGraphicsChilds(false);
    SwitchGraphicsTransforms(car.copGraphicsParent.Get());
    ScaleAllGraphicsParents(engine::Vector3::zero, engine::Vector3::one, false);
}

void CarPowerUps::DeactivateCopTime() {
    car.copTimeActive = false;
    RestoreOriginalCarPreferences();
    if (engine::BoxCollider* c = car.myCollider.Get()) {
        c->center = myColliderOriginalCenter;
        c->size = myColliderOriginalSize;
    }
    if (engine::BoxCollider* c = car.myFrontCollider.Get()) {
        c->center = myFrontColliderOriginalCenter;
        c->size = myFrontColliderOriginalSize;
    }
    SetAllActiveGraphicsChilds(false);
    SwitchGraphicsTransforms(car.myGraphicsParent.Get());
    if (!IsAnyScalablePowerupActive()) {
        const engine::Vector3 now = BodyScale();
        ScaleAllGraphicsParents(now, myGraphicsOriginalSize, true);
        ResetColliders();
    }
    if (engine::BoxCollider* c = car.myObjectCollider.Get()) {
        c->gameObject->tag = car.isLocalTeam ? "ObjectCollider" : "EnemyTeamObjectCollider";
    }
    PlayPowerUpSound(MusicManager::SoundType::PUPEnd);
}

// ---- Micromachine: smaller and faster

void CarPowerUps::ActivateMicromachine() {
    car.micromachineActive = true;
    const float b = Upgrade(AchievementType::micromachineSizeBonus);
    // The bonus pulls the two factors apart: with 0.1 the bodies shrink to 0.4 while the boxes are
    // multiplied by 0.6.
    const float look = 0.5f - b;
    const float box = 0.5f + b;
    const engine::Vector3 now = BodyScale();
    ScaleAllGraphicsParents(now, engine::Vector3(look, look, look), false);
    if (engine::BoxCollider* c = car.myCollider.Get()) {
        // Boxes are multiplied from their present size, so this adds to whatever another power-up
        // has done, whereas the body scale is set to a fixed value.
        c->size = static_cast<engine::Vector3>(c->size) * box;
    }
    if (engine::BoxCollider* c = car.myCollectableCollider.Get()) {
        c->size = static_cast<engine::Vector3>(c->size) * box;
    }
    if (engine::BoxCollider* c = car.myFrontCollider.Get()) {
        const engine::Vector3 size = c->size;
        // The front box moves in with the smaller car: from z 1.6 and no bonus, 0.5 * 1.6 * 0.75
        // gives 0.6. Its length along z stays.
        c->center = engine::Vector3(0, 0.5f, box * static_cast<const engine::Vector3&>(c->center).z * 0.75f);
        c->size = engine::Vector3(size.x * box, size.y * box, size.z);
    }
    car.maxSpeed *= 1.2f;
    car.speedWhenSteering *= 1.2f;
}

void CarPowerUps::DeactivateMicromachine() {
    car.micromachineActive = false;
    if (!IsAnyScalablePowerupActive()) {
        const engine::Vector3 now = BodyScale();
        ScaleAllGraphicsParents(now, myGraphicsOriginalSize, true);
        ResetColliders();
    }
    PlayPowerUpSound(MusicManager::SoundType::PUPEnd);
    car.maxSpeed = car.maxSpeedOriginal;
    car.speedWhenSteering = car.speedWhenSteeringOriginal;
}

// ---- BrushUP: a bigger car with a bigger brush

void CarPowerUps::ActivateBrushUp() {
    car.brushUpActive = true;
    const float b = Upgrade(AchievementType::brushUPSizeBonus);
    // With a bonus of 0.25 the body is scaled to 1.75 and the brush grows by a factor of 2.25.
    const float a = 1.5f + b;
    const engine::Vector3 now = BodyScale();
    ScaleAllGraphicsParents(now, engine::Vector3(a, a, a), false);
    for (engine::BoxCollider* c : {car.myCollider.Get(), car.myCollectableCollider.Get()}) {
        if (c) {
            c->size = Scaled(c->size, a, 1, a);
        }
    }
    car.brushSize = car.brushSize * (2 + b);
    if (engine::ParticleSystem* ps = car.brushPS.Get()) {
        ps->main.startSize *= 2 + b;
    }
    SetEmission(car.brushUpParticles.Get(), true);
    if (engine::BoxCollider* c = car.myObjectCollider.Get()) {
        c->size = static_cast<engine::Vector3>(c->size) * a;
    }
    PlayPowerUpSound(MusicManager::SoundType::PUPBrushUP);
}

void CarPowerUps::DeactivateBrushUp() {
    car.brushUpActive = false;
    if (!IsAnyScalablePowerupActive()) {
        const engine::Vector3 now = BodyScale();
        ScaleAllGraphicsParents(now, myGraphicsOriginalSize, true);
        ResetColliders();
    }
    // The brush is put back outside the size test above, so it returns to normal even while
    // another power-up holds the body's size.
    car.brush.RestoreSize();
    SetEmission(car.brushUpParticles.Get(), false);
    PlayPowerUpSound(MusicManager::SoundType::PUPEnd);
}

// ---- SuperSwitch: another car at random

void CarPowerUps::ActivateSuperSwitch() {
    if (MusicManager* music = MusicManager::Instance()) {
        music->PlayPowerUPSound(MusicManager::SoundType::BuyCar);
    }
    const int n = static_cast<int>(car.carsGraphicsParent.size());
    // Without alternative bodies there is nothing to draw from: the car stays as it is.
    if (n >= 1) {
        engine::Random::InitState(static_cast<int32_t>(engine::Time::realtimeSinceStartup));
        // Two draws: the second replaces the first when the first is the car's own body or the
        // second is a "Titan". With four bodies, one of them a Titan, another kind of car gets it
        // in 7 of 16 cases: 4 where the second draw is the Titan and 3 where only the first is.
        const int a = engine::Random::Range(0, n);
        const int b = engine::Random::Range(0, n);
        const Car::SuperSwitchData& first = car.carsGraphicsParent[static_cast<size_t>(a)];
        const Car::SuperSwitchData& second = car.carsGraphicsParent[static_cast<size_t>(b)];
        // Any string contains the empty string, so without the first test an entry with no name
        // would pass for the car's own body.
        const bool ownBody = !first.carResourceName.empty() &&
                             car.gameObject->name.find(first.carResourceName) != std::string::npos;
        const Car::SuperSwitchData& chosen =
            ownBody || second.carResourceName.find("Titan") != std::string::npos ? second : first;
        // Must outlive the collider copies below, which read from it. When the template fails,
        // tuning, body and boxes all stay as they are.
        TemplateCar other(chosen.carResourceName);
        if (other.car) {
            CopyCarPreferences(*other.car);
            SetAllActiveGraphicsChilds(false);
            SwitchGraphicsTransforms(chosen.carGraphics.Get());
            ScaleAllGraphicsParents(engine::Vector3::zero, engine::Vector3::one, false);
            // A box missing on either side leaves the car's own unchanged. The centre is copied
            // only for the boxes whose centre was recorded, so that it can be put back.
            auto take = [](engine::BoxCollider* to, engine::BoxCollider* from, bool center) {
                if (to && from) {
                    if (center) {
                        to->center = static_cast<engine::Vector3>(from->center);
                    }
                    to->size = static_cast<engine::Vector3>(from->size);
                }
            };
            take(car.myCollectableCollider.Get(), other.car->myCollectableCollider.Get(), false);
            take(car.myCollider.Get(), other.car->myCollider.Get(), true);
            take(car.myObjectCollider.Get(), other.car->myObjectCollider.Get(), false);
            take(car.myFrontCollider.Get(), other.car->myFrontCollider.Get(), true);
            if (chosen.carResourceName.find("Titan") != std::string::npos) {
                // A tank for a while, with the turret of the body it wears; the damage step stays
                // as it was.
                car.StartTank(false);
                // StartTank was told not to look for a turret, because it would search the car's
                // own body, which is hidden now.
                car.FindTankNecessaryTransforms(chosen.carGraphics.Get());
            }
        }
    }
    car.superSwitchActive = true;
}

void CarPowerUps::DeactivateSuperSwitch() {
    RestoreOriginalCarPreferences();
    SetAllActiveGraphicsChilds(false);
    SwitchGraphicsTransforms(car.myGraphicsParent.Get());
    ScaleAllGraphicsParents(engine::Vector3::zero, engine::Vector3::one, false);
    PlayPowerUpSound(MusicManager::SoundType::PUPEnd);
    if (engine::BoxCollider* c = car.myCollider.Get()) {
        c->center = myColliderOriginalCenter;
        c->size = myColliderOriginalSize;
    }
    if (engine::BoxCollider* c = car.myFrontCollider.Get()) {
        c->center = myFrontColliderOriginalCenter;
        c->size = myFrontColliderOriginalSize;
    }
    if (engine::BoxCollider* c = car.myObjectCollider.Get()) {
        c->size = myObjectColliderOriginalSize;
    }
    if (engine::BoxCollider* c = car.myCollectableCollider.Get()) {
        c->size = myCollectableColliderOriginalSize;
    }
    // Here tankUpdate without isTank means the tank was borrowed. The fire loop must stop, and the
    // health and damage numbers are set here because StopTank does not touch them.
    if (!car.isTank && car.tankUpdate) {
        car.StopTank();
        car.hitsToZeroHealth = 50;
        car.damageStep = 0.02f;
    } else if (car.isTank) {
        // A tank that wore another tank's body aims its own turret again.
        car.FindTankNecessaryTransforms(car.myGraphicsParent.Get() ? car.myGraphicsParent.Get()
                                                                   : car.transform);
    }
    car.superSwitchActive = false;
}

// ---- CashOMagnet

void CarPowerUps::EnableCashOMagnet() {
    // The magnet's glow trails the car from outside it, so it lags behind as the car turns.
    if (engine::ParticleSystem* ps = car.magnetParticles.Get()) {
        engine::Transform* glow = ps->transform;
        // After the first use the glow is no longer a child, so later uses do not add a second
        // FollowTransform.
        if (glow->IsChildOf(car.transform)) {
            glow->SetParent(nullptr, true);
            if (auto* follow = glow->gameObject->AddComponent<FollowTransform>()) {
                follow->target = car.transform;
            }
        }
    }
    car.cashOMagnetEnabled = true;
    SetEmission(car.magnetParticles.Get(), true);
}

void CarPowerUps::DisableCashOMagnet() {
    car.cashOMagnetEnabled = false;
    SetEmission(car.magnetParticles.Get(), false);
    PlayPowerUpSound(MusicManager::SoundType::PUPEnd);
}

// ---- Turbo

void CarPowerUps::ActivateTurbo() {
    car.turboActive = true;
    car.isInvincible = true;
    // Multiplies whatever speed is set now, so on top of Micromachine the factor is 1.2 * 1.5 =
    // 1.8.
    car.maxSpeed *= 1.5f;
    car.speedWhenSteering *= 1.5f;
    for (const auto& ps : car.turboParticles) {
        SetEmission(ps.Get(), true);
    }
    if (engine::GameObject* shield = car.turboShield.Get()) {
        shield->SetActive(true);
    }
    PlayPowerUpSound(MusicManager::SoundType::PUPTurbo);
}

void CarPowerUps::DeactivateTurbo() {
    car.turboActive = false;
    car.isInvincible = false;
    car.maxSpeed = car.maxSpeedOriginal;
    car.speedWhenSteering = car.speedWhenSteeringOriginal;
    for (const auto& ps : car.turboParticles) {
        SetEmission(ps.Get(), false);
    }
    if (engine::GameObject* shield = car.turboShield.Get()) {
        shield->SetActive(false);
    }
    PlayPowerUpSound(MusicManager::SoundType::PUPEnd);
}

// ---- Invisible

void CarPowerUps::ActivateInvisibility() {
    // The fading itself happens in Update, which sees the flag and lowers alpha frame by frame.
    car.isInvisible = true;
    car.isInvincible = true;
    if (engine::ParticleSystem* ps = car.invisibilityParticles.Get()) {
        ps->Play();
    }
    // The front box sits on an object with a layer of its own, so both layers are set here and
    // both must go back when the power-up ends.
    car.gameObject->layer = Car::INVISIBLE_LAYER;
    if (engine::BoxCollider* c = car.myFrontCollider.Get()) {
        c->gameObject->layer = Car::INVISIBLE_LAYER;
    }
    PlayPowerUpSound(MusicManager::SoundType::PUPInvisibility);
}

void CarPowerUps::DeactivateInvisibility() {
    car.isInvisible = false;
    car.isInvincible = false;
    if (!IsAnyScalablePowerupActive()) {
        // The local car keeps its scale here. A car that is not local is scaled to one and, below,
        // gets the particles of its running power-ups lit again.
        if (!car.isLocal) {
            const engine::Vector3 now = BodyScale();
            ScaleAllGraphicsParents(now, engine::Vector3::one, false);
        }
        ResetColliders();
    }
    if (!car.isLocal) {
        SetVisibleParticles(true);
    }
    car.gameObject->layer = 0;
    if (engine::BoxCollider* c = car.myFrontCollider.Get()) {
        c->gameObject->layer = 0;
    }
    PlayPowerUpSound(MusicManager::SoundType::PUPEnd);
}

} // namespace quillory
