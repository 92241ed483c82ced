/*
 * Flies a batch of icons across the screen and raises callbacks as they arrive. After Activate,
 * Update creates the icons one at a time with random delays between them, moves those still flying
 * and ends the batch through Reset. The particles, images, positions and flying lists run in
 * parallel: CreateParticle adds an entry to each, and Reset empties them together. Positions are
 * kept in screen space and converted to the emitter's local space when written to a transform.
 */
#include "game/ui/UiParticleEmitter.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"

#include <algorithm>

namespace quillory {

ENGINE_COMPONENT(UiParticleEmitter);

void UiParticleEmitter::Describe(engine::FieldList<UiParticleEmitter>& f) {
    f.Field("particleTemplate", &UiParticleEmitter::particleTemplate)
        .Field("from", &UiParticleEmitter::from)
        .Field("to", &UiParticleEmitter::to)
        .Field("amount", &UiParticleEmitter::amount)
        .Field("speed", &UiParticleEmitter::speed)
        .Field("destroyOnDistance", &UiParticleEmitter::destroyOnDistance)
        .Field("randomDelayFrom", &UiParticleEmitter::randomDelayFrom)
        .Field("randomDelayTo", &UiParticleEmitter::randomDelayTo)
        .Field("randomRotationFrom", &UiParticleEmitter::randomRotationFrom)
        .Field("randomRotationTo", &UiParticleEmitter::randomRotationTo)
        .Field("scale", &UiParticleEmitter::scale)
        .Field("scaleForScreenSize", &UiParticleEmitter::scaleForScreenSize)
        .Field("playSoundOnParticleCreated", &UiParticleEmitter::playSoundOnParticleCreated)
        .Field("playSoundOnParticleDisabled", &UiParticleEmitter::playSoundOnParticleDisabled);
    f.Method("Activate", &UiParticleEmitter::Activate).Method("Reset", &UiParticleEmitter::Reset);
}

namespace {

engine::Vector2 ScreenPoint(engine::Transform* t) {
    return engine::ui::FrameOf(t).pivot;
}

// Prefers the live UI size, then the window height from the engine options. The last resort equals
// the divisor in CreateParticle, so the size ratio there becomes 1.
float ScreenHeight() {
    if (engine::ui::UISystem* ui = engine::ui::UISystem::Current()) {
        return ui->ScreenSize().y;
    }
    if (engine::Engine* e = engine::Engine::Current()) {
        return static_cast<float>(e->Options().windowHeight);
    }
    return 642.0f;
}

} // namespace

void UiParticleEmitter::Init() {
    if (initialised) {
        return;
    }
    initialised = true;
    mTransform = transform;
    particles.clear();
    images.clear();
    Reset();
}

void UiParticleEmitter::Activate() {
    // Must come before the flag is set, because on the first call Init runs Reset, which clears
    // activated.
    Init();
    activated = true;
}

void UiParticleEmitter::Reset() {
    activated = false;
    spriteGenerated = 0;
    for (auto& p : particles) {
        // Entries made without an icon hold an empty reference, hence the test.
        if (engine::Transform* t = p.Get()) {
            engine::Object::Destroy(t->gameObject);
        }
    }
    particles.clear();
    images.clear();
    positions.clear();
    flying.clear();
}

void UiParticleEmitter::PlaySound(MusicManager::SoundType sound) {
    if (sound == MusicManager::SoundType::None) {
        return;
    }
    if (MusicManager* music = MusicManager::Instance()) {
        music->PlayOneShotSound(sound);
    }
}

void UiParticleEmitter::CreateParticle() {
    // The count and the next delay are set before the early return below, so a missing icon still
    // advances the batch.
    ++spriteGenerated;
    actualDelay = engine::Random::Range(randomDelayFrom, randomDelayTo);
    engine::Transform* source = particleTemplate.Get();
    engine::Transform* start = from.Get();
    engine::GameObject* icon = source ? engine::Object::Instantiate(source->gameObject, transform) : nullptr;
    if (!icon) {
        // A batch without an icon still counts its icons, so it ends.
        particles.emplace_back();
        images.emplace_back();
        positions.push_back(start ? ScreenPoint(start) : ScreenPoint(transform));
        // It flies on as a bare position, so the arrival callbacks are raised for it too.
        flying.push_back(true);
        return;
    }
    icon->SetActive(true);
    const engine::Vector2 at = start ? ScreenPoint(start) : ScreenPoint(transform);
    // The copy is a child of this emitter, so its starting point on screen has to be converted
    // into the emitter's frame.
    const engine::ui::RectFrame parent = engine::ui::FrameOf(transform);
    const engine::Vector2 local = parent.ToLocal(at);
    icon->transform->SetLocalPosition({local.x, local.y, 0.0f});
    icon->transform->SetLocalEulerAngles(
        {0.0f, 0.0f, engine::Random::Range(randomRotationFrom, randomRotationTo)});
    const engine::Vector3 own = source->localScale();
    float factor = scale;
    if (scaleForScreenSize) {
        // The icon's size on screen follows the screen's height, whatever the canvas's scale.
        const float parentScale = parent.scale.y != 0.0f ? parent.scale.y : 1.0f;
        // With scale 1, a height of 1284 and a parent scale of 2, the factor is 2 / 2 = 1, which
        // the parent doubles on screen. A parent scale of 1 gives a factor of 2 and the same size.
        factor = scale * (ScreenHeight() / 642.0f) / parentScale;
    }
    icon->transform->SetLocalScale({own.x * factor, own.y * factor, 0.0f});
    particles.emplace_back(icon->transform);
    images.emplace_back(icon->GetComponent<engine::ui::Image>());
    positions.push_back(at);
    flying.push_back(true);
    PlaySound(playSoundOnParticleCreated);
}

void UiParticleEmitter::Update() {
    if (!activated) {
        return;
    }
    // At most one icon is created a frame. A delay of 0.05 with frames of 0.02 falls to 0.03, 0.01
    // and -0.01, and the frame after that creates the icon.
    if (spriteGenerated < amount) {
        if (actualDelay <= 0.0f) {
            CreateParticle();
        } else {
            actualDelay -= engine::Time::deltaTime;
        }
    }
    // Read anew each frame, so the icons follow a target that moves.
    const engine::Vector2 target = to.Get() ? ScreenPoint(to.Get()) : ScreenPoint(transform);
    const engine::ui::RectFrame parent = engine::ui::FrameOf(transform);
    // Speed 5 and a frame of 0.02 s give a share of 0.1: 100 pixels left become 90, then 81. The
    // upper limit makes a long frame land on the target instead of overshooting it. Speed 0 leaves
    // the icons where they started.
    const float t = std::clamp(engine::Time::deltaTime * speed, 0.0f, 1.0f);
    bool anyFlying = false;
    // Both conditions are tested on each pass because a callback below may call Reset, which
    // empties the lists.
    for (size_t i = 0; i < particles.size() && activated; ++i) {
        if (!flying[i]) {
            continue;
        }
        anyFlying = true;
        positions[i] = positions[i] + (target - positions[i]) * t;
        if (engine::Transform* p = particles[i].Get()) {
            const engine::Vector2 local = parent.ToLocal(positions[i]);
            p->SetLocalPosition({local.x, local.y, 0.0f});
        }
        if ((target - positions[i]).magnitude() < destroyOnDistance) {
            // An arrived icon is hidden but keeps its place in the lists until Reset, so index 0
            // remains the first one created.
            flying[i] = false;
            if (engine::ui::Image* image = images[i].Get()) {
                image->enabled = false;
            }
            PlaySound(playSoundOnParticleDisabled);
            if (i == 0 && onFirstParticleDisabled) {
                onFirstParticleDisabled();
            }
            if (onParticleDisabled) {
                onParticleDisabled();
            }
        }
    }
    // On the frame of the last arrival anyFlying is still true, so the batch ends one Update
    // later. An amount of 0 ends on the first Update.
    if (activated && !anyFlying && spriteGenerated >= amount) {
        // Done before the callback, so that onFinished can call Activate without the new batch
        // being wiped.
        Reset();
        if (onFinished) {
            onFinished();
        }
    }
}

} // namespace quillory
