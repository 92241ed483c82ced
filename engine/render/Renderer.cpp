/*
 * Keeps the list of live renderers and each renderer's material slots. Construction and
 * destruction maintain the list, whether or not the component is enabled, so readers must filter
 * it. The shared list is what gets drawn, while own remembers which entries are already private
 * copies; comparing the two slot by slot decides when a copy is needed.
 */
#include "engine/render/Renderer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

#include <algorithm>

namespace engine {

namespace {

std::vector<Renderer*>& Live() {
    // Built on first use, so a renderer constructed during static initialisation still finds it.
    static std::vector<Renderer*> renderers;
    return renderers;
}

} // namespace

Renderer::Renderer() {
    Live().push_back(this);
}

Renderer::~Renderer() {
    std::erase(Live(), this);
}

const std::vector<Renderer*>& Renderer::All() {
    return Live();
}

void Renderer::Describe(FieldList<Renderer>& f) {
    f.Field("materials", &Renderer::materialNames)
        .Field("castShadows", &Renderer::castShadows)
        .Field("sortingLayerName", &Renderer::sortingLayerName)
        .Field("sortingOrder", &Renderer::sortingOrder);
}

void Renderer::Awake() {
    // With no authored names, materials already set from code are kept.
    if (materialNames.empty()) {
        return;
    }
    shared.clear();
    own.clear();
    for (const std::string& name : materialNames) {
        auto loaded = Material::Load(name);
        if (!loaded) {
            Log::Error("{} on '{}': {}", "Renderer", gameObject ? gameObject->name : std::string(),
                       loaded.error());
            // A failed load still fills its slot, so later materials keep their indices.
            shared.push_back(Material::ErrorMaterial());
        } else {
            shared.push_back(loaded.value());
        }
    }
}

std::shared_ptr<Material> Renderer::sharedMaterial() const {
    return shared.empty() ? nullptr : shared[0];
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> value) {
    if (shared.empty()) {
        shared.push_back(std::move(value));
    } else {
        shared[0] = std::move(value);
    }
}

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> value) {
    shared = std::move(value);
}

std::shared_ptr<Material> Renderer::material() {
    const auto& all = materials();
    return all.empty() ? nullptr : all[0];
}

void Renderer::SetMaterial(std::shared_ptr<Material> value) {
    SetSharedMaterial(value);
    own.resize(std::max<size_t>(own.size(), 1));
    // The same pointer in both lists marks the slot as owned, so materials() will not copy it.
    own[0] = std::move(value);
}

const std::vector<std::shared_ptr<Material>>& Renderer::materials() {
    if (shared.empty()) {
        // A renderer without a material gets its own copy of the default one to change.
        shared.push_back(Material::Default());
    }
    own.resize(shared.size());
    for (size_t i = 0; i < shared.size(); ++i) {
        // On the first read, slot A is replaced by "A (Instance)"; a second read finds both lists
        // equal and copies nothing. Setting a new shared material breaks the match, so the next
        // read copies that one. Null slots stay null.
        if (shared[i] && shared[i] != own[i]) {
            own[i] = std::make_shared<Material>(*shared[i]);
            own[i]->name = shared[i]->name + " (Instance)";
            shared[i] = own[i];
        }
    }
    return shared;
}

} // namespace engine
