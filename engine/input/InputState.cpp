/*
 * Turns device events into state that can be asked about per frame. Presses and releases stamp the
 * current frame number, and the "this frame" queries compare that stamp with the frame, so stamps
 * need no clearing. Scroll, typing and touches do hold per-frame data, which BeginFrame resets, so
 * it must run before the frame's events are fed in. The left mouse button can also feed Finger,
 * which owns the touch list. Pads are kept by platform source and read by slot; those beyond the
 * last slot wait in the list until one frees up.
 */
#include "engine/input/InputState.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

template <typename Array> bool Valid(const Array& array, int index) {
    return index >= 0 && static_cast<size_t>(index) < array.size();
}

// Stands in for an empty slot and is the starting point for each new pad. The stamps are -1
// because the default 0 would read as pressed and released in frame 0.
const InputState::Pad& NoPad() {
    static const InputState::Pad none = [] {
        InputState::Pad pad;
        pad.downFrame.fill(-1);
        pad.upFrame.fill(-1);
        return pad;
    }();
    return none;
}

} // namespace

// The frame counter starts at 0, so zeroed stamps would make every key and button read as just
// pressed and released.
InputState::InputState() {
    keyDownFrame.fill(-1);
    keyUpFrame.fill(-1);
    mouseDownFrame.fill(-1);
    mouseUpFrame.fill(-1);
}

void InputState::BeginFrame(int newFrame) {
    // Going on would wipe scroll, typing and touch changes already received in this frame.
    if (newFrame == frame) {
        return;
    }
    frame = newFrame;
    scroll = Vector2();
    typed.clear();
    // Must come before the loop, which may turn a pending touch into Ended; erased after it, that
    // touch would never be seen. A finger down and up in frame 5 reads Began in 5, Ended in 6 and
    // is gone in 7.
    std::erase_if(touches, [](const TouchRecord& t) {
        return t.touch.phase == TouchPhase::Ended || t.touch.phase == TouchPhase::Canceled;
    });
    for (TouchRecord& t : touches) {
        t.touch.deltaPosition = Vector2();
        t.beganThisFrame = false;
        // A finger that lifted in the frame it touched down ends now, so its Began was seen.
        t.touch.phase = t.endPending ? TouchPhase::Ended : TouchPhase::Stationary;
        t.endPending = false;
    }
}

void InputState::Key(KeyCode key, bool down) {
    auto k = static_cast<size_t>(key);
    // An event that changes nothing is dropped, so a key repeat does not renew the down stamp and
    // heldKeys stays equal to the number of held keys.
    if (key == KeyCode::None || k >= keyHeld.size() || keyHeld[k] == down) {
        return;
    }
    keyHeld[k] = down;
    heldKeys += down ? 1 : -1;
    (down ? keyDownFrame : keyUpFrame)[k] = frame;
    if (down) {
        anyDownFrame = frame;
    }
}

// Separate from Key: repeats are recorded here and the held state is untouched. The three typing
// calls share one list and one limit.
void InputState::KeyTyped(KeyCode key) {
    if (key != KeyCode::None && typed.size() < kMaxTypedPerFrame) {
        typed.push_back({Typed::Kind::Key, key, {}, 0});
    }
}

void InputState::TextInput(std::string_view utf8) {
    if (!utf8.empty() && typed.size() < kMaxTypedPerFrame) {
        typed.push_back({Typed::Kind::Text, KeyCode::None, std::string(utf8), 0});
    }
}

// Empty text is kept, unlike in TextInput, since it reports that composing ended. A negative
// cursor becomes 0; the upper end is not checked.
void InputState::TextComposition(std::string_view utf8, int cursor) {
    if (typed.size() < kMaxTypedPerFrame) {
        typed.push_back({Typed::Kind::Composition, KeyCode::None, std::string(utf8), std::max(0, cursor)});
    }
}

void InputState::MouseButton(int button, bool down, Vector2 position, bool fromTouch) {
    mousePosition = position;
    if (Valid(mouseHeld, button) && mouseHeld[button] != down) {
        mouseHeld[button] = down;
        (down ? mouseDownFrame : mouseUpFrame)[button] = frame;
        if (down) {
            anyDownFrame = frame;
        }
    }
    // Stands outside the change test above; a repeated down does no harm, as Finger ignores one
    // for a touch already listed.
    if (button == 0 && simulateMouseAsTouch && !fromTouch) {
        Finger(kMouseFinger, down ? FingerAction::Down : FingerAction::Up, position);
    }
}

// Needs no look at simulateMouseAsTouch: if the mouse has no live touch, Finger finds none to move
// and returns.
void InputState::MouseMove(Vector2 position, bool fromTouch) {
    mousePosition = position;
    if (!fromTouch && mouseHeld[0]) {
        Finger(kMouseFinger, FingerAction::Move, position);
    }
}

// Several wheel events in one frame add up.
void InputState::MouseScroll(Vector2 delta) {
    scroll += delta;
}

