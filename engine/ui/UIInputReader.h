#pragma once

#include "engine/ui/UIInput.h"

#include <map>

namespace engine {
class InputState;
}

namespace engine::ui {

// Turns the input system's devices into the interface's events once a frame: fingers (and the
// mouse as a finger on desktops) as touch pointers, the mouse's hover and buttons as the mouse
// pointer when it does not count as a finger, and navigation from the arrow keys, the d-pads and the
// left sticks (a step at once, then again after moveRepeatDelay and every moveRepeatRate while
// held), submit from Return, Enter and pad A, cancel from Escape and pad B.
class UIInputReader {
public:
    float moveRepeatDelay = 0.5f;
    float moveRepeatRate = 0.1f;
    // How far a stick leans before it navigates.
    float stickThreshold = 0.5f;
    // Set while a text field edits: the keyboard types instead of navigating. Typed text and the
    // input method's compositions arrive as text events, and the arrows, Home, End, Backspace,
    // Delete, Return, Escape and Control+A as edit keys (with the platform's repeats); pads still
    // navigate, submit and cancel. Unset, typing goes nowhere.
    bool keyboardCaptured = false;

    // now: unscaled seconds, so menus navigate while the game's clock is paused.
    void Read(const InputState& state, float now, UIInput& out);

private:
    MoveDirection heldDirection = MoveDirection::None;
    float nextMove = 0.0f;
    bool mouseKnown = false;
    Vector2 lastMouse;
    bool mouseDown = false;
};

} // namespace engine::ui
