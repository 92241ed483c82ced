#pragma once

#include "engine/core/Result.h"
#include "engine/core/Vector3.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

// The project's physics settings, assets/config/physics.json:
//   {
//     "gravity": [0, -9.81, 0],
//     "layers": ["Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI", ...],
//     "ignoreCollisions": [["Invisible", "Police"], [14, 12]]
//   }
// layers names layer 0 upwards (at most 32; the rest stay unnamed); ignoreCollisions lists pairs of
// layers, by name or number, that pass through each other. Every key may be left out.
struct PhysicsSettings {
    Vector3 gravity{0.0f, -9.81f, 0.0f};
    std::string layerNames[32];
    // Bit b of row a: layers a and b collide.
    uint32_t collisionMatrix[32];

    PhysicsSettings();

    // The settings in the text, or an error naming the label and the path in the document.
    static Result<PhysicsSettings> Parse(std::string_view text, std::string_view label);
    // A missing file gives the defaults; a broken one an error.
    static Result<PhysicsSettings> Load(const std::filesystem::path& file, std::string_view label);
};

} // namespace engine
