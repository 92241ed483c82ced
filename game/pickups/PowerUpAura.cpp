/*
 * Animates the aura from one running time, actualTime, which Update advances and turns into a ring
 * scale, a glow height and an alpha. Awake must have run first, since Update uses myTransform
 * unchecked.
 */
#include "game/pickups/PowerUpAura.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Mathf.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshRenderer.h"

namespace quillory {

ENGINE_COMPONENT(PowerUpAura);

void PowerUpAura::Describe(engine::FieldList<PowerUpAura>& f) {
    f.Field("minScale", &PowerUpAura::minScale)
        .Field("maxScale", &PowerUpAura::maxScale)
        .Field("minYScale", &PowerUpAura::minYScale)
        .Field("maxYScale", &PowerUpAura::maxYScale)
        .Field("speed", &PowerUpAura::speed)
        .Field("renderer", &PowerUpAura::renderer)
        .Field("minAlpha", &PowerUpAura::minAlpha)
        .Field("maxAlpha", &PowerUpAura::maxAlpha)
        .Field("direction", &PowerUpAura::direction);
}

void PowerUpAura::Awake() {
    myTransform = transform;
}

void PowerUpAura::Update() {
    const float dt = engine::Time::deltaTime;
    // When set, time runs back to 0 once, then the flag clears and the forward pulse repeats from
    // there.
    if (direction) {
        actualTime -= dt * speed;
        if (actualTime <= 0) {
            actualTime = 0;
            direction = false;
        }
    } else {
        actualTime += dt * speed;
        if (actualTime >= 1) {
            actualTime = 0;
        }
    }
    const float t = engine::Mathf::Clamp01(actualTime);
    if (engine::MeshRenderer* r = renderer.Get()) {
        if (const auto& material = r->sharedMaterial()) {
            engine::Color c = material->color();
            c.a = minAlpha + (maxAlpha - minAlpha) * actualTime;
            material->SetColor(c);
        }
    }
    // With the default fields, t = 0.5 gives a ring of 2.775, a height of 10 and an alpha of 0.3;
    // the ring shrinks while the height grows.
    const float ring = minScale + (maxScale - minScale) * (1 - t);
    myTransform->SetLocalScale(engine::Vector3(ring, ring, minYScale + (maxYScale - minYScale) * t));
}

} // namespace quillory
