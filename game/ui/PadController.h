#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Vector2.h"
#include "game/ui/ControllerPacket.h"

#include <array>
#include <functional>

namespace engine {
class InputAction;
class InputSystem;
class PlayerActions;
class PlayerInput;
enum class InputActionPhase;
} // namespace engine

namespace quillory {

// The state of up to four gamepads, as the current packet and a copy of the packet as it was at
// the end of the previous frame, and every pad question the game asks: held, went down, went up,
// an analog's value, a menu step with a repeat delay.
//
// The single player's PlayerInput on the same object feeds pad 0: the actions of its "Player" map
// reach the OnPlayerInput* callbacks as they change (Move, MoveTriggerLeft, MoveTriggerRight,
// Navigate, Submit, Cancel, ButtonNorth, ButtonEast). Pads 1 to 3 are never written.
//
// The any-pad forms combine pads 0..n-1, n being the number of pads the input system lists, so
// nothing reads as pressed without a pad, whatever the keyboard does to pad 0. Every reader in a
// frame sees the same state: the previous packets are taken at the end of the frame.
class PadController : public engine::Component {
public:
    // The number of pad slots (the local lobby's player limit too).
    static constexpr int mMAXCONTROLLERS = 4;

    PadController();
    ~PadController() override;

    // Raised at the end of a frame in which a listed pad went away.
    std::function<void()> OnDeviceLost;
    // False blocks the per-pad queries (and so the any-pad ones), except presses asked for with
    // ignoreTouchController.
    bool isInputAllowed = true;
    // Unscaled time before which GetDirection answers 0.
    float mNextEvent = 0.0f;
    std::array<ControllerPacket, mMAXCONTROLLERS> mPadData{};
    std::array<ControllerPacket, mMAXCONTROLLERS> mPadDataOld{};
    int buttonCountControllerButtons = 0;
    int buttonCountControllerAnalogs = 0;

    // One pad, by index. All answer false or 0 for an index outside 0..3 or while input is blocked.
    bool isDown(int id, ControllerButtons button) const;
    bool isPressed(int id, ControllerButtons button, bool ignoreTouchController = false) const;
    bool isUp(int id, ControllerButtons button) const;
    float getAnalog(int id, ControllerAnalogs analog) const;

    // Any listed pad.
    bool isDown(ControllerButtons button) const;
    bool isPressed(ControllerButtons button) const;
    bool isUp(ControllerButtons button) const;
    // The sum over the listed pads, kept within -1..1.
    float getAnalog(ControllerAnalogs analog) const;
    bool isPressedAnyButton(bool ignoreTouchController = false) const;
    // An analog past 0.4 either way (blocked with the input), else any button pressed (never
    // blocked): the player picked up the pad.
    bool isPressedAnything() const;
    // A menu step: +1 or -1 once the analog passes 0.75 that way, then again every 0.6 s of real
    // time while it stays there; 0 otherwise. One repeat timer serves every analog.
    int GetDirection(ControllerAnalogs analog);

    // Gamepad mode: the build profile uses pads and one is listed, or it is a television build.
    static bool IsPadEnabled();
    static int GamepadCount();
    int PadCount() const { return GamepadCount(); }
    bool KnownPad(int id) const;
    bool IsAnyPadActive() const { return PadCount() > 0; }
    bool IsLeftAnalogAllowed() const { return isInputAllowed; }
    bool IsRightAnalogAllowed() const { return isInputAllowed; }

    // The dead zone: stick and trigger values of the pad below the threshold read 0; 0.2 on a
    // build with the television safe area, else 0.1. Nothing for an index outside 0..3.
    void filterAnalogs(int id);
    static float DeadZone();

    // What the single player's actions write into pad 0.
    void OnPlayerInputMove(engine::Vector2 v);
    void OnPlayerInputMoveTriggerLeft(float v);
    void OnPlayerInputMoveTriggerRight(float v);
    void OnPlayerInputCancel(float v);
    void OnPlayerInputSubmit(float v);
    void OnPlayerInputButtonNorth(float v);
    void OnPlayerInputButtonEast(float v);
    // The start button, with which a pad pauses the round.
    void OnPlayerInputPause(float v);
    void OnPlayerInputNavigate(engine::Vector2 v);

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDestroy() override;

private:
    engine::Ref<engine::PlayerInput> boundInput;
    // The actions listened to; only touched while boundInput still owns them.
    engine::PlayerActions* boundActions = nullptr;
    int actionHook = 0;

    // The device ids listed per slot at the end of the last frame (0 for none), and the input
    // system they came from; compared only, never followed.
    std::array<int, mMAXCONTROLLERS> listedDevices{};
    const engine::InputSystem* listedBy = nullptr;

    bool Blocked(int id) const { return !isInputAllowed || !InRange(id); }
    static bool InRange(int id) { return id >= 0 && id < mMAXCONTROLLERS; }

    void Bind();
    void Unbind();
    void OnAction(engine::InputAction& action, engine::InputActionPhase phase);
    void CheckDevices();
    void EndFrame();
    engine::Routine IE_EndOfFrame();
};

} // namespace quillory
