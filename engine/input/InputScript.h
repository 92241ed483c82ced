#pragma once

#include "engine/core/Result.h"
#include "engine/core/Vector2.h"
#include "engine/input/Gamepad.h"
#include "engine/input/KeyCode.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// One scripted device event. Positions are screen pixels from the bottom-left corner; pad is the
// script's own number for a pad (any number from 0), finger the script's number for a finger.
struct InputScriptEvent {
    enum class Type {
        KeyDown,
        KeyUp,
        MouseDown,
        MouseUp,
        MouseMove,
        Scroll,
        TouchDown,
        TouchMove,
        TouchUp,
        TouchCancel,
        PadConnect,
        PadRemove,
        PadButtonDown,
        PadButtonUp,
        PadAxis,
        Text,
        Composition,
    };
    int frame = 0;
    Type type = Type::KeyDown;
    KeyCode key = KeyCode::None;
    int mouseButton = 0;
    int finger = 0;
    int pad = 0;
    GamepadButton button = GamepadButton::South;
    GamepadAxis axis = GamepadAxis::LeftStickX;
    Vector2 position;
    float value = 0.0f;
    // Text typed (committed) or being composed by the input method, UTF-8; cursor is the caret's
    // character offset in a composition.
    std::string text;
    int cursor = 0;
};

// Device events to inject at given frames, counted from the frame the input system starts playing
// the script (0 is that frame). Built in code for tests and benchmarks, or read from JSON:
//   { "events": [ { "frame": 0, "type": "keyDown", "key": "LeftArrow" },
//                 { "frame": 2, "type": "touchDown", "finger": 1, "x": 100, "y": 50 },
//                 { "frame": 2, "type": "padConnect", "pad": 0 },
//                 { "frame": 3, "type": "padButtonDown", "pad": 0, "button": "buttonSouth" },
//                 { "frame": 3, "type": "padAxis", "pad": 0, "axis": "leftStickX", "value": 0.8 } ] }
// Types: keyDown, keyUp (key); mouseDown, mouseUp (button 0-2, x, y); mouseMove (x, y);
// scroll (x, y); touchDown, touchMove, touchUp, touchCancel (finger, x, y); padConnect, padRemove,
// padButtonDown, padButtonUp (pad, button), padAxis (pad, axis, value); text (text: typed text, at
// most kMaxTextBytes); composition (text: what the input method shows while composing, at most
// kMaxCompositionBytes, empty when composing ends; cursor: the caret's character offset in it,
// its end when left out).
class InputScript {
public:
    // The most events a script file may hold.
    static constexpr size_t kMaxEvents = 1'000'000;
    static constexpr size_t kMaxTextBytes = 1024;
    // What one platform composition event carries.
    static constexpr size_t kMaxCompositionBytes = 31;

    InputScript& Add(InputScriptEvent event);
    InputScript& KeyDown(int frame, KeyCode key);
    InputScript& KeyUp(int frame, KeyCode key);
    InputScript& MouseDown(int frame, int button, Vector2 position);
    InputScript& MouseUp(int frame, int button, Vector2 position);
    InputScript& MouseMove(int frame, Vector2 position);
    InputScript& Scroll(int frame, Vector2 delta);
    InputScript& TouchDown(int frame, int finger, Vector2 position);
    InputScript& TouchMove(int frame, int finger, Vector2 position);
    InputScript& TouchUp(int frame, int finger, Vector2 position);
    InputScript& TouchCancel(int frame, int finger, Vector2 position);
    InputScript& PadConnect(int frame, int pad);
    InputScript& PadRemove(int frame, int pad);
    InputScript& PadButtonDown(int frame, int pad, GamepadButton button);
    InputScript& PadButtonUp(int frame, int pad, GamepadButton button);
    InputScript& PadAxis(int frame, int pad, GamepadAxis axis, float value);
    InputScript& Text(int frame, std::string utf8);
    InputScript& Composition(int frame, std::string utf8, int cursor);

    // In frame order; events of one frame keep the order they were added in.
    const std::vector<InputScriptEvent>& Events() const { return events; }
    // The frame after the last event.
    int Length() const;

    static Result<InputScript> Parse(std::string_view text, std::string_view label);
    static Result<InputScript> Load(const std::filesystem::path& file);

private:
    std::vector<InputScriptEvent> events;
};

} // namespace engine
