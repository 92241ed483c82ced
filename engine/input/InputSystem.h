#pragma once

#include "engine/core/Rect.h"
#include "engine/input/InputActionAsset.h"
#include "engine/input/InputScript.h"
#include "engine/input/InputState.h"

#include <memory>
#include <optional>

namespace engine {

class Engine;

struct InputSystemOptions {
    // Unset: assets/config/input.json.
    std::shared_ptr<const InputActionAsset> actions;
    // Unset: on desktops, not on phones.
    std::optional<bool> simulateMouseAsTouch;
};

// Input for an engine, from its start to Shutdown (or destruction): follows the platform's key,
// mouse, touch and gamepad events (the one owner of the pads, opening each as it is plugged in when
// there is a window) into one InputState that Input reads, and in every frame's Input phase plays
// the script's events for that frame through the engine's event path, then steps every PlayerInput
// and PlayerInputManager. One at a time.
class InputSystem {
public:
    explicit InputSystem(Engine& engine, InputSystemOptions options = {});
    ~InputSystem();
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    void Shutdown();
    bool IsRunning() const;
    static InputSystem* Current();

    InputState& State();
    std::shared_ptr<const InputActionAsset> Actions() const;

    // Plays the script from the next Input phase on (its frame 0), replacing one still playing.
    void Play(InputScript script);
    // Plays the script from the next Input phase on beside one still playing, whose events not yet
    // played keep their time: several drivers (one per player) can each add their presses.
    void PlayAlongside(InputScript script);
    bool IsPlaying() const;

    // While a text field edits, the platform sends text and input-method events and shows the input
    // method's candidates near area (screen pixels from the bottom-left); otherwise it sends none,
    // so keys pressed in play open no input method. Nothing without a window.
    static void SetTextInputActive(bool active, Rect area = {});

    // Which kinds of input the player used this frame, enough for the game to switch between touch
    // and gamepad mode; scripted events count too, and the frame's end clears them. False, and no
    // pads, without an input system.

    // A pad button went down or a stick or trigger passed half its travel this frame.
    static bool AnyPadInput();
    // A finger touched the screen, or the left mouse button went down, this frame.
    static bool AnyTouchInput();
    // The platform's gamepads connected now (scripted pads are not plugged in).
    static int PadCount();

    // Pads made in software and plugged in through the platform, so they reach the game along the
    // same path as real ones: plugged in, pressed, pulled out. Benchmarks and tests drive pad
    // players with them. They need the platform's pads (a windowed engine); without them Attach
    // answers -1, with the reason logged. A pad's number stays its own until it is detached.
    static int AttachVirtualPad();
    static bool DetachVirtualPad(int pad);
    static bool SetVirtualPadButton(int pad, GamepadButton button, bool down);
    // Sticks -1..1 (y up), triggers 0..1.
    static bool SetVirtualPadAxis(int pad, GamepadAxis axis, float value);

private:
    struct Impl;
    std::shared_ptr<Impl> impl;
};

} // namespace engine
