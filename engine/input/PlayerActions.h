#pragma once

#include "engine/core/Event.h"
#include "engine/core/Vector2.h"
#include "engine/input/InputActionAsset.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class InputState;

// What one player plays with: every device (a single player), one pad (by its device id), or the
// keyboard (all of it, or one named share of it).
struct InputDevice {
    enum class Kind { None, All, Gamepad, Keyboard };
    Kind kind = Kind::None;
    int deviceId = 0;  // Gamepad
    std::string share; // Keyboard; empty for the whole keyboard

    static InputDevice AllDevices() { return {Kind::All, 0, {}}; }
    static InputDevice Pad(int deviceId) { return {Kind::Gamepad, deviceId, {}}; }
    static InputDevice Keyboard(std::string share = {}) { return {Kind::Keyboard, 0, std::move(share)}; }
    bool operator==(const InputDevice&) const = default;
};

// Waiting: not actuated. Started, then Performed: actuated (a button past its press point, a value
// away from zero). Canceled is raised as it lets go or its map is switched off; then Waiting again.
enum class InputActionPhase { Disabled, Waiting, Started, Performed, Canceled };

class InputAction {
public:
    const std::string& name() const { return desc->name; }
    const std::string& mapName() const { return map; }
    InputActionType type() const { return desc->type; }
    InputActionPhase phase() const { return currentPhase; }
    bool enabled() const { return isEnabled; }

    // A button's amount 0..1, a value action's signed amount; a vector action's length.
    float ReadValue() const { return value; }
    Vector2 ReadVector2() const { return vector; }
    bool IsPressed() const { return actuated; }
    bool WasPressedThisFrame() const;
    bool WasReleasedThisFrame() const;

    // Raised as the action starts (with its first performed right after), is performed again
    // (a value that changes while actuated) and lets go or is switched off.
    Event<InputAction&> started;
    Event<InputAction&> performed;
    Event<InputAction&> canceled;

private:
    friend class PlayerActions;
    const InputActionDesc* desc = nullptr;
    std::string map;
    bool isEnabled = false;
    bool actuated = false;
    float value = 0.0f;
    Vector2 vector;
    InputActionPhase currentPhase = InputActionPhase::Disabled;
    int pressedFrame = -1;
    int releasedFrame = -1;
    int frame = 0;
    // Switched on by a callback of this frame's pass: it reads the press that caused the switch
    // as already held, so one press never acts on two maps.
    bool enabledInPass = false;
};

// One player's copy of an action asset, bound to the player's device. Update reads the device
// state once a frame and raises each action's callbacks; the actions of maps that are switched off
// read as zero and raise nothing. Actions keep their address for the life of this object.
class PlayerActions {
public:
    PlayerActions(std::shared_ptr<const InputActionAsset> asset,
                  InputDevice device = InputDevice::AllDevices());
    PlayerActions(const PlayerActions&) = delete;
    PlayerActions& operator=(const PlayerActions&) = delete;

    const InputActionAsset& asset() const { return *source; }
    const InputDevice& device() const { return paired; }
    // Actions held down on the old device let go.
    void SetDevice(InputDevice device);

    // False for a map the asset does not have.
    bool EnableMap(std::string_view map);
    bool DisableMap(std::string_view map);
    bool IsMapEnabled(std::string_view map) const;
    void DisableAll();
    // Switches every other map off and this one on; the empty name switches all off.
    bool SwitchCurrentActionMap(std::string_view map);
    const std::string& currentActionMap() const { return current; }

    // "Action" (the current map's first, then any map's) or "Map/Action"; nullptr when none.
    InputAction* FindAction(std::string_view name);
    std::vector<InputAction*> Actions();

    void Update(const InputState& state);

    // Every phase change of every action, after the action's own callbacks.
    Event<InputAction&, InputActionPhase> actionTriggered;

private:
    std::shared_ptr<const InputActionAsset> source;
    InputDevice paired;
    std::string current;
    std::vector<std::string> enabledMaps;
    std::vector<std::unique_ptr<InputAction>> actions;
    int lastFrame = 0;
    bool inPass = false;

    void SetMap(std::string_view map, bool on);
    void Raise(InputAction& action, InputActionPhase phase);
    void Evaluate(const InputState& state, const InputActionDesc& desc, float& amount, Vector2& vector) const;
};

} // namespace engine
