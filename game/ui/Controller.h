#pragma once

#include "engine/core/Event.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "game/core/Singleton.h"

#include <vector>

namespace engine {
class GameObject;
class PlayerInput;
namespace ui {
class Selectable;
}
} // namespace engine

namespace quillory {

class PadController;

// The focus and navigation manager: makes the interface usable with a pad or a television remote.
// It lives for the run on the object of the gamepad state and the single player's input. Every
// frame it decides whether the game is in gamepad mode; in gamepad mode it keeps the selection
// alive (a tap on nothing clears it, the next frame restores the last one), in touch mode it keeps
// it empty; entering gamepad mode focuses the current screen and switches every button's
// highlighted trigger to "Highlighted", leaving it clears the focus and switches them to "Normal".
// Screens set and clear the selection, block pad input and switch the player's input through it.
// Authored fields:
//   singlePlayerinput  (object path) the single player's PlayerInput that feeds the pad state
//   canvasRootObjects  (object paths) roots whose buttons get the highlight style
class Controller : public Singleton<Controller> {
public:
    engine::Ref<engine::PlayerInput> singlePlayerinput;
    std::vector<engine::Ref<engine::GameObject>> canvasRootObjects;
    // Gamepad mode as the last per-frame check saw it.
    bool mIsEnabled = false;
    bool mIsEnabledOutline = true;

    // The gamepad state on the same object.
    PadController* pad() const { return padController.Get(); }
    // Gamepad mode.
    static bool IsEnabled();

    // The interface's current selection.
    static engine::GameObject* selectedObject();
    // Ignored for anything but none while the build profile has no gamepad support; else selects it
    // and remembers it as the selection to restore.
    static void SetSelectedObject(engine::GameObject* selection);
    static engine::GameObject* lastSelection() { return lastSelected.Get(); }
    void ClearFocus();
    // The loaded screen's default focus: the menu's current screen (the local lobby's once it
    // exists); rounds and the calibration scene set their focus themselves.
    void SelectFocusOnScreen();
    // The local lobby, a higher floor, picks its own focus while its scene is loaded.
    static inline engine::Event<> OnLobbyFocus;
    // Pad queries and the interface's navigation events, both on or off.
    void SetAllowInputs(bool allow);
    bool isEnabledOutline() const { return mIsEnabledOutline; }
    void SetIsEnabledOutline(bool enabled);
    void UpdateOutlines();
    void SetOutlineVisibilityAtAllScene(bool enabled);
    // Active in the hierarchy, enabled and interactable.
    static bool isSelectable(const engine::ui::Selectable* selectable);
    void SetPlayerInputActive(bool state);

    void Awake() override;
    void Update() override;

    static void Describe(engine::FieldList<Controller>& f);

private:
    engine::Ref<PadController> padController;
    static inline engine::Ref<engine::GameObject> lastSelected;
};

} // namespace quillory
