#pragma once

#include "engine/core/Event.h"
#include "engine/core/Vector2.h"
#include "engine/input/Gamepad.h"
#include "engine/input/KeyCode.h"
#include "engine/input/Touch.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// What the devices are doing, fed by device events and read by frame. Knows nothing of SDL or the
// engine: the input system turns platform events into the calls below, and tests can drive it
// directly. Each event belongs to the current frame (BeginFrame); "down this frame" means a press
// event arrived since the frame began, so a key pressed and released within one frame still reads
// as down and up in that frame.
class InputState {
public:
    static constexpr int kMouseButtons = 3; // 0 left, 1 right, 2 middle
    // The touch source of the left mouse button, apart from every platform finger id.
    static constexpr int64_t kMouseFinger = INT64_MIN;
    // The most fingers on the screen at once; a touch beyond them is ignored (screens track ten).
    static constexpr int kMaxTouches = 32;

    struct Pad {
        bool connected = false;
        int deviceId = 0; // unique for the run; a pad plugged in again gets a new one
        std::string name;
        std::array<float, static_cast<size_t>(GamepadAxis::Count)> axes{};
        std::array<bool, static_cast<size_t>(GamepadButton::Count)> held{};
        std::array<int, static_cast<size_t>(GamepadButton::Count)> downFrame{};
        std::array<int, static_cast<size_t>(GamepadButton::Count)> upFrame{};
    };

    InputState();

    // Starts frame n: ends touches that lifted, lets the others rest, clears the scroll. A second
    // call for the same frame does nothing.
    void BeginFrame(int frame);
    int Frame() const { return frame; }

    // Events, in screen pixels from the bottom-left corner.
    void Key(KeyCode key, bool down);
    // fromTouch: the platform's own mouse copy of a finger, which must not become a second touch.
    void MouseButton(int button, bool down, Vector2 position, bool fromTouch = false);
    void MouseMove(Vector2 position, bool fromTouch = false);
    void MouseScroll(Vector2 delta);
    enum class FingerAction { Down, Move, Up, Cancel };
    void Finger(int64_t source, FingerAction action, Vector2 position);
    // source identifies the pad to the platform; the pad gets the lowest free slot.
    void PadConnected(int64_t source, std::string name);
    void PadRemoved(int64_t source);
    void PadButton(int64_t source, GamepadButton button, bool down);
    // Raw values: sticks -1..1 with y up, triggers 0..1; the dead zone applies when read.
    void PadAxis(int64_t source, GamepadAxis axis, float value);

    // Keyboard.
    bool GetKey(KeyCode key) const;
    bool GetKeyDown(KeyCode key) const;
    bool GetKeyUp(KeyCode key) const;
    bool AnyKey() const;     // a key or mouse button is held
    bool AnyKeyDown() const; // a key or mouse button went down this frame

    // Mouse.
    bool GetMouseButton(int button) const;
    bool GetMouseButtonDown(int button) const;
    bool GetMouseButtonUp(int button) const;
    Vector2 MousePosition() const { return mousePosition; }
    Vector2 MouseScrollDelta() const { return scroll; }

    // Touches, in the order they began. The left mouse button counts as a finger while
    // simulateMouseAsTouch is set (desktops).
    bool simulateMouseAsTouch = true;
    int TouchCount() const { return static_cast<int>(touches.size()); }
    Touch GetTouch(int index) const;

    // Pads, by slot 0..kMaxGamepads-1; an empty slot reads as nothing held.
    float deadZone = 0.1f;
    const Pad& GetPad(int slot) const;
    int PadCount() const;
    int SlotOfDevice(int deviceId) const; // -1 when that pad is not in a slot
    bool GetPadButton(int slot, GamepadButton button) const;
    bool GetPadButtonDown(int slot, GamepadButton button) const;
    bool GetPadButtonUp(int slot, GamepadButton button) const;
    // With the dead zone: a stick inside it reads (0, 0), a trigger below it 0.
    float GetPadAxis(int slot, GamepadAxis axis) const;
    Vector2 GetPadStick(int slot, bool right) const;

    // Typing, in arrival order within the frame: key presses with the platform's repeats (for
    // editing keys held down), committed text and the input method's composition (the text being
    // composed, with the caret's character offset in it; empty when composing ends). The frame
    // keeps at most kMaxTypedPerFrame; later ones are dropped.
    struct Typed {
        enum class Kind { Key, Text, Composition };
        Kind kind = Kind::Key;
        KeyCode key = KeyCode::None;
        std::string text;
        int cursor = 0;
    };
    static constexpr size_t kMaxTypedPerFrame = 256;
    void KeyTyped(KeyCode key);
    void TextInput(std::string_view utf8);
    void TextComposition(std::string_view utf8, int cursor);
    const std::vector<Typed>& TypedThisFrame() const { return typed; }

    // Raised when a pad takes a slot or leaves it, with the slot and the pad's device id.
    Event<int, int> padConnected;
    Event<int, int> padRemoved;

private:
    struct TouchRecord {
        int64_t source = 0;
        Touch touch;
        bool beganThisFrame = false;
        bool endPending = false;
    };
    struct PadRecord {
        int64_t source = 0;
        int slot = -1; // -1 while waiting for a free slot
        Pad pad;
    };

    int frame = 0;
    std::array<bool, static_cast<size_t>(KeyCode::Count)> keyHeld{};
    std::array<int, static_cast<size_t>(KeyCode::Count)> keyDownFrame{};
    std::array<int, static_cast<size_t>(KeyCode::Count)> keyUpFrame{};
    int heldKeys = 0;
    int anyDownFrame = -1;
    std::array<bool, kMouseButtons> mouseHeld{};
    std::array<int, kMouseButtons> mouseDownFrame{};
    std::array<int, kMouseButtons> mouseUpFrame{};
    Vector2 mousePosition;
    Vector2 scroll;
    std::vector<TouchRecord> touches;
    std::vector<PadRecord> pads;
    std::vector<Typed> typed;
    int nextDeviceId = 1;

    PadRecord* FindPad(int64_t source);
    const PadRecord* InSlot(int slot) const;
    void FillSlots();
    int FreeFingerId() const;
};

} // namespace engine
