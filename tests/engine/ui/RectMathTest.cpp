// Rectangle placement and canvas scaling on their own, then through canvases laid out by the UI system.
#include "engine/ui/RectMath.h"

#include "engine/core/Log.h"
#include "tests/engine/ui/UiFixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

using namespace ui_testing;

// Checks the rectangle arithmetic first as plain functions and then through whole canvases. The
// pure tests feed anchors, pivots and screen sizes to RectMath and compare the results with worked
// figures. The canvas tests set fields on components, call Rebuild and read back world rectangles,
// transforms and scale factors, so they also cover the hand-over between anchored positions and
// transforms. Field changes show up in the results only after the next Rebuild, which is why one
// comes before each group of checks.
TEST(RectMath, AnchorsPivotAndSizeDeltaPlaceTheRectangleInItsParent) {
    // A parent of 400 × 200 around its centred pivot.
    const Rect parent(-200.0f, -100.0f, 400.0f, 200.0f);
    // The local position is where the pivot lands in the parent's space; the rectangle is measured
    // from that pivot, so its corner is minus the pivot times the size.
    struct Case {
        const char* what;
        Vector2 anchorMin, anchorMax, pivot, position, sizeDelta;
        Vector2 localPosition;
        Rect rect;
    };
    // The size is the anchor span plus the size delta: stretched with margins gives 400 - 20 = 380
    // by 200 - 10 = 190. The pivot also picks the reference point between the anchors. In the last
    // case the anchors span x from -100 to 100, a left pivot takes -100, and the position of 5
    // makes it -95.
    const Case cases[] = {
        {"centred point",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {100, 50},
         {0, 0},
         {-50, -25, 100, 50}},
        {"stretched with margins",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {-20, -10},
         {0, 0},
         {-190, -95, 380, 190}},
        {"top-left corner", {0, 1}, {0, 1}, {0, 1}, {10, -5}, {50, 20}, {-190, 95}, {0, -20, 50, 20}},
        {"bottom-right corner", {1, 0}, {1, 0}, {1, 0}, {-10, 10}, {30, 30}, {190, -90}, {-30, 0, 30, 30}},
        {"row across the middle",
         {0, 0.5f},
         {1, 0.5f},
         {0.5f, 0},
         {0, 20},
         {-40, 60},
         {0, 20},
         {-180, 0, 360, 60}},
        {"middle half, left pivot",
         {0.25f, 0},
         {0.75f, 1},
         {0, 0.5f},
         {5, 0},
         {0, 0},
         {-95, 0},
         {0, -100, 200, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RectPlacement p =
            RectMath::Place(parent, c.anchorMin, c.anchorMax, c.pivot, c.position, c.sizeDelta);
        EXPECT_NEAR(p.localPosition.x, c.localPosition.x, 1e-4f);
        EXPECT_NEAR(p.localPosition.y, c.localPosition.y, 1e-4f);
        EXPECT_TRUE(RectNear(p.rect, c.rect, 1e-4f));
    }
}

// The scale is the screen to reference ratio of the width at match 0, of the height at match 1,
// and a geometric mix in between.
TEST(RectMath, ScaleWithScreenSizeKeepsWidthHeightOrABlend) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Vector2 screen, reference;
        float match;
        float scale;
    };
    // For a 1920 × 960 screen the width ratio is 1.333 and the height ratio 1, so a match of 0.5
    // gives the square root of 1.333, about 1.155, not the average of 1.167.
    const Case cases[] = {
        {{1440, 960}, {1440, 960}, 0.0f, 1.0f},
        {{2880, 1920}, {1440, 960}, 1.0f, 2.0f},
        {{720, 480}, {1440, 960}, 0.5f, 0.5f},
        // A wider screen: width kept, height kept, or the geometric blend.
        {{1920, 960}, {1440, 960}, 0.0f, 1920.0f / 1440.0f},
        {{1920, 960}, {1440, 960}, 1.0f, 1.0f},
        {{1920, 960}, {1440, 960}, 0.5f, std::sqrt(1920.0f / 1440.0f)},
        // Bad values: a zero or NaN reference reads as 1 pixel, a NaN match as 0, a match past 1 as 1.
        {{800, 600}, {0, 0}, 0.0f, 800.0f},
        {{800, 600}, {nan, 600}, 1.0f, 1.0f},
        {{800, 600}, {400, 300}, nan, 2.0f},
        {{800, 600}, {800, 300}, 7.0f, 2.0f},
    };
    for (const Case& c : cases) {
        // The cases have no names, so the inputs themselves label a failure.
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y << " ref " << c.reference.x << "x"
                                        << c.reference.y << " match " << c.match);
        const float s = RectMath::ScaleWithScreenSize(c.screen, c.reference, c.match);
        EXPECT_NEAR(s, c.scale, 1e-4f);
    }
}

class CanvasLayoutTest : public UiFixture {};

