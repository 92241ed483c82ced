/*
 * Redirects gamepad focus moves and blinks a highlight on the focused control. A move arrives at
 * an OnMove as AxisEventData; the handler looks up a target for its direction, and Select hands
 * that target the focus and marks the event used. An event left unused stays open to the standard
 * navigation. Navigate serves the plain component and the carousel one, and its found flag is read
 * by components that link to it. The disable and blink components take no events: their Update
 * compares a state stored earlier with the present one.
 */
#include "game/ui/UiNavigation.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Selectable.h"
#include "game/ui/Controller.h"
#include "game/ui/UiScrollRectCenter.h"

namespace quillory {

ENGINE_COMPONENT(UiNavigation);
ENGINE_COMPONENT(UiNavigationScrollRect);
ENGINE_COMPONENT(UiNavigationScrollBar);
ENGINE_COMPONENT(UiNavigationOnDisable);
ENGINE_COMPONENT(UiFocusBlink);

namespace {

using engine::ui::MoveDirection;
using engine::ui::Selectable;

// Reads the link stored for the direction without checking that its target is usable. A null
// selectable or the direction None gives null, so callers can chain lookups without testing each
// step.
Selectable* ExplicitNeighbour(const Selectable* s, MoveDirection d) {
    if (!s) {
        return nullptr;
    }
    switch (d) {
    case MoveDirection::Up:
        return s->navigation.selectOnUp.Get();
    case MoveDirection::Down:
        return s->navigation.selectOnDown.Get();
    case MoveDirection::Left:
        return s->navigation.selectOnLeft.Get();
    case MoveDirection::Right:
        return s->navigation.selectOnRight.Get();
    case MoveDirection::None:
        break;
    }
    return nullptr;
}

// The target is dereferenced here, so callers test it for null first.
void Select(Selectable* target, engine::ui::AxisEventData& eventData) {
    Controller::SetSelectedObject(target->gameObject);
    eventData.Use();
}

} // namespace

void UiNavigation::Describe(engine::FieldList<UiNavigation>& f) {
    f.Field("mainSelectable", &UiNavigation::mainSelectable)
        .Field("navigation", &UiNavigation::navigation)
        .Field("automaticSelectOnUp", &UiNavigation::automaticSelectOnUp)
        .Field("automaticSelectOnDown", &UiNavigation::automaticSelectOnDown)
        .Field("automaticSelectOnLeft", &UiNavigation::automaticSelectOnLeft)
        .Field("automaticSelectOnRight", &UiNavigation::automaticSelectOnRight)
        .Field("failedSelectOnUp", &UiNavigation::failedSelectOnUp)
        .Field("failedSelectOnDown", &UiNavigation::failedSelectOnDown)
        .Field("failedSelectOnLeft", &UiNavigation::failedSelectOnLeft)
        .Field("failedSelectOnRight", &UiNavigation::failedSelectOnRight);
}

// Navigate also calls this on a linked component, where the result is a starting point for the
// search. Null means that no fallback is set for the direction.
Selectable* UiNavigation::FailedSelectOn(MoveDirection d) const {
    switch (d) {
    case MoveDirection::Up:
        return failedSelectOnUp.Get();
    case MoveDirection::Down:
        return failedSelectOnDown.Get();
    case MoveDirection::Left:
        return failedSelectOnLeft.Get();
    case MoveDirection::Right:
        return failedSelectOnRight.Get();
    case MoveDirection::None:
        break;
    }
    return nullptr;
}

Selectable* UiNavigation::AutomaticSelectOn(MoveDirection d) const {
    switch (d) {
    case MoveDirection::Up:
        return automaticSelectOnUp.Get();
    case MoveDirection::Down:
        return automaticSelectOnDown.Get();
    case MoveDirection::Left:
        return automaticSelectOnLeft.Get();
    case MoveDirection::Right:
        return automaticSelectOnRight.Get();
    case MoveDirection::None:
        break;
    }
    return nullptr;
}

void UiNavigation::Start() {
    if (!mainSelectable) {
        mainSelectable = GetComponent<Selectable>();
    }
}

void UiNavigation::OnMove(engine::ui::AxisEventData& eventData) {
    Navigate(eventData);
}

void UiNavigation::Navigate(engine::ui::AxisEventData& eventData) {
    // Cleared first, so a move that ends early does not leave the previous move's result for
    // linked components to read.
    found = false;
    const MoveDirection d = eventData.moveDir;
    Selectable* main = mainSelectable.Get();
    if (d == MoveDirection::None || !main) {
        return;
    }
    UiNavigation* linked = navigation.Get();
    if (main->navigation.mode == engine::ui::NavigationMode::Explicit) {
        const Selectable* base = main;
        // The linked component's fallback is not itself the target: the search goes one link past
        // it here and one more below. If that fallback is A, A's right link is B and B's right
        // link is C, a move right tests C. If A or B is missing, the search starts from main.
        if (linked) {
            if (Selectable* next = ExplicitNeighbour(linked->FailedSelectOn(d), d)) {
                base = next;
            }
        }
        Selectable* neighbour = ExplicitNeighbour(base, d);
        if (!neighbour) {
            return;
        }
        // Only a neighbour whose Button is disabled or not interactable is replaced. A usable
        // button, or a control without a Button, leaves the event unused.
        const auto* button = neighbour->gameObject->GetComponent<engine::ui::Button>();
        const bool usable = button && button->interactable && button->enabled;
        if (button && !usable) {
            // The fallback is taken as it is, with no test of its own state. Without one the event
            // stays unused.
            if (Selectable* fallback = FailedSelectOn(d)) {
                Select(fallback, eventData);
            }
        }
        return;
    }
    // The flag dates from the linked component's own last Navigate. When it is set, this component
    // picks no target and passes the flag on to whatever links to it.
    if (linked && linked->foundLastSelectable()) {
        found = true;
        return;
    }
    Selectable* target = AutomaticSelectOn(d);
    if (target && target->IsInteractable()) {
        found = true;
        Select(target, eventData);
    }
}

void UiNavigationScrollRect::Describe(engine::FieldList<UiNavigationScrollRect>& f) {
    f.Base<UiNavigation>();
    f.Field("scrollRect", &UiNavigationScrollRect::scrollRect)
        .Field("scrollRectCenter", &UiNavigationScrollRect::scrollRectCenter);
}

// Up and down match neither branch below, so they stay unused and do not reach Navigate. Without a
// horizontal scroll rect and a carousel nothing happens at all, the base behaviour included.
void UiNavigationScrollRect::OnMove(engine::ui::AxisEventData& eventData) {
    const engine::ui::ScrollRect* scroll = scrollRect.Get();
    const UiScrollRectCenter* carousel = scrollRectCenter.Get();
    if (!scroll || !scroll->horizontal || !carousel) {
        return;
    }
    // The cast comes before the subtraction because an empty list would wrap around in unsigned
    // arithmetic. Here it gives -1, and an index of 0 then counts as both ends.
    const int last = static_cast<int>(carousel->items.size()) - 1;
    const int at = carousel->currentCenteredIndex;
    const MoveDirection d = eventData.moveDir;
    // With five items last is 4: Right at index 4 or Left at index 0 goes to Navigate, while
    // either direction at index 2 is used up here. A single item is both ends at once.
    if ((at >= last && d == MoveDirection::Right) || (at <= 0 && d == MoveDirection::Left)) {
        Navigate(eventData);
    } else if (d == MoveDirection::Left || d == MoveDirection::Right) {
        // The screen steps the carousel; the selection stays on it.
        eventData.Use();
    }
}

void UiNavigationScrollBar::SelectObjectOnDirection::Describe(engine::FieldList<SelectObjectOnDirection>& f) {
    f.EnumNames<MoveDirection>({{"Left", MoveDirection::Left},
                                {"Up", MoveDirection::Up},
                                {"Right", MoveDirection::Right},
                                {"Down", MoveDirection::Down}});
    f.Field("moveDirection", &SelectObjectOnDirection::moveDirection)
        .Field("scrollLimitValue", &SelectObjectOnDirection::scrollLimitValue)
        .Field("selectObject", &SelectObjectOnDirection::selectObject)
        .Field("failedSelectOnObject", &SelectObjectOnDirection::failedSelectOnObject);
}

void UiNavigationScrollBar::Describe(engine::FieldList<UiNavigationScrollBar>& f) {
    f.Field("scrollbar", &UiNavigationScrollBar::scrollbar)
        .Field("selectObjectOnDirection", &UiNavigationScrollBar::selectObjectOnDirection);
}

bool UiNavigationScrollBar::isSelectable(const Selectable* selectable) {
    return Controller::isSelectable(selectable);
}

void UiNavigationScrollBar::OnMove(engine::ui::AxisEventData& eventData) {
    const engine::ui::Scrollbar* bar = scrollbar.Get();
    if (!bar || selectObjectOnDirection.empty()) {
        return;
    }
    Selectable* chosen = nullptr;
    // The loop does not stop at the first match, which is what lets a later entry win. A later
    // match with nothing selectable leaves the earlier choice in place.
    for (const SelectObjectOnDirection& entry : selectObjectOnDirection) {
        // Exactly: a bar at its limit reads its limit.
        if (entry.moveDirection != eventData.moveDir || entry.scrollLimitValue != bar->value) {
            continue;
        }
        if (isSelectable(entry.selectObject.Get())) {
            chosen = entry.selectObject.Get();
            continue;
        }
        // Fallbacks are tried in list order, and the break leaves only this inner loop.
        for (const auto& fallback : entry.failedSelectOnObject) {
            if (isSelectable(fallback.Get())) {
                chosen = fallback.Get();
                break;
            }
        }
    }
    if (chosen) {
        Select(chosen, eventData);
    }
}

void UiNavigationOnDisable::Describe(engine::FieldList<UiNavigationOnDisable>& f) {
    f.Field("button", &UiNavigationOnDisable::button)
        .Field("selectObjectOnDisable", &UiNavigationOnDisable::selectObjectOnDisable);
}

void UiNavigationOnDisable::Start() {
    if (!button) {
        button = GetComponent<engine::ui::Button>();
    }
    // A button that is already unusable here does not count as a change, so Update moves no focus
    // until the button has been usable and lost it again.
    mInteractable = button && button->IsInteractable();
}

void UiNavigationOnDisable::Update() {
    engine::ui::Button* b = button.Get();
    Selectable* next = selectObjectOnDisable.Get();
    if (!b || !next) {
        return;
    }
    const bool now = b->IsInteractable();
    // Needs the change from usable to unusable while this component's own object holds the focus.
    // Focus that arrives after the change is left where it is.
    if (!now && mInteractable && Controller::selectedObject() == gameObject) {
        Controller::SetSelectedObject(next->gameObject);
    }
    mInteractable = now;
}

void UiFocusBlink::Describe(engine::FieldList<UiFocusBlink>& f) {
    f.Field("scale", &UiFocusBlink::scale)
        .Field("buttonObject", &UiFocusBlink::buttonObject)
        .Field("image", &UiFocusBlink::image)
        .Field("isExternalFocus", &UiFocusBlink::isExternalFocus);
}

bool UiFocusBlink::isFocused() const {
    // Tested before isExternalFocus, so even an external focus counts for nothing while Controller
    // is not enabled.
    if (!Controller::IsEnabled()) {
        return false;
    }
    const engine::GameObject* target = buttonObject.Get();
    return isExternalFocus || (target && Controller::selectedObject() == target);
}

// The highlight keeps a depth scale of 1: a flat 0 would make its transform impossible to invert.
void UiFocusBlink::Reset() {
    if (!image) {
        image = GetComponent<engine::ui::Image>();
    }
    // The default is the grandparent's object. With fewer than two ancestors it stays empty, and
    // then only isExternalFocus can give focus.
    if (!buttonObject) {
        engine::Transform* parent = transform->parent();
        if (parent && parent->parent()) {
            buttonObject = parent->parent()->gameObject;
        }
    }
    // Alpha 0 hides the highlight without disabling the image, and it makes the first blink step
    // in Update start at full opacity.
    if (engine::ui::Image* i = image.Get()) {
        i->color = {1.0f, 1.0f, 1.0f, 0.0f};
    }
    timeToBlink = DELAY_TO_BLINK;
    if (engine::Transform* t = imageTransform.Get()) {
        t->SetLocalScale({1.0f, 1.0f, 1.0f});
    }
}

void UiFocusBlink::Start() {
    // Set before Reset, which needs it to restore the scale. When no image is authored, Reset
    // looks for one on this same object, so this transform matches it.
    imageTransform = image ? image->transform : transform;
    Reset();
}

void UiFocusBlink::Update() {
    const bool focused = isFocused();
    // Runs on gain and loss alike: gaining the focus restarts the wait, losing it hides the image.
    if (focused != mIsFocused) {
        mIsFocused = focused;
        Reset();
    }
    if (!focused) {
        return;
    }
    // Once at zero or below, the timer keeps falling and is reloaded only by Reset, so blinks
    // follow each other without a new wait.
    timeToBlink -= engine::Time::deltaTime;
    if (timeToBlink > 0.0f) {
        return;
    }
    engine::ui::Image* i = image.Get();
    engine::Transform* t = imageTransform.Get();
    if (!i || !t) {
        return;
    }
    const float dt = engine::Time::deltaTime;
    // After Reset alpha is 0, so the first step goes below zero and starts a blink at full opacity
    // and size 1. With scale 1 and steps of 0.1 s, alpha then goes 0.9, 0.8 while the size goes
    // 1.02, 1.04, until alpha runs out near size 1.2 and both restart.
    float alpha = i->color.a - dt;
    engine::Vector3 s = t->localScale();
    s = {s.x + dt * 0.2f * scale, s.y + dt * 0.2f * scale, 1.0f};
    if (alpha <= 0.0f) {
        alpha = 1.0f;
        s = {1.0f, 1.0f, 1.0f};
    }
    i->color = {1.0f, 1.0f, 1.0f, alpha};
    t->SetLocalScale(s);
}

} // namespace quillory
