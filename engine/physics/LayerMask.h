#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

// The 32 object layers by name. The names come from the physics settings
// (assets/config/physics.json); unnamed layers have an empty name.
class LayerMask {
public:
    int value = 0;

    // -1 when no layer has that name.
    static int NameToLayer(std::string_view name);
    static std::string LayerToName(int layer);
    // The mask with the bits of the named layers; unknown names add nothing.
    static int GetMask(std::initializer_list<std::string_view> names);

    // Replaces every name (missing entries become empty); the physics settings call it.
    static void SetNames(const std::string (&names)[32]);
    static void ResetNames();
};

} // namespace engine
