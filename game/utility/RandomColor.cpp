/*
 * Picks a colour once at start and sets it on a renderer's material, doing nothing when there is
 * no renderer.
 */
#include "game/utility/RandomColor.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Random.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"

namespace quillory {

ENGINE_COMPONENT(RandomColor);

void RandomColor::Describe(engine::FieldList<RandomColor>& f) {
    f.Field("myRenderer", &RandomColor::myRenderer);
}

void RandomColor::Start() {
    // An assigned renderer wins; the one on this object is only the fallback.
    if (!myRenderer) {
        myRenderer = GetComponent<engine::MeshRenderer>();
    }
    engine::MeshRenderer* renderer = myRenderer.Get();
    if (!renderer) {
        return;
    }
    // Separate statements fix the drawing order as red, green, blue; as arguments of one call the
    // order would be unspecified.
    const float r = engine::Random::Range(0.0f, 1.0f);
    const float g = engine::Random::Range(0.0f, 1.0f);
    const float b = engine::Random::Range(0.0f, 1.0f);
    if (auto material = renderer->material()) {
        material->SetColor("_Color", engine::Color(r, g, b, 1));
    }
}

} // namespace quillory
