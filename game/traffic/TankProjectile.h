#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Vector3.h"
#include "game/car/ITankShell.h"

#include <vector>

namespace engine {
class ParticleSystem;
class Rigidbody;
} // namespace engine

namespace quillory {

class MaskCamera;

// A tank turret's shell: it flies straight to a point on the ground, bursts there and paints (or,
// a grey shell, unpaints) a 13 x 13 square of the coverage grid, then leaves 2 s later so its burst
// can play out. Its tag "TankProjectile" is what cars react to.
//
// Authored fields: projectileSpeed (units per second, 5), enableRigidbodyAfterHit (true),
// colorize (true paints, false unpaints), graphicsRigidbody (path, optional: the body tumbles after
// the burst), particlesToDeactivate (the trail), particlesToActivate (the burst).
// Named method "ReceivedTrigger": bursts at once where the shell is.
class TankProjectile : public engine::Component, public ITankShell {
public:
    static constexpr float kBurstSize = 13.0f;
    static constexpr float kHeight = 0.2f;
    static constexpr float kArriveDistance = 0.5f;
    static constexpr float kRemoveDelay = 2.0f;

    engine::Transform* myTransform = nullptr;
    engine::GameObject* myGameObject = nullptr;
    float projectileSpeed = 5;
    bool enableRigidbodyAfterHit = true;
    bool colorize = true;
    engine::Ref<engine::Rigidbody> graphicsRigidbody;
    std::vector<engine::Ref<engine::ParticleSystem>> particlesToDeactivate;
    std::vector<engine::Ref<engine::ParticleSystem>> particlesToActivate;
    // Set by the firing car; the level's grid when it did not.
    engine::Ref<MaskCamera> maskCamera;
    bool isDestroying = false;

    engine::Vector3 DestinationPos() const { return destinationPos; }
    // The target always lies just above the ground.
    void SetDestinationPos(engine::Vector3 point) {
        destinationPos = engine::Vector3(point.x, kHeight, point.z);
    }

    void Aim(MaskCamera* grid, engine::Vector3 destination) override;

    void ReceivedTrigger();

    static void Describe(engine::FieldList<TankProjectile>& f);
    void Awake() override;
    void Update() override;

private:
    void ActivateEffect();
    void DestroyProjectile();

    engine::Vector3 destinationPos;
};

} // namespace quillory
