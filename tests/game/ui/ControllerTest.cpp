// The focus manager as a player meets it: touch builds never keep a selection, gamepad mode keeps
// one alive through taps on nothing, plugging and unplugging the pad switches focus and highlight,
// and blocked input leaves the selection where it is.
#include "engine/input/PlayerInput.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Selectable.h"
#include "game/menu/UiManagerMenu.h"
#include "game/ui/UiLoader.h"
#include "tests/game/ui/UiFrameFixture.h"

namespace quillory {
namespace {

using engine::GamepadButton;
using engine::ui::Selectable;

// A menu screen whose default focus is the right-hand button.
class RightFocusScreen : public UiScreen {
public:
    void SelectFocusOnScreen() override {
        Controller::SetSelectedObject(engine::GameObject::Find("Canvas/Right"));
    }
    void ScreenActivation() override {}
    void ScreenDeactivation() override {}
};

class ControllerTest : public ui_frame_testing::UiFrameFixture {
protected:
    // Three buttons in a row across the middle of the screen; the menu hub and loader say the menu
    // is loaded.
    std::string Screen(bool gamePad, bool googleTV = false) {
        return Scene(gamePad,
                     R"({"name": "Loader", "components": [{"type": "UiLoader"}]},
  {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}], "children": [)" +
                         ButtonJson("Left", -250, 0) + "," + ButtonJson("Middle", 0, 0) + "," +
                         ButtonJson("Right", 250, 0) + "]}",
                     googleTV);
    }
    static std::string HighlightTrigger(const char* name) {
        return Named(name)->GetComponent<Selectable>()->animationTriggers.highlightedTrigger;
    }
    UiManagerMenu* menu = nullptr;
    void LoadMenu(bool gamePad, bool googleTV = false) {
        Load(Screen(gamePad, googleTV));
        UiLoader::Instance()->sceneLoaded = SceneType::Menu;
        // Built in code: the hub's own start would load the start-up scenes.
        menu = engine::GameObject::Create("Menu")->AddComponent<UiManagerMenu>();
        menu->CurrentUiScreen = engine::GameObject::Create("Screen")->AddComponent<RightFocusScreen>();
    }
};

TEST_F(ControllerTest, ATouchBuildKeepsNoSelection) {
    LoadMenu(false);
    StepFrames(1);
    EXPECT_FALSE(Controller::IsEnabled());
    // A press selects the button in the input phase, and the frame's update undoes it, so no drawn
    // frame shows it selected; the tap still clicks.
    int clicks = 0;
    Named("Canvas/Middle")->GetComponent<engine::ui::Button>()->clicked.Add([&] { ++clicks; });
    engine::InputScript tap;
    tap.TouchDown(0, 0, {400, 300});
    Play(tap, 1);
    EXPECT_EQ(Selected(), nullptr);
    engine::InputScript lift;
    lift.TouchUp(0, 0, {400, 300});
    Play(lift, 1);
    EXPECT_EQ(Selected(), nullptr);
    EXPECT_EQ(clicks, 1);

    // Code cannot set a selection on a build without pad support; clearing always works.
    Controller::SetSelectedObject(Named("Canvas/Left"));
    EXPECT_EQ(Selected(), nullptr);
    Controller::SetSelectedObject(nullptr);
    EXPECT_EQ(Selected(), nullptr);
    EXPECT_EQ(HighlightTrigger("Canvas/Left"), "Normal");
    EXPECT_EQ(Selected(), nullptr) << "without pad support the screen's default focus is not taken either";
}

TEST_F(ControllerTest, ATouchBuildLeavesATextFieldSelectedWhileItIsTypedInto) {
    LoadMenu(false);
    engine::GameObject* holder = engine::GameObject::Create("Name");
    holder->transform->SetParent(Named("Canvas")->transform);
    auto* field = holder->AddComponent<engine::ui::InputField>();
    StepFrames(1);
    field->ActivateInputField();
    StepFrames(3);
    // Clearing the selection would end the edit after one frame, and nobody could type a name.
    EXPECT_TRUE(field->isFocused());
    EXPECT_EQ(Selected(), holder);
    field->TypeText("Lee");
    field->TypeKey(engine::KeyCode::Return);
    EXPECT_EQ(field->text, "Lee");
    StepFrames(1);
    EXPECT_EQ(Selected(), nullptr) << "once the edit ends the field keeps no selection";
}

TEST_F(ControllerTest, PluggingThePadFocusesTheScreenAndKeepsTheFocusThroughTaps) {
    LoadMenu(true);
    StepFrames(1);
    EXPECT_FALSE(Controller::IsEnabled());
    EXPECT_EQ(HighlightTrigger("Canvas/Middle"), "Normal");

    ConnectPad();
    EXPECT_TRUE(Controller::IsEnabled());
    EXPECT_EQ(Selected(), Named("Canvas/Right")) << "the menu's screen puts focus on its default control";
    for (const char* b : {"Canvas/Left", "Canvas/Middle", "Canvas/Right"}) {
        EXPECT_EQ(HighlightTrigger(b), "Highlighted") << b;
    }
    Controller::SetSelectedObject(Named("Canvas/Middle"));
    EXPECT_EQ(Selected(), Named("Canvas/Middle"));

    // A tap on empty space clears the selection in the input phase; the frame's update brings it
    // back before anything is drawn.
    engine::InputScript tap;
    tap.TouchDown(0, 0, {400, 550}).TouchUp(1, 0, {400, 550});
    Play(tap, 2);
    EXPECT_EQ(Selected(), Named("Canvas/Middle"));

    // The d-pad moves the focus, and the moved focus is what comes back after the next tap.
    PadPress(GamepadButton::DpadRight);
    EXPECT_EQ(Selected(), Named("Canvas/Right"));
    EXPECT_EQ(Controller::lastSelection(), Named("Canvas/Right"));
    Tap({400, 550});
    EXPECT_EQ(Selected(), Named("Canvas/Right"));

    // Unplugging the last pad clears the focus and the highlight.
    RemovePad();
    EXPECT_FALSE(Controller::IsEnabled());
    EXPECT_EQ(Selected(), nullptr);
    EXPECT_EQ(HighlightTrigger("Canvas/Right"), "Normal");
    EXPECT_FALSE(controller->isEnabledOutline());
}

TEST_F(ControllerTest, BlockedInputLeavesTheSelectionAndTelevisionsStayInGamepadMode) {
    LoadMenu(true, true);
    StepFrames(1);
    // A television build is in gamepad mode from its first frame, without any pad.
    EXPECT_TRUE(Controller::IsEnabled());
    EXPECT_EQ(Selected(), Named("Canvas/Right"));
    Controller::SetSelectedObject(Named("Canvas/Left"));
    ConnectPad();

    controller->SetAllowInputs(false);
    engine::InputScript hold;
    hold.PadButtonDown(0, 0, GamepadButton::South);
    Play(hold, 1);
    EXPECT_FALSE(pad->isPressed(ControllerButtons::BUTA) || pad->isDown(ControllerButtons::BUTA));
    engine::InputScript release;
    release.PadButtonUp(0, 0, GamepadButton::South);
    Play(release, 1);
    PadPress(GamepadButton::DpadRight);
    EXPECT_EQ(Selected(), Named("Canvas/Left"));

    controller->SetAllowInputs(true);
    PadPress(GamepadButton::DpadRight);
    EXPECT_EQ(Selected(), Named("Canvas/Middle"));

    // Unplugging the pad leaves a television in gamepad mode, with its focus.
    RemovePad();
    EXPECT_TRUE(Controller::IsEnabled());
    EXPECT_EQ(Selected(), Named("Canvas/Middle"));
}

TEST_F(ControllerTest, OnlyLiveEnabledInteractableControlsAreSelectableAndThePlayerInputSwitches) {
    LoadMenu(true);
    Selectable* left = Named("Canvas/Left")->GetComponent<Selectable>();
    EXPECT_TRUE(Controller::isSelectable(left));
    left->interactable = false;
    EXPECT_FALSE(Controller::isSelectable(left));
    left->interactable = true;
    left->enabled = false;
    EXPECT_FALSE(Controller::isSelectable(left));
    left->enabled = true;
    Named("Canvas/Left")->SetActive(false);
    EXPECT_FALSE(Controller::isSelectable(left));
    EXPECT_FALSE(Controller::isSelectable(nullptr));

    controller->SetPlayerInputActive(false);
    EXPECT_FALSE(controller->singlePlayerinput->enabled);
    controller->SetPlayerInputActive(true);
    EXPECT_TRUE(controller->singlePlayerinput->enabled);
}

} // namespace
} // namespace quillory
