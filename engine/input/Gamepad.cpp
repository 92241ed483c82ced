/*
 * Looks up gamepad buttons and axes by name in two constant tables. Both lookups walk their table
 * from the top, ignore case and return an empty optional for an unknown name.
 */
#include "engine/input/Gamepad.h"

#include "engine/core/IgnoringCase.h"

#include <utility>

namespace engine {

namespace {

// "select" and "back" are two names for the same button. The stick entries are presses of the
// stick; a whole stick such as "leftStick" is in neither table and is handled by
// InputControl::Parse.
constexpr std::pair<std::string_view, GamepadButton> kButtons[] = {
    {"buttonSouth", GamepadButton::South},
    {"buttonEast", GamepadButton::East},
    {"buttonWest", GamepadButton::West},
    {"buttonNorth", GamepadButton::North},
    {"select", GamepadButton::Back},
    {"back", GamepadButton::Back},
    {"guide", GamepadButton::Guide},
    {"start", GamepadButton::Start},
    {"leftStickPress", GamepadButton::LeftStick},
    {"rightStickPress", GamepadButton::RightStick},
    {"leftShoulder", GamepadButton::LeftShoulder},
    {"rightShoulder", GamepadButton::RightShoulder},
    {"dpadUp", GamepadButton::DpadUp},
    {"dpadDown", GamepadButton::DpadDown},
    {"dpadLeft", GamepadButton::DpadLeft},
    {"dpadRight", GamepadButton::DpadRight},
};

// A name must not appear in both tables, or InputControl::Parse, which asks for buttons first,
// would never reach the axis.
constexpr std::pair<std::string_view, GamepadAxis> kAxes[] = {
    {"leftStickX", GamepadAxis::LeftStickX},   {"leftStickY", GamepadAxis::LeftStickY},
    {"rightStickX", GamepadAxis::RightStickX}, {"rightStickY", GamepadAxis::RightStickY},
    {"leftTrigger", GamepadAxis::LeftTrigger}, {"rightTrigger", GamepadAxis::RightTrigger},
};

} // namespace

std::optional<GamepadButton> GamepadButtonFromName(std::string_view name) {
    for (const auto& [n, button] : kButtons) {
        if (EqualsIgnoringCase(n, name)) {
            return button;
        }
    }
    return std::nullopt;
}

std::optional<GamepadAxis> GamepadAxisFromName(std::string_view name) {
    for (const auto& [n, axis] : kAxes) {
        if (EqualsIgnoringCase(n, name)) {
            return axis;
        }
    }
    return std::nullopt;
}

} // namespace engine
