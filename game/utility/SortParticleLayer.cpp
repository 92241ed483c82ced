/*
 * Turns the sortLayer choice into a sorting layer name and writes it to the particle renderer on
 * the same object, if there is one.
 */
#include "game/utility/SortParticleLayer.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/render/ParticleSystem.h"

namespace quillory {

ENGINE_COMPONENT(SortParticleLayer);

void SortParticleLayer::Describe(engine::FieldList<SortParticleLayer>& f) {
    f.EnumNames<SortLayers>({{"ui", SortLayers::ui}, {"uiparticle", SortLayers::uiparticle}});
    f.Field("sortLayer", &SortParticleLayer::sortLayer);
}

void SortParticleLayer::Start() {
    if (auto* renderer = GetComponent<engine::ParticleSystemRenderer>()) {
        // Read only here, so changing sortLayer after Start has no effect.
        renderer->sortingLayerName = sortLayer == SortLayers::ui ? "UI" : "UIParticles";
    }
}

} // namespace quillory
