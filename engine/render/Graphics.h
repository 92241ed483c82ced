#pragma once

#include "engine/render/Material.h"
#include "engine/render/Texture.h"

namespace engine {

// Drawing that is not a camera's.
class Graphics {
public:
    // Draws source over the whole of dest (the screen's frame when nullptr) with material (a plain
    // copy when nullptr), the source bound as its "_MainTex". Nothing without a graphics device.
    static void Blit(const Texture* source, RenderTexture* dest, const Material* material = nullptr);
};

} // namespace engine
