// Quads of fills and 9-slices: what covers which part of the rectangle.
#include "engine/ui/UIGeometry.h"

#include <gtest/gtest.h>
#include <numeric>

namespace {

using namespace engine;
using namespace engine::ui;

// Checks the quads that the fill and slice builders append to a vector, by area, corners and
// texture coordinates, with no engine or screen running. The radial tests use a 100 × 100
// rectangle with the whole texture on it, so a share of the fill is that share of 10000 and a uv
// is a corner divided by 100. TotalArea shows how much is covered, and Centroid shows on which
// side. The builders add to what the vector already holds, so a test clears it before counting a
// new shape.
const Rect kRect(0.0f, 0.0f, 100.0f, 100.0f);
const Rect kUv(0.0f, 0.0f, 1.0f, 1.0f);

// Overlapping quads would count twice, so a sum equal to the expected area also speaks against
// overlaps.
float TotalArea(const std::vector<UIQuad>& quads) {
    float sum = 0.0f;
    for (const UIQuad& q : quads) {
        sum += UIGeometry::Area(q);
    }
    return sum;
}

// The area-weighted centre of the quads.
Vector2 Centroid(const std::vector<UIQuad>& quads) {
    Vector2 sum;
    float area = 0.0f;
    for (const UIQuad& q : quads) {
        // Each slice is a triangle (two corners on the centre).
        const Vector2 c = (q.corners[0] + q.corners[1] + q.corners[2]) / 3.0f;
        // Slices differ in size, so each centre counts by its area. A plain average would lean
        // towards the small ones.
        const float a = UIGeometry::Area(q);
        sum += c * a;
        area += a;
    }
    // An empty list has no area; it gives a default vector instead of a division by zero.
    return area > 0.0f ? sum / area : Vector2();
}

TEST(UIGeometry, RadialFillCoversItsShareOnTheSideItTurnsTowards) {
    struct Case {
        float amount;
        FillOrigin360 origin;
        bool clockwise;
        int quadrantX, quadrantY; // -1 or 1: where the filled part's centre lies; 0: on the centre line
    };
    // For example 0.625 from the left, clockwise, covers the upper left, the upper right and half
    // of the lower right. Its centre lies about 6.7 right of and 16.7 above the middle, hence 1,
    // 1.
    const Case cases[] = {
        {0.25f, FillOrigin360::Bottom, true, -1, -1}, {0.25f, FillOrigin360::Bottom, false, 1, -1},
        {0.25f, FillOrigin360::Top, true, 1, 1},      {0.25f, FillOrigin360::Left, false, -1, -1},
        {0.25f, FillOrigin360::Right, true, 1, -1},   {0.125f, FillOrigin360::Top, false, -1, 1},
        {0.5f, FillOrigin360::Bottom, true, -1, 0},   {0.5f, FillOrigin360::Right, false, 0, 1},
        {0.625f, FillOrigin360::Left, true, 1, 1},    {0.75f, FillOrigin360::Top, true, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.amount << " from " << static_cast<int>(c.origin)
                                        << (c.clockwise ? " clockwise" : " anticlockwise"));
        std::vector<UIQuad> quads;
        UIGeometry::AddFilledRadial360(quads, kRect, kUv, c.amount, c.origin, c.clockwise, QuadStyle{});
        ASSERT_FALSE(quads.empty());
        // The amounts are multiples of an eighth. Each eighth of a turn cuts an equal triangle of
        // 1250 from a square, so the share of the turn is also the share of the area; at amounts
        // in between the two can differ.
        EXPECT_NEAR(TotalArea(quads), c.amount * 10000.0f, 0.5f);
        for (const UIQuad& q : quads) {
            EXPECT_GE(UIGeometry::Area(q), 0.0f) << "every slice is wound anticlockwise";
            for (int k = 0; k < 4; ++k) {
                EXPECT_TRUE(q.corners[k].x >= -1e-3f && q.corners[k].x <= 100.001f &&
                            q.corners[k].y >= -1e-3f && q.corners[k].y <= 100.001f);
                // The fill uncovers the picture in place and does not squeeze it into the slices.
                EXPECT_NEAR(q.uvs[k].x, q.corners[k].x / 100.0f, 1e-5f);
                EXPECT_NEAR(q.uvs[k].y, q.corners[k].y / 100.0f, 1e-5f);
            }
        }
        const Vector2 centre = Centroid(quads) - Vector2(50.0f, 50.0f);
        // Within one pixel of the middle counts as on the centre line. Half a fill from the
        // bottom, clockwise, is the left half, with its centre at (-25, 0), which gives -1, 0.
        auto side = [](float v) { return v > 1.0f ? 1 : (v < -1.0f ? -1 : 0); };
        EXPECT_EQ(side(centre.x), c.quadrantX);
        EXPECT_EQ(side(centre.y), c.quadrantY);
    }
}

TEST(UIGeometry, FillsAtTheLimitsAndOutsideTheClipDrawNothingOrTheWhole) {
    std::vector<UIQuad> quads;
    UIGeometry::AddFilledRadial360(quads, kRect, kUv, 0.0f, FillOrigin360::Bottom, true, QuadStyle{});
    // NaN fails every ordered comparison, so a range check written the wrong way round would let
    // it through.
    UIGeometry::AddFilledRadial360(quads, kRect, kUv, std::numeric_limits<float>::quiet_NaN(),
                                   FillOrigin360::Top, true, QuadStyle{});
    EXPECT_TRUE(quads.empty());
    // An amount above 1 counts as full, and a full fill is one plain quad, not a fan of slices.
    UIGeometry::AddFilledRadial360(quads, kRect, kUv, 3.0f, FillOrigin360::Top, true, QuadStyle{});
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_FLOAT_EQ(UIGeometry::Area(quads[0]), 10000.0f);

    QuadStyle clipped;
    clipped.clipped = true;
    // The clip starts at x = 200, past the rectangle's right edge at 100, so nothing can show.
    clipped.clip = Rect(200.0f, 0.0f, 50.0f, 50.0f);
    quads.clear();
    UIGeometry::AddFilledRadial360(quads, kRect, kUv, 0.5f, FillOrigin360::Top, true, clipped);
    UIGeometry::AddQuad(quads, kRect, kUv, clipped);
    EXPECT_TRUE(quads.empty());
}

TEST(UIGeometry, HorizontalFillKeepsTheTextureInPlace) {
    for (FillOriginHorizontal origin : {FillOriginHorizontal::Left, FillOriginHorizontal::Right}) {
        std::vector<UIQuad> quads;
        UIGeometry::AddFilledHorizontal(quads, Rect(10, 20, 200, 40), kUv, 0.3f, origin, QuadStyle{});
        ASSERT_EQ(quads.size(), 1u);
        const UIQuad& q = quads[0];
        // 0.3 of 200 is 60 pixels. From the left they start at 10, from the right at 10 + 200 - 60
        // = 150.
        const float left = origin == FillOriginHorizontal::Left ? 10.0f : 150.0f;
        EXPECT_NEAR(q.corners[0].x, left, 1e-4f);
        EXPECT_NEAR(q.corners[1].x, left + 60.0f, 1e-4f);
        // The uv follows the shown part, so the picture does not squash.
        EXPECT_NEAR(q.uvs[0].x, (left - 10.0f) / 200.0f, 1e-5f);
        // The right edge less the rectangle's x of 10: the uv runs from 0 to 0.3 on the left and
        // from 0.7 to 1 on the right.
        EXPECT_NEAR(q.uvs[1].x, (left + 50.0f) / 200.0f, 1e-5f);
    }
}

TEST(UIGeometry, SlicedKeepsBordersAndShrinksThemWhenTheyDoNotFit) {
    const float border[4] = {10, 10, 10, 10};
    // The borders are given twice, in the rectangle's pixels and as a share of the texture,
    // because only the first shrinks with a small rectangle's layout in mind.
    const float uvBorder[4] = {0.1f, 0.1f, 0.1f, 0.1f};
    std::vector<UIQuad> quads;
    UIGeometry::AddSliced(quads, Rect(0, 0, 200, 100), kUv, border, uvBorder, QuadStyle{});
    ASSERT_EQ(quads.size(), 9u);
    // The corners keep 10 × 10 pixels and a tenth of the texture; the centre stretches.
    EXPECT_FLOAT_EQ(UIGeometry::Area(quads[0]), 100.0f);
    EXPECT_FLOAT_EQ(quads[0].uvs[2].x, 0.1f);
    // Index 4 is the centre of the three by three grid: 200 and 100, each less two borders of 10.
    EXPECT_FLOAT_EQ(UIGeometry::Area(quads[4]), 180.0f * 80.0f);
    EXPECT_FLOAT_EQ(quads[4].uvs[0].x, 0.1f);
    EXPECT_FLOAT_EQ(quads[4].uvs[2].y, 0.9f);
    EXPECT_NEAR(TotalArea(quads), 200.0f * 100.0f, 0.01f);

    // 15 pixels wide: the side borders share it, the middle column vanishes.
    quads.clear();
    // Borders of 10 + 10 need 20, so both shrink by 15 / 20 to 7.5. Two columns by three rows
    // leave six quads.
    UIGeometry::AddSliced(quads, Rect(0, 0, 15, 100), kUv, border, uvBorder, QuadStyle{});
    EXPECT_EQ(quads.size(), 6u);
    EXPECT_NEAR(quads[0].corners[1].x, 7.5f, 1e-4f);
    EXPECT_NEAR(TotalArea(quads), 1500.0f, 0.01f);
}

} // namespace
