/*
 * Keeps the focus and visual state of UI controls and finds the neighbour a directional move
 * should reach. Enabled controls sit in one shared registry, which the directional search scans
 * and which OnEnable and OnDisable keep current. Pointer and selection events set flags and then
 * call RefreshState, which turns flags and interactability into one state and hands changes to
 * DoStateTransition for a tint or an animation trigger. Selection itself belongs to the event
 * system: Select only asks for it, and hasSelection follows through OnSelect and OnDeselect.
 */
#include "engine/ui/Selectable.h"

#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

namespace {

// Holds raw, non-owning pointers in the order the controls were enabled. The function-local static
// is built on first use, so it exists whenever the first control registers.
std::vector<Selectable*>& registry() {
    static std::vector<Selectable*> all;
    return all;
}

// One handler serves every control. Until SetAnimationTriggerHandler fills it, it is empty and
// tests false, so animation transitions change the state and nothing else.
Selectable::AnimationTriggerHandler& triggerHandler() {
    static Selectable::AnimationTriggerHandler handler;
    return handler;
}

// Without a RectTransform the result is a zero-sized rectangle at the object's position, so its
// centre and its edge are the same point in FindSelectable.
Rect ScreenRectOf(Component& c) {
    RectTransform* rt = c.GetComponent<RectTransform>();
    return rt ? rt->LaidOutFrame().World() : Rect(c.transform->position().x, c.transform->position().y, 0, 0);
}

} // namespace

// The quoted strings are the names used in authored data, so renaming one breaks data already
// written, while a member can be renamed freely as long as its string stays.
void ColorBlock::Describe(FieldList<ColorBlock>& f) {
    f.Field("normalColor", &ColorBlock::normalColor)
        .Field("highlightedColor", &ColorBlock::highlightedColor)
        .Field("pressedColor", &ColorBlock::pressedColor)
        .Field("selectedColor", &ColorBlock::selectedColor)
        .Field("disabledColor", &ColorBlock::disabledColor)
        .Field("colorMultiplier", &ColorBlock::colorMultiplier)
        .Field("fadeDuration", &ColorBlock::fadeDuration);
}

void AnimationTriggers::Describe(FieldList<AnimationTriggers>& f) {
    f.Field("normalTrigger", &AnimationTriggers::normalTrigger)
        .Field("highlightedTrigger", &AnimationTriggers::highlightedTrigger)
        .Field("pressedTrigger", &AnimationTriggers::pressedTrigger)
        .Field("selectedTrigger", &AnimationTriggers::selectedTrigger)
        .Field("disabledTrigger", &AnimationTriggers::disabledTrigger);
}

void Navigation::Describe(FieldList<Navigation>& f) {
    f.EnumNames<NavigationMode>({{"None", NavigationMode::None},
                                 {"Horizontal", NavigationMode::Horizontal},
                                 {"Vertical", NavigationMode::Vertical},
                                 {"Automatic", NavigationMode::Automatic},
                                 {"Explicit", NavigationMode::Explicit}});
    f.Field("mode", &Navigation::mode)
        .Field("selectOnUp", &Navigation::selectOnUp)
        .Field("selectOnDown", &Navigation::selectOnDown)
        .Field("selectOnLeft", &Navigation::selectOnLeft)
        .Field("selectOnRight", &Navigation::selectOnRight);
}

void Selectable::Describe(FieldList<Selectable>& f) {
    f.EnumNames<Transition>({{"None", Transition::None},
                             {"ColorTint", Transition::ColorTint},
                             {"Animation", Transition::Animation}});
    f.Field("interactable", &Selectable::interactable)
        .Field("transition", &Selectable::transition)
        .Field("targetGraphic", &Selectable::targetGraphic)
        .Field("colors", &Selectable::colors)
        .Field("animationTriggers", &Selectable::animationTriggers)
        .Field("navigation", &Selectable::navigation);
    f.Method("Select", &Selectable::Select);
}

void Selectable::SetAnimationTriggerHandler(AnimationTriggerHandler handler) {
    triggerHandler() = std::move(handler);
}

const std::vector<Selectable*>& Selectable::allSelectables() {
    return registry();
}

// Asks the canvas groups on every call and caches nothing, so the answer can change without a call
// to this control.
bool Selectable::IsInteractable() const {
    return interactable && CanvasGroup::EffectAt(gameObject).interactable;
}

// Does nothing without an event system, or while one is already changing its selection, so a
// select or deselect handler cannot start a nested change from here.
void Selectable::Select() {
    if (EventSystem* es = EventSystem::current(); es && !es->alreadySelecting()) {
        es->SetSelectedGameObject(gameObject);
    }
}

