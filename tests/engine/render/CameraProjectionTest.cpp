// Screen, viewport and world points of cameras: plain arithmetic, no graphics device.
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "tests/support/EngineFixture.h"

#include <gtest/gtest.h>

namespace {

using engine::Vector3;

class CameraProjectionTest : public testing_support::EngineFixture {
protected:
    // The returned pointer belongs to the new game object, so tests use it without deleting it.
    // Angles are in degrees.
    engine::Camera* MakeCamera(Vector3 position, Vector3 euler) {
        auto* go = engine::GameObject::Create("Camera");
        go->transform->SetPosition(position);
        go->transform->SetEulerAngles(euler);
        return go->AddComponent<engine::Camera>();
    }
};

// Compares axis by axis, so a failure shows which coordinate is off, and the label tells which of
// several similar calls it came from.
void ExpectNear(Vector3 got, Vector3 want, float tolerance, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

TEST_F(CameraProjectionTest, KnownPointsLandWhereTheViewSaysOnTheHeadlessScreen) {
    // Headless, the screen is the size the window would have: 1280 x 720.
    engine::Camera* top = MakeCamera({0.0f, 20.0f, 0.0f}, {90.0f, 0.0f, 0.0f});
    // Looking straight down from a height of 20 makes world +x point right and world +z point up
    // on the screen.
    top->orthographic = true;
    top->orthographicSize = 5.0f;
    // The third value of a screen point is the distance in front of the camera, here its height of
    // 20.
    ExpectNear(top->WorldToScreenPoint({0.0f, 0.0f, 0.0f}), {640.0f, 360.0f, 20.0f}, 1e-3f, "centre");
    // The orthographic size is half the visible height, so 5 units cover 360 pixels, or 72 pixels
    // per unit. Five units up from the centre row is 360 + 360 = 720.
    ExpectNear(top->WorldToScreenPoint({0.0f, 0.0f, 5.0f}), {640.0f, 720.0f, 20.0f}, 1e-3f,
               "+z is the top edge");
    // Half the visible width is 5 * 1280 / 720, about 8.89 units, which at 72 pixels per unit is
    // 640 pixels right of the centre. The point is raised by 3, so its distance drops from 20 to
    // 17.
    ExpectNear(top->WorldToScreenPoint({5.0f * 1280.0f / 720.0f, 3.0f, 0.0f}), {1280.0f, 360.0f, 17.0f},
               1e-2f, "+x is the right edge; z is the distance in front");

    engine::Camera* persp = MakeCamera({0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 0.0f});
    persp->fieldOfView = 60.0f;
    // The field of view is vertical, so half of it, 30 degrees, gives the top edge: 10 * tan(30°)
    // is about 5.77 units at a distance of 10. The constant turns degrees into radians.
    float halfHeight = 10.0f * std::tan(30.0f * 0.017453292f);
    ExpectNear(persp->WorldToScreenPoint({0.0f, halfHeight, 0.0f}), {640.0f, 720.0f, 10.0f}, 1e-2f,
               "top of the frustum");
    // A viewport z of 4 is a distance along the view, so the camera at z = -10 yields -10 + 4 =
    // -6.
    ExpectNear(persp->ViewportToWorldPoint({0.5f, 0.5f, 4.0f}), {0.0f, 0.0f, -6.0f}, 1e-4f, "along forward");

    // The camera now covers the right half of the screen. Its viewport starts at pixel 640 and is
    // 640 wide, so its centre falls at 640 + 320 = 960.
    persp->rect = engine::Rect(0.5f, 0.0f, 0.5f, 1.0f);
    EXPECT_EQ(persp->pixelWidth(), 640);
    ExpectNear(persp->ViewportToScreenPoint({0.0f, 0.0f, 1.0f}), {640.0f, 0.0f, 1.0f}, 1e-4f,
               "viewport corner");
    ExpectNear(persp->WorldToScreenPoint({0.0f, 0.0f, 0.0f}), {960.0f, 360.0f, 10.0f}, 1e-2f,
               "centre of its rect");
}

TEST_F(CameraProjectionTest, WorldToScreenAndBackIsTheSamePoint) {
    // The cases mix both projections, tilted views, a partial screen rect and a render target,
    // since each changes a different part of the conversion.
    struct Case {
        const char* name;
        bool orthographic;
        Vector3 position, euler;
        engine::Rect rect;
        bool target;
    } cases[] = {
        {"top-down orthographic", true, {0, 20, 0}, {90, 0, 0}, {0, 0, 1, 1}, false},
        {"round camera slant", true, {-80, 80, 80}, {35, 135, 0}, {0, 0, 1, 1}, false},
        {"perspective, half the screen", false, {3, 4, -12}, {10, -20, 5}, {0.25f, 0.1f, 0.5f, 0.8f}, false},
        {"into a render texture", true, {0, 50, 0}, {90, 0, 0}, {0, 0, 1, 1}, true},
    };
    // Some points fall outside the view, such as (40, 0, 40) for the top-down camera, which sees
    // only 20 units up from its centre. Conversions must not clamp them.
    const Vector3 points[] = {{0, 0, 0}, {12.5f, 0, -7.25f}, {-3, 2, 4}, {40, 0, 40}};
    for (const Case& c : cases) {
        engine::Camera* cam = MakeCamera(c.position, c.euler);
        cam->orthographic = c.orthographic;
        cam->orthographicSize = 20.0f;
        cam->rect = c.rect;
        if (c.target) {
            // With a target texture the pixel size comes from the texture and not from the screen,
            // so 1024 by 512 gives an aspect of 2.
            cam->targetTexture = std::make_shared<engine::RenderTexture>(1024, 512);
        }
        for (Vector3 p : points) {
            Vector3 screen = cam->WorldToScreenPoint(p);
            ExpectNear(cam->ScreenToWorldPoint(screen), p, 2e-3f, c.name);
            Vector3 viewport = cam->WorldToViewportPoint(p);
            ExpectNear(cam->ViewportToWorldPoint(viewport), p, 2e-3f, c.name);
            // Links the two round trips: going from screen to viewport directly must agree with
            // projecting the world point to the viewport.
            ExpectNear(cam->ScreenToViewportPoint(screen), viewport, 1e-4f, c.name);
        }
        if (c.target) {
            EXPECT_EQ(cam->pixelWidth(), 1024);
            EXPECT_FLOAT_EQ(cam->aspect(), 2.0f);
        }
    }
}

TEST_F(CameraProjectionTest, TheMainCameraIsTheFirstEnabledOneTaggedSo) {
    // Created first and enabled, so it would be picked if the lookup ignored tags.
    engine::Camera* untagged = MakeCamera({}, {});
    engine::Camera* first = MakeCamera({}, {});
    engine::Camera* second = MakeCamera({}, {});
    EXPECT_EQ(engine::Camera::main(), nullptr);
    first->gameObject->tag = "MainCamera";
    second->gameObject->tag = "MainCamera";
    EXPECT_EQ(engine::Camera::main(), first);
    // Disabling the first camera passes the role to the next tagged one, with no further call
    // needed.
    first->enabled = false;
    EXPECT_EQ(engine::Camera::main(), second);
    // Three cameras exist and one is disabled. The untagged one still counts, because this list
    // does not look at tags.
    EXPECT_EQ(engine::Camera::allCameras().size(), 2u);
    (void)untagged;
}

TEST_F(CameraProjectionTest, ScenesAuthorEveryCameraField) {
    auto loaded = LoadSceneJson("Cameras", R"({"objects": [{"name": "Mask", "components": [{"type": "Camera",
        "orthographic": true, "orthographicSize": 50, "fieldOfView": 40, "nearClipPlane": 1, "farClipPlane": 400,
        "depth": -2, "rect": [0.1, 0.2, 0.5, 0.6], "cullingMask": 256, "clearFlags": "Depth",
        "backgroundColor": "#336699", "useOcclusionCulling": false}]}]})");
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    auto* cam = engine::GameObject::Find("Mask")->GetComponent<engine::Camera>();
    ASSERT_NE(cam, nullptr);
    EXPECT_TRUE(cam->orthographic);
    EXPECT_EQ(cam->orthographicSize, 50.0f);
    EXPECT_EQ(cam->fieldOfView, 40.0f);
    EXPECT_EQ(cam->nearClipPlane, 1.0f);
    EXPECT_EQ(cam->farClipPlane, 400.0f);
    EXPECT_EQ(cam->depth, -2.0f);
    EXPECT_EQ(cam->rect, engine::Rect(0.1f, 0.2f, 0.5f, 0.6f));
    EXPECT_EQ(cam->cullingMask, 256);
    EXPECT_EQ(cam->clearFlags, engine::CameraClearFlags::Depth);
    // The blue byte of #336699 is 0x99, or 153, and 153 / 255 = 0.6.
    EXPECT_NEAR(cam->backgroundColor.b, 0.6f, 1e-3f);
    EXPECT_FALSE(cam->useOcclusionCulling);

    // An unknown clear flag fails the whole load instead of falling back, and the error has to
    // name the key so that the author of the scene can find it.
    auto bad = LoadSceneJson("BadCamera", R"({"objects": [{"name": "C", "components": [{"type": "Camera",
        "clearFlags": "Sometimes"}]}]})");
    ASSERT_FALSE(bad.ok());
    EXPECT_NE(bad.error().find("clearFlags"), std::string::npos) << bad.error();
}

} // namespace
