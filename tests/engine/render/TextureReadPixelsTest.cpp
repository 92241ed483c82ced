// Texture2D::ReadPixels against the rule it documents, pixel by pixel: the source rectangle of the
// active render texture (from the bottom left) lands at the destination (from the bottom left);
// what lies outside the source reads as transparent black and what falls outside the texture is
// dropped. With a device and without one (where every read pixel is transparent black).
#include "engine/render/Graphics.h"
#include "engine/render/Texture.h"
#include "tests/engine/render/RenderFixture.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using engine::Color;
using engine::Image;

struct Case {
    const char* what;
    engine::Rect source;
    int destX, destY;
};

// A texture narrower and lower than the 8 x 8 source, so a row length mixed up shows.
constexpr int kWidth = 6;
constexpr int kHeight = 5;
constexpr int kSource = 8;

const std::vector<Case> kCases = {
    {"the whole source at the origin", {0, 0, kSource, kSource}, 0, 0},
    {"an inner rectangle moved", {2, 1, 4, 3}, 1, 2},
    {"a source reaching past its left and top", {-2, 5, 6, 6}, 0, 0},
    {"a destination starting left of and below the texture", {0, 0, kSource, kSource}, -3, -2},
    {"a destination past the texture's right", {0, 0, 4, 4}, kWidth + 2, 0},
    {"an empty rectangle", {1, 1, 0, 3}, 0, 0},
};

// A colour per pixel, so a pixel from the wrong place shows.
Color Distinct(int x, int y, float blue) {
    return Color(static_cast<float>(x * 30) / 255.0f, static_cast<float>(y * 30) / 255.0f, blue, 1.0f);
}

engine::Texture2D Painted() {
    engine::Texture2D texture(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            texture.SetPixel(x, y, Distinct(x, y, 0.2f));
        }
    }
    return texture;
}

// The rule, one pixel at a time: `before` and the result are rows from the top, as image() gives
// them; `from` is the render texture's pixels, rows from the top (empty without a device).
Image Expected(Image before, const Image& from, const Case& c) {
    const int sx = static_cast<int>(c.source.x), sy = static_cast<int>(c.source.y);
    for (int y = 0; y < static_cast<int>(c.source.height); ++y) {
        for (int x = 0; x < static_cast<int>(c.source.width); ++x) {
            const Image::Rgba p =
                from.Empty() ? Image::Rgba{} : from.GetPixel(sx + x, from.Height() - 1 - (sy + y));
            before.SetPixel(c.destX + x, before.Height() - 1 - (c.destY + y), p);
        }
    }
    return before;
}

void ExpectSamePixels(const Image& got, const Image& want) {
    ASSERT_EQ(got.Width(), want.Width());
    ASSERT_EQ(got.Height(), want.Height());
    for (int y = 0; y < want.Height(); ++y) {
        for (int x = 0; x < want.Width(); ++x) {
            const Image::Rgba g = got.GetPixel(x, y), w = want.GetPixel(x, y);
            EXPECT_EQ(g, w) << "pixel (" << x << ", " << y << ") from the top is (" << int{g.r} << ", "
                            << int{g.g} << ", " << int{g.b} << ", " << int{g.a} << "), expected (" << int{w.r}
                            << ", " << int{w.g} << ", " << int{w.b} << ", " << int{w.a} << ")";
        }
    }
}

TEST(TextureReadPixels, WithoutADeviceTheRectangleReadsAsTransparentBlackAndTheRestStays) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        engine::Texture2D texture = Painted();
        const Image before = texture.image();
        texture.ReadPixels(c.source, c.destX, c.destY);
        ExpectSamePixels(texture.image(), Expected(before, Image(), c));
    }
}

class TextureReadPixelsDrawn : public render_testing::RenderFixture {};

TEST_F(TextureReadPixelsDrawn, TheSourceRectangleLandsAtTheDestination) {
    auto picture = std::make_shared<engine::Texture2D>(kSource, kSource);
    for (int y = 0; y < kSource; ++y) {
        for (int x = 0; x < kSource; ++x) {
            picture->SetPixel(x, y, Distinct(x, y, 0.8f));
        }
    }
    picture->filterMode = engine::FilterMode::Point;
    picture->Apply();
    auto target = std::make_shared<engine::RenderTexture>(kSource, kSource);
    engine::Graphics::Blit(picture.get(), target.get());
    const Image drawn = target->ReadPixels();
    ASSERT_EQ(drawn.GetPixel(0, 0).a, 255) << "the blit drew nothing";

    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        engine::Texture2D texture = Painted();
        const Image before = texture.image();
        engine::RenderTexture::active = target.get();
        texture.ReadPixels(c.source, c.destX, c.destY);
        engine::RenderTexture::active = nullptr;
        ExpectSamePixels(texture.image(), Expected(before, drawn, c));
    }
}

} // namespace
