/*
 * Turns batches of input events into handler calls on UI objects. Process takes the events in
 * order and keeps one PointerEventData per pointer id, so a press, its moves and its release share
 * state even when they come in different batches. The pointer functions update that record, find
 * handlers from the object under the pointer, and leave hover changes to EnterExit. Navigation and
 * text skip the records and go to the selected object. Handlers run in the middle of these steps,
 * so whether a field is written before or after a call decides what the handler sees.
 */
#include "engine/ui/EventSystem.h"

#include "engine/core/Time.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/Selectable.h"

#include <algorithm>

namespace engine::ui {

namespace {

// Built on the first call, so it exists by the time the first system enables itself. It holds
// plain pointers that OnEnable adds and OnDisable takes out.
std::vector<EventSystem*>& systems() {
    static std::vector<EventSystem*> all;
    return all;
}

// A press that moves less than this many seconds apart counts towards a double click.
constexpr float kDoubleClickTime = 0.3f;

} // namespace

void EventSystem::Describe(FieldList<EventSystem>& f) {
    f.Field("firstSelectedGameObject", &EventSystem::firstSelectedGameObject)
        .Field("sendNavigationEvents", &EventSystem::sendNavigationEvents)
        .Field("pixelDragThreshold", &EventSystem::pixelDragThreshold);
    f.Method("SetSelectedGameObject", &EventSystem::SetSelectedGameObject);
}

EventSystem* EventSystem::current() {
    // Disabling the newest system hands over to the one enabled before it: with A then B enabled
    // this gives B, and A again once B is disabled.
    return systems().empty() ? nullptr : systems().back();
}

void EventSystem::OnEnable() {
    systems().push_back(this);
}

void EventSystem::OnDisable() {
    // Erases by value, as the systems may be disabled in another order than they were enabled.
    std::erase(systems(), this);
    pointers.clear();
}

void EventSystem::Start() {
    // A selection made before Start runs wins over the authored one.
    if (GameObject* first = firstSelectedGameObject.Get(); first && !selected.Get()) {
        SetSelectedGameObject(first);
    }
}

// Selecting the object that is already selected does nothing, so its handlers are not called
// twice.
void EventSystem::SetSelectedGameObject(GameObject* selection) {
    if (selecting) {
        return;
    }
    GameObject* old = selected.Get();
    if (old == selection) {
        return;
    }
    selecting = true;
    BaseEventData data;
    ExecuteEvents::Execute<IDeselectHandler>(old, [&](IDeselectHandler& h) { h.OnDeselect(data); });
    // Written between the two calls: OnDeselect still finds the old object as the current
    // selection, and OnSelect finds the new one.
    selected = selection;
    ExecuteEvents::Execute<ISelectHandler>(selection, [&](ISelectHandler& h) { h.OnSelect(data); });
    selecting = false;
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    for (const auto& [id, data] : pointers) {
        // A negative id matches every pointer. The record's pointerEnter is what counts, so a
        // pointer over no UI object does not.
        if ((pointerId < 0 || id == pointerId) && data.pointerEnter.Get()) {
            return true;
        }
    }
    return false;
}

// The result points into the map, and a touch's entry is erased on release, so fetch it again
// rather than keep it. Null means no record for that id.
const PointerEventData* EventSystem::Pointer(int pointerId) const {
    auto it = pointers.find(pointerId);
    return it == pointers.end() ? nullptr : &it->second;
}

void EventSystem::Process(const std::vector<UIInputEvent>& events, const Raycaster& raycast) {
    for (const UIInputEvent& e : events) {
        // Checked before each event, as a handler of the one before may have disabled the system;
        // the rest of the batch is then dropped.
        if (!isActiveAndEnabled()) {
            return;
        }
        switch (e.type) {
        case UIInputEvent::Type::PointerDown:
        case UIInputEvent::Type::PointerMove:
        case UIInputEvent::Type::PointerUp: {
            // Creates the record on the first event of an id.
            PointerEventData& data = pointers[e.pointerId];
            data.pointerId = e.pointerId;
            data.kind = e.kind;
            // The record lives on from event to event, so a mark left by the last one has to be
            // taken off.
            data.used = false;
            // Must come before the position is overwritten: going from (100, 50) to (104, 50)
            // gives (4, 0).
            data.delta = e.position - data.position;
            data.position = e.position;
            // An empty raycaster counts as hitting nothing.
            GameObject* hit = raycast ? raycast(e.position) : nullptr;
            data.pointerCurrentRaycast = hit;
            if (e.type == UIInputEvent::Type::PointerDown) {
                PointerDown(data, hit);
            } else if (e.type == UIInputEvent::Type::PointerMove) {
                PointerMove(data, hit);
            } else {
                PointerUp(data, hit);
                // A lifted finger has no place any more, so its record goes once PointerUp has
                // finished with it. A mouse keeps its record and goes on hovering.
                if (e.kind == PointerKind::Touch) {
                    pointers.erase(e.pointerId);
                }
            }
            break;
        }
        case UIInputEvent::Type::Move: {
            // None has to stop here, since the direction is used as an index below and None has no
            // entry there.
            if (!sendNavigationEvents || e.direction == MoveDirection::None) {
                break;
            }
            AxisEventData data;
            data.moveDir = e.direction;
            // Indexed by the value of MoveDirection, so the two must keep the same order.
            const Vector2 vectors[] = {Vector2::left, Vector2::up, Vector2::right, Vector2::down};
            data.moveVector = vectors[static_cast<int>(e.direction)];
            // Helpers on the object that adjust its navigation go first; the selectable's own move
            // then leaves alone a move they have used.
            GameObject* target = selected.Get();
            ExecuteEvents::Execute<IMoveHandler>(target, [&](IMoveHandler& h) {
                if (!dynamic_cast<Selectable*>(&h)) {
                    h.OnMove(data);
                }
            });
            // Uses the target read before the first pass, so both passes address the same object
            // even if a helper changes the selection.
            ExecuteEvents::Execute<IMoveHandler>(target, [&](IMoveHandler& h) {
                if (dynamic_cast<Selectable*>(&h)) {
                    h.OnMove(data);
                }
            });
            break;
        }
        case UIInputEvent::Type::Submit: {
            if (!sendNavigationEvents) {
                break;
            }
            BaseEventData data;
            ExecuteEvents::Execute<ISubmitHandler>(selected.Get(),
                                                   [&](ISubmitHandler& h) { h.OnSubmit(data); });
            break;
        }
        // Not subject to sendNavigationEvents: typing still reaches the selection when navigation
        // is off.
        case UIInputEvent::Type::Text:
        case UIInputEvent::Type::Composition:
        case UIInputEvent::Type::EditKey: {
            TextEventData data;
            // The case labels let in three types only, so what is neither Text nor Composition is
            // an EditKey.
            data.kind = e.type == UIInputEvent::Type::Text          ? TextEventData::Kind::Text
                        : e.type == UIInputEvent::Type::Composition ? TextEventData::Kind::Composition
                                                                    : TextEventData::Kind::Key;
            data.text = e.text;
            data.cursor = e.cursor;
            data.key = e.key;
            data.shift = e.shift;
            data.control = e.control;
            ExecuteEvents::Execute<ITextInputHandler>(selected.Get(),
                                                      [&](ITextInputHandler& h) { h.OnTextInput(data); });
            break;
        }
        case UIInputEvent::Type::Cancel: {
            if (!sendNavigationEvents) {
                break;
            }
            BaseEventData data;
            ExecuteEvents::Execute<ICancelHandler>(selected.Get(),
                                                   [&](ICancelHandler& h) { h.OnCancel(data); });
            break;
        }
        }
    }
}

// pointerEnter stores just the innermost object; its ancestors count as entered too. Moving from
// Panel/A/Icon to Panel/B exits Icon and A, then enters B, and Panel hears nothing.
void EventSystem::EnterExit(PointerEventData& data, GameObject* target) {
    GameObject* old = data.pointerEnter.Get();
    if (old == target) {
        return;
    }
    // The nearest object both chains share keeps the pointer: it gets neither exit nor enter.
    Transform* common = nullptr;
    // Climbs from the old object, so the first ancestor that also holds the target is the nearest
    // one. With either side null nothing is shared, and the whole chain exits or enters.
    if (old && target) {
        for (Transform* t = old->transform; t && !common; t = t->parent()) {
            if (target->transform->IsChildOf(t)) {
                common = t;
            }
        }
    }
    for (Transform* t = old ? old->transform : nullptr; t && t != common; t = t->parent()) {
        ExecuteEvents::Execute<IPointerExitHandler>(t->gameObject,
                                                    [&](IPointerExitHandler& h) { h.OnPointerExit(data); });
    }
    // Set between the two halves, so exit handlers still see the old object and enter handlers the
    // new one.
    data.pointerEnter = target;
    // The chain is collected before any enter handler runs, so a handler that moves an object in
    // the hierarchy does not change who is entered.
    std::vector<GameObject*> entering;
    for (Transform* t = target ? target->transform : nullptr; t && t != common; t = t->parent()) {
        entering.push_back(t->gameObject);
    }
    for (GameObject* go : entering) {
        ExecuteEvents::Execute<IPointerEnterHandler>(
            go, [&](IPointerEnterHandler& h) { h.OnPointerEnter(data); });
    }
}

// Hover, then selection, then the press itself. Clearing the selection ahead of OnPointerDown
// means that a selection made in that handler stays.
void EventSystem::PointerDown(PointerEventData& data, GameObject* hit) {
    data.pressed = true;
    data.eligibleForClick = true;
    data.dragging = false;
    // Set afresh for each press; while it is false, PointerMove starts the drag on the next move
    // whatever the distance.
    data.useDragThreshold = true;
    data.pressPosition = data.position;
    // The jump from the pointer's last known position to the press is not movement.
    data.delta = Vector2::zero;
    // A finger does not hover before it lands, so this is where its objects get their enter call,
    // ahead of the press.
    EnterExit(data, hit);

    // Pressing something that cannot take the selection clears it, unless it keeps the selection.
    GameObject* selectable = ExecuteEvents::GetEventHandler<ISelectHandler>(hit);
    // This only ever clears. When the selectable found is already the selection, or neither
    // exists, nothing changes.
    if (selectable != selected.Get() && !ExecuteEvents::GetEventHandler<IKeepSelectionHandler>(hit)) {
        SetSelectedGameObject(nullptr);
    }
    GameObject* pressed = ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(
        hit, [&](IPointerDownHandler& h) { h.OnPointerDown(data); });
    // With no press handler in the hierarchy the nearest click handler stands in, so an object
    // that handles clicks alone can still be clicked.
    if (!pressed) {
        pressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(hit);
    }
    const float now = Time::unscaledTime;
    if (pressed && pressed == data.pointerPress.Get() && now - data.clickTime < kDoubleClickTime) {
        ++data.clickCount;
    } else {
        data.clickCount = 1;
    }
    data.clickTime = now;
    data.pointerPress = pressed;
    data.rawPointerPress = hit;
    // Looked up from the hit and not from the pressed object, so the two may differ. It is only a
    // candidate until PointerMove sets dragging.
    GameObject* drag = ExecuteEvents::GetEventHandler<IDragHandler>(hit);
    data.pointerDrag = drag;
    ExecuteEvents::Execute<IInitializePotentialDragHandler>(
        drag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(data); });
}

