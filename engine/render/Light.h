#pragma once

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/FieldList.h"

#include <vector>

namespace engine {

enum class LightType { Directional };
enum class LightShadows { None, Hard, Soft };

// The scene's sun: light travels along its object's forward. The first enabled directional light
// on an active object lights every lit material and casts its shadows; its ambientColor is the even
// light that reaches every surface. Authored fields: type, color, intensity, shadows (None, Hard,
// Soft), shadowStrength, shadowBias, ambientColor.
class Light : public Component {
public:
    Light();
    ~Light() override;

    LightType type = LightType::Directional;
    Color color{1.0f, 0.96f, 0.88f, 1.0f};
    float intensity = 1.0f;
    LightShadows shadows = LightShadows::Soft;
    float shadowStrength = 0.6f;
    float shadowBias = 0.002f;
    Color ambientColor{0.42f, 0.44f, 0.48f, 1.0f};

    // The light that lights the scene, or nullptr.
    static Light* Sun();

    static void Describe(FieldList<Light>& f);
};

} // namespace engine
