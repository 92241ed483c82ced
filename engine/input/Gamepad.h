#pragma once

#include <optional>
#include <string_view>

namespace engine {

// Buttons by their place on the pad: South is the lower face button (A on most pads).
enum class GamepadButton {
    South,
    East,
    West,
    North,
    Back,
    Guide,
    Start,
    LeftStick,
    RightStick,
    LeftShoulder,
    RightShoulder,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
    Count
};

// Sticks run from -1 to 1 with y up; triggers from 0 (released) to 1.
enum class GamepadAxis { LeftStickX, LeftStickY, RightStickX, RightStickY, LeftTrigger, RightTrigger, Count };

// The number of pad slots: a fifth pad waits until one of them is free.
inline constexpr int kMaxGamepads = 4;

// Names as action maps and scripts write them ("buttonSouth", "leftStickX"), case-insensitive.
std::optional<GamepadButton> GamepadButtonFromName(std::string_view name);
std::optional<GamepadAxis> GamepadAxisFromName(std::string_view name);

} // namespace engine
