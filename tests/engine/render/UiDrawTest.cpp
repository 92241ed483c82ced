// The interface drawn by the renderer, checked pixel by pixel offscreen.
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/SdlPlatform.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISprites.h"
#include "engine/ui/UISystem.h"
#include "tests/engine/render/RenderFixture.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

using engine::Color;
using engine::GameObject;
using engine::Rect;
using engine::Vector2;
using namespace engine::ui;
using render_testing::PixelIs;

constexpr int kW = 160;
constexpr int kH = 120;

class UiDrawTest : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        engine::EngineOptions options;
        options.mode = engine::EngineMode::Windowed;
        options.windowWidth = kW;
        options.windowHeight = kH;
        options.windowFlags = engine::RenderSystem::WindowFlags();
        options.pauseOnFocusLoss = false;
        RestartEngine(options);
        render = std::make_unique<engine::RenderSystem>(Engine(), engine::RenderSystemOptions{false});
        if (!render->HasDevice()) {
            GTEST_SKIP() << "no OpenGL 3.3 context on this machine: " << render->error();
        }
        // Created after the renderer, as the game does: the renderer still draws this frame's lists.
        ui = std::make_unique<UISystem>(Engine());
    }
    ~UiDrawTest() override {
        ui.reset();
        render.reset();
        UISprites::Clear();
    }

    engine::Image Frame() {
        StepFrames(1);
        return render->ReadLastFrame();
    }

    engine::Camera* MakeCamera(Color background, float depth = 0.0f) {
        auto* go = GameObject::Create("Camera");
        go->transform->SetPosition({0.0f, 0.0f, -10.0f});
        auto* cam = go->AddComponent<engine::Camera>();
        cam->orthographic = true;
        cam->orthographicSize = 5.0f;
        cam->clearFlags = engine::CameraClearFlags::SolidColor;
        cam->backgroundColor = background;
        cam->depth = depth;
        return cam;
    }

    GameObject* MakeCanvas(int sortingOrder, RenderMode mode = RenderMode::ScreenSpaceOverlay) {
        GameObject* go = GameObject::Create("Canvas");
        go->AddComponent<RectTransform>();
        auto* canvas = go->AddComponent<Canvas>();
        canvas->sortingOrder = sortingOrder;
        canvas->renderMode = mode;
        return go;
    }

    // An element whose rectangle is in pixels from the bottom left of its parent's rectangle.
    GameObject* MakeAt(GameObject* parent, Rect r) {
        GameObject* go = GameObject::Create("Element");
        go->transform->SetParent(parent->transform, false);
        auto* rt = go->AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = {0.0f, 0.0f};
        rt->pivot = {0.0f, 0.0f};
        rt->anchoredPosition = {r.x, r.y};
        rt->sizeDelta = r.size();
        return go;
    }

    GameObject* MakeStretch(GameObject* parent) {
        GameObject* go = MakeAt(parent, {0, 0, 0, 0});
        go->GetComponent<RectTransform>()->anchorMax = {1.0f, 1.0f};
        return go;
    }

    Image* MakeImage(GameObject* parent, Rect r, Color c) {
        auto* image = MakeAt(parent, r)->AddComponent<Image>();
        image->color = c;
        return image;
    }

    // Pixels in a block of the frame (rows from the top) brighter than half in every channel.
    static int BrightPixels(const engine::Image& frame, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                auto p = frame.GetPixel(x, y);
                n += p.r > 128 && p.g > 128 && p.b > 128;
            }
        }
        return n;
    }

    std::unique_ptr<engine::RenderSystem> render;
    std::unique_ptr<UISystem> ui;
};

