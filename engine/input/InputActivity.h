#pragma once

namespace engine {

class Engine;

// Which kinds of input the player used this frame: enough for the game to switch between touch
// and gamepad mode. Built on the platform events of a windowed engine (gamepads are opened as
// they are connected); a headless engine never reports any.
class InputActivity {
public:
    explicit InputActivity(Engine& engine);
    ~InputActivity();
    InputActivity(const InputActivity&) = delete;
    InputActivity& operator=(const InputActivity&) = delete;

    // A pad button went down or a stick or trigger left its dead zone this frame.
    static bool AnyPadInput();
    // A finger touched the screen, or the left mouse button went down, this frame.
    static bool AnyTouchInput();
    // Gamepads connected now.
    static int PadCount();

private:
    struct Impl;
    Impl* impl;
};

} // namespace engine