// With a match of 1 only the height sets the scale, as height / 600. The 1000 × 300 window thus
// scales by 0.5 although it is wider than the reference.
TEST_F(CanvasLayoutTest, AScaledCanvasPlacesNestedElementsInScreenPixelsAtEveryWindowSize) {
    GameObject* canvas = MakeCanvas("Canvas");
    auto* scaler = canvas->AddComponent<CanvasScaler>();
    scaler->referenceResolution = {800.0f, 600.0f};
    scaler->matchWidthOrHeight = 1.0f;
    // A panel at the top-left corner, 10 units in, and a badge at its bottom-right corner.
    GameObject* panel = MakeRect("Panel", canvas, {0, 1}, {10, -10}, {200, 100}, {0, 1});
    // Anchored to the panel's bottom-right corner with its own pivot there too. That corner is 10
    // + 200 = 210 units across, so the badge starts at 190.
    GameObject* badge = MakeRect("Badge", panel, {1, 0}, {0, 0}, {20, 20}, {1, 0});
    GameObject* bar = MakeStretch("Bar", canvas);
    // With both vertical anchors on the bottom edge, the size delta's 30 is the bar's whole
    // height, while across the width its -20 is a margin of 10 units on each side.
    bar->GetComponent<RectTransform>()->anchorMax = {1.0f, 0.0f};
    bar->GetComponent<RectTransform>()->sizeDelta = {-20.0f, 30.0f};
    bar->GetComponent<RectTransform>()->pivot = {0.5f, 0.0f};

    struct Case {
        Vector2 screen;
        float scale;
    };
    // The canvas is built once and resized, so each pass also shows that nothing is left over from
    // the previous window size.
    for (const Case& c : {Case{{800, 600}, 1.0f}, Case{{1600, 1200}, 2.0f}, Case{{1000, 300}, 0.5f}}) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y);
        Ui().SetScreenSize(c.screen);
        Ui().Rebuild();
        const float k = c.scale;
        EXPECT_FLOAT_EQ(canvas->GetComponent<Canvas>()->scaleFactor(), k);
        EXPECT_TRUE(RectNear(WorldRectOf(panel), {10 * k, c.screen.y - 110 * k, 200 * k, 100 * k}));
        EXPECT_TRUE(RectNear(WorldRectOf(badge), {190 * k, c.screen.y - 110 * k, 20 * k, 20 * k}));
        // The margins scale but the span follows the window: at 1000 × 300 the bar is 1000 - 20 ×
        // 0.5 = 990 pixels wide.
        EXPECT_TRUE(RectNear(WorldRectOf(bar), {10 * k, 0, c.screen.x - 20 * k, 30 * k}));
        // The transforms agree: world positions below the canvas are screen pixels.
        EXPECT_NEAR(panel->transform->position().x, 10 * k, 1e-3f);
        // The panel's pivot is its top-left corner, so its position is 10 units below the screen's
        // top, not the rectangle's lower edge.
        EXPECT_NEAR(panel->transform->position().y, c.screen.y - 10 * k, 1e-3f);
    }

    // The scaler's fields change at run time.
    scaler->referenceResolution = {400.0f, 300.0f};
    // Height 600 over the new reference of 300 gives a scale of 2, so the panel's far edge lies
    // 110 × 2 = 220 pixels below the top.
    Ui().SetScreenSize({800, 600});
    Ui().Rebuild();
    EXPECT_TRUE(RectNear(WorldRectOf(panel), {20, 600 - 220, 400, 200}));
}

// Covers the two ways a rectangle changes outside its own fields' normal range: a transform moved
// by game code, and values that are not finite.
TEST_F(CanvasLayoutTest, MovingTheTransformMovesTheRectangleAndBadNumbersAreClampedWithAWarning) {
    GameObject* canvas = MakeCanvas("Canvas");
    GameObject* icon = MakeRect("Icon", canvas, {0, 0}, {100, 100}, {50, 50});
    // The first layout has to run before the local position is read, since it is what places the
    // transform.
    Ui().Rebuild();
    EXPECT_TRUE(RectNear(WorldRectOf(icon), {75, 75, 50, 50}));

    // Game code moves the object by its local position: the anchored position follows.
    Vector3 local = icon->transform->localPosition();
    icon->transform->SetLocalPosition({local.x + 30.0f, local.y, local.z});
    Ui().Rebuild();
    // The move of 30 is added to the anchored 100 rather than being overwritten by the next
    // layout.
    EXPECT_NEAR(icon->GetComponent<RectTransform>()->anchoredPosition.x, 130.0f, 1e-4f);
    EXPECT_TRUE(RectNear(WorldRectOf(icon), {105, 75, 50, 50}));

    LogCapture log;
    auto* rt = icon->GetComponent<RectTransform>();
    rt->sizeDelta = {std::numeric_limits<float>::quiet_NaN(), 50.0f};
    rt->anchoredPosition.y = std::numeric_limits<float>::infinity();
    Ui().Rebuild();
    // A second pass over the same bad values, to show that the warning is not repeated every
    // rebuild.
    Ui().Rebuild();
    EXPECT_EQ(log.Count("'Icon' has a rectangle value that is not a number"), 1u);
    // The NaN width and the infinite y both count as 0: no width at x 130, and a height of 50
    // centred on y 0, hence -25.
    EXPECT_TRUE(RectNear(WorldRectOf(icon), {130, -25, 0, 50}));

    // A zero screen (a minimised window) keeps a pixel and lays out without a fault.
    canvas->AddComponent<CanvasScaler>()->referenceResolution = {0.0f, 0.0f};
    Ui().SetScreenSize({0.0f, 0.0f});
    Ui().Rebuild();
    EXPECT_EQ(Ui().ScreenSize(), Vector2(1.0f, 1.0f));
    // Screen and reference are both raised to one pixel, so the ratio is 1 / 1 and no division by
    // zero reaches the layout.
    EXPECT_FLOAT_EQ(canvas->GetComponent<Canvas>()->scaleFactor(), 1.0f);
}

} // namespace
