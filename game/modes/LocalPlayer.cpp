/*
 * Routes one local player's input to whoever must act on it. Steering goes straight to the car
 * held in carScript, while lobby, pause and results requests leave as static events that carry
 * this player as their first argument. A steer begins in OnSteerLeft or OnSteerRight but ends in
 * SteerReleased, which hangs on the canceled events of the PlayerInput's own action set. Awake and
 * Start both try to attach that hook, and OnDestroy takes it off again, so the raw action pointers
 * kept here must follow the input's current set.
 */
#include "game/modes/LocalPlayer.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/input/PlayerActions.h"
#include "engine/input/PlayerInput.h"
#include "game/car/Car.h"
#include "game/modes/LocalMultiplayerController.h"

namespace quillory {

ENGINE_COMPONENT(LocalPlayer);

void LocalPlayer::Describe(engine::FieldList<LocalPlayer>& f) {
    f.Field("playerInput", &LocalPlayer::playerInput)
        .Field("teamID", &LocalPlayer::teamID)
        .Field("selectedCarIndex", &LocalPlayer::selectedCarIndex)
        .Field("playerColor", &LocalPlayer::playerColor);
    // Handlers are found by these strings, so each must stay equal to "On" plus the action's name.
    // The ones with empty bodies in the header are listed as well, which gives their actions a
    // target.
    f.Method("OnQuitLobby", &LocalPlayer::OnQuitLobby)
        .Method("OnSelectColorTeam", &LocalPlayer::OnSelectColorTeam)
        .Method("OnSelectGrayTeam", &LocalPlayer::OnSelectGrayTeam)
        .Method("OnSelectCarLeft", &LocalPlayer::OnSelectCarLeft)
        .Method("OnSelectCarRight", &LocalPlayer::OnSelectCarRight)
        .Method("OnConfirmCar", &LocalPlayer::OnConfirmCar)
        .Method("OnChangeTeam", &LocalPlayer::OnChangeTeam)
        .Method("OnSelectPULeft", &LocalPlayer::OnSelectPULeft)
        .Method("OnSelectPURight", &LocalPlayer::OnSelectPURight)
        .Method("OnSelectPUUp", &LocalPlayer::OnSelectPUUp)
        .Method("OnSelectPUDown", &LocalPlayer::OnSelectPUDown)
        .Method("OnConfirmPU", &LocalPlayer::OnConfirmPU)
        .Method("OnCancelPU", &LocalPlayer::OnCancelPU)
        .Method("OnSteerLeft", &LocalPlayer::OnSteerLeft)
        .Method("OnSteerRight", &LocalPlayer::OnSteerRight)
        .Method("OnPause", &LocalPlayer::OnPause)
        .Method("OnFlex", &LocalPlayer::OnFlex)
        .Method("OnExitAfterscreen", &LocalPlayer::OnExitAfterscreen)
        .Method("OnDeviceLost", &LocalPlayer::OnDeviceLost)
        .Method("OnDeviceRegained", &LocalPlayer::OnDeviceRegained)
        .Method("OnControlsChanged", &LocalPlayer::OnControlsChanged);
}

int LocalPlayer::PlayerIndex() const {
    const engine::PlayerInput* input = playerInput.Get();
    return input ? input->playerIndex() : -1;
}

void LocalPlayer::SetCarScript(Car* car) {
    carScript = car;
}

std::string LocalPlayer::KeyboardShare(int index) {
    return "KeyboardP" + std::to_string(index + 1);
}

bool LocalPlayer::UseKeyboardShare() {
    engine::PlayerInput* input = playerInput.Get();
    const int index = PlayerIndex();
    // An index of 3 still gets a share, "KeyboardP4"; the input test comes first because the
    // pairing below dereferences it.
    if (!input || index < 0 || index > 3) {
        return false;
    }
    input->PairWithDevice(engine::InputDevice::Keyboard(KeyboardShare(index)));
    return true;
}

void LocalPlayer::Awake() {
    // A playerInput assigned beforehand is kept; only an empty reference is filled from the same
    // object.
    if (!playerInput.Get() && gameObject) {
        playerInput = GetComponent<engine::PlayerInput>();
    }
    engine::Object::DontDestroyOnLoad(gameObject);
    // Raised after playerInput is filled, so a listener can already ask this player for its
    // PlayerIndex.
    OnPlayerWoke.Invoke(*this);
    HookSteerReset();
}

void LocalPlayer::Start() {
    // A template that lists LocalPlayer before its PlayerInput wakes it first; by now both are awake.
    HookSteerReset();
}

void LocalPlayer::OnDestroy() {
    UnhookSteerReset();
}

// Safe to call repeatedly: a missing or unwoken input is left for a later call, and an action set
// that is already hooked is recognised by its address, so no callback is added twice.
void LocalPlayer::HookSteerReset() {
    engine::PlayerInput* input = playerInput.Get();
    if (!input || !input->hasWoken() || &input->actions() == hookedActions) {
        return;
    }
    // The old hooks have to go before the pointers and hook ids they are removed by are
    // overwritten.
    UnhookSteerReset();
    hookedActions = &input->actions();
    hookedLeft = hookedActions->FindAction("SteerLeft");
    hookedRight = hookedActions->FindAction("SteerRight");
    if (hookedLeft) {
        // The callback captures this, which is why OnDestroy has to remove it before the component
        // is gone.
        leftHook = hookedLeft->canceled.Add([this](engine::InputAction&) { SteerReleased(); });
    }
    if (hookedRight) {
        rightHook = hookedRight->canceled.Add([this](engine::InputAction&) { SteerReleased(); });
    }
}

void LocalPlayer::UnhookSteerReset() {
    // Only while the actions are still the input's own: they die with it.
    engine::PlayerInput* input = playerInput.Get();
    if (input && hookedActions && &input->actions() == hookedActions) {
        if (hookedLeft) {
            hookedLeft->canceled.Remove(leftHook);
        }
        if (hookedRight) {
            hookedRight->canceled.Remove(rightHook);
        }
    }
    // Cleared even when nothing was removed: a stale address could match a later action set and
    // make HookSteerReset believe it is already attached.
    hookedActions = nullptr;
    hookedLeft = nullptr;
    hookedRight = nullptr;
}

void LocalPlayer::SteerReleased() {
    // Letting go of either side ends both: with the other still held the car goes straight until
    // that side is pressed again.
    if (Car* car = carScript.Get()) {
        car->SetHoldingLeftSteer(false);
        car->SetHoldingRightSteer(false);
        car->Steer(0);
    }
}

void LocalPlayer::OnSteerLeft() {
    // The hold flag keeps the car from dropping the steer at the end of its frame.
    if (Car* car = carScript.Get()) {
        car->Steer(-1);
        car->SetHoldingLeftSteer(true);
    }
}

void LocalPlayer::OnSteerRight() {
    if (Car* car = carScript.Get()) {
        car->Steer(1);
        car->SetHoldingRightSteer(true);
    }
}

void LocalPlayer::ToLobby(LobbyMessage message) {
    // No lobby listening (a stray lobby map in a match): nothing to tell.
    if (!OnLobbyMessage.Empty()) {
        OnLobbyMessage.Invoke(*this, message);
    }
}

void LocalPlayer::OnQuitLobby() {
    ToLobby(LobbyMessage::QuitLobby);
}

void LocalPlayer::OnSelectColorTeam() {
    ToLobby(LobbyMessage::SelectColorTeam);
}

void LocalPlayer::OnSelectGrayTeam() {
    ToLobby(LobbyMessage::SelectGrayTeam);
}

void LocalPlayer::OnSelectCarLeft() {
    ToLobby(LobbyMessage::SelectCarLeft);
}

void LocalPlayer::OnSelectCarRight() {
    ToLobby(LobbyMessage::SelectCarRight);
}

void LocalPlayer::OnConfirmCar() {
    ToLobby(LobbyMessage::ConfirmCar);
}

void LocalPlayer::OnChangeTeam() {
    ToLobby(LobbyMessage::ChangeTeam);
}

void LocalPlayer::OnSelectPULeft() {
    ToLobby(LobbyMessage::SelectPULeft);
}

void LocalPlayer::OnSelectPURight() {
    ToLobby(LobbyMessage::SelectPURight);
}

void LocalPlayer::OnConfirmPU() {
    ToLobby(LobbyMessage::ConfirmPU);
}

void LocalPlayer::OnCancelPU() {
    ToLobby(LobbyMessage::CancelPU);
}

void LocalPlayer::OnPause() {
    OnPauseMessage.Invoke(*this);
}

void LocalPlayer::OnFlex() {
    OnAfterscreenMessage.Invoke(*this, AfterscreenMessage::Flex);
}

void LocalPlayer::OnExitAfterscreen() {
    OnAfterscreenMessage.Invoke(*this, AfterscreenMessage::ExitAfterscreen);
}

// A listening lobby takes the loss first; only without one is the local match told, and IsCreated
// is asked before Instance is used.
void LocalPlayer::OnDeviceLost() {
    if (!OnLobbyMessage.Empty()) {
        OnLobbyMessage.Invoke(*this, LobbyMessage::DeviceLost);
    } else if (Singleton<LocalMultiplayerController>::IsCreated()) {
        LocalMultiplayerController::Instance()->OnGamepadLost();
    }
}

// Unlike a loss, a regained device has no fallback to the match controller: without a lobby
// listener the message ends here.
void LocalPlayer::OnDeviceRegained() {
    ToLobby(LobbyMessage::DeviceRegained);
}

} // namespace quillory
