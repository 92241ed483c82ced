#pragma once

#include "engine/core/Result.h"
#include "engine/core/Vector2.h"

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class InputState;

// Button: pressed while its strongest binding is at least pressPoint; Value: the strongest
// binding's signed amount; Vector2: the strongest binding's 2D value.
enum class InputActionType { Button, Value, Vector2 };

// One readable thing on a device, named by a path such as "Keyboard/space", "Gamepad/buttonSouth",
// "Gamepad/leftStick", "Gamepad/leftStick/left", "Gamepad/dpad", "Gamepad/leftTrigger" or
// "Mouse/leftButton".
struct InputControl {
    enum class Kind { Key, MouseButton, PadButton, PadAxis, PadStick, PadStickPart, Dpad };
    enum Part { X, Y, Up, Down, Left, Right };
    Kind kind = Kind::Key;
    int index = 0; // the key, mouse button, pad button, pad axis, or stick (0 left, 1 right)
    int part = X;

    bool IsVector() const { return kind == Kind::PadStick || kind == Kind::Dpad; }
    bool OnKeyboard() const { return kind == Kind::Key; }
    bool OnPad() const { return kind != Kind::Key && kind != Kind::MouseButton; }
    static Result<InputControl> Parse(std::string_view path);
};

// A control, or a composite of buttons: "2DVector" (up, down, left, right) or "1DAxis"
// (negative, positive). Keyboard bindings may be limited to named shares of the keyboard, so that
// two players can use one keyboard; one without shares serves every share.
struct InputBinding {
    enum class Kind { Control, Vector2D, Axis1D };
    Kind kind = Kind::Control;
    std::vector<InputControl> controls; // one, or the composite's parts in the order above
    std::vector<std::string> shares;
};

struct InputActionDesc {
    std::string name;
    InputActionType type = InputActionType::Button;
    std::vector<InputBinding> bindings;
};

struct InputActionMapDesc {
    std::string name;
    std::vector<InputActionDesc> actions;
};

// Named action maps with their actions and bindings, authored as JSON (assets/config/input.json):
//   { "deadZone": 0.1, "pressPoint": 0.5, "keyboardShares": ["KeyboardLeft", "KeyboardRight"],
//     "maps": [ { "name": "Steering", "actions": [
//         { "name": "SteerLeft", "type": "button", "bindings": [
//             "Gamepad/dpad/left",
//             { "path": "Keyboard/a", "shares": ["KeyboardLeft"] },
//             { "path": "Keyboard/leftArrow", "shares": ["KeyboardRight"] } ] },
//         { "name": "Move", "type": "vector2", "bindings": [ "Gamepad/leftStick",
//             { "composite": "2DVector", "up": "Keyboard/w", "down": "Keyboard/s",
//               "left": "Keyboard/a", "right": "Keyboard/d", "shares": ["KeyboardLeft"] } ] } ] } ] }
// "type" is "button" (the default), "value" or "vector2"; a binding is a path or an object with
// "path" or "composite". Every problem is reported with the file and the JSON path.
class InputActionAsset {
public:
    float deadZone = 0.1f;
    float pressPoint = 0.5f;
    std::vector<std::string> keyboardShares;
    std::vector<InputActionMapDesc> maps;

    const InputActionMapDesc* FindMap(std::string_view name) const;

    // label names the source in messages ("config/input.json").
    static Result<std::shared_ptr<const InputActionAsset>> Parse(std::string_view text,
                                                                 std::string_view label);
    static Result<std::shared_ptr<const InputActionAsset>> Load(const std::filesystem::path& file,
                                                                std::string_view label);
    // assets/config/input.json, read once and kept; on an error the message is logged once and an
    // asset without maps stands in.
    static std::shared_ptr<const InputActionAsset> Default();
};

} // namespace engine
