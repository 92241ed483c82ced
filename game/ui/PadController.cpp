/*
 * Keeps pad 0's packet up to date from the player's input actions and answers button and analog
 * queries by comparing it with last frame's copy. Bind attaches OnAction to the PlayerInput on the
 * same object, OnAction routes each change through a callback table, and the callbacks write
 * mPadData[0]. At the end of the frame EndFrame copies the current packets into mPadDataOld, so a
 * change shows as an edge to whoever asks before then. The any-pad queries loop over the listed
 * pads and use the per-pad ones, which apply the isInputAllowed block. EndFrame also compares
 * device ids to notice a pad that went away.
 */
#include "game/ui/PadController.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/input/InputState.h"
#include "engine/input/InputSystem.h"
#include "engine/input/PlayerActions.h"
#include "engine/input/PlayerInput.h"
#include "game/settings/BuildPreferences.h"
#include "game/utility/RealTime.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

namespace quillory {

ENGINE_COMPONENT(PadController);

namespace {

// The action map whose actions feed pad 0.
constexpr std::string_view PLAYER_MAP = "Player";
// isPressedAnyButton casts 0..14 to ControllerButtons, so a button numbered beyond that would not
// be polled.
constexpr int BUTTON_COUNT = 15;
constexpr int ANALOG_COUNT = 6;
// Past this either way the player counts as using the pad.
constexpr float ANALOG_ACTIVITY = 0.4f;
// Past this a stick or trigger makes a menu step, and steps again after the repeat delay.
constexpr float DIRECTION_THRESHOLD = 0.75f;
// Seconds on the RealTime clock.
constexpr float DIRECTION_REPEAT_DELAY = 0.6f;
constexpr float DEAD_ZONE = 0.1f;
constexpr float DEAD_ZONE_OVERSCAN = 0.2f;

// Pairs an action's name, without its map, with the member that stores its value.
struct ButtonCallback {
    std::string_view action;
    void (PadController::*callback)(float);
};
// Serves both OnAction and the catch-up in Bind, so an entry added here is handled in both places.
constexpr ButtonCallback BUTTON_CALLBACKS[] = {
    {"MoveTriggerLeft", &PadController::OnPlayerInputMoveTriggerLeft},
    {"MoveTriggerRight", &PadController::OnPlayerInputMoveTriggerRight},
    {"Cancel", &PadController::OnPlayerInputCancel},
    {"Submit", &PadController::OnPlayerInputSubmit},
    {"ButtonNorth", &PadController::OnPlayerInputButtonNorth},
    {"ButtonEast", &PadController::OnPlayerInputButtonEast},
    {"Pause", &PadController::OnPlayerInputPause},
};

struct VectorCallback {
    std::string_view action;
    void (PadController::*callback)(engine::Vector2);
};
constexpr VectorCallback VECTOR_CALLBACKS[] = {
    {"Move", &PadController::OnPlayerInputMove},
    {"Navigate", &PadController::OnPlayerInputNavigate},
};

// FindAction is given the map as well as the name, for example "Player/Submit".
std::string ActionPath(std::string_view action) {
    return std::string(PLAYER_MAP) + "/" + std::string(action);
}

// Zeroes in place and does not rescale: 0.15 stays 0.15 with a threshold of 0.1 and becomes 0 with
// 0.2. A value exactly on the threshold is kept.
void Filter(float& value, float threshold) {
    if (std::abs(value) < threshold) {
        value = 0.0f;
    }
}

} // namespace

// The two public counts only mirror the constants; the loops here use the constants.
PadController::PadController()
    : buttonCountControllerButtons(BUTTON_COUNT), buttonCountControllerAnalogs(ANALOG_COUNT) {}

// The listener captures this, so it has to be detached before the object is gone.
PadController::~PadController() {
    Unbind();
}

bool PadController::isDown(int id, ControllerButtons button) const {
    if (Blocked(id)) {
        return false;
    }
    return mPadData[id].Button(button);
}

// ignoreTouchController lifts only the isInputAllowed block; the range check still guards the
// array access.
bool PadController::isPressed(int id, ControllerButtons button, bool ignoreTouchController) const {
    if (!InRange(id) || (!isInputAllowed && !ignoreTouchController)) {
        return false;
    }
    // True from the moment the callback stores the press until EndFrame copies the packet; a
    // button held longer is then set in both packets.
    return mPadData[id].Button(button) && !mPadDataOld[id].Button(button);
}

// A release that happens while input is blocked is not reported afterwards, because EndFrame keeps
// copying packets during the block.
bool PadController::isUp(int id, ControllerButtons button) const {
    if (Blocked(id)) {
        return false;
    }
    return !mPadData[id].Button(button) && mPadDataOld[id].Button(button);
}

float PadController::getAnalog(int id, ControllerAnalogs analog) const {
    if (Blocked(id)) {
        return 0.0f;
    }
    return mPadData[id].Analog(analog);
}

bool PadController::isDown(ControllerButtons button) const {
    const int n = PadCount();
    for (int id = 0; id < n; ++id) {
        if (isDown(id, button)) {
            return true;
        }
    }
    return false;
}

bool PadController::isPressed(ControllerButtons button) const {
    const int n = PadCount();
    for (int id = 0; id < n; ++id) {
        if (isPressed(id, button, false)) {
            return true;
        }
    }
    return false;
}

bool PadController::isUp(ControllerButtons button) const {
    const int n = PadCount();
    for (int id = 0; id < n; ++id) {
        if (isUp(id, button)) {
            return true;
        }
    }
    return false;
}

// Pads add up before the clamp: 0.8 and 0.7 give 1, while 0.8 and -0.8 cancel to 0.
float PadController::getAnalog(ControllerAnalogs analog) const {
    const int n = PadCount();
    float sum = 0.0f;
    for (int id = 0; id < n; ++id) {
        sum += getAnalog(id, analog);
    }
    return std::clamp(sum, -1.0f, 1.0f);
}

bool PadController::isPressedAnyButton(bool ignoreTouchController) const {
    const int n = PadCount();
    for (int id = 0; id < n; ++id) {
        for (int button = 0; button < BUTTON_COUNT; ++button) {
            if (isPressed(id, static_cast<ControllerButtons>(button), ignoreTouchController)) {
                return true;
            }
        }
    }
    return false;
}

// The analogs go through getAnalog, which reads 0 while input is blocked; the buttons pass true to
// get past that block.
bool PadController::isPressedAnything() const {
    for (int analog = 0; analog < ANALOG_COUNT; ++analog) {
        float value = getAnalog(static_cast<ControllerAnalogs>(analog));
        if (value < -ANALOG_ACTIVITY || value > ANALOG_ACTIVITY) {
            return true;
        }
    }
    return isPressedAnyButton(true);
}

// With the analog at 0.8 and t = 10.0 this returns 1 and sets mNextEvent to 10.6; calls up to and
// including 10.6 return 0, and the next one after it returns 1 again. Letting go does not reset
// the timer, so a quick flick the other way also waits.
int PadController::GetDirection(ControllerAnalogs analog) {
    if (!isInputAllowed) {
        return 0;
    }
    const float t = RealTime::time();
    if (!(t > mNextEvent)) {
        return 0;
    }
    const float value = getAnalog(analog);
    if (value > DIRECTION_THRESHOLD) {
        mNextEvent = t + DIRECTION_REPEAT_DELAY;
        return 1;
    }
    if (value < -DIRECTION_THRESHOLD) {
        mNextEvent = t + DIRECTION_REPEAT_DELAY;
        return -1;
    }
    return 0;
}

// A googleTV build answers true even with no pad listed; without a profile the answer is false.
bool PadController::IsPadEnabled() {
    const BuildPreferences* profile = BuildPreferences::Instance();
    if (!profile) {
        return false;
    }
    return (profile->gamePad && GamepadCount() > 0) || profile->googleTV;
}

// The cap at mMAXCONTROLLERS keeps each index of the any-pad loops inside the packet arrays. A
// missing or stopped input system counts as no pads.
int PadController::GamepadCount() {
    engine::InputSystem* system = engine::InputSystem::Current();
    if (!system || !system->IsRunning()) {
        return 0;
    }
    // The slots are all the packets there are.
    return std::min(system->State().PadCount(), mMAXCONTROLLERS);
}

// Accepts any id, including one outside the slots.
bool PadController::KnownPad(int) const {
    return true;
}

// Without a build profile the smaller zone applies.
float PadController::DeadZone() {
    const BuildPreferences* profile = BuildPreferences::Instance();
    return profile && profile->overScan ? DEAD_ZONE_OVERSCAN : DEAD_ZONE;
}

// Overwrites the stored values, so the raw reading is lost. Filtering twice with the same
// threshold changes nothing, which lets the callbacks and EndFrame both call it.
void PadController::filterAnalogs(int id) {
    if (!InRange(id)) {
        return;
    }
    const float threshold = DeadZone();
    ControllerPacket& pad = mPadData[id];
    Filter(pad.leftStickX, threshold);
    Filter(pad.leftStickY, threshold);
    Filter(pad.rightStickX, threshold);
    Filter(pad.rightStickY, threshold);
    Filter(pad.leftTrigger, threshold);
    Filter(pad.rightTrigger, threshold);
}

// One action drives both sticks, so left and right read the same on pad 0.
void PadController::OnPlayerInputMove(engine::Vector2 v) {
    ControllerPacket& pad = mPadData[0];
    pad.leftStickX = pad.rightStickX = v.x;
    pad.leftStickY = pad.rightStickY = v.y;
    filterAnalogs(0);
}

void PadController::OnPlayerInputMoveTriggerLeft(float v) {
    // The bumper follows the raw value: a trigger barely touched is a bumper press while its
    // analog still reads 0.
    mPadData[0].leftTrigger = v;
    mPadData[0].leftBumper = v > 0.0f;
    filterAnalogs(0);
}

void PadController::OnPlayerInputMoveTriggerRight(float v) {
    mPadData[0].rightTrigger = v;
    // Taken from v, not from the filtered field: with a dead zone of 0.2, a pull of 0.15 sets the
    // bumper while rightTrigger becomes 0.
    mPadData[0].rightBumper = v > 0.0f;
    filterAnalogs(0);
}

// OnAction passes 0 on release, which is what clears the button; the other button callbacks rely
// on the same.
void PadController::OnPlayerInputCancel(float v) {
    mPadData[0].butB = v > 0.0f;
}

void PadController::OnPlayerInputSubmit(float v) {
    mPadData[0].butA = v > 0.0f;
}

void PadController::OnPlayerInputButtonNorth(float v) {
    mPadData[0].butY = v > 0.0f;
}

void PadController::OnPlayerInputButtonEast(float v) {
    mPadData[0].butX = v > 0.0f;
}

void PadController::OnPlayerInputPause(float v) {
    mPadData[0].pause = v > 0.0f;
}

// No dead zone here: any non-zero part counts. (0.7, -0.7) sets right and down together, and a
// zero vector clears all four.
void PadController::OnPlayerInputNavigate(engine::Vector2 v) {
    ControllerPacket& pad = mPadData[0];
    pad.dPadUp = v.y > 0.0f;
    pad.dPadDown = v.y < 0.0f;
    pad.dPadLeft = v.x < 0.0f;
    pad.dPadRight = v.x > 0.0f;
}

void PadController::Awake() {
    Bind();
}

void PadController::OnEnable() {
    Bind();
    // Drops a loop left from an earlier enable, so that EndFrame runs once a frame.
    StopCoroutine("IE_EndOfFrame");
    StartCoroutine("IE_EndOfFrame", IE_EndOfFrame());
}

void PadController::Start() {
    Bind();
}

void PadController::OnDestroy() {
    Unbind();
}

// Called from Awake, OnEnable, Start and every EndFrame, since the PlayerInput may wake later or
// change its actions. It returns early while the binding is still current.
void PadController::Bind() {
    if (engine::PlayerInput* bound = boundInput.Get(); bound && &bound->actions() == boundActions) {
        return;
    }
    engine::PlayerInput* input = gameObject ? GetComponent<engine::PlayerInput>() : nullptr;
    // Before its Awake a PlayerInput holds stand-in actions that its Awake replaces.
    if (input && !input->hasWoken()) {
        input = nullptr;
    }
    engine::PlayerActions* actions = input ? &input->actions() : nullptr;
    // Nothing bound and nothing to bind also ends here. A bound input that has died does not
    // match, so its leftover pointers go on to Unbind.
    if (actions == boundActions && boundInput.Get() == input) {
        return;
    }
    // Detaches from the old actions first; otherwise they would keep feeding pad 0 beside the new
    // ones.
    Unbind();
    if (!actions) {
        return;
    }
    boundInput = input;
    boundActions = actions;
    actionHook = actions->actionTriggered.Add(
        [this](engine::InputAction& action, engine::InputActionPhase phase) { OnAction(action, phase); });
    // Catch up with what the actions already hold: a PlayerInput that woke after this component
    // may have delivered a frame of input before the binding.
    for (const ButtonCallback& entry : BUTTON_CALLBACKS) {
        // An action the map lacks is skipped. One that is not pressed writes 0, clearing what an
        // earlier binding left in the packet.
        if (engine::InputAction* action = actions->FindAction(ActionPath(entry.action))) {
            (this->*entry.callback)(action->IsPressed() ? action->ReadValue() : 0.0f);
        }
    }
    for (const VectorCallback& entry : VECTOR_CALLBACKS) {
        if (engine::InputAction* action = actions->FindAction(ActionPath(entry.action))) {
            (this->*entry.callback)(action->IsPressed() ? action->ReadVector2() : engine::Vector2());
        }
    }
}

// May be called repeatedly: after the first call boundActions is null and only the resets run
// again.
void PadController::Unbind() {
    // Actions that died with their PlayerInput took the listener with them.
    engine::PlayerInput* input = boundInput.Get();
    if (boundActions && input && &input->actions() == boundActions) {
        boundActions->actionTriggered.Remove(actionHook);
    }
    boundInput = nullptr;
    boundActions = nullptr;
    actionHook = 0;
}

void PadController::OnAction(engine::InputAction& action, engine::InputActionPhase phase) {
    // The tables hold bare action names, so without this test an action of the same name in
    // another map would write to pad 0.
    if (action.mapName() != PLAYER_MAP) {
        return;
    }
    // A release (or the map switched off) reads as zero, whatever the action last held.
    const bool held = phase == engine::InputActionPhase::Performed;
    // Phases other than Performed and Canceled carry no change for the packet.
    if (!held && phase != engine::InputActionPhase::Canceled) {
        return;
    }
    for (const ButtonCallback& entry : BUTTON_CALLBACKS) {
        if (entry.action == action.name()) {
            (this->*entry.callback)(held ? action.ReadValue() : 0.0f);
            return;
        }
    }
    for (const VectorCallback& entry : VECTOR_CALLBACKS) {
        if (entry.action == action.name()) {
            (this->*entry.callback)(held ? action.ReadVector2() : engine::Vector2());
            return;
        }
    }
}

// A slot counts as lost when its non-zero id changes: 7 to 0 or 7 to 9, but not 0 to 7.
void PadController::CheckDevices() {
    engine::InputSystem* system = engine::InputSystem::Current();
    // A stopped system is treated as none, so stopping it differs from listedBy and raises no
    // loss.
    if (system && !system->IsRunning()) {
        system = nullptr;
    }
    std::array<int, mMAXCONTROLLERS> listed{};
    if (system) {
        for (int slot = 0; slot < mMAXCONTROLLERS; ++slot) {
            const engine::InputState::Pad& pad = system->State().GetPad(slot);
            listed[slot] = pad.connected ? pad.deviceId : 0;
        }
    }
    bool lost = false;
    // Another input system has its own devices: none of the old ones was unplugged.
    if (system == listedBy) {
        for (int slot = 0; slot < mMAXCONTROLLERS; ++slot) {
            lost = lost || (listedDevices[slot] != 0 && listedDevices[slot] != listed[slot]);
        }
    }
    // Stored before the callback runs, so one loss is raised once.
    listedDevices = listed;
    listedBy = system;
    if (lost && OnDeviceLost) {
        // A copy: the listener may replace the callback or destroy this component.
        std::function<void()> callback = OnDeviceLost;
        callback();
    }
}

// Bind comes before the copy, so a button it catches up on lands in both packets and reads as
// held, not as a fresh press. Copying any earlier in the frame would hide presses from later
// readers.
void PadController::EndFrame() {
    Bind();
    for (int id = 0; id < mMAXCONTROLLERS; ++id) {
        mPadDataOld[id].CopyFrom(mPadData[id]);
    }
    filterAnalogs(0);
    CheckDevices();
}

engine::Routine PadController::IE_EndOfFrame() {
    for (;;) {
        // Waits first, so the first copy is made only after the frame's readers have had their
        // turn.
        co_await engine::WaitForEndOfFrame{};
        EndFrame();
    }
}

} // namespace quillory
