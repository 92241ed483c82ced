#pragma once

#include <string>

// Turns the scene's cameras, lights and renderers into the device's draw lists. Private to
// engine/render.

namespace engine {
class Camera;
}

namespace engine::detail {

class GlDevice;
struct UiFrame;

// Draws one camera now into its target.
void RenderCamera(GlDevice& device, Camera& camera);
// Draws every enabled camera: those with a target texture first, then the rest, each group by depth.
// Without any camera that draws to the screen, the frame is black.
// The interface's lists go with them: world and camera canvases after their cameras, overlays last.
void RenderFrame(GlDevice& device);
void RenderFrame(GlDevice& device, const UiFrame& ui);
// Draws the screen's cameras and interface again; render textures keep what the last frame drew.
void RedrawScreen(GlDevice& device, const UiFrame& ui);
// The draw order of a sorting layer: "Default" first, others in the order first seen.
int SortingLayerIndex(const std::string& name);

} // namespace engine::detail
