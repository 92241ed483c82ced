#pragma once

#include "engine/ui/EventData.h"

namespace engine::ui {

// Components receive UI events by deriving from these beside Component. Pointer events go to the
// nearest object, from the one hit upwards, that has a handler for them; selection, move, submit and
// cancel go to the selected object. Only enabled components on active objects receive them.
struct IEventSystemHandler {
    virtual ~IEventSystemHandler() = default;
};
struct IPointerEnterHandler : virtual IEventSystemHandler {
    virtual void OnPointerEnter(PointerEventData& eventData) = 0;
};
struct IPointerExitHandler : virtual IEventSystemHandler {
    virtual void OnPointerExit(PointerEventData& eventData) = 0;
};
struct IPointerDownHandler : virtual IEventSystemHandler {
    virtual void OnPointerDown(PointerEventData& eventData) = 0;
};
struct IPointerUpHandler : virtual IEventSystemHandler {
    virtual void OnPointerUp(PointerEventData& eventData) = 0;
};
struct IPointerClickHandler : virtual IEventSystemHandler {
    virtual void OnPointerClick(PointerEventData& eventData) = 0;
};
struct IInitializePotentialDragHandler : virtual IEventSystemHandler {
    virtual void OnInitializePotentialDrag(PointerEventData& eventData) = 0;
};
struct IBeginDragHandler : virtual IEventSystemHandler {
    virtual void OnBeginDrag(PointerEventData& eventData) = 0;
};
struct IDragHandler : virtual IEventSystemHandler {
    virtual void OnDrag(PointerEventData& eventData) = 0;
};
struct IEndDragHandler : virtual IEventSystemHandler {
    virtual void OnEndDrag(PointerEventData& eventData) = 0;
};
struct ISelectHandler : virtual IEventSystemHandler {
    virtual void OnSelect(BaseEventData& eventData) = 0;
};
struct IDeselectHandler : virtual IEventSystemHandler {
    virtual void OnDeselect(BaseEventData& eventData) = 0;
};
struct IMoveHandler : virtual IEventSystemHandler {
    virtual void OnMove(AxisEventData& eventData) = 0;
};
struct ISubmitHandler : virtual IEventSystemHandler {
    virtual void OnSubmit(BaseEventData& eventData) = 0;
};
struct ICancelHandler : virtual IEventSystemHandler {
    virtual void OnCancel(BaseEventData& eventData) = 0;
};
struct ITextInputHandler : virtual IEventSystemHandler {
    virtual void OnTextInput(TextEventData& eventData) = 0;
};
// Pressing an object under one of these leaves the selection as it is (an on-screen keyboard types
// into the selected field without taking the selection from it).
struct IKeepSelectionHandler : virtual IEventSystemHandler {};

// Sends one kind of event to the handlers of an object.
class ExecuteEvents {
public:
    // Every enabled handler of type H on the object; whether there was one.
    template <typename H, typename F> static bool Execute(GameObject* target, F&& call) {
        if (!target || !target->activeInHierarchy()) {
            return false;
        }
        bool any = false;
        // Indices, not iterators: a handler may add components.
        for (size_t i = 0; i < target->ComponentCount(); ++i) {
            Component* c = target->GetComponentAtIndex(i);
            if (!c || !c->isActiveAndEnabled()) {
                continue;
            }
            if (H* h = dynamic_cast<H*>(c)) {
                call(*h);
                any = true;
            }
        }
        return any;
    }

    template <typename H> static bool HasHandler(GameObject* target) {
        if (!target || !target->activeInHierarchy()) {
            return false;
        }
        for (size_t i = 0; i < target->ComponentCount(); ++i) {
            Component* c = target->GetComponentAtIndex(i);
            if (c && c->isActiveAndEnabled() && dynamic_cast<H*>(c)) {
                return true;
            }
        }
        return false;
    }

    // The object itself or its nearest parent that handles H; null when none does.
    template <typename H> static GameObject* GetEventHandler(GameObject* start) {
        for (Transform* t = start ? start->transform : nullptr; t; t = t->parent()) {
            if (HasHandler<H>(t->gameObject)) {
                return t->gameObject;
            }
        }
        return nullptr;
    }

    // Executes on the nearest object that handles H; returns it.
    template <typename H, typename F> static GameObject* ExecuteHierarchy(GameObject* start, F&& call) {
        GameObject* target = GetEventHandler<H>(start);
        if (target) {
            Execute<H>(target, call);
        }
        return target;
    }
};

} // namespace engine::ui
