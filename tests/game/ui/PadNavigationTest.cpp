// The pad navigation helpers as a player with a pad meets them: moves past switched-off buttons,
// fixed targets, carousels left only at their ends, scroll bars left at their limits, focus moved
// off a button that becomes unusable, and the blinking highlight of a focused button.
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Scrollbar.h"
#include "game/ui/UiNavigation.h"
#include "game/ui/UiScrollRectCenter.h"
#include "tests/game/ui/UiFrameFixture.h"

#include <string>

namespace quillory {
namespace {

using engine::GamepadButton;

// Each test follows the same path: load a screen, add or fetch the helper, put the focus on a
// button, press one pad direction, then read which object is selected. Object names are full paths
// from the canvas, such as "Canvas/A".
class PadNavigationTest : public ui_frame_testing::UiFrameFixture {
protected:
    // The children come as comma-separated JSON objects without the surrounding brackets, which
    // are added here. The pad is connected one frame after the load, and only in gamepad mode.
    void LoadScreen(const std::string& children, bool gamePad = true) {
        Load(Scene(gamePad,
                   R"({"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}],
  "children": [)" + children +
                       "]}"));
        StepFrames(1);
        if (gamePad) {
            ConnectPad();
        }
    }
    // Gives a fragment that begins with a comma, because it is appended inside a component whose
    // earlier fields are already written. Only the right-hand neighbour is set.
    static std::string Explicit(const std::string& right) {
        return R"(, "navigation": {"mode": "Explicit", "selectOnRight": "Canvas/)" + right + R"("})";
    }
    // Selects through the focus manager, then steps one frame so that the screen has run once with
    // the new selection before a press. That frame also counts towards the waits in the blink
    // tests.
    void Focus(const char* name) {
        Controller::SetSelectedObject(Named(name));
        StepFrames(1);
    }
};

TEST_F(PadNavigationTest, AMovePastASwitchedOffButtonTakesTheFallback) {
    // A and Plain both point right at the switched-off button, while ToOn points at a usable one.
    // Fallback lies below all of them, so reaching it from A is not simply a move to the right.
    LoadScreen(ButtonJson("A", -300, 100, 120, 60, Explicit("Off")) + "," +
               ButtonJson("Off", 0, 100, 120, 60, R"(, "interactable": false)") + "," +
               ButtonJson("Fallback", 0, -150) + "," +
               ButtonJson("Plain", -300, -100, 120, 60, Explicit("Off")) + "," + ButtonJson("On", 300, 250) +
               "," + ButtonJson("ToOn", -300, 250, 120, 60, Explicit("On")));
    for (const char* name : {"Canvas/A", "Canvas/Plain", "Canvas/ToOn"}) {
        auto* nav = Named(name)->AddComponent<UiNavigation>();
        // Plain gets the helper too, but with no fallback set, so the missing fallback is tested
        // rather than a missing helper.
        if (std::string(name) != "Canvas/Plain") {
            nav->failedSelectOnRight = Named("Canvas/Fallback")->GetComponent<engine::ui::Selectable>();
        }
    }
    StepFrames(1);
    Focus("Canvas/A");
    PadPress(GamepadButton::DpadRight);
    EXPECT_EQ(Selected(), Named("Canvas/Fallback"));
    EXPECT_EQ(Controller::lastSelection(), Named("Canvas/Fallback")) << "through the focus manager";

    // Without a fallback the standard navigation decides (it does not move onto the dead button).
    Focus("Canvas/Plain");
    PadPress(GamepadButton::DpadRight);
    EXPECT_NE(Selected(), Named("Canvas/Fallback"));
    // A usable neighbour is left to the standard navigation.
    Focus("Canvas/ToOn");
    PadPress(GamepadButton::DpadRight);
    EXPECT_EQ(Selected(), Named("Canvas/On"));
}

TEST_F(PadNavigationTest, AutomaticNavigationTakesAFixedTargetWhileItIsInteractable) {
    // Near lies straight below Top, while Far is lower and 300 units to the side. A search by
    // distance would pick Near, so landing on Far shows that the fixed target was used.
    LoadScreen(ButtonJson("Top", 0, 200) + "," + ButtonJson("Near", 0, 50) + "," +
               ButtonJson("Far", 300, -250));
    auto* nav = Named("Canvas/Top")->AddComponent<UiNavigation>();
    nav->automaticSelectOnDown = Named("Canvas/Far")->GetComponent<engine::ui::Selectable>();
    StepFrames(1);
    Focus("Canvas/Top");
    PadPress(GamepadButton::DpadDown);
    EXPECT_EQ(Selected(), Named("Canvas/Far"));
    EXPECT_TRUE(nav->foundLastSelectable());

    Named("Canvas/Far")->GetComponent<engine::ui::Button>()->interactable = false;
    // The first press moved the selection to Far, so the second has to start from Top again.
    Focus("Canvas/Top");
    PadPress(GamepadButton::DpadDown);
    EXPECT_EQ(Selected(), Named("Canvas/Near")) << "the nearest control below";
    EXPECT_FALSE(nav->foundLastSelectable());
}

