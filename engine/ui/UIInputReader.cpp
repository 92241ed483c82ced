/*
 * Polls an InputState and appends what it finds to a UIInput in a fixed order: touches, the mouse,
 * typed keys and text, one navigation step at most, then submit and cancel. The free helpers look
 * only at the state they are given. What must be remembered between calls, such as the mouse's
 * last position and button, the held direction and when it steps next, lives in the reader. So one
 * reader has to be fed frame after frame with a time that does not run backwards.
 */
#include "engine/ui/UIInputReader.h"

#include "engine/input/Gamepad.h"
#include "engine/input/InputState.h"
#include "engine/input/KeyCode.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

namespace {

// Frame times are sums of floats: a step due at 0.6 s must not wait a frame for 0.60000002.
constexpr float kTimeSlack = 1e-4f;

// A is listed only for its use with Control. This function sees just the key, so Read checks the
// modifier.
bool IsEditKey(KeyCode key) {
    switch (key) {
    case KeyCode::LeftArrow:
    case KeyCode::RightArrow:
    case KeyCode::UpArrow:
    case KeyCode::DownArrow:
    case KeyCode::Home:
    case KeyCode::End:
    case KeyCode::Backspace:
    case KeyCode::Delete:
    case KeyCode::Return:
    case KeyCode::KeypadEnter:
    case KeyCode::Escape:
    case KeyCode::A:
        return true;
    default:
        return false;
    }
}

// The direction held now: keys first (unless they type), then any pad's d-pad, then any pad's left
// stick.
MoveDirection Held(const InputState& s, float threshold, bool keys) {
    struct Key {
        KeyCode key;
        GamepadButton button;
        MoveDirection dir;
    } table[] = {{KeyCode::LeftArrow, GamepadButton::DpadLeft, MoveDirection::Left},
                 {KeyCode::RightArrow, GamepadButton::DpadRight, MoveDirection::Right},
                 {KeyCode::UpArrow, GamepadButton::DpadUp, MoveDirection::Up},
                 {KeyCode::DownArrow, GamepadButton::DpadDown, MoveDirection::Down}};
    // The table's order settles several keys held at once: Left and Right together give Left.
    for (const Key& k : table) {
        if (keys && s.GetKey(k.key)) {
            return k.dir;
        }
    }
    for (int slot = 0; slot < kMaxGamepads; ++slot) {
        for (const Key& k : table) {
            if (s.GetPadButton(slot, k.button)) {
                return k.dir;
            }
        }
    }
    for (int slot = 0; slot < kMaxGamepads; ++slot) {
        const Vector2 v = s.GetPadStick(slot, false);
        if (std::fabs(v.x) < threshold && std::fabs(v.y) < threshold) {
            continue;
        }
        // The longer axis wins and a tie goes sideways: (0.6, -0.7) is Down and (0.6, 0.6) is
        // Right. The first pad past the threshold decides; pads at rest were skipped above.
        if (std::fabs(v.x) >= std::fabs(v.y)) {
            return v.x > 0.0f ? MoveDirection::Right : MoveDirection::Left;
        }
        return v.y > 0.0f ? MoveDirection::Up : MoveDirection::Down;
    }
    return MoveDirection::None;
}

bool AnyPadDown(const InputState& s, GamepadButton button) {
    for (int slot = 0; slot < kMaxGamepads; ++slot) {
        if (s.GetPadButtonDown(slot, button)) {
            return true;
        }
    }
    return false;
}

} // namespace

