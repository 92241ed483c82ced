/*
 * Turns raw device state into the named actions of one player. Update works out which keyboard
 * share and pad slots the paired device covers, reduces an action's bindings to the strongest
 * reading, compares that with the stored state and raises callbacks for the difference. Those
 * callbacks run in the middle of the pass and may switch maps, so new state is stored before a
 * callback is raised and the enabled flag is checked again after it.
 */
#include "engine/input/PlayerActions.h"

#include "engine/input/InputState.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Where a player's bindings may read from.
struct Reach {
    bool keyboard = false;
    const std::string* share = nullptr; // nullptr: every keyboard binding
    // An inclusive range; last below first means no pads, as in the default 0 to -1.
    int firstSlot = 0;
    int lastSlot = -1;
};

Reach ReachOf(const InputDevice& device, const InputState& state) {
    Reach reach;
    switch (device.kind) {
    case InputDevice::Kind::All:
        reach.keyboard = true;
        reach.lastSlot = kMaxGamepads - 1;
        break;
    case InputDevice::Kind::Keyboard:
        reach.keyboard = true;
        if (!device.share.empty()) {
            reach.share = &device.share;
        }
        break;
    case InputDevice::Kind::Gamepad:
        reach.firstSlot = reach.lastSlot = state.SlotOfDevice(device.deviceId);
        // With slot -1 the range becomes -1 to -2, which is empty, where -1 to -1 would read slot
        // -1 once.
        if (reach.firstSlot < 0) {
            reach.lastSlot = -2;
        }
        break;
    case InputDevice::Kind::None:
        break;
    }
    return reach;
}

// A binding that lists no shares serves every share, and a player without a share may use every
// binding.
bool Allowed(const InputBinding& binding, const Reach& reach) {
    if (!reach.share || binding.shares.empty()) {
        return true;
    }
    return std::find(binding.shares.begin(), binding.shares.end(), *reach.share) != binding.shares.end();
}

Vector2 ReadVector(const InputState& state, const InputControl& c, int slot) {
    if (c.kind == InputControl::Kind::PadStick) {
        return state.GetPadStick(slot, c.index == 1);
    }
    // Opposite buttons cancel: left and right together give x = 1 - 1 = 0.
    auto held = [&](GamepadButton b) { return state.GetPadButton(slot, b) ? 1.0f : 0.0f; };
    return {held(GamepadButton::DpadRight) - held(GamepadButton::DpadLeft),
            held(GamepadButton::DpadUp) - held(GamepadButton::DpadDown)};
}

// One control's amount on one pad slot (ignored for keyboard and mouse); signed for axes.
float ReadFloat(const InputState& state, const InputControl& c, int slot) {
    switch (c.kind) {
    case InputControl::Kind::Key:
        return state.GetKey(static_cast<KeyCode>(c.index)) ? 1.0f : 0.0f;
    case InputControl::Kind::MouseButton:
        return state.GetMouseButton(c.index) ? 1.0f : 0.0f;
    case InputControl::Kind::PadButton:
        return state.GetPadButton(slot, static_cast<GamepadButton>(c.index)) ? 1.0f : 0.0f;
    case InputControl::Kind::PadAxis:
        return state.GetPadAxis(slot, static_cast<GamepadAxis>(c.index));
    case InputControl::Kind::PadStick:
    case InputControl::Kind::Dpad:
        return ReadVector(state, c, slot).magnitude();
    case InputControl::Kind::PadStickPart: {
        Vector2 v = state.GetPadStick(slot, c.index == 1);
        switch (c.part) {
        case InputControl::X:
            return v.x;
        case InputControl::Y:
            return v.y;
        // The four directions are half axes: a stick at y = -0.6 reads 0 for Up and 0.6 for Down.
        case InputControl::Up:
            return std::max(0.0f, v.y);
        case InputControl::Down:
            return std::max(0.0f, -v.y);
        case InputControl::Left:
            return std::max(0.0f, -v.x);
        case InputControl::Right:
            return std::max(0.0f, v.x);
        default:
            return 0.0f;
        }
    }
    }
    return 0.0f;
}

// The strongest reading of a control over the places the player may read it from.
float ReadPart(const InputState& state, const InputControl& c, const Reach& reach) {
    if (!c.OnPad()) {
        return reach.keyboard ? ReadFloat(state, c, 0) : 0.0f;
    }
    float best = 0.0f;
    for (int slot = reach.firstSlot; slot <= reach.lastSlot; ++slot) {
        float v = ReadFloat(state, c, slot);
        // Compares sizes but keeps the sign, so -0.8 on one pad beats 0.5 on another. On a tie the
        // lower slot stays.
        if (std::abs(v) > std::abs(best)) {
            best = v;
        }
    }
    return best;
}

} // namespace

// Update stamps frame on every action, even one that is switched off, so an old press stops
// matching once the frame number moves on.
bool InputAction::WasPressedThisFrame() const {
    return pressedFrame == frame;
}