void EventSystem::PointerMove(PointerEventData& data, GameObject* hit) {
    // A finger that is not down hovers over nothing.
    if (data.kind == PointerKind::Mouse || data.pressed) {
        EnterExit(data, hit);
    }
    GameObject* drag = data.pointerDrag.Get();
    // Without a press or a drag candidate a move changes hover and nothing else.
    if (!data.pressed || !drag) {
        return;
    }
    if (!data.dragging) {
        const float threshold = static_cast<float>(std::max(0, pixelDragThreshold));
        // Compares squares to save a root. With a threshold of 10, a move of (6, 8) gives 100 and
        // starts the drag, while (6, 7) gives 85 and does not. A threshold of zero or less starts
        // it on the first move.
        if (!data.useDragThreshold ||
            (data.position - data.pressPosition).sqrMagnitude() >= threshold * threshold) {
            ExecuteEvents::Execute<IBeginDragHandler>(drag,
                                                      [&](IBeginDragHandler& h) { h.OnBeginDrag(data); });
            // Set after the call, so OnBeginDrag still sees dragging as false. The same move then
            // goes on to OnDrag below.
            data.dragging = true;
        }
    }
    if (!data.dragging) {
        return;
    }
    // A drag that belongs to something above the pressed object takes the press from it.
    if (GameObject* pressed = data.pointerPress.Get(); pressed && pressed != drag) {
        // Happens once per press, since pointerPress is cleared right after, and PointerUp then
        // sends neither a second release nor a click. An object that is both pressed and dragged
        // keeps its press and can still be clicked.
        ExecuteEvents::Execute<IPointerUpHandler>(pressed,
                                                  [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
        data.eligibleForClick = false;
        data.pointerPress = nullptr;
        data.rawPointerPress = nullptr;
    }
    ExecuteEvents::Execute<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(data); });
}

