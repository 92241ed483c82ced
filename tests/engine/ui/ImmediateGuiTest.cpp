/*
 * Checks the immediate-mode GUI at two levels: a bare ImmediateGui driven by hand, then a drawer
 * that the UI system calls as frames are stepped. The bare one works in rounds: pointer calls,
 * BeginFrame with the screen size, the widgets, then EndFrame, which returns the draw list that
 * the checks read. Widget rectangles count y from the top of the screen, while pointers and quads
 * count it from the bottom, so expected positions are flipped by the screen height.
 */
#include "engine/ui/ImmediateGui.h"

#include "tests/engine/ui/UiFixture.h"

#include <gtest/gtest.h>

namespace {

using engine::Rect;
using engine::Vector2;
using engine::ui::ImmediateGui;
using engine::ui::UIDrawList;
using engine::ui::UITextureRef;

// Every quad's corners lie inside the rectangle (screen pixels, origin bottom-left).
bool Inside(const UIDrawList& list, const Rect& area) {
    // Half a pixel of slack on each side allows for rounding. An empty list passes, so callers
    // first check that something was drawn.
    for (const auto& quad : list.quads) {
        for (const Vector2& corner : quad.corners) {
            if (corner.x < area.xMin() - 0.5f || corner.x > area.xMax() + 0.5f ||
                corner.y < area.yMin() - 0.5f || corner.y > area.yMax() + 0.5f) {
                return false;
            }
        }
    }
    return true;
}

TEST(ImmediateGui, LabelsAndButtonsAreDrawnWhereTheirTopLeftRectanglesSayOverEveryCanvas) {
    ImmediateGui gui;
    gui.BeginFrame({800.0f, 600.0f});
    gui.Label({10, 20, 300, 40}, "playerID: 7");
    UIDrawList label = gui.EndFrame();
    EXPECT_EQ(label.sortingOrder, ImmediateGui::SortingOrder);
    ASSERT_FALSE(label.quads.empty());
    // 20 pixels from the top of a 600-pixel screen, 40 high: y from 540 to 580.
    EXPECT_TRUE(Inside(label, Rect(10, 540, 300, 40)));
    for (const auto& quad : label.quads) {
        EXPECT_EQ(quad.texture.kind, UITextureRef::Kind::GlyphPage);
    }

    gui.BeginFrame({800.0f, 600.0f});
    EXPECT_FALSE(gui.Button({100, 100, 50, 40}, "L+2"));
    UIDrawList button = gui.EndFrame();
    // More than one quad means a face plus at least one caption glyph. The flipped rectangle
    // starts at y = 600 - 100 - 40 = 460.
    ASSERT_GT(button.quads.size(), 1u);
    // The button's face first, its caption on top.
    EXPECT_EQ(button.quads.front().texture.kind, UITextureRef::Kind::None);
    EXPECT_TRUE(Inside(button, Rect(100, 460, 50, 40)));

    gui.BeginFrame({800.0f, 600.0f});
    gui.Label({0, 0, 100, 20}, "");
    EXPECT_TRUE(gui.EndFrame().quads.empty());
}

TEST(ImmediateGui, AButtonIsClickedOnceByAPressAndReleaseOnIt) {
    struct Case {
        const char* what;
        Vector2 press;
        Vector2 release;
        bool clicked;
    };
    // The button at (100, 100, 50, 40) from the top-left of 800 × 600 covers x 100..150, y 460..500.
    for (const Case& c : {Case{"press and release on it", {120, 480}, {125, 470}, true},
                          Case{"released off it", {120, 480}, {300, 300}, false},
                          Case{"pressed off it", {300, 300}, {120, 480}, false}}) {
        SCOPED_TRACE(c.what);
        ImmediateGui gui;
        gui.PointerDown(c.press);
        gui.BeginFrame({800.0f, 600.0f});
        // Still held: no click yet.
        EXPECT_FALSE(gui.Button({100, 100, 50, 40}, "+2"));
        gui.EndFrame();
        gui.PointerUp(c.release);
        gui.BeginFrame({800.0f, 600.0f});
        // This neighbour covers x 1 to 51, so no release point lies on it and it must not take the
        // click meant for the next button.
        EXPECT_FALSE(gui.Button({1, 100, 50, 40}, "-1"));
        EXPECT_EQ(gui.Button({100, 100, 50, 40}, "+2"), c.clicked);
        gui.EndFrame();
        gui.BeginFrame({800.0f, 600.0f});
        EXPECT_FALSE(gui.Button({100, 100, 50, 40}, "+2")) << "a click is reported once";
        gui.EndFrame();
    }
}

class ImmediateGuiSystemTest : public ui_testing::UiFixture {};

TEST_F(ImmediateGuiSystemTest, TheSystemCallsEachDrawerOnceAFrameAndFeedsItThePointers) {
    MakeCanvas("Canvas");
    engine::GameObject::Create("EventSystem")->AddComponent<engine::ui::EventSystem>();
    int frames = 0;
    int clicks = 0;
    // The drawer holds references to the two local counters, so it has to be removed before they
    // go out of scope.
    const uint64_t id = ImmediateGui::AddDrawer([&](ImmediateGui& gui) {
        ++frames;
        clicks += gui.Button({100, 100, 50, 40}, "+2") ? 1 : 0;
    });
    StepFrames(2);
    EXPECT_EQ(frames, 2);
    ASSERT_FALSE(Ui().DrawLists().empty());
    EXPECT_EQ(Ui().DrawLists().back().sortingOrder, ImmediateGui::SortingOrder);
    // One list belongs to the canvas, the other to the immediate GUI, which sorts last.
    EXPECT_EQ(Ui().DrawLists().size(), 2u);

    Ui().Input().PointerDown(0, {120, 480});
    StepFrames(1);
    Ui().Input().PointerUp(0, {120, 480});
    StepFrames(2);
    EXPECT_EQ(clicks, 1);

    ImmediateGui::RemoveDrawer(id);
    StepFrames(1);
    // Steps of 2, 1 and 2 frames made five calls; the step after the removal adds none.
    EXPECT_EQ(frames, 5);
    EXPECT_EQ(Ui().DrawLists().size(), 1u);
}

} // namespace