// Gives the lowest id not in use: with 0 and 2 listed it returns 1. An ended touch keeps its id
// until it leaves the list. The loop ends because the list is limited.
int InputState::FreeFingerId() const {
    for (int id = 0;; ++id) {
        bool used = std::any_of(touches.begin(), touches.end(),
                                [id](const TouchRecord& t) { return t.touch.fingerId == id; });
        if (!used) {
            return id;
        }
    }
}

void InputState::Finger(int64_t source, FingerAction action, Vector2 position) {
    // A lifted finger stays listed until the next frame as Ended; a new touch from the same
    // source is a new touch.
    auto it = std::find_if(touches.begin(), touches.end(), [source](const TouchRecord& t) {
        // Touches waiting to end are passed over too, so two quick taps within one frame become
        // two touches rather than one.
        return t.source == source && !t.endPending && t.touch.phase != TouchPhase::Ended &&
               t.touch.phase != TouchPhase::Canceled;
    });
    if (action == FingerAction::Down) {
        // Lifted touches still listed count towards the limit until BeginFrame removes them.
        if (it != touches.end() || touches.size() >= static_cast<size_t>(kMaxTouches)) {
            return; // a repeated down for a finger already on the screen, or one finger too many
        }
        TouchRecord record;
        record.source = source;
        record.touch.fingerId = FreeFingerId();
        record.touch.phase = TouchPhase::Began;
        record.touch.position = position;
        record.beganThisFrame = true;
        touches.push_back(record);
        return;
    }
    if (it == touches.end()) {
        return;
    }
    Touch& touch = it->touch;
    // Must precede the position update. Moves within a frame add up: from 100 to 104 to 110 gives
    // a delta of 10. A lift's final position is included.
    touch.deltaPosition += position - touch.position;
    touch.position = position;
    switch (action) {
    case FingerAction::Move:
        // Began wins over Moved in the first frame; the movement still shows in position and
        // delta.
        if (!it->beganThisFrame) {
            touch.phase = TouchPhase::Moved;
        }
        break;
    case FingerAction::Up:
        if (it->beganThisFrame) {
            it->endPending = true;
        } else {
            touch.phase = TouchPhase::Ended;
        }
        break;
    case FingerAction::Cancel:
        // A cancel is not held back like a lift: it replaces even a Began of this frame.
        touch.phase = TouchPhase::Canceled;
        it->endPending = false;
        break;
    case FingerAction::Down:
        break;
    }
}

InputState::PadRecord* InputState::FindPad(int64_t source) {
    auto it =
        std::find_if(pads.begin(), pads.end(), [source](const PadRecord& p) { return p.source == source; });
    return it == pads.end() ? nullptr : &*it;
}

const InputState::PadRecord* InputState::InSlot(int slot) const {
    for (const PadRecord& p : pads) {
        if (p.slot == slot) {
            return &p;
        }
    }
    return nullptr;
}

// Pads are visited in the order they connected, so the one waiting longest gets the first free
// slot. A pad that has a slot is never moved. The slot is set before the event is raised, so
// GetPad already finds the pad.
void InputState::FillSlots() {
    for (PadRecord& p : pads) {
        if (p.slot >= 0) {
            continue;
        }
        for (int slot = 0; slot < kMaxGamepads; ++slot) {
            if (!InSlot(slot)) {
                p.slot = slot;
                padConnected.Invoke(slot, p.pad.deviceId);
                break;
            }
        }
    }
}

void InputState::PadConnected(int64_t source, std::string name) {
    if (FindPad(source)) {
        return;
    }
    PadRecord record;
    record.source = source;
    // Copied first because it overwrites the whole pad, the members set below included.
    record.pad = NoPad();
    record.pad.connected = true;
    record.pad.deviceId = nextDeviceId++;
    record.pad.name = std::move(name);
    pads.push_back(std::move(record));
    FillSlots();
}

void InputState::PadRemoved(int64_t source) {
    auto it =
        std::find_if(pads.begin(), pads.end(), [source](const PadRecord& p) { return p.source == source; });
    if (it == pads.end()) {
        return;
    }
    // Copied out, since the erase invalidates the iterator and the event still needs them.
    int slot = it->slot;
    int deviceId = it->pad.deviceId;
    pads.erase(it);
    // A pad that was still waiting leaves silently, as its padConnected was never raised. For the
    // others, removal is announced before FillSlots gives the slot to a waiting pad.
    if (slot >= 0) {
        padRemoved.Invoke(slot, deviceId);
        FillSlots();
    }
}

// Works for waiting pads too, so their held buttons are already right when they get a slot.
void InputState::PadButton(int64_t source, GamepadButton button, bool down) {
    PadRecord* p = FindPad(source);
    auto b = static_cast<size_t>(button);
    if (!p || b >= p->pad.held.size() || p->pad.held[b] == down) {
        return;
    }
    p->pad.held[b] = down;
    (down ? p->pad.downFrame : p->pad.upFrame)[b] = frame;
}

