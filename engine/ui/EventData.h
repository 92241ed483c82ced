#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Vector2.h"
#include "engine/input/KeyCode.h"

#include <string>

namespace engine::ui {

enum class MoveDirection { Left, Up, Right, Down, None };
enum class PointerKind { Mouse, Touch };

// What every UI event carries. A handler that sets `used` keeps later handlers of a bubbling event
// from reacting to it.
struct BaseEventData {
    bool used = false;
    void Use() { used = true; }
};

// One pointer (the mouse or one finger) from press to release. Positions are screen pixels,
// origin bottom-left, y up.
struct PointerEventData : BaseEventData {
    int pointerId = 0;
    PointerKind kind = PointerKind::Mouse;
    Vector2 position;
    Vector2 delta;
    Vector2 pressPosition;
    bool pressed = false;
    // The object under the pointer (the topmost raycast target), the object that took the press, the
    // object that drags (usually a scroll view above the pressed button) and the one the pointer is in.
    Ref<GameObject> pointerCurrentRaycast;
    Ref<GameObject> pointerEnter;
    Ref<GameObject> pointerPress;
    Ref<GameObject> rawPointerPress;
    Ref<GameObject> pointerDrag;
    bool eligibleForClick = false;
    bool dragging = false;
    // A drag starts once the pointer has moved this far; a handler may clear it to drag at once.
    bool useDragThreshold = true;
    int clickCount = 0;
    float clickTime = 0.0f;
};

// Typing that reaches the selected object while a text field edits: committed text, the input
// method's composition (with its caret's character offset) or an editing key (arrows, Home, End,
// Backspace, Delete, Return, Escape, and A with Control) with the modifiers held.
struct TextEventData : BaseEventData {
    enum class Kind { Text, Composition, Key };
    Kind kind = Kind::Text;
    std::string text;
    int cursor = 0;
    KeyCode key = KeyCode::None;
    bool shift = false;
    bool control = false;
};

// A navigation move from a pad or the keys.
struct AxisEventData : BaseEventData {
    MoveDirection moveDir = MoveDirection::None;
    Vector2 moveVector;
};

} // namespace engine::ui
