/*
 * Each frame writes a sine value between 0 and 1 into the named float properties of a renderer's
 * material, shifted in time per property. A second, independent component turns its own transform
 * about the local Y axis.
 */
#include "game/fx/ParticleShaderPropertySine.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "game/utility/Functions.h"

#include <cmath>

namespace quillory {

ENGINE_COMPONENT(ParticleShaderPropertySine);
ENGINE_COMPONENT(Rotate);

void ParticleShaderPropertySine::Describe(engine::FieldList<ParticleShaderPropertySine>& f) {
    f.Field("properties", &ParticleShaderPropertySine::properties)
        .Field("ps", &ParticleShaderPropertySine::ps)
        .Field("speed", &ParticleShaderPropertySine::speed)
        .Field("sineOffsets", &ParticleShaderPropertySine::sineOffsets);
}

float ParticleShaderPropertySine::ValueAt(float time, float offset, float speed) {
    const float p = (time + offset) * speed;
    // Keeps only the fraction of p: time 4, offset 1 and speed 0.5 give p = 2.5, so the phase is
    // 0.5.
    const float phase = p - std::trunc(p);
    // Maps the sine's -1 to 1 onto 0 to 1.
    return (Functions::SinLowP(phase) + 1) / 2;
}

void ParticleShaderPropertySine::Update() {
    engine::MeshRenderer* renderer = ps.Get();
    if (!renderer) {
        return;
    }
    std::shared_ptr<engine::Material> material = renderer->material();
    if (!material) {
        return;
    }
    for (size_t i = 0; i < properties.size(); ++i) {
        // The offset list may be shorter than the property list; the remaining properties run with
        // offset 0.
        const float offset = i < sineOffsets.size() ? sineOffsets[i] : 0.0f;
        material->SetFloat(properties[i], ValueAt(engine::Time::time, offset, speed));
    }
}

void Rotate::Describe(engine::FieldList<Rotate>& f) {
    f.Field("speed", &Rotate::speed);
}

void Rotate::Update() {
    transform->Rotate(0, speed * engine::Time::deltaTime, 0, engine::Space::Self);
}

} // namespace quillory
