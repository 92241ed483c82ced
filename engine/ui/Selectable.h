#pragma once

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/Graphic.h"

#include <functional>
#include <string>
#include <vector>

namespace engine::ui {

class Selectable;

enum class Transition { None, ColorTint, Animation };
enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };
enum class NavigationMode { None, Horizontal, Vertical, Automatic, Explicit };

// The tints of the colour transition, multiplied by colorMultiplier and eased over fadeDuration seconds.
struct ColorBlock {
    Color normalColor = Color::white;
    Color highlightedColor{0.9607843f, 0.9607843f, 0.9607843f, 1.0f};
    Color pressedColor{0.78431374f, 0.78431374f, 0.78431374f, 1.0f};
    Color selectedColor{0.9607843f, 0.9607843f, 0.9607843f, 1.0f};
    Color disabledColor{0.78431374f, 0.78431374f, 0.78431374f, 0.5019608f};
    float colorMultiplier = 1.0f;
    float fadeDuration = 0.1f;

    static void Describe(FieldList<ColorBlock>& f);
};

// The animator triggers of the animation transition, one per state.
struct AnimationTriggers {
    std::string normalTrigger = "Normal";
    std::string highlightedTrigger = "Highlighted";
    std::string pressedTrigger = "Pressed";
    std::string selectedTrigger = "Selected";
    std::string disabledTrigger = "Disabled";

    static void Describe(FieldList<AnimationTriggers>& f);
};

// Where a move from this control goes: Automatic picks the nearest control in the direction,
// Horizontal and Vertical do so along one axis only, Explicit takes the named neighbours, None stays.
struct Navigation {
    NavigationMode mode = NavigationMode::Automatic;
    Ref<Selectable> selectOnUp;
    Ref<Selectable> selectOnDown;
    Ref<Selectable> selectOnLeft;
    Ref<Selectable> selectOnRight;

    static void Describe(FieldList<Navigation>& f);
};

// A control that pointers and pads can focus. Authored fields:
//   interactable      true
//   transition        "ColorTint" | "Animation" | "None"
//   targetGraphic     (object path) the graphic tinted; the object's own graphic when left out
//   colors            {normalColor, highlightedColor, pressedColor, selectedColor, disabledColor,
//                      colorMultiplier, fadeDuration}
//   animationTriggers {normalTrigger "Normal", highlightedTrigger, pressedTrigger, selectedTrigger,
//                      disabledTrigger}
//   navigation        {mode "Automatic", selectOnUp, selectOnDown, selectOnLeft, selectOnRight}
// A move event another handler on the object has used is left alone. It is interactable only when its
// own flag and every canvas group above allow it. The state is
// Disabled, else Pressed (a pointer is down on it), else Selected, else Highlighted (a pointer is in
// it), else Normal; it is checked every frame, so groups that change are seen at once.
class Selectable : public UIBehaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler,
                   public IMoveHandler {
public:
    Selectable() : UIBehaviour(0) {}
    bool interactable = true;
    Transition transition = Transition::ColorTint;
    Ref<Graphic> targetGraphic;
    ColorBlock colors;
    AnimationTriggers animationTriggers;
    Navigation navigation;

    // Called with the trigger's name when an animation transition fires; the animation layer sets it
    // and drives the animator on the selectable's object.
    using AnimationTriggerHandler = std::function<void(Selectable&, const std::string& trigger)>;
    static void SetAnimationTriggerHandler(AnimationTriggerHandler handler);

    bool IsInteractable() const;
    bool IsActive() const { return isActiveAndEnabled(); }
    SelectionState currentSelectionState() const { return state; }
    // Makes this the event system's selection.
    void Select();

    // The control a move in that direction would select (null when none).
    Selectable* FindSelectableOnLeft();
    Selectable* FindSelectableOnRight();
    Selectable* FindSelectableOnUp();
    Selectable* FindSelectableOnDown();
    // The nearest interactable control whose centre lies in the direction (screen axes) from this
    // control's edge, preferring close ones over far ones straight ahead.
    Selectable* FindSelectable(Vector2 direction);

    // Every enabled selectable on an active object.
    static const std::vector<Selectable*>& allSelectables();

    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;
    void OnPointerEnter(PointerEventData& eventData) override;
    void OnPointerExit(PointerEventData& eventData) override;
    void OnSelect(BaseEventData& eventData) override;
    void OnDeselect(BaseEventData& eventData) override;
    void OnMove(AxisEventData& eventData) override;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    static void Describe(FieldList<Selectable>& f);

protected:
    explicit Selectable(uint8_t kind) : UIBehaviour(kind) {}
    // Moves the selection to the control, when there is one.
    void Navigate(Selectable* target);
    void RefreshState(bool instant);

    bool isPointerInside = false;
    bool isPointerDown = false;
    bool hasSelection = false;

private:
    void DoStateTransition(SelectionState next, bool instant);
    Graphic* TargetGraphic();

    SelectionState state = SelectionState::Normal;
    bool stateApplied = false;
};

} // namespace engine::ui
