#pragma once

// Turns the interface's draw lists into the device's triangle batches. Private to engine/render.

#include <vector>

namespace engine {
class Camera;
namespace ui {
struct UIDrawList;
}
} // namespace engine

namespace engine::detail {

class GlDevice;

// The interface lists of one frame, lowest sorting order first, split by where they are drawn.
struct UiFrame {
    const std::vector<ui::UIDrawList>* lists = nullptr;
};

// World canvases the camera sees, then the camera canvases it owns, after its scene.
void RenderCameraUi(GlDevice& device, Camera& camera, const UiFrame& frame);
// Overlay canvases, and camera canvases whose camera is gone, over the whole frame.
void RenderOverlayUi(GlDevice& device, const UiFrame& frame);
// Lets the interface lay camera canvases out in their camera's viewport.
void ProvideCameraViewports();

} // namespace engine::detail
