#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/ui/EventHandlers.h"

#include <vector>

namespace engine {
class GameObject;
class Transform;
namespace ui {
class Button;
class Image;
class ScrollRect;
class Scrollbar;
class Selectable;
} // namespace ui
} // namespace engine

namespace quillory {

class UiScrollRectCenter;

// Adjusts a control's pad moves where the standard navigation falls short: with explicit navigation,
// a neighbour that is a button nobody can use hands the move to this component's fallback for that
// direction; with automatic navigation, a fixed target per direction is taken when it is
// interactable. A linked component is consulted first. Every selection goes through the focus
// manager, and a move this component decides is used, so the standard navigation leaves it alone.
// Authored fields: mainSelectable (its own object's when left out), navigation,
// automaticSelectOnUp/Down/Left/Right, failedSelectOnUp/Down/Left/Right (object paths).
class UiNavigation : public engine::Component, public engine::ui::IMoveHandler {
public:
    engine::Ref<engine::ui::Selectable> mainSelectable;
    engine::Ref<UiNavigation> navigation;
    engine::Ref<engine::ui::Selectable> automaticSelectOnUp;
    engine::Ref<engine::ui::Selectable> automaticSelectOnDown;
    engine::Ref<engine::ui::Selectable> automaticSelectOnLeft;
    engine::Ref<engine::ui::Selectable> automaticSelectOnRight;
    engine::Ref<engine::ui::Selectable> failedSelectOnUp;
    engine::Ref<engine::ui::Selectable> failedSelectOnDown;
    engine::Ref<engine::ui::Selectable> failedSelectOnLeft;
    engine::Ref<engine::ui::Selectable> failedSelectOnRight;

    // This component chose the target of the last move.
    bool foundLastSelectable() const { return found; }
    engine::ui::Selectable* FailedSelectOn(engine::ui::MoveDirection direction) const;
    engine::ui::Selectable* AutomaticSelectOn(engine::ui::MoveDirection direction) const;

    void OnMove(engine::ui::AxisEventData& eventData) override;
    void Start() override;

    static void Describe(engine::FieldList<UiNavigation>& f);

protected:
    void Navigate(engine::ui::AxisEventData& eventData);
    bool found = false;
};

// The pad navigation of a horizontal carousel: the selection may leave it only at its ends (right at
// the last item, left at the first); in between the screen steps the carousel itself and the move
// goes nowhere. Authored fields, beside the base's: scrollRect, scrollRectCenter (object paths).
class UiNavigationScrollRect : public UiNavigation {
public:
    engine::Ref<engine::ui::ScrollRect> scrollRect;
    engine::Ref<UiScrollRectCenter> scrollRectCenter;

    void OnMove(engine::ui::AxisEventData& eventData) override;

    static void Describe(engine::FieldList<UiNavigationScrollRect>& f);
};

// Leaves a scroll bar at its limits: an entry for a direction applies when the bar's value equals its
// limit exactly, selecting its object or else the first usable of its fallbacks; a later matching
// entry overrides an earlier one. Authored fields: scrollbar, selectObjectOnDirection [{moveDirection
// "Left" | "Up" | "Right" | "Down", scrollLimitValue, selectObject, failedSelectOnObject [...]}].
class UiNavigationScrollBar : public engine::Component, public engine::ui::IMoveHandler {
public:
    struct SelectObjectOnDirection {
        engine::ui::MoveDirection moveDirection = engine::ui::MoveDirection::Down;
        float scrollLimitValue = 0.0f;
        engine::Ref<engine::ui::Selectable> selectObject;
        std::vector<engine::Ref<engine::ui::Selectable>> failedSelectOnObject;

        static void Describe(engine::FieldList<SelectObjectOnDirection>& f);
    };

    engine::Ref<engine::ui::Scrollbar> scrollbar;
    std::vector<SelectObjectOnDirection> selectObjectOnDirection;

    static bool isSelectable(const engine::ui::Selectable* selectable);
    void OnMove(engine::ui::AxisEventData& eventData) override;

    static void Describe(engine::FieldList<UiNavigationScrollBar>& f);
};

// Moves the focus off a button the moment it becomes unusable while focused. Authored fields: button
// (its own object's when left out), selectObjectOnDisable (object path).
class UiNavigationOnDisable : public engine::Component {
public:
    engine::Ref<engine::ui::Button> button;
    engine::Ref<engine::ui::Selectable> selectObjectOnDisable;
    bool mInteractable = false;

    void Start() override;
    void Update() override;

    static void Describe(engine::FieldList<UiNavigationOnDisable>& f);
};

// A highlight image that blinks on a button after it has held the pad focus for four seconds: it
// shows at full size and opacity, fades out over a second while growing by a fifth of `scale` a
// second, and repeats until the focus leaves. Never shown outside gamepad mode. Authored fields:
// scale 1, buttonObject (two levels up when left out), image (its own object's), isExternalFocus.
class UiFocusBlink : public engine::Component {
public:
    static constexpr float DELAY_TO_BLINK = 4.0f;

    float scale = 1.0f;
    engine::Ref<engine::GameObject> buttonObject;
    engine::Ref<engine::ui::Image> image;
    bool isExternalFocus = false;
    float timeToBlink = DELAY_TO_BLINK;
    bool mIsFocused = false;
    engine::Ref<engine::Transform> imageTransform;

    bool isFocused() const;
    void Reset();

    void Start() override;
    void Update() override;

    static void Describe(engine::FieldList<UiFocusBlink>& f);
};

} // namespace quillory