bool InputAction::WasReleasedThisFrame() const {
    return releasedFrame == frame;
}

// A null asset becomes an empty one, so source can be used unchecked. Each action points at its
// description inside the asset, which source keeps alive.
PlayerActions::PlayerActions(std::shared_ptr<const InputActionAsset> asset, InputDevice device)
    : source(asset ? std::move(asset) : std::make_shared<const InputActionAsset>()),
      paired(std::move(device)) {
    for (const InputActionMapDesc& map : source->maps) {
        for (const InputActionDesc& desc : map.actions) {
            auto action = std::make_unique<InputAction>();
            action->desc = &desc;
            action->map = map.name;
            actions.push_back(std::move(action));
        }
    }
}

void PlayerActions::SetDevice(InputDevice device) {
    if (device == paired) {
        return;
    }
    paired = std::move(device);
    for (auto& action : actions) {
        if (action->actuated) {
            // Cleared before the callback, so a handler already reads zero.
            action->actuated = false;
            action->value = 0.0f;
            action->vector = Vector2();
            action->releasedFrame = lastFrame;
            Raise(*action, InputActionPhase::Canceled);
        }
    }
}

void PlayerActions::Raise(InputAction& action, InputActionPhase phase) {
    action.currentPhase = phase;
    switch (phase) {
    case InputActionPhase::Started:
        action.started.Invoke(action);
        break;
    case InputActionPhase::Performed:
        action.performed.Invoke(action);
        break;
    case InputActionPhase::Canceled:
        action.canceled.Invoke(action);
        break;
    default:
        break;
    }
    actionTriggered.Invoke(action, phase);
}

// Skips actions already in the wanted state, so a repeated call raises nothing and does not cancel
// a held action.
void PlayerActions::SetMap(std::string_view map, bool on) {
    auto listed = std::find(enabledMaps.begin(), enabledMaps.end(), map);
    if (on && listed == enabledMaps.end()) {
        enabledMaps.emplace_back(map);
    } else if (!on && listed != enabledMaps.end()) {
        enabledMaps.erase(listed);
    }
    for (auto& action : actions) {
        if (action->map != map || action->isEnabled == on) {
            continue;
        }
        action->isEnabled = on;
        if (on) {
            action->currentPhase = InputActionPhase::Waiting;
            // Inside an Update pass the mark makes the pass skip this action until its end.
            // Outside one it stays false, and a key already held counts as a new press at the next
            // Update.
            action->enabledInPass = inPass;
            continue;
        }
        bool wasActuated = action->actuated;
        action->actuated = false;
        action->value = 0.0f;
        action->vector = Vector2();
        if (wasActuated) {
            Raise(*action, InputActionPhase::Canceled);
        }
        // Set last, because Raise leaves the phase at Canceled.
        action->currentPhase = InputActionPhase::Disabled;
    }
}

bool PlayerActions::EnableMap(std::string_view map) {
    if (!source->FindMap(map)) {
        return false;
    }
    SetMap(map, true);
    return true;
}

bool PlayerActions::DisableMap(std::string_view map) {
    if (!source->FindMap(map)) {
        return false;
    }
    SetMap(map, false);
    return true;
}

bool PlayerActions::IsMapEnabled(std::string_view map) const {
    return std::find(enabledMaps.begin(), enabledMaps.end(), map) != enabledMaps.end();
}

void PlayerActions::DisableAll() {
    // Walks the asset's maps rather than enabledMaps, since SetMap erases from that list. The
    // current map's name is kept.
    for (const InputActionMapDesc& map : source->maps) {
        SetMap(map.name, false);
    }
}

bool PlayerActions::SwitchCurrentActionMap(std::string_view map) {
    if (!map.empty() && !source->FindMap(map)) {
        return false;
    }
    for (const InputActionMapDesc& other : source->maps) {
        // The wanted map is left alone: if it is already on, its held actions carry on without a
        // cancel.
        if (other.name != map) {
            SetMap(other.name, false);
        }
    }
    current = std::string(map);
    if (!map.empty()) {
        SetMap(map, true);
    }
    return true;
}

InputAction* PlayerActions::FindAction(std::string_view name) {
    std::string_view map;
    if (size_t slash = name.find('/'); slash != std::string_view::npos) {
        map = name.substr(0, slash);
        name = name.substr(slash + 1);
    }
    InputAction* found = nullptr;
    for (auto& action : actions) {
        if (action->name() != name || (!map.empty() && action->map != map)) {
            continue;
        }
        // Without a map in the name, a match in the current map ends the search; until then the
        // first match in asset order is remembered. With "Back" in both "Drive" and "Menu" and
        // "Menu" current, the one in "Menu" is returned.
        if (map.empty() && action->map == current) {
            return action.get();
        }
        if (!found) {
            found = action.get();
        }
    }
    return found;
}