// Scans the whole registry, so the cost grows with the number of enabled controls. A zero
// direction gives null, which also keeps the division by m below away from zero.
Selectable* Selectable::FindSelectable(Vector2 direction) {
    direction = direction.normalized();
    if (direction == Vector2::zero) {
        return nullptr;
    }
    const Rect own = ScreenRectOf(*this);
    // From the point where the direction leaves this control's rectangle.
    const float m = std::max(std::fabs(direction.x), std::fabs(direction.y));
    // Dividing by the larger component stretches the direction until it touches the unit square,
    // and half the size scales that to the rectangle. For a 100 by 40 control and direction (0.6,
    // 0.8), m is 0.8, the stretched direction is (0.75, 1) and the edge offset is (37.5, 20).
    const Vector2 edge = Vector2::Scale(own.size() * 0.5f, direction / m);
    const Vector2 from = own.center() + edge;
    float best = 0.0f;
    Selectable* found = nullptr;
    for (Selectable* s : registry()) {
        // Controls with navigation None are skipped as targets too, not only as starting points.
        if (s == this || !s->IsInteractable() || s->navigation.mode == NavigationMode::None) {
            continue;
        }
        const Vector2 to = ScreenRectOf(*s).center() - from;
        const float along = Vector2::Dot(direction, to);
        // Drops controls whose centre is level with or behind the starting edge point, so a larger
        // overlapping control may not qualify even if part of it lies ahead.
        if (along <= 0.0f) {
            continue;
        }
        // Favours nearness over straightness: along / distance².
        const float score = along / std::max(to.sqrMagnitude(), 1e-6f);
        // A centre 10 units straight ahead scores 10/100 = 0.1, one 10 ahead and 10 aside 10/200 =
        // 0.05, and one 100 straight ahead 0.01. The strict comparison leaves a tie with the
        // control enabled earlier.
        if (score > best) {
            best = score;
            found = s;
        }
    }
    return found;
}

Selectable* Selectable::FindSelectableOnLeft() {
    // An explicit neighbour is returned as authored, possibly null, without the interactable test
    // of the search. The other three directions follow the same pattern.
    if (navigation.mode == NavigationMode::Explicit) {
        return navigation.selectOnLeft.Get();
    }
    if (navigation.mode == NavigationMode::Automatic || navigation.mode == NavigationMode::Horizontal) {
        return FindSelectable(Vector2::left);
    }
    return nullptr;
}

Selectable* Selectable::FindSelectableOnRight() {
    if (navigation.mode == NavigationMode::Explicit) {
        return navigation.selectOnRight.Get();
    }
    if (navigation.mode == NavigationMode::Automatic || navigation.mode == NavigationMode::Horizontal) {
        return FindSelectable(Vector2::right);
    }
    return nullptr;
}

Selectable* Selectable::FindSelectableOnUp() {
    if (navigation.mode == NavigationMode::Explicit) {
        return navigation.selectOnUp.Get();
    }
    if (navigation.mode == NavigationMode::Automatic || navigation.mode == NavigationMode::Vertical) {
        return FindSelectable(Vector2::up);
    }
    return nullptr;
}

Selectable* Selectable::FindSelectableOnDown() {
    if (navigation.mode == NavigationMode::Explicit) {
        return navigation.selectOnDown.Get();
    }
    if (navigation.mode == NavigationMode::Automatic || navigation.mode == NavigationMode::Vertical) {
        return FindSelectable(Vector2::down);
    }
    return nullptr;
}

// The active check matters for explicit neighbours, which may be disabled; those found by the
// search come from the registry of enabled controls.
void Selectable::Navigate(Selectable* target) {
    if (target && target->IsActive()) {
        target->Select();
    }
}

void Selectable::OnMove(AxisEventData& eventData) {
    // Another handler on the object chose the target already.
    if (eventData.used) {
        return;
    }
    switch (eventData.moveDir) {
    case MoveDirection::Left:
        Navigate(FindSelectableOnLeft());
        break;
    case MoveDirection::Right:
        Navigate(FindSelectableOnRight());
        break;
    case MoveDirection::Up:
        Navigate(FindSelectableOnUp());
        break;
    case MoveDirection::Down:
        Navigate(FindSelectableOnDown());
        break;
    case MoveDirection::None:
        break;
    }
}

