#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "game/paint/ColorizeObject.h"
#include "game/paint/MaskCamera.h"
#include "tests/engine/render/RenderFixture.h"
#include "tests/game/paint/PaintFixture.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using engine::Color;
using render_testing::PixelIs;

// The paint texture as the GPU draws it, on SDL's offscreen driver (skipped without OpenGL 3.3).
class PaintTextureTest : public render_testing::RenderFixture {
protected:
    static constexpr float kHalf = 10.0f;

    void SetUp() override {
        RenderFixture::SetUp();
        if (IsSkipped()) {
            return;
        }
        paint_testing::CopyPaintAssets(AssetsDir());
        ASSERT_TRUE(LoadSceneJson(
            "Level", paint_testing::Scene(
                         {paint_testing::MaskCameraObject(kHalf, 64),
                          paint_testing::BuildingObject("House", 4.0f, 0.0f, 10.0f, "None", true, 0.1f)})));
        mask = quillory::MaskCamera::Instance();
        house = engine::GameObject::Find("House")->GetComponent<quillory::ColorizeObject>();
        ASSERT_NE(mask, nullptr);
        ASSERT_NE(house, nullptr);
    }

    // The paint texture's pixel (rows from the top) over a world point.
    std::pair<int, int> PaintPixel(float x, float z) const {
        const int side = mask->brushRT->width();
        auto px = static_cast<int>(std::floor((x + kHalf) / (2.0f * kHalf) * static_cast<float>(side)));
        auto py = static_cast<int>(std::floor((z + kHalf) / (2.0f * kHalf) * static_cast<float>(side)));
        return {px, side - 1 - py};
    }
    // The paint texture keeps the red channel alone: white paint reads as red, black as black.
    ::testing::AssertionResult PaintIs(float x, float z, Color c) const {
        engine::Image paint = mask->brushRT->ReadPixels();
        auto [px, py] = PaintPixel(x, z);
        return PixelIs(paint, px, py, Color(c.r, 0.0f, 0.0f, 1.0f));
    }

    // This engine runs on the real clock: frames until the stamp sprite is hidden again.
    bool FadeEnds() {
        return StepUntil([this] { return !house->spriteTransform->gameObject->activeSelf(); }, 100000);
    }

    quillory::MaskCamera* mask = nullptr;
    quillory::ColorizeObject* house = nullptr;
};

TEST_F(PaintTextureTest, StampsStayInThePaintTextureAndColourTheGround) {
    // The street seen from above, with the paint layer left to the mask camera.
    engine::Camera* eye = TopDownCamera(kHalf, Color::black);
    eye->cullingMask = ~(1 << quillory::MaskCamera::BrushLayer());
    auto street = engine::Material::Load("PaintStreet");
    ASSERT_TRUE(street);
    Shape("Plane", {0.0f, 0.0f, 0.0f}, {2.0f * kHalf, 1.0f, 2.0f * kHalf}, street.value());
    const Color grey = street.value()->GetColor("_Color");
    const Color paint = street.value()->GetColor("_PaintColor");

    engine::Image frame = Frame();
    EXPECT_TRUE(PaintIs(4.0f, 0.0f, Color::black)) << "cleared to the clear image";
    // Beside the building, over its stamp (6.4 units wide), and away from it.
    auto [sx, sy] = PixelOf(*eye, {4.0f, 0.0f, 2.5f});
    auto [ox, oy] = PixelOf(*eye, {-4.0f, 0.0f, 2.5f});
    EXPECT_TRUE(PixelIs(frame, sx, sy, grey, 4));

    house->Colorize();
    ASSERT_TRUE(FadeEnds());
    EXPECT_TRUE(PaintIs(4.0f, 0.0f, Color::white)) << "white paints";
    EXPECT_TRUE(PaintIs(6.9f, 2.9f, Color::white)) << "the stamp's full size";
    EXPECT_TRUE(PaintIs(-4.0f, 0.0f, Color::black));
    EXPECT_TRUE(PaintIs(4.0f, 4.0f, Color::black));
    frame = Frame();
    EXPECT_TRUE(PixelIs(frame, sx, sy, paint, 4));
    EXPECT_TRUE(PixelIs(frame, ox, oy, grey, 4));

    house->Decolorize();
    ASSERT_TRUE(FadeEnds());
    EXPECT_TRUE(PaintIs(4.0f, 0.0f, Color::black)) << "black unpaints";
    frame = Frame();
    EXPECT_TRUE(PixelIs(frame, sx, sy, grey, 4));
}

TEST_F(PaintTextureTest, ATeamMatchStartsFromItsHalfPaintedImage) {
    StepFrames(1);
    mask->InitMPGrid(1);
    EXPECT_TRUE(PaintIs(6.0f, 3.0f, Color::white)) << "team 1 starts with positive x";
    EXPECT_TRUE(PaintIs(-6.0f, 3.0f, Color::black));
    mask->InitMPGrid(2);
    EXPECT_TRUE(PaintIs(6.0f, -3.0f, Color::black));
    EXPECT_TRUE(PaintIs(-6.0f, -3.0f, Color::white));
}

} // namespace