TEST_F(UiDrawTest, OverlaysDrawOverTheSceneInSortingOrderAndBlendByAlpha) {
    MakeCamera(Color::blue);
    GameObject* low = MakeCanvas(0);
    GameObject* high = MakeCanvas(1);
    // Declared first but sorted above: the red half covers the green.
    MakeImage(high, {0, 0, 80, 120}, Color::red);
    MakeImage(low, {0, 0, 160, 60}, Color::green);
    MakeImage(low, {100, 80, 40, 30}, Color(1.0f, 1.0f, 1.0f, 0.5f));
    const engine::Image frame = Frame();
    ASSERT_EQ(frame.Width(), kW);
    EXPECT_TRUE(PixelIs(frame, 40, 100, Color::red)); // red over green
    EXPECT_TRUE(PixelIs(frame, 40, 20, Color::red));  // red alone
    EXPECT_TRUE(PixelIs(frame, 120, 100, Color::green));
    EXPECT_TRUE(PixelIs(frame, 120, 25, Color(0.5f, 0.5f, 1.0f), 4)); // half white over the blue scene
    EXPECT_TRUE(PixelIs(frame, 150, 10, Color::blue));
}

TEST_F(UiDrawTest, MasksClipTheirChildrenAndTextsShowTheirGlyphs) {
    GameObject* canvas = MakeCanvas(0);
    GameObject* mask = MakeAt(canvas, {20, 20, 40, 40});
    mask->GetComponent<RectTransform>()->clipsChildren = true;
    MakeImage(mask, {-20, -20, 120, 120}, Color::green);
    auto* label = MakeAt(canvas, {80, 20, 80, 60})->AddComponent<Text>();
    label->text = "H";
    label->fontSize = 50;
    label->alignment = engine::TextAnchor::MiddleCenter;
    label->color = Color::white;
    const engine::Image frame = Frame();
    EXPECT_TRUE(PixelIs(frame, 40, 80, Color::green));
    EXPECT_TRUE(PixelIs(frame, 21, 99, Color::green));
    EXPECT_TRUE(PixelIs(frame, 18, 80, Color::black));
    EXPECT_TRUE(PixelIs(frame, 40, 101, Color::black));
    EXPECT_TRUE(PixelIs(frame, 62, 80, Color::black));
    // The glyph's strokes are lit inside the label's box, nothing is outside it.
    EXPECT_GT(BrightPixels(frame, 80, 40, 160, 100), 150);
    EXPECT_EQ(BrightPixels(frame, 80, 0, 160, 38), 0);
}

TEST_F(UiDrawTest, SpritesFillsAndRenderTexturesSampleTheirPictures) {
    // Left half black, right half white: drawn by tools/texgen.
    Sprite halves;
    halves.name = "halves";
    halves.texture = "bw";
    halves.size = {8, 8};
    UISprites::Add(halves);
    // A camera paints the render texture red; a raw image shows it.
    render_testing::WriteText(AssetsDir() / "rendertextures" / "Snapshot.json",
                              R"({"width": 32, "height": 32})");
    engine::Camera* painter = MakeCamera(Color::red);
    painter->targetTexture =
        std::dynamic_pointer_cast<engine::RenderTexture>(engine::Texture::Find("Snapshot"));
    ASSERT_TRUE(painter->targetTexture);
    painter->cullingMask = 0;

    GameObject* canvas = MakeCanvas(0);
    MakeImage(canvas, {0, 60, 80, 60}, Color::white)->sprite = "halves";
    Image* fill = MakeImage(canvas, {80, 60, 80, 60}, Color::yellow);
    fill->type = ImageType::Filled;
    fill->fillMethod = FillMethod::Horizontal;
    fill->fillAmount = 0.25f;
    MakeAt(canvas, {0, 0, 80, 60})->AddComponent<RawImage>()->texture = "Snapshot";
    // The interface art drawn at build time: a gold coin, transparent around its disc.
    MakeImage(canvas, {80, 0, 60, 60}, Color::white)->sprite = "ui/coin";
    const engine::Image frame = Frame();
    const auto gold = frame.GetPixel(110, 109); // between its inner ring and its rim
    EXPECT_GT(gold.r, 200);
    EXPECT_GT(gold.g, 100);
    EXPECT_LT(gold.b, 100);
    EXPECT_TRUE(PixelIs(frame, 81, 119, Color::black));
    EXPECT_TRUE(PixelIs(frame, 10, 30, Color::black));
    EXPECT_TRUE(PixelIs(frame, 70, 30, Color::white));
    EXPECT_TRUE(PixelIs(frame, 90, 30, Color::yellow));
    EXPECT_TRUE(PixelIs(frame, 110, 30, Color::black));
    EXPECT_TRUE(PixelIs(frame, 40, 90, Color::red));
}

