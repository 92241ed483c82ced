/*
 * Keeps a list of the existing lights so that the sun can be found without searching the scene.
 * Constructors add to it and destructors remove, so it holds no dangling pointers.
 */
#include "engine/render/Light.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"

#include <algorithm>

namespace engine {

ENGINE_COMPONENT(Light);

namespace {

// Created on first use, so it is ready even for a light constructed during static initialisation.
std::vector<Light*>& Live() {
    static std::vector<Light*> lights;
    return lights;
}

} // namespace

Light::Light() {
    Live().push_back(this);
}

Light::~Light() {
    std::erase(Live(), this);
}

// Among several suitable lights the one constructed earliest wins, since removal keeps the order.
Light* Light::Sun() {
    for (Light* l : Live()) {
        if (l->gameObject && l->isActiveAndEnabled() && l->type == LightType::Directional) {
            return l;
        }
    }
    return nullptr;
}

void Light::Describe(FieldList<Light>& f) {
    f.EnumNames<LightType>({{"Directional", LightType::Directional}});
    f.EnumNames<LightShadows>(
        {{"None", LightShadows::None}, {"Hard", LightShadows::Hard}, {"Soft", LightShadows::Soft}});
    f.Field("type", &Light::type)
        .Field("color", &Light::color)
        .Field("intensity", &Light::intensity)
        .Field("shadows", &Light::shadows)
        .Field("shadowStrength", &Light::shadowStrength)
        .Field("shadowBias", &Light::shadowBias)
        .Field("ambientColor", &Light::ambientColor);
}

} // namespace engine