TEST_F(PadNavigationTest, ACarouselIsLeftOnlyAtItsEnds) {
    // The extra JSON starts by closing the button component and leaves its own last component
    // open, since the helper that builds the button adds the closing brace.
    LoadScreen(ButtonJson("Carousel", 0, 0, 400, 200,
                          R"(}, {"type": "ScrollRect", "vertical": false}, {"type": "UiScrollRectCenter"},
                             {"type": "UiNavigationScrollRect", "scrollRect": "Canvas/Carousel",
                              "scrollRectCenter": "Canvas/Carousel", "automaticSelectOnRight": "Canvas/Next")") +
               "," + ButtonJson("Next", 350, 0, 100, 100) + "," + ButtonJson("Back", -350, 0, 100, 100));
    auto* carousel = Named("Canvas/Carousel")->GetComponent<UiScrollRectCenter>();
    // Three items give the indices 0 to 2: 1 has a neighbour on both sides and 2 is the last,
    // where a press to the right may leave.
    for (int i = 0; i < 3; ++i) {
        carousel->items.emplace_back(engine::GameObject::Create("Item"));
    }
    Focus("Canvas/Carousel");
    carousel->currentCenteredIndex = 1;
    PadPress(GamepadButton::DpadRight);
    EXPECT_EQ(Selected(), Named("Canvas/Carousel")) << "in the middle the screen steps the carousel";
    PadPress(GamepadButton::DpadLeft);
    EXPECT_EQ(Selected(), Named("Canvas/Carousel"));
    carousel->currentCenteredIndex = 2;
    PadPress(GamepadButton::DpadRight);
    EXPECT_EQ(Selected(), Named("Canvas/Next"));
}

TEST_F(PadNavigationTest, AScrollBarIsLeftAtItsLimitsOnly) {
    // The bar's own navigation is off, so a move away from it has to come from the scroll bar
    // helper. Going down, both the target and the first substitute are the inactive Gone, so the
    // list has to be searched on to Below.
    LoadScreen(
        R"({"name": "Bar", "components": [
          {"type": "RectTransform", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "sizeDelta": [30, 300]},
          {"type": "Image"}, {"type": "Scrollbar", "direction": "BottomToTop", "navigation": {"mode": "None"}},
          {"type": "UiNavigationScrollBar", "scrollbar": "Canvas/Bar", "selectObjectOnDirection": [
            {"moveDirection": "Down", "scrollLimitValue": 0, "selectObject": "Canvas/Gone",
             "failedSelectOnObject": ["Canvas/Gone", "Canvas/Below"]},
            {"moveDirection": "Up", "scrollLimitValue": 1, "selectObject": "Canvas/Above"}]}]},)" +
        ButtonJson("Above", 0, 250) + "," + ButtonJson("Below", 0, -250) + "," +
        ButtonJson("Gone", 200, -250));
    Named("Canvas/Gone")->SetActive(false);
    auto* bar = Named("Canvas/Bar")->GetComponent<engine::ui::Scrollbar>();
    // Each limit is tried at its exact value and away from it: 1 leaves upwards but 0.999 stays,
    // and 0 leaves downwards but 0.5 stays.
    struct Case {
        float value;
        GamepadButton button;
        const char* want;
    } cases[] = {{1.0f, GamepadButton::DpadUp, "Canvas/Above"},
                 {0.999f, GamepadButton::DpadUp, "Canvas/Bar"},
                 {0.0f, GamepadButton::DpadDown, "Canvas/Below"},
                 {0.5f, GamepadButton::DpadDown, "Canvas/Bar"}};
    for (const Case& c : cases) {
        // Cases that leave the bar move the selection, so each one starts by focusing it again.
        Focus("Canvas/Bar");
        bar->value = c.value;
        PadPress(c.button);
        EXPECT_EQ(Selected(), Named(c.want)) << "value " << c.value;
    }
}