void EventSystem::PointerUp(PointerEventData& data, GameObject* hit) {
    // A release with no press behind it calls no press, click or drag handlers but still resets
    // the record and updates hover.
    if (data.pressed) {
        GameObject* pressed = data.pointerPress.Get();
        ExecuteEvents::Execute<IPointerUpHandler>(pressed,
                                                  [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
        // The click needs the nearest click handler under the release to be the very object that
        // took the press. If a child took the press and only its parent handles clicks, no click
        // is sent.
        GameObject* clickTarget = ExecuteEvents::GetEventHandler<IPointerClickHandler>(hit);
        if (pressed && pressed == clickTarget && data.eligibleForClick) {
            ExecuteEvents::Execute<IPointerClickHandler>(
                pressed, [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
        }
        // dragging is true only once OnBeginDrag has been sent, so begin and end stay paired.
        if (GameObject* drag = data.pointerDrag.Get(); drag && data.dragging) {
            ExecuteEvents::Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(data); });
        }
    }
    // Cleared after the handlers above, which still need the press, and before the hover change
    // below, whose handlers see the pointer as released.
    data.pressed = false;
    data.eligibleForClick = false;
    data.dragging = false;
    data.pointerPress = nullptr;
    data.rawPointerPress = nullptr;
    data.pointerDrag = nullptr;
    if (data.kind == PointerKind::Touch) {
        EnterExit(data, nullptr);
    } else {
        EnterExit(data, hit);
    }
}

} // namespace engine::ui
