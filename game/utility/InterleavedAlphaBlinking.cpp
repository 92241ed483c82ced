/*
 * Runs a countdown per sprite from 2 to 0, at blinkSpeed units per second, and shows it as alpha
 * capped at 1. All countdowns fall at the same rate, so any offset between sprites comes from the
 * values they were started with. StartUpdate and StopUpdate switch the renderers on and off, but
 * Update keeps counting in both cases.
 */
#include "game/utility/InterleavedAlphaBlinking.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Time.h"
#include "engine/render/SpriteRenderer.h"

#include <algorithm>

namespace quillory {

ENGINE_COMPONENT(InterleavedAlphaBlinking);

void InterleavedAlphaBlinking::SpriteData::Describe(engine::FieldList<SpriteData>& f) {
    f.Field("renderer", &SpriteData::renderer).Field("actualBlink", &SpriteData::actualBlink);
}

void InterleavedAlphaBlinking::Describe(engine::FieldList<InterleavedAlphaBlinking>& f) {
    f.Field("spriteData", &InterleavedAlphaBlinking::spriteData)
        .Field("blinkSpeed", &InterleavedAlphaBlinking::blinkSpeed)
        .Field("direction", &InterleavedAlphaBlinking::direction);
    f.Method("StartUpdate", &InterleavedAlphaBlinking::StartUpdate);
    f.Method("StopUpdate", &InterleavedAlphaBlinking::StopUpdate);
}

void InterleavedAlphaBlinking::Start() {
    for (size_t i = 0; i < spriteData.size(); ++i) {
        spriteData[i].actualBlink = i == 0 ? 2.0f : 0.0f;
    }
}

void InterleavedAlphaBlinking::Update() {
    const float dt = engine::Time::deltaTime;
    for (SpriteData& entry : spriteData) {
        entry.actualBlink -= dt * blinkSpeed;
        // The restart is at exactly 2, whatever the overshoot: 0.01 less a step of 0.05 becomes 2,
        // not 1.96.
        if (entry.actualBlink <= 0) {
            entry.actualBlink = 2;
        }
        if (engine::SpriteRenderer* sprite = entry.renderer.Get()) {
            // Above 1 shows fully opaque.
            sprite->color.a = std::min(entry.actualBlink, 1.0f);
        }
    }
}

void InterleavedAlphaBlinking::StartUpdate() {
    for (size_t i = 0; i < spriteData.size(); ++i) {
        if (engine::SpriteRenderer* sprite = spriteData[i].renderer.Get()) {
            sprite->enabled = true;
        }
        // The next Update starts fading the first sprite from 1 and wraps the others from 0 to 2,
        // which puts them one unit apart. Entries after the first share one phase and blink
        // together.
        spriteData[i].actualBlink = i == 0 ? 1.0f : 0.0f;
    }
}

void InterleavedAlphaBlinking::StopUpdate() {
    for (SpriteData& entry : spriteData) {
        if (engine::SpriteRenderer* sprite = entry.renderer.Get()) {
            sprite->enabled = false;
        }
    }
}

} // namespace quillory
