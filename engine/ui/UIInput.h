#pragma once

#include "engine/ui/EventData.h"

#include <vector>

namespace engine::ui {

struct UIInputEvent {
    enum class Type { PointerDown, PointerMove, PointerUp, Move, Submit, Cancel };
    Type type = Type::PointerMove;
    int pointerId = 0;
    PointerKind kind = PointerKind::Mouse;
    Vector2 position; // screen pixels, origin bottom-left, y up
    MoveDirection direction = MoveDirection::None;
};

// What the interface hears from the input layer: pointers by id (the mouse, each finger) and
// navigation from pads and keys. Events queue up and the event system takes them in the Input phase.
class UIInput {
public:
    void PointerDown(int pointerId, Vector2 position, PointerKind kind = PointerKind::Mouse) {
        events.push_back({UIInputEvent::Type::PointerDown, pointerId, kind, position, MoveDirection::None});
    }
    void PointerMove(int pointerId, Vector2 position, PointerKind kind = PointerKind::Mouse) {
        events.push_back({UIInputEvent::Type::PointerMove, pointerId, kind, position, MoveDirection::None});
    }
    void PointerUp(int pointerId, Vector2 position, PointerKind kind = PointerKind::Mouse) {
        events.push_back({UIInputEvent::Type::PointerUp, pointerId, kind, position, MoveDirection::None});
    }
    void Move(MoveDirection direction) {
        events.push_back({UIInputEvent::Type::Move, 0, PointerKind::Mouse, {}, direction});
    }
    void Submit() {
        events.push_back({UIInputEvent::Type::Submit, 0, PointerKind::Mouse, {}, MoveDirection::None});
    }
    void Cancel() {
        events.push_back({UIInputEvent::Type::Cancel, 0, PointerKind::Mouse, {}, MoveDirection::None});
    }

    bool Empty() const { return events.empty(); }
    std::vector<UIInputEvent> Take() {
        std::vector<UIInputEvent> out;
        out.swap(events);
        return out;
    }

private:
    std::vector<UIInputEvent> events;
};

} // namespace engine::ui
