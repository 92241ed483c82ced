/*
 * Flies a shell to its destination and turns its arrival into a burst and a square on the coverage
 * grid. Both ways to end the flight, arriving in Update and ReceivedTrigger, call ActivateEffect
 * and then DestroyProjectile. That order matters, because DestroyProjectile sets isDestroying and
 * ActivateEffect does nothing once it is set. The destination has to be given, by Aim or
 * SetDestinationPos, before the first Update.
 */
#include "game/traffic/TankProjectile.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "game/core/GameControllerManager.h"
#include "game/paint/MaskCamera.h"
#include "game/settings/GameSettings.h"

#include <algorithm>

namespace quillory {

ENGINE_COMPONENT(TankProjectile);

void TankProjectile::Describe(engine::FieldList<TankProjectile>& f) {
    f.Field("projectileSpeed", &TankProjectile::projectileSpeed)
        .Field("enableRigidbodyAfterHit", &TankProjectile::enableRigidbodyAfterHit)
        .Field("colorize", &TankProjectile::colorize)
        .Field("graphicsRigidbody", &TankProjectile::graphicsRigidbody)
        .Field("particlesToDeactivate", &TankProjectile::particlesToDeactivate)
        .Field("particlesToActivate", &TankProjectile::particlesToActivate);
    f.Method("ReceivedTrigger", &TankProjectile::ReceivedTrigger);
}

void TankProjectile::Awake() {
    if (IGameController* round = GameControllerManager::Current()) {
        round->ShellFired();
    }
    myTransform = transform;
    myGameObject = gameObject;
}

void TankProjectile::Update() {
    if (isDestroying) {
        return;
    }
    const float dt = engine::Time::deltaTime * GameSettings::DELTA_TIME_COEFF;
    const engine::Vector3 position = myTransform->position();
    const engine::Vector3 toTarget = destinationPos - position;
    const float distance = toTarget.magnitude();
    // This keeps the division by distance away from zero. With dt at 0.02 and speed 5 the step is
    // 0.1, so a shell 2 units away covers a twentieth of the way.
    if (distance > 1e-5f) {
        // A long frame lands on the target instead of flying past it and back.
        const float step = std::min(dt * projectileSpeed, distance);
        myTransform->SetPosition(position + toTarget * (step / distance));
    }
    // Snapping the last half unit centres the painted square on the destination itself.
    if (engine::Vector3::Distance(myTransform->position(), destinationPos) < kArriveDistance) {
        myTransform->SetPosition(destinationPos);
        ActivateEffect();
        DestroyProjectile();
    }
}

void TankProjectile::Aim(MaskCamera* grid, engine::Vector3 destination) {
    maskCamera = grid;
    SetDestinationPos(destination);
}

void TankProjectile::ReceivedTrigger() {
    ActivateEffect();
    DestroyProjectile();
}

void TankProjectile::ActivateEffect() {
    if (isDestroying) {
        return;
    }
    for (const auto& trail : particlesToDeactivate) {
        if (engine::ParticleSystem* ps = trail.Get()) {
            ps->emission.enabled = false;
        }
    }
    for (const auto& burst : particlesToActivate) {
        if (engine::ParticleSystem* ps = burst.Get()) {
            ps->emission.enabled = true;
            ps->Play();
        }
    }
    // A kinematic body ignores forces, so the flag is cleared before the push. At speed 5 the
    // impulse is 10 along the shell's heading.
    if (enableRigidbodyAfterHit) {
        if (engine::Rigidbody* body = graphicsRigidbody.Get()) {
            body->isKinematic = false;
            body->AddForce(myTransform->forward() * projectileSpeed * 2.0f, engine::ForceMode::Impulse);
        }
    }
    MaskCamera* mask = maskCamera.Get();
    if (!mask) {
        mask = MaskCamera::Instance();
    }
    if (mask) {
        mask->UpdateGrid(myTransform->position(), engine::Vector2(kBurstSize, kBurstSize), colorize);
    }
}

void TankProjectile::DestroyProjectile() {
    // The object lives on through the delay and is still updated, so the flag stops it from moving
    // or bursting again.
    isDestroying = true;
    engine::Object::Destroy(myGameObject, kRemoveDelay);
}

} // namespace quillory
