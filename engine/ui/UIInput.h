/*
 * Collects interface input as plain records and hands them over in one batch. Each adding method
 * fills only the fields its event type uses and appends to a single queue, so pointers, navigation
 * and typing keep their order of arrival relative to one another. Take empties that queue. Nothing
 * here locks, so adding and taking must not overlap on different threads.
 */
#pragma once

#include "engine/ui/EventData.h"

#include <string>
#include <utility>
#include <vector>

namespace engine::ui {

// One record for all types, so check type before reading the rest: pointer events set pointerId,
// kind and position, Move sets direction, Text sets text, Composition adds cursor, and EditKey
// sets key, shift and control. Other fields keep their defaults.
struct UIInputEvent {
    enum class Type { PointerDown, PointerMove, PointerUp, Move, Submit, Cancel, Text, Composition, EditKey };
    Type type = Type::PointerMove;
    int pointerId = 0;
    PointerKind kind = PointerKind::Mouse;
    Vector2 position; // screen pixels, origin bottom-left, y up
    MoveDirection direction = MoveDirection::None;
    // Typing (Text, Composition, EditKey): see TextEventData.
    std::string text;
    int cursor = 0;
    KeyCode key = KeyCode::None;
    bool shift = false;
    bool control = false;
};

// What the interface hears from the input layer: pointers by id (the mouse, each finger),
// navigation from pads and keys, and typing while a text field edits. Events queue up and the event system
// takes them in the Input phase.
class UIInput {
public:
    // Nothing is remembered per id, so a pointer that is not a mouse must pass its kind on every
    // call, moves and releases included.
    void PointerDown(int pointerId, Vector2 position, PointerKind kind = PointerKind::Mouse) {
        Pointer(UIInputEvent::Type::PointerDown, pointerId, position, kind);
    }
    void PointerMove(int pointerId, Vector2 position, PointerKind kind = PointerKind::Mouse) {
        Pointer(UIInputEvent::Type::PointerMove, pointerId, position, kind);
    }
    void PointerUp(int pointerId, Vector2 position, PointerKind kind = PointerKind::Mouse) {
        Pointer(UIInputEvent::Type::PointerUp, pointerId, position, kind);
    }
    void Move(MoveDirection direction) {
        UIInputEvent e;
        e.type = UIInputEvent::Type::Move;
        e.direction = direction;
        events.push_back(std::move(e));
    }
    void Submit() {
        UIInputEvent e;
        e.type = UIInputEvent::Type::Submit;
        events.push_back(std::move(e));
    }
    void Cancel() {
        UIInputEvent e;
        e.type = UIInputEvent::Type::Cancel;
        events.push_back(std::move(e));
    }
    void Text(std::string utf8) {
        UIInputEvent e;
        e.type = UIInputEvent::Type::Text;
        e.text = std::move(utf8);
        events.push_back(std::move(e));
    }
    void Composition(std::string utf8, int cursor) {
        UIInputEvent e;
        e.type = UIInputEvent::Type::Composition;
        e.text = std::move(utf8);
        e.cursor = cursor;
        events.push_back(std::move(e));
    }
    void EditKey(KeyCode key, bool shift = false, bool control = false) {
        UIInputEvent e;
        e.type = UIInputEvent::Type::EditKey;
        e.key = key;
        e.shift = shift;
        e.control = control;
        events.push_back(std::move(e));
    }

    bool Empty() const { return events.empty(); }
    std::vector<UIInputEvent> Take() {
        std::vector<UIInputEvent> out;
        // Swapping leaves a fresh queue behind: events added while the caller walks the batch wait
        // for the next Take and do not disturb the loop.
        out.swap(events);
        return out;
    }

private:
    void Pointer(UIInputEvent::Type type, int pointerId, Vector2 position, PointerKind kind) {
        UIInputEvent e;
        e.type = type;
        e.pointerId = pointerId;
        e.kind = kind;
        e.position = position;
        events.push_back(std::move(e));
    }

    std::vector<UIInputEvent> events;
};

} // namespace engine::ui