TEST_F(PadNavigationTest, AButtonThatBecomesUnusableHandsOnItsFocus) {
    LoadScreen(ButtonJson("Buy", 0, 0) + "," + ButtonJson("Close", 0, -200) + "," +
               ButtonJson("Other", 0, 200));
    auto* move = Named("Canvas/Buy")->AddComponent<UiNavigationOnDisable>();
    move->selectObjectOnDisable = Named("Canvas/Close")->GetComponent<engine::ui::Selectable>();
    StepFrames(1);
    auto* buy = Named("Canvas/Buy")->GetComponent<engine::ui::Button>();
    Focus("Canvas/Buy");
    buy->interactable = false;
    // A single frame is allowed for the handover, so one that came a frame later would fail here.
    StepFrames(1);
    EXPECT_EQ(Selected(), Named("Canvas/Close")) << "in the frame it became unusable";

    buy->interactable = true;
    StepFrames(1);
    // The same switch-off is repeated with the focus elsewhere. A helper that ignored who holds
    // the focus would pull it to Close.
    Focus("Canvas/Other");
    buy->interactable = false;
    StepFrames(1);
    EXPECT_EQ(Selected(), Named("Canvas/Other")) << "a button without the focus keeps it where it is";
}

class FocusBlinkTest : public PadNavigationTest {
protected:
    // A button with the highlight two levels below it.
    void LoadBlink(bool gamePad) {
        // Glow sits under Frame, which has no button, so the blink has to follow the focus of
        // Play, two levels up. Other gives the focus somewhere to go.
        LoadScreen(R"({"name": "Play", "components": [
              {"type": "RectTransform", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "sizeDelta": [200, 80]},
              {"type": "Image"}, {"type": "Button"}],
            "children": [{"name": "Frame", "components": [{"type": "RectTransform"}],
              "children": [{"name": "Glow", "components": [{"type": "RectTransform"},
                {"type": "Image", "raycastTarget": false}, {"type": "UiFocusBlink", "scale": 1}]}]}]},)" +
                       ButtonJson("Other", 0, -200),
                   gamePad);
        blink = Named("Canvas/Play/Frame/Glow")->GetComponent<UiFocusBlink>();
        glow = Named("Canvas/Play/Frame/Glow")->GetComponent<engine::ui::Image>();
    }
    // Seconds of frames at the headless 60 a second.
    void Wait(float seconds) { StepFrames(static_cast<int>(seconds * 60.0f + 0.5f)); }
    // Both pointers refer to components of the loaded scene and stay null until LoadBlink has run.
    UiFocusBlink* blink = nullptr;
    engine::ui::Image* glow = nullptr;
};

TEST_F(FocusBlinkTest, TheHighlightBlinksFourSecondsAfterTheFocusArrives) {
    LoadBlink(true);
    Focus("Canvas/Play");
    // 3.9 seconds are 234 frames, and with the one from Focus 235, five short of the 240 that make
    // four seconds.
    Wait(3.9f);
    EXPECT_EQ(glow->color.a, 0.0f);
    // Nine more frames reach 244, about 0.07 seconds into the blink. A one-second fade then leaves
    // an opacity near 0.93 and the scale is near 1.01, hence the loose bounds.
    Wait(0.15f);
    EXPECT_GT(glow->color.a, 0.85f) << "shown at full opacity";
    EXPECT_LT(glow->transform->localScale().x, 1.05f);
    // Thirty more frames reach about 0.57 seconds into the blink: opacity near 0.43 and scale near
    // 1.11.
    Wait(0.5f);
    EXPECT_NEAR(glow->color.a, 0.4f, 0.1f) << "fading over a second";
    EXPECT_NEAR(glow->transform->localScale().x, 1.12f, 0.04f) << "growing by a fifth a second";

    // Leaving within the first four seconds shows nothing, and the wait starts again.
    Focus("Canvas/Other");
    // Focus has stepped just one frame, so the highlight must vanish at once instead of finishing
    // its fade.
    EXPECT_EQ(glow->color.a, 0.0f);
    Focus("Canvas/Play");
    Wait(2.0f);
    Focus("Canvas/Other");
    Focus("Canvas/Play");
    // Over 5.5 seconds have passed since the first arrival but only about 3.5 since the last, so a
    // wait that was not restarted would show the highlight here.
    Wait(3.5f);
    EXPECT_EQ(glow->color.a, 0.0f);
}

TEST_F(FocusBlinkTest, WithoutGamepadModeTheHighlightNeverShows) {
    LoadBlink(false);
    // The focus is claimed through the flag, with no button selected, so it is the missing gamepad
    // mode that has to keep the highlight hidden.
    blink->isExternalFocus = true;
    // Five seconds run a full second past the usual delay, so a running blink would have begun by
    // then.
    Wait(5.0f);
    EXPECT_EQ(glow->color.a, 0.0f);
    EXPECT_FALSE(blink->isFocused());
}

} // namespace
} // namespace quillory
