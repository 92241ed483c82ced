#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Vector3.h"
#include "game/car/CarTuning.h"

namespace engine {
class ParticleSystem;
class Transform;
} // namespace engine

namespace quillory {

class Car;

// What each power-up does to a player car when it starts and ends, and the per-frame effects of
// the magnet, the invisibility fade and the freeze. Several can run at once: the body scale and
// the colliders return only when no scaling effect remains, the speed limits always return to
// their values at creation and the tuning to the values saved when the car started.
class CarPowerUps {
public:
    explicit CarPowerUps(Car& car) : car(car) {}

    // At creation: the colliders and body as authored, and the freeze effect.
    void Awake();
    // When the car starts: the tuning to return to, all bodies hidden but the normal one.
    void Start();
    // Every frame: the magnet, the invisibility fade and the freeze.
    void Update(float dt);

    void ActivateFreeze();
    void DeactivateFreeze();
    void ActivateCopTime();
    void DeactivateCopTime();
    void ActivateMicromachine();
    void DeactivateMicromachine();
    void ActivateBrushUp();
    void DeactivateBrushUp();
    void ActivateSuperSwitch();
    void DeactivateSuperSwitch();
    void EnableCashOMagnet();
    void DisableCashOMagnet();
    void ActivateTurbo();
    void DeactivateTurbo();
    void ActivateInvisibility();
    void DeactivateInvisibility();

private:
    void ConfigureMyColliders();
    void ResetColliders();
    // Takes a tuning and the fire effect's place; the fuel keeps its share of the tank.
    void TakeTuning(const CarTuning& from, engine::Vector3 firePosition);
    // The tuning and fire place of another car's template.
    void CopyCarPreferences(const Car& from);
    // The tuning and fire place the car started with.
    void RestoreOriginalCarPreferences();
    void SetActiveGraphicsChild(engine::Transform* body, bool state);
    void SetAllActiveGraphicsChilds(bool state);
    void SwitchGraphicsTransforms(engine::Transform* body);
    void ScaleBody(engine::Transform* body, engine::Vector3 from, engine::Vector3 to, bool reverse);
    void ScaleAllGraphicsParents(engine::Vector3 from, engine::Vector3 to, bool reverse);
    bool IsAnyScalablePowerupActive() const;
    void SetCachedRenderersAlpha(float alpha);
    void SetVisibleParticles(bool state);
    engine::Vector3 BodyScale() const;

    Car& car;
    // The tuning as it stood when the car started.
    CarTuning carOriginalSettings;
    engine::Vector3 originalFirePosition;
    float invisibilityAlpha = 1;
    engine::Vector3 myGraphicsOriginalSize{1, 1, 1};
    engine::Vector3 myColliderOriginalCenter;
    engine::Vector3 myColliderOriginalSize;
    engine::Vector3 myFrontColliderOriginalCenter;
    engine::Vector3 myFrontColliderOriginalSize;
    engine::Vector3 myObjectColliderOriginalSize;
    engine::Vector3 myCollectableColliderOriginalSize;
    engine::Ref<engine::ParticleSystem> freezeParticle;
};

} // namespace quillory
