/*
 * Keeps the list of live cameras and does their view geometry. Constructor and destructor maintain
 * the list, which the static queries filter by enabled state. pixelRect is the base of the rest:
 * aspect comes from it, and the projection and the point conversions build on one or both.
 * Viewport space is the middle step, so world to screen and back are each two conversions chained.
 * Awake has to run before the authored rect and target name take effect; drawing itself is handed
 * to the scene renderer.
 */
#include "engine/render/Camera.h"

#include "engine/core/Application.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/detail/GlDevice.h"
#include "engine/render/detail/SceneRenderer.h"

#include <algorithm>
#include <cmath>

namespace engine {

ENGINE_COMPONENT(Camera);

namespace {

// A function-local static exists as soon as the first camera registers, even if that happens
// during static initialisation.
std::vector<Camera*>& Live() {
    static std::vector<Camera*> cameras;
    return cameras;
}

constexpr float kDegToRad = 0.017453292f;

} // namespace

Camera::Camera() {
    Live().push_back(this);
}

Camera::~Camera() {
    std::erase(Live(), this);
}

const std::vector<Camera*>& Camera::All() {
    return Live();
}

// The vector is shared and refilled by each call, so a reference kept from an earlier call changes
// under its holder. Copy it before running code that may call this again.
const std::vector<Camera*>& Camera::allCameras() {
    static std::vector<Camera*> enabled;
    enabled.clear();
    for (Camera* c : Live()) {
        if (c->gameObject && c->isActiveAndEnabled()) {
            enabled.push_back(c);
        }
    }
    return enabled;
}

// Construction order decides which of several tagged cameras wins: new ones are appended and
// std::erase keeps the order of the rest. Null when none qualifies.
Camera* Camera::main() {
    for (Camera* c : Live()) {
        if (c->gameObject && c->isActiveAndEnabled() && c->gameObject->CompareTag("MainCamera")) {
            return c;
        }
    }
    return nullptr;
}

void Camera::Describe(FieldList<Camera>& f) {
    f.EnumNames<CameraClearFlags>({{"Skybox", CameraClearFlags::Skybox},
                                   {"SolidColor", CameraClearFlags::SolidColor},
                                   {"Depth", CameraClearFlags::Depth},
                                   {"Nothing", CameraClearFlags::Nothing}});
    f.Field("orthographic", &Camera::orthographic)
        .Field("orthographicSize", &Camera::orthographicSize)
        .Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("depth", &Camera::depth)
        .Field("rect", &Camera::authoredRect)
        .Field("cullingMask", &Camera::cullingMask)
        .Field("clearFlags", &Camera::clearFlags)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Field("targetTexture", &Camera::targetName)
        .Field("useOcclusionCulling", &Camera::useOcclusionCulling)
        .Method("Render", &Camera::Render);
}

// Replaces any rect set from code before this point, whereas a target texture already assigned
// wins over the authored name. A name that finds nothing and one that finds an ordinary texture
// both end as null and are logged; pixelRect then measures the screen.
void Camera::Awake() {
    rect = Rect(authoredRect.x, authoredRect.y, authoredRect.z, authoredRect.w);
    if (!targetName.empty() && !targetTexture) {
        targetTexture = std::dynamic_pointer_cast<RenderTexture>(Texture::Find(targetName));
        if (!targetTexture) {
            Log::Error(
                "Camera on '{}': targetTexture: \"{}\" is not a render texture (rendertextures/{}.json)",
                gameObject->name, targetName, targetName);
        }
    }
}

void Camera::Render() {
    if (auto* device = detail::GlDevice::Current()) {
        detail::RenderCamera(*device, *this);
    }
}

Rect Camera::pixelRect() const {
    float w = 0.0f, h = 0.0f;
    if (targetTexture) {
        w = static_cast<float>(targetTexture->width());
        h = static_cast<float>(targetTexture->height());
    } else if (auto* device = detail::GlDevice::Current()) {
        w = static_cast<float>(device->FrameWidth());
        h = static_cast<float>(device->FrameHeight());
    } else {
        w = static_cast<float>(Screen::width());
        h = static_cast<float>(Screen::height());
    }
    // The edges are clamped one by one, so a rect that hangs over the side is cut, not shifted.
    // With x -0.25 and width 0.5 on 800 pixels, the edges become 0 and 0.25, giving 200 pixels
    // from the left.
    float x0 = std::clamp(rect.x, 0.0f, 1.0f), y0 = std::clamp(rect.y, 0.0f, 1.0f);
    float x1 = std::clamp(rect.x + rect.width, 0.0f, 1.0f), y1 = std::clamp(rect.y + rect.height, 0.0f, 1.0f);
    return {x0 * w, y0 * h, std::max(0.0f, x1 - x0) * w, std::max(0.0f, y1 - y0) * h};
}

int Camera::pixelWidth() const {
    return static_cast<int>(std::lround(pixelRect().width));
}

int Camera::pixelHeight() const {
    return static_cast<int>(std::lround(pixelRect().height));
}

float Camera::aspect() const {
    Rect r = pixelRect();
    return r.height > 0.0f ? r.width / r.height : 1.0f;
}

// The pose is built with unit scale so that scaling the object does not distort the view. The flip
// comes after the inverse: a point 5 units ahead has local z 5 and ends at -5.
Matrix4x4 Camera::worldToCameraMatrix() const {
    Matrix4x4 pose =
        transform ? Matrix4x4::TRS(transform->position(), transform->rotation(), Vector3::one) : Matrix4x4();
    return Matrix4x4::Scale({1.0f, 1.0f, -1.0f}) * pose.inverse();
}

Matrix4x4 Camera::projectionMatrix() const {
    float a = aspect();
    if (orthographic) {
        float s = orthographicSize;
        return Matrix4x4::Ortho(-s * a, s * a, -s, s, nearClipPlane, farClipPlane);
    }
    return Matrix4x4::Perspective(fieldOfView, a, nearClipPlane, farClipPlane);
}

// With a 90 degree view, aspect 1 and local point (1, 0, 2), t is 1, x is 1 / 2 = 0.5, and the
// result is (0.75, 0.5, 2). The returned z is negative for points behind the camera, so callers
// can tell them apart.
Vector3 Camera::WorldToViewportPoint(Vector3 position) const {
    Vector3 local = transform
                        ? Quaternion::Inverse(transform->rotation()) * (position - transform->position())
                        : position;
    float a = aspect();
    float x = 0.0f, y = 0.0f;
    if (orthographic) {
        float s = orthographicSize != 0.0f ? orthographicSize : 1e-6f;
        x = local.x / (s * a);
        y = local.y / s;
    } else {
        float t = std::tan(fieldOfView * 0.5f * kDegToRad);
        float z = std::abs(local.z) > 1e-12f ? local.z : 1e-12f;
        x = local.x / (z * t * a);
        y = local.y / (z * t);
    }
    return {(x + 1.0f) * 0.5f, (y + 1.0f) * 0.5f, local.z};
}

// Undoes WorldToViewportPoint: (0.75, 0.5, 2) under the same 90 degree view gives x 0.5, scaled by
// the distance 2 to local (1, 0, 2). In perspective a z of 0 therefore yields the camera's own
// position, whatever x and y are.
Vector3 Camera::ViewportToWorldPoint(Vector3 position) const {
    float a = aspect();
    float x = position.x * 2.0f - 1.0f, y = position.y * 2.0f - 1.0f;
    Vector3 local;
    if (orthographic) {
        local = {x * orthographicSize * a, y * orthographicSize, position.z};
    } else {
        float t = std::tan(fieldOfView * 0.5f * kDegToRad);
        local = {x * t * a * position.z, y * t * position.z, position.z};
    }
    return transform ? transform->position() + transform->rotation() * local : local;
}

Vector3 Camera::ViewportToScreenPoint(Vector3 position) const {
    Rect r = pixelRect();
    return {r.x + position.x * r.width, r.y + position.y * r.height, position.z};
}

// An area without width or height maps to 0 on that axis, which avoids the division.
Vector3 Camera::ScreenToViewportPoint(Vector3 position) const {
    Rect r = pixelRect();
    return {r.width > 0.0f ? (position.x - r.x) / r.width : 0.0f,
            r.height > 0.0f ? (position.y - r.y) / r.height : 0.0f, position.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 position) const {
    return ViewportToScreenPoint(WorldToViewportPoint(position));
}

Vector3 Camera::ScreenToWorldPoint(Vector3 position) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(position));
}

} // namespace engine