void InputState::PadAxis(int64_t source, GamepadAxis axis, float value) {
    PadRecord* p = FindPad(source);
    auto a = static_cast<size_t>(axis);
    // NaN has to be stopped here: clamp would pass it through, and it would also slip past the
    // dead zone comparisons.
    if (!p || a >= p->pad.axes.size() || std::isnan(value)) {
        return;
    }
    bool trigger = axis == GamepadAxis::LeftTrigger || axis == GamepadAxis::RightTrigger;
    // A raw -0.3 becomes 0 on a trigger but stays -0.3 on a stick.
    p->pad.axes[a] = std::clamp(value, trigger ? 0.0f : -1.0f, 1.0f);
}

bool InputState::GetKey(KeyCode key) const {
    return Valid(keyHeld, static_cast<int>(key)) && keyHeld[static_cast<size_t>(key)];
}

// Looks at the stamp, not the held state, so a key pressed and released in frame 7 answers true
// both here and in GetKeyUp.
bool InputState::GetKeyDown(KeyCode key) const {
    return Valid(keyHeld, static_cast<int>(key)) && keyDownFrame[static_cast<size_t>(key)] == frame;
}

bool InputState::GetKeyUp(KeyCode key) const {
    return Valid(keyHeld, static_cast<int>(key)) && keyUpFrame[static_cast<size_t>(key)] == frame;
}

bool InputState::AnyKey() const {
    return heldKeys > 0 || std::any_of(mouseHeld.begin(), mouseHeld.end(), [](bool held) { return held; });
}

bool InputState::AnyKeyDown() const {
    return anyDownFrame == frame;
}

bool InputState::GetMouseButton(int button) const {
    return Valid(mouseHeld, button) && mouseHeld[button];
}

bool InputState::GetMouseButtonDown(int button) const {
    return Valid(mouseHeld, button) && mouseDownFrame[button] == frame;
}

bool InputState::GetMouseButtonUp(int button) const {
    return Valid(mouseHeld, button) && mouseUpFrame[button] == frame;
}

// Returns a copy, which stays usable after the list changes; an index out of range gives a default
// Touch.
Touch InputState::GetTouch(int index) const {
    return index >= 0 && index < TouchCount() ? touches[static_cast<size_t>(index)].touch : Touch{};
}

const InputState::Pad& InputState::GetPad(int slot) const {
    const PadRecord* p = InSlot(slot);
    return p ? p->pad : NoPad();
}

// Pads waiting for a slot are not counted.
int InputState::PadCount() const {
    return static_cast<int>(
        std::count_if(pads.begin(), pads.end(), [](const PadRecord& p) { return p.slot >= 0; }));
}

// A waiting pad and an unknown device both give -1.
int InputState::SlotOfDevice(int deviceId) const {
    for (const PadRecord& p : pads) {
        if (p.pad.deviceId == deviceId) {
            return p.slot;
        }
    }
    return -1;
}

bool InputState::GetPadButton(int slot, GamepadButton button) const {
    auto b = static_cast<size_t>(button);
    return b < NoPad().held.size() && GetPad(slot).held[b];
}

bool InputState::GetPadButtonDown(int slot, GamepadButton button) const {
    auto b = static_cast<size_t>(button);
    return b < NoPad().held.size() && GetPad(slot).connected && GetPad(slot).downFrame[b] == frame;
}

bool InputState::GetPadButtonUp(int slot, GamepadButton button) const {
    auto b = static_cast<size_t>(button);
    return b < NoPad().held.size() && GetPad(slot).connected && GetPad(slot).upFrame[b] == frame;
}

Vector2 InputState::GetPadStick(int slot, bool right) const {
    const Pad& pad = GetPad(slot);
    size_t x = static_cast<size_t>(right ? GamepadAxis::RightStickX : GamepadAxis::LeftStickX);
    // Relies on each stick's Y axis directly following its X axis in GamepadAxis.
    Vector2 v(pad.axes[x], pad.axes[x + 1]);
    // Radial, so a stick pushed along a diagonal does not snap to an axis.
    return v.magnitude() < deadZone ? Vector2() : v;
}

// Stick axes go through GetPadStick so the dead zone sees both axes: x 0.05 with y 0.9 reads 0.05,
// but with y 0 it reads 0. Values past the zone are not rescaled, so a trigger steps from 0
// straight to 0.1 by default.
float InputState::GetPadAxis(int slot, GamepadAxis axis) const {
    switch (axis) {
    case GamepadAxis::LeftStickX:
        return GetPadStick(slot, false).x;
    case GamepadAxis::LeftStickY:
        return GetPadStick(slot, false).y;
    case GamepadAxis::RightStickX:
        return GetPadStick(slot, true).x;
    case GamepadAxis::RightStickY:
        return GetPadStick(slot, true).y;
    case GamepadAxis::LeftTrigger:
    case GamepadAxis::RightTrigger: {
        float v = GetPad(slot).axes[static_cast<size_t>(axis)];
        return v < deadZone ? 0.0f : v;
    }
    case GamepadAxis::Count:
        break;
    }
    return 0.0f;
}

} // namespace engine
