/*
 * Keeps a value from 0 to 1 and shows it through the handle's anchors within the handle's parent,
 * where size is the share of the track the handle covers. Drags and navigation moves go the other
 * way and work out a new value from input. OnBeginDrag records where the handle was gripped, and
 * DragTo subtracts that from later pointer positions.
 */
#include "engine/ui/Scrollbar.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

void Scrollbar::Describe(FieldList<Scrollbar>& f) {
    f.Base<Selectable>();
    f.EnumNames<ScrollbarDirection>({{"LeftToRight", ScrollbarDirection::LeftToRight},
                                     {"RightToLeft", ScrollbarDirection::RightToLeft},
                                     {"BottomToTop", ScrollbarDirection::BottomToTop},
                                     {"TopToBottom", ScrollbarDirection::TopToBottom}});
    f.Field("handleRect", &Scrollbar::handleRect)
        .Field("direction", &Scrollbar::direction)
        .Field("value", &Scrollbar::value)
        .Field("size", &Scrollbar::size)
        .Field("numberOfSteps", &Scrollbar::numberOfSteps)
        .Field("onValueChanged", &Scrollbar::onValueChanged);
}

void Scrollbar::Set(float v, bool sendCallback) {
    v = RectMath::Finite(v);
    v = std::clamp(v, 0.0f, 1.0f);
    if (numberOfSteps > 1) {
        const float steps = static_cast<float>(numberOfSteps - 1);
        // Five steps make four intervals: 0.6 becomes 2.4, rounds to 2 and gives 0.5.
        v = std::round(v * steps) / steps;
    }
    // An unchanged value stops here, with no redraw and no callbacks.
    if (v == value) {
        return;
    }
    value = v;
    // The handle is moved first, so listeners find it in its new place; code listeners run before
    // the authored calls.
    UpdateVisuals();
    if (sendCallback) {
        valueChanged.Invoke(value);
        UICall::InvokeAll(onValueChanged, gameObject->name);
    }
}

void Scrollbar::UpdateVisuals() {
    RectTransform* handle = handleRect.Get();
    if (!handle) {
        return;
    }
    size = std::clamp(RectMath::Finite(size), 0.0f, 1.0f);
    const float v = std::clamp(RectMath::Finite(value), 0.0f, 1.0f);
    const float movement = v * (1.0f - size);
    // Value 0.5 and size 0.25 give a movement of 0.375, so the handle spans 0.375 to 0.625.
    // Reversed with value 0 it spans 0.75 to 1.
    float lo = reversed() ? 1.0f - movement - size : movement;
    float hi = lo + size;
    Vector2 amin(0.0f, 0.0f), amax(1.0f, 1.0f);
    (axis() == 0 ? amin.x : amin.y) = lo;
    (axis() == 0 ? amax.x : amax.y) = hi;
    handle->anchorMin = amin;
    handle->anchorMax = amax;
}

void Scrollbar::OnInitializePotentialDrag(PointerEventData& eventData) {
    eventData.useDragThreshold = false;
}

void Scrollbar::OnBeginDrag(PointerEventData& eventData) {
    // Stays 0 for a press outside the handle, which makes the handle centre itself on the pointer.
    dragOffset = 0.0f;
    RectTransform* handle = handleRect.Get();
    if (!handle || !IsActive() || !IsInteractable()) {
        return;
    }
    const RectFrame h = handle->CurrentFrame();
    const Rect world = h.World();
    if (world.Contains(eventData.pressPosition)) {
        const int a = axis();
        const float scale = a == 0 ? h.scale.x : h.scale.y;
        const float centre = a == 0 ? world.center().x : world.center().y;
        const float press = a == 0 ? eventData.pressPosition.x : eventData.pressPosition.y;
        // A press 6 pixels past the centre at scale 2 is stored as 3 own units, so the handle does
        // not jump when the drag starts.
        dragOffset = scale != 0.0f ? (press - centre) / scale : 0.0f;
    }
}

void Scrollbar::OnDrag(PointerEventData& eventData) {
    if (IsActive() && IsInteractable()) {
        DragTo(eventData.position);
    }
}

void Scrollbar::DragTo(Vector2 screen) {
    RectTransform* handle = handleRect.Get();
    Transform* area = handle ? handle->transform->parent() : nullptr;
    if (!area) {
        return;
    }
    const RectFrame f = FrameOf(area);
    const Vector2 local = f.ToLocal(screen);
    const int a = axis();
    const float length = a == 0 ? f.rect.width : f.rect.height;
    const float start = a == 0 ? f.rect.x : f.rect.y;
    const float free = length * (1.0f - size);
    // A handle that fills the track has no travel, and the division below needs some.
    if (free <= 0.0f) {
        return;
    }
    const float cursor = (a == 0 ? local.x : local.y) - dragOffset;
    // Length 200 from -100 with size 0.25 leaves 150 free; a cursor at 0 gives (100 - 25) / 150 =
    // 0.5. The half handle is taken off because the cursor marks its centre.
    const float t = (cursor - start - length * size * 0.5f) / free;
    SetValue(reversed() ? 1.0f - t : t);
}

void Scrollbar::OnMove(AxisEventData& eventData) {
    if (eventData.used) {
        return;
    }
    if (!IsActive() || !IsInteractable()) {
        Selectable::OnMove(eventData);
        return;
    }
    // The sign flips for reversed directions so that the handle moves the way the key points.
    const float step = reversed() ? -StepSize() : StepSize();
    switch (eventData.moveDir) {
    case MoveDirection::Left:
        // The bar takes a move along its own axis if no selectable lies that way; otherwise the
        // move goes on to Selectable's navigation, as do moves across the axis.
        if (axis() == 0 && !FindSelectableOnLeft()) {
            SetValue(value - step);
            return;
        }
        break;
    case MoveDirection::Right:
        if (axis() == 0 && !FindSelectableOnRight()) {
            SetValue(value + step);
            return;
        }
        break;
    case MoveDirection::Up:
        if (axis() == 1 && !FindSelectableOnUp()) {
            SetValue(value + step);
            return;
        }
        break;
    case MoveDirection::Down:
        if (axis() == 1 && !FindSelectableOnDown()) {
            SetValue(value - step);
            return;
        }
        break;
    case MoveDirection::None:
        break;
    }
    Selectable::OnMove(eventData);
}

} // namespace engine::ui