void UIInputReader::Read(const InputState& state, float now, UIInput& out) {
    for (int i = 0; i < state.TouchCount(); ++i) {
        const Touch t = state.GetTouch(i);
        switch (t.phase) {
        case TouchPhase::Began:
            out.PointerDown(t.fingerId, t.position, PointerKind::Touch);
            break;
        case TouchPhase::Moved:
            out.PointerMove(t.fingerId, t.position, PointerKind::Touch);
            break;
        // A cancelled finger is released like a lifted one, so its pointer does not stay pressed.
        case TouchPhase::Ended:
        case TouchPhase::Canceled:
            out.PointerUp(t.fingerId, t.position, PointerKind::Touch);
            break;
        case TouchPhase::Stationary:
            break;
        }
    }
    // The mouse as its own pointer: hover always, presses only when they do not count as a finger.
    constexpr int kMousePointer = -1;
    const Vector2 mouse = state.MousePosition();
    // The first read counts as a move, so the hover position is known before the mouse is touched.
    const bool moved = !mouseKnown || mouse.x != lastMouse.x || mouse.y != lastMouse.y;
    mouseKnown = true;
    lastMouse = mouse;
    const bool down = !state.simulateMouseAsTouch && state.GetMouseButton(0);
    // Presses and releases are edges against the last call and carry the position themselves, so
    // no separate move goes out with them. If simulateMouseAsTouch is switched on while the button
    // is held, down turns false and the release is still sent.
    if (down && !mouseDown) {
        out.PointerDown(kMousePointer, mouse, PointerKind::Mouse);
    } else if (!down && mouseDown) {
        out.PointerUp(kMousePointer, mouse, PointerKind::Mouse);
    } else if (moved && state.TouchCount() == 0) {
        out.PointerMove(kMousePointer, mouse, PointerKind::Mouse);
    }
    mouseDown = down;

    if (keyboardCaptured) {
        const bool shift = state.GetKey(KeyCode::LeftShift) || state.GetKey(KeyCode::RightShift);
        const bool control = state.GetKey(KeyCode::LeftControl) || state.GetKey(KeyCode::RightControl);
        // Keys, text and compositions are passed on in the order they were typed, so a Backspace
        // between two letters stays between them.
        for (const InputState::Typed& t : state.TypedThisFrame()) {
            switch (t.kind) {
            case InputState::Typed::Kind::Key:
                // A alone is a letter and arrives as text.
                if (IsEditKey(t.key) && (t.key != KeyCode::A || control)) {
                    out.EditKey(t.key, shift, control);
                }
                break;
            case InputState::Typed::Kind::Text:
                out.Text(t.text);
                break;
            case InputState::Typed::Kind::Composition:
                out.Composition(t.text, t.cursor);
                break;
            }
        }
    }
    // If the keyboard is captured while only an arrow is held, this becomes None and clears
    // heldDirection. An arrow still held when the capture ends then counts as a new press.
    const MoveDirection dir = Held(state, stickThreshold, !keyboardCaptured);
    if (dir == MoveDirection::None) {
        heldDirection = MoveDirection::None;
    } else if (dir != heldDirection) {
        heldDirection = dir;
        // With the defaults, a press at 10.0 steps at once and again at 10.5. A change of
        // direction restarts the delay.
        nextMove = now + moveRepeatDelay;
        out.Move(dir);
    } else if (now + kTimeSlack >= nextMove) {
        // From the schedule, not from now, so frame times do not stretch the rate.
        nextMove = std::max(nextMove + moveRepeatRate, now);
        // A step due at 10.5 but seen at 10.52 puts the next at 10.6, not 10.62. After a stall
        // until 12.0 the max drops the missed steps instead of sending them in a burst.
        out.Move(dir);
    }
    const bool keys = !keyboardCaptured;
    // While captured, Return and Escape have already gone out as edit keys, so only pads submit
    // and cancel here.
    if ((keys && (state.GetKeyDown(KeyCode::Return) || state.GetKeyDown(KeyCode::KeypadEnter))) ||
        AnyPadDown(state, GamepadButton::South)) {
        out.Submit();
    }
    if ((keys && state.GetKeyDown(KeyCode::Escape)) || AnyPadDown(state, GamepadButton::East)) {
        out.Cancel();
    }
}

} // namespace engine::ui
