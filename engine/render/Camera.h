#pragma once

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Matrix4x4.h"
#include "engine/core/Rect.h"
#include "engine/core/Vector3.h"
#include "engine/render/CameraClearFlags.h"
#include "engine/render/Texture.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

// A view of the scene. It looks along its object's forward (+z) with up along its up (+y).
// Enabled cameras draw every frame in depth order (those with a target texture first); Render()
// draws one at once, enabled or not. Screen points are pixels from the bottom left of the screen
// (or of the target texture) with z the distance in front of the camera; viewport points are
// 0..1 over the camera's rect. These conversions need no graphics device.
// Authored fields: orthographic, orthographicSize, fieldOfView, nearClipPlane, farClipPlane, depth,
// rect (x, y, width, height as fractions of the screen), cullingMask (a bit per layer), clearFlags
// (Skybox, SolidColor, Depth, Nothing; Skybox clears to the background colour), backgroundColor,
// targetTexture (a texture resource that is a render texture), useOcclusionCulling.
class Camera : public Component {
public:
    Camera();
    ~Camera() override;

    bool orthographic = false;
    // Half the view's height in world units.
    float orthographicSize = 5.0f;
    // Vertical, in degrees.
    float fieldOfView = 60.0f;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    float depth = 0.0f;
    Rect rect{0.0f, 0.0f, 1.0f, 1.0f};
    int cullingMask = -1;
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 0.0f};
    std::shared_ptr<RenderTexture> targetTexture;
    // Kept for the scenes that set it; nothing here culls by occlusion (objects outside the view
    // are always left out).
    bool useOcclusionCulling = true;

    // The first enabled camera on an active object tagged "MainCamera".
    static Camera* main();
    static const std::vector<Camera*>& allCameras();
    // Every live camera, enabled or not.
    static const std::vector<Camera*>& All();

    // Draws now into the target texture (or the screen's frame), whatever enabled says.
    void Render();

    // The area drawn, in pixels of the target (or the screen).
    Rect pixelRect() const;
    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;

    Vector3 WorldToScreenPoint(Vector3 position) const;
    Vector3 ScreenToWorldPoint(Vector3 position) const;
    Vector3 WorldToViewportPoint(Vector3 position) const;
    Vector3 ViewportToWorldPoint(Vector3 position) const;
    Vector3 ScreenToViewportPoint(Vector3 position) const;
    Vector3 ViewportToScreenPoint(Vector3 position) const;

    // World to the view space the graphics device uses (looking down -z), and the projection.
    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 projectionMatrix() const;

    static void Describe(FieldList<Camera>& f);
    void Awake() override;

private:
    std::string targetName;
    Vector4 authoredRect{0.0f, 0.0f, 1.0f, 1.0f};
};

} // namespace engine
