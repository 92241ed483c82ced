/*
 * Keeps one process-wide table of 32 layer names, filled on first use from a default
 * PhysicsSettings, and uses it to translate between names, layer numbers and bit masks.
 */
#include "engine/physics/LayerMask.h"

#include "engine/physics/PhysicsSettings.h"

namespace engine {

namespace {

std::string (&Names())[32] {
    static std::string names[32];
    static bool filled = [] {
        PhysicsSettings defaults;
        for (int i = 0; i < 32; ++i) {
            names[i] = defaults.layerNames[i];
        }
        return true;
    }();
    (void)filled;
    return names;
}

} // namespace

int LayerMask::NameToLayer(std::string_view name) {
    // Unnamed layers hold empty strings, so an empty name would otherwise match one of them, such
    // as layer 3 by default.
    if (name.empty()) {
        return -1;
    }
    for (int i = 0; i < 32; ++i) {
        if (Names()[i] == name) {
            return i;
        }
    }
    return -1;
}

std::string LayerMask::LayerToName(int layer) {
    return layer >= 0 && layer < 32 ? Names()[layer] : std::string();
}

int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    unsigned mask = 0;
    for (std::string_view n : names) {
        int layer = NameToLayer(n);
        if (layer >= 0) {
            // With the default names, "Default" and "Water" give 1 | 16 = 17.
            mask |= 1u << layer;
        }
    }
    return static_cast<int>(mask);
}

void LayerMask::SetNames(const std::string (&names)[32]) {
    for (int i = 0; i < 32; ++i) {
        Names()[i] = names[i];
    }
}

void LayerMask::ResetNames() {
    PhysicsSettings defaults;
    SetNames(defaults.layerNames);
}

} // namespace engine
