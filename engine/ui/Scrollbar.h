#pragma once

#include "engine/core/Event.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UICall.h"

namespace engine::ui {

enum class ScrollbarDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

// A handle that slides along its parent's rectangle. Authored fields, beside the selectable's:
//   handleRect      (object path) the handle; its parent is the sliding area
//   direction       "LeftToRight" | "RightToLeft" | "BottomToTop" | "TopToBottom"
//   value           0     0..1, the handle's place
//   size            0.2   0..1, the handle's share of the area
//   numberOfSteps   0     above 1: the value snaps to that many places
//   onValueChanged  [UICall…]
// Dragging the handle moves it; a move along its axis steps the value when no control lies that way.
class Scrollbar : public Selectable,
                  public IInitializePotentialDragHandler,
                  public IBeginDragHandler,
                  public IDragHandler {
public:
    Scrollbar() : Selectable(KindScrollbar) {}
    Ref<RectTransform> handleRect;
    ScrollbarDirection direction = ScrollbarDirection::LeftToRight;
    float value = 0.0f;
    float size = 0.2f;
    int numberOfSteps = 0;
    std::vector<UICall> onValueChanged;
    Event<float> valueChanged;

    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    int axis() const {
        return direction == ScrollbarDirection::LeftToRight || direction == ScrollbarDirection::RightToLeft
                   ? 0
                   : 1;
    }
    bool reversed() const {
        return direction == ScrollbarDirection::RightToLeft || direction == ScrollbarDirection::TopToBottom;
    }
    // Places the handle for the value and size; layout calls it before it reaches the handle.
    void UpdateVisuals();

    void OnInitializePotentialDrag(PointerEventData& eventData) override;
    void OnBeginDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnMove(AxisEventData& eventData) override;

    static void Describe(FieldList<Scrollbar>& f);

private:
    void Set(float v, bool sendCallback);
    void DragTo(Vector2 screen);
    float StepSize() const { return numberOfSteps > 1 ? 1.0f / static_cast<float>(numberOfSteps - 1) : 0.1f; }

    float dragOffset = 0.0f; // from the handle's centre to where it was grabbed, in area units
};

} // namespace engine::ui
