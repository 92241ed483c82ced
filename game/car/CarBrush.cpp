/*
 * Switches a car's brush on and off by speed and, while it is on, stamps its position and size on
 * the mask grid. The settings live in the Car it refers to; the on flag, the frame count and the
 * sizes saved by Awake are its own. Awake must run before RestoreSize, which would otherwise write
 * back sizes that were not yet saved.
 */
#include "game/car/CarBrush.h"

#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "game/car/Car.h"
#include "game/paint/MaskCamera.h"

namespace quillory {

namespace {

// About 4.47 units a second: slower cars neither show the brush nor stamp.
constexpr float kBrushSquaredSpeed = 20;

} // namespace

void CarBrush::Awake() {
    originalBrushSize = engine::Vector3(car.brushSize.x, car.brushSize.y, 0);
    if (engine::ParticleSystem* ps = car.brushPS.Get()) {
        brushPSOriginalSize = ps->main.startSize;
    }
}

void CarBrush::Step() {
    const engine::Rigidbody* body = car.Body();
    const float v2 = body ? body->velocity.sqrMagnitude() : 0.0f;
    // Both speed tests are strict, so a squared speed of exactly 20 leaves the brush as it was; a
    // speed of 5 gives 25 and turns it on. A car without a body counts as standing still.
    if (v2 > kBrushSquaredSpeed && !particlesEnabled && !car.copTimeActive) {
        particlesEnabled = true;
        if (engine::ParticleSystem* ps = car.brushPS.Get()) {
            ps->emission.enabled = true;
            if (!ps->isPlaying()) {
                ps->Play();
            }
        }
    } else if ((v2 < kBrushSquaredSpeed && particlesEnabled) || car.copTimeActive) {
        // Repeats on each step while copTimeActive holds, whatever the speed, and the return below
        // then skips the stamp.
        particlesEnabled = false;
        if (engine::ParticleSystem* ps = car.brushPS.Get()) {
            ps->emission.enabled = false;
        }
    }
    if (!particlesEnabled) {
        return;
    }
    // Every third frame of brush-on movement; a stop keeps the partial count.
    if (++gridUpdateFrame % 3 == 0) {
        gridUpdateFrame = 0;
        if (MaskCamera* mask = car.maskCamera.Get()) {
            mask->UpdateGrid(GetBrushPosition(), car.brushSize, car.gridUpdateState);
        }
    }
}

engine::Vector3 CarBrush::GetBrushPosition() const {
    const engine::Transform* t = car.transform;
    const engine::Vector3 offset = car.brushOffset;
    return t->position() + t->forward() * offset.z + t->right() * offset.x + t->up() * offset.y;
}

void CarBrush::SetGridUpdateState(bool state) {
    car.gridUpdateState = state;
    if (engine::ParticleSystem* ps = car.brushPS.Get()) {
        // Particles already emitted would otherwise live on in the old colour.
        ps->Clear();
        ps->main.startColor = state ? engine::Color(1, 1, 1, 1) : engine::Color(0, 0, 0, 1);
    }
}

void CarBrush::RestoreSize() {
    if (engine::ParticleSystem* ps = car.brushPS.Get()) {
        ps->main.startSize = brushPSOriginalSize;
    }
    car.brushSize = engine::Vector2(originalBrushSize.x, originalBrushSize.y);
}

} // namespace quillory