TEST_F(UiDrawTest, CameraCanvasesFillTheirCameraViewportAndWorldCanvasesStandInTheScene) {
    MakeCamera(Color::black);
    engine::Camera* right = MakeCamera(Color::blue, 1.0f);
    right->rect = {0.5f, 0.0f, 0.5f, 1.0f};
    right->cullingMask = 0;
    GameObject* cameraCanvas = MakeCanvas(0, RenderMode::ScreenSpaceCamera);
    cameraCanvas->GetComponent<Canvas>()->worldCamera = right->gameObject;
    // The top strip of whatever area the canvas covers.
    GameObject* strip = MakeStretch(cameraCanvas);
    strip->GetComponent<RectTransform>()->anchorMin = {0.0f, 0.75f};
    strip->AddComponent<Image>()->color = Color::green;

    // Two by two world units at the origin, seen by the full-screen camera only (12 px a unit).
    GameObject* world = MakeCanvas(0, RenderMode::WorldSpace);
    world->GetComponent<RectTransform>()->sizeDelta = {100.0f, 100.0f};
    world->transform->SetLocalScale({0.02f, 0.02f, 0.02f});
    world->transform->SetPosition({-3.0f, 0.0f, 0.0f});
    MakeStretch(world)->AddComponent<Image>()->color = Color::red;

    const engine::Image frame = Frame();
    EXPECT_TRUE(PixelIs(frame, 120, 10, Color::green));
    EXPECT_TRUE(PixelIs(frame, 120, 60, Color::blue));
    EXPECT_TRUE(PixelIs(frame, 40, 10, Color::black)); // the strip stays inside its camera's half
    EXPECT_TRUE(PixelIs(frame, 44, 60, Color::red));   // x -3 is 36 px left of the centre
    EXPECT_TRUE(PixelIs(frame, 58, 60, Color::black));
    EXPECT_TRUE(PixelIs(frame, 44, 76, Color::black));

    // Without its camera, a camera canvas covers the whole screen as an overlay.
    engine::Object::DestroyImmediate(right->gameObject);
    const engine::Image alone = Frame();
    EXPECT_TRUE(PixelIs(alone, 40, 10, Color::green));
}

} // namespace

namespace {

// The shipped interface testbed at half its reference size (3:2): the HUD's top bar, the round-over
// popup with its title, grid and buttons, and the power-up row, as the screenshot shows them.
TEST_F(UiDrawTest, TheInterfaceTestbedShowsItsHudAndPopup) {
    engine::Paths::SetAssetsDir(QUILLORY_ASSETS_DIR);
    SDL_SetWindowSize(engine::SdlPlatform::WindowOf(Engine()), 720, 480);
    auto loaded = LoadScene("UiTestbed");
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    StepFrames(1);
    const engine::Image frame = Frame();
    ASSERT_EQ(frame.Width(), 720);
    ASSERT_EQ(frame.Height(), 480);
    // The popup's title is white text on its dark panel; the buttons are a saturated blue.
    EXPECT_GT(BrightPixels(frame, 270, 122, 450, 152), 300);
    EXPECT_EQ(BrightPixels(frame, 0, 150, 170, 300), 0);
    auto p = frame.GetPixel(228, 338);
    EXPECT_GT(p.b, 200) << "the continue button";
    EXPECT_LT(p.r, 100);
}

} // namespace
