/*
 * Passes a blit to the device current at the call; without one it is dropped, not queued.
 */
#include "engine/render/Graphics.h"

#include "engine/render/detail/GlDevice.h"

namespace engine {

void Graphics::Blit(const Texture* source, RenderTexture* dest, const Material* material) {
    if (auto* device = detail::GlDevice::Current()) {
        device->Blit(source, dest, material);
    }
}

} // namespace engine