void Selectable::OnPointerDown(PointerEventData&) {
    // Down first, so taking the selection shows the pressed state rather than a flash of selected.
    isPointerDown = true;
    // A press on a control that is not interactable, or whose navigation is None, leaves the
    // current selection where it is.
    if (IsInteractable() && navigation.mode != NavigationMode::None) {
        Select();
    }
    // Still needed after Select, which may have been skipped or may have changed nothing when this
    // control was selected already.
    RefreshState(false);
}

void Selectable::OnPointerUp(PointerEventData&) {
    isPointerDown = false;
    RefreshState(false);
}

void Selectable::OnPointerEnter(PointerEventData&) {
    isPointerInside = true;
    RefreshState(false);
}

void Selectable::OnPointerExit(PointerEventData&) {
    isPointerInside = false;
    RefreshState(false);
}

void Selectable::OnSelect(BaseEventData&) {
    hasSelection = true;
    RefreshState(false);
}

void Selectable::OnDeselect(BaseEventData&) {
    hasSelection = false;
    RefreshState(false);
}

void Selectable::OnEnable() {
    registry().push_back(this);
    // OnDisable cleared the flag, so a control that is still the event system's selection when it
    // comes back must read it again; no new OnSelect need arrive.
    if (EventSystem* es = EventSystem::current(); es && es->currentSelectedGameObject() == gameObject) {
        hasSelection = true;
    }
    RefreshState(true);
}

void Selectable::OnDisable() {
    // Must happen before the object goes away, since the registry holds plain pointers that
    // FindSelectable dereferences.
    std::erase(registry(), this);
    // Clears the flags because the matching up, exit or deselect event may not reach a disabled
    // control, which would otherwise come back looking pressed.
    isPointerInside = isPointerDown = hasSelection = false;
    stateApplied = false;
    // Goes straight to Normal, past RefreshState, so the graphic is not left with a pressed or
    // highlighted tint.
    DoStateTransition(SelectionState::Normal, true);
}

// Polls because the interactable flag is a plain public field and canvas groups can change without
// notifying the control.
void Selectable::Update() {
    RefreshState(false);
}

void Selectable::RefreshState(bool instant) {
    SelectionState next = SelectionState::Normal;
    if (!IsInteractable()) {
        next = SelectionState::Disabled;
    } else if (isPointerDown) {
        next = SelectionState::Pressed;
    } else if (hasSelection) {
        next = SelectionState::Selected;
    } else if (isPointerInside) {
        next = SelectionState::Highlighted;
    }
    // stateApplied lets the first refresh through even when the result is Normal, the value state
    // starts with; without it the normal tint would not be applied.
    if (next != state || !stateApplied) {
        DoStateTransition(next, instant);
    }
}

// The authored graphic wins; otherwise the object's own is looked up on each call, and the result
// may be null.
Graphic* Selectable::TargetGraphic() {
    if (Graphic* g = targetGraphic.Get()) {
        return g;
    }
    return GetComponent<Graphic>();
}

void Selectable::DoStateTransition(SelectionState next, bool instant) {
    // Recorded before any effect, so currentSelectionState is right for Transition::None and
    // inside the trigger handler.
    state = next;
    stateApplied = true;
    if (transition == Transition::ColorTint) {
        if (Graphic* g = TargetGraphic()) {
            Color tint = colors.normalColor;
            switch (next) {
            case SelectionState::Highlighted:
                tint = colors.highlightedColor;
                break;
            case SelectionState::Pressed:
                tint = colors.pressedColor;
                break;
            case SelectionState::Selected:
                tint = colors.selectedColor;
                break;
            case SelectionState::Disabled:
                tint = colors.disabledColor;
                break;
            case SelectionState::Normal:
                break;
            }
            g->CrossFadeColor(tint * colors.colorMultiplier, instant ? 0.0f : colors.fadeDuration);
        }
    } else if (transition == Transition::Animation && triggerHandler()) {
        const std::string* trigger = &animationTriggers.normalTrigger;
        switch (next) {
        case SelectionState::Highlighted:
            trigger = &animationTriggers.highlightedTrigger;
            break;
        case SelectionState::Pressed:
            trigger = &animationTriggers.pressedTrigger;
            break;
        case SelectionState::Selected:
            trigger = &animationTriggers.selectedTrigger;
            break;
        case SelectionState::Disabled:
            trigger = &animationTriggers.disabledTrigger;
            break;
        case SelectionState::Normal:
            break;
        }
        // A state whose trigger name is left empty changes without calling the handler.
        if (!trigger->empty()) {
            triggerHandler()(*this, *trigger);
        }
    }
}

} // namespace engine::ui