std::vector<InputAction*> PlayerActions::Actions() {
    std::vector<InputAction*> all;
    for (auto& action : actions) {
        all.push_back(action.get());
    }
    return all;
}

// Bindings compete instead of adding up: the largest size wins and brings its own sign and vector,
// and a tie keeps the earlier binding. A stick at 0.6 and a held key give the key's 1, with a zero
// vector, as a scalar control fills none. With no usable binding both results are zero.
void PlayerActions::Evaluate(const InputState& state, const InputActionDesc& desc, float& amount,
                             Vector2& vector) const {
    Reach reach = ReachOf(paired, state);
    amount = 0.0f;
    vector = Vector2();
    float strongest = 0.0f;
    for (const InputBinding& binding : desc.bindings) {
        if (!Allowed(binding, reach)) {
            continue;
        }
        float a = 0.0f;
        Vector2 v;
        switch (binding.kind) {
        case InputBinding::Kind::Control: {
            const InputControl& c = binding.controls[0];
            if (c.IsVector()) {
                for (int slot = reach.firstSlot; slot <= reach.lastSlot; ++slot) {
                    Vector2 candidate = ReadVector(state, c, slot);
                    if (candidate.sqrMagnitude() > v.sqrMagnitude()) {
                        v = candidate;
                    }
                }
                a = v.magnitude();
            } else {
                a = ReadPart(state, c, reach);
            }
            break;
        }
        case InputBinding::Kind::Vector2D: {
            // The controls are ordered up, down, left, right, so x is right minus left and y is up
            // minus down.
            v = {ReadPart(state, binding.controls[3], reach) - ReadPart(state, binding.controls[2], reach),
                 ReadPart(state, binding.controls[0], reach) - ReadPart(state, binding.controls[1], reach)};
            // Two keys at once make a diagonal of length one, not 1.41.
            if (v.magnitude() > 1.0f) {
                v = v.normalized();
            }
            a = v.magnitude();
            break;
        }
        case InputBinding::Kind::Axis1D:
            // The negative side comes first: with keys, control 0 alone gives -1, control 1 alone
            // gives 1, and both give 0.
            a = ReadPart(state, binding.controls[1], reach) - ReadPart(state, binding.controls[0], reach);
            break;
        }
        if (std::abs(a) > strongest) {
            strongest = std::abs(a);
            amount = a;
            vector = v;
        }
    }
}

void PlayerActions::Update(const InputState& state) {
    lastFrame = state.Frame();
    const float pressPoint = source->pressPoint;
    // By index: a callback may switch maps, which changes flags but never the list.
    inPass = true;
    for (size_t i = 0; i < actions.size(); ++i) {
        InputAction& action = *actions[i];
        action.frame = lastFrame;
        if (!action.isEnabled || action.enabledInPass) {
            continue;
        }
        float amount = 0.0f;
        Vector2 vector;
        Evaluate(state, *action.desc, amount, vector);
        // With a press point of 0.5, a button at 0.4 is not yet pressed, while any other type is
        // actuated by 0.4.
        bool actuated =
            action.type() == InputActionType::Button ? std::abs(amount) >= pressPoint : amount != 0.0f;
        // The vector is compared too, because a stick can turn without changing its length: (1, 0)
        // to (0, 1) leaves the amount at 1. This has to come before the new values are stored.
        bool changed =
            amount != action.value || !(vector.x == action.vector.x && vector.y == action.vector.y);
        bool was = action.actuated;
        action.value = amount;
        action.vector = vector;
        action.actuated = actuated;
        if (actuated && !was) {
            action.pressedFrame = lastFrame;
            Raise(action, InputActionPhase::Started);
            // A Started handler may have switched the map off, which already raised Canceled, so
            // Performed must not follow.
            if (action.isEnabled) {
                Raise(action, InputActionPhase::Performed);
            }
        } else if (actuated && changed && action.type() != InputActionType::Button) {
            Raise(action, InputActionPhase::Performed);
        } else if (!actuated && was) {
            action.releasedFrame = lastFrame;
            Raise(action, InputActionPhase::Canceled);
            // If a handler switched the action off, its phase is Disabled and has to stay so.
            if (action.isEnabled) {
                action.currentPhase = InputActionPhase::Waiting;
            }
        }
    }
    inPass = false;
    // Takes up the state of actions switched on during the pass without raising callbacks. A key
    // still held becomes actuated here, so the next Update sees no new press and raises no Started
    // until it is let go and pressed again.
    for (auto& action : actions) {
        if (!action->enabledInPass) {
            continue;
        }
        action->enabledInPass = false;
        if (action->isEnabled) {
            Evaluate(state, *action->desc, action->value, action->vector);
            action->actuated = action->type() == InputActionType::Button
                                   ? std::abs(action->value) >= pressPoint
                                   : action->value != 0.0f;
        }
    }
}

} // namespace engine
