#pragma once

#include <string>

// Turns the scene's cameras, lights and renderers into the device's draw lists. Private to
// engine/render.

namespace engine {
class Camera;
}

namespace engine::detail {

class GlDevice;

// Draws one camera now into its target.
void RenderCamera(GlDevice& device, Camera& camera);
// Draws every enabled camera: those with a target texture first, then the rest, each group by depth.
// Without any camera that draws to the screen, the frame is black.
void RenderFrame(GlDevice& device);
// The draw order of a sorting layer: "Default" first, others in the order first seen.
int SortingLayerIndex(const std::string& name);

} // namespace engine::detail
