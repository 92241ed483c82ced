/*
 * Turns button presses on unclaimed gamepads into new player objects and keeps, per manager, a
 * list of the players that joined it. The constructor and destructor maintain a shared list of
 * live managers, which UpdateAll walks with the frame's input and NotifyLeft walks when a player
 * goes. Update finds a pressed pad and hands it to JoinPlayer, which spawns, pairs and records the
 * player. The joined list is changed before Report runs, so listeners see a playerCount that
 * already includes a joiner or excludes a leaver.
 */
#include "engine/input/PlayerInputManager.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/InputActionAsset.h"
#include "engine/input/InputState.h"
#include "engine/input/PlayerInput.h"

#include <algorithm>

namespace engine {

ENGINE_COMPONENT(PlayerInputManager);

namespace {

std::vector<PlayerInputManager*>& Live() {
    static std::vector<PlayerInputManager*> managers;
    return managers;
}

} // namespace

PlayerInputManager::PlayerInputManager() {
    Live().push_back(this);
}

PlayerInputManager::~PlayerInputManager() {
    std::erase(Live(), this);
}

void PlayerInputManager::Describe(FieldList<PlayerInputManager>& f) {
    f.Field("playerPrefab", &PlayerInputManager::playerPrefab)
        .Field("joinButton", &PlayerInputManager::joinButton)
        .Field("maxPlayerCount", &PlayerInputManager::maxPlayerCount)
        .Field("joiningEnabled", &PlayerInputManager::joiningEnabled)
        .Method("EnableJoining", &PlayerInputManager::EnableJoining)
        .Method("DisableJoining", &PlayerInputManager::DisableJoining);
}

void PlayerInputManager::Start() {
    // Pad players kept from an earlier scene join this manager as if they had just pressed.
    for (PlayerInput* player : PlayerInput::all()) {
        // The search keeps a player this manager has already recorded from being reported twice.
        // maxPlayerCount is not consulted here, so the count may start above it; JoinPlayer then
        // refuses further joins because it compares with >=.
        if (!player->isLeaving() && player->pairedDevice().kind == InputDevice::Kind::Gamepad &&
            std::find(joined.begin(), joined.end(), player) == joined.end()) {
            joined.push_back(player);
            Report(*player, true);
        }
    }
}

void PlayerInputManager::Report(PlayerInput& player, bool join) {
    (join ? playerJoined : playerLeft).Invoke(player);
    if (gameObject) {
        gameObject->SendMessage(join ? "OnPlayerJoined" : "OnPlayerLeft", &player);
    }
}

PlayerInput* PlayerInputManager::JoinPlayer(const InputDevice& device) {
    if (PlayerInput::FindUsing(device)) {
        return nullptr;
    }
    // A negative limit skips the test and 0 refuses every join. With a limit of 4, a join at a
    // count of 3 passes and the next one, at 4, is refused.
    if (maxPlayerCount >= 0 && playerCount() >= maxPlayerCount) {
        return nullptr;
    }
    GameObject* object = Object::Instantiate(playerPrefab.name);
    if (!object) {
        return nullptr;
    }
    PlayerInput* player = object->GetComponent<PlayerInput>();
    if (!player) {
        Log::Error("PlayerInputManager: template \"{}\" has no PlayerInput", playerPrefab.name);
        Object::Destroy(object);
        return nullptr;
    }
    // Pairing comes before the report, so listeners receive a player that already has its device.
    player->PairWithDevice(device);
    joined.push_back(player);
    Report(*player, true);
    return player;
}

void PlayerInputManager::ParseJoinButton() {
    // Recorded before the parse can fail, so unusable text is logged once and not again every
    // frame.
    parsedJoinButton = joinButton;
    joinControlValid = false;
    if (joinButton.empty()) {
        return;
    }
    auto control = InputControl::Parse(joinButton);
    if (!control || control.value().kind != InputControl::Kind::PadButton) {
        Log::Error("PlayerInputManager on \"{}\": joinButton \"{}\" is not a pad button; any button joins",
                   gameObject->name, joinButton);
        return;
    }
    joinControlValid = true;
    joinControlIndex = control.value().index;
}

void PlayerInputManager::Update(const InputState& state) {
    if (!joiningEnabled || !isActiveAndEnabled()) {
        return;
    }
    // The unset optional forces a first parse even when joinButton is empty; later a changed
    // joinButton triggers another.
    if (!parsedJoinButton || *parsedJoinButton != joinButton) {
        ParseJoinButton();
    }
    for (int slot = 0; slot < kMaxGamepads; ++slot) {
        const InputState::Pad& pad = state.GetPad(slot);
        if (!pad.connected) {
            continue;
        }
        bool pressed = false;
        if (joinControlValid) {
            pressed = state.GetPadButtonDown(slot, static_cast<GamepadButton>(joinControlIndex));
        } else {
            for (int b = 0; b < static_cast<int>(GamepadButton::Count) && !pressed; ++b) {
                pressed = state.GetPadButtonDown(slot, static_cast<GamepadButton>(b));
            }
        }
        if (pressed) {
            // A pad that a player already uses gets nullptr from JoinPlayer, so its presses during
            // play spawn nobody.
            JoinPlayer(InputDevice::Pad(pad.deviceId));
        }
    }
}

void PlayerInputManager::UpdateAll(const InputState& state) {
    // A join may make or destroy managers: walk a snapshot, kept between frames so that a frame
    // does not allocate one, and skip those gone meanwhile.
    static std::vector<PlayerInputManager*> managers;
    managers.assign(Live().begin(), Live().end());
    for (size_t i = 0; i < managers.size(); ++i) {
        PlayerInputManager* m = managers[i];
        // The pointer is looked up before it is followed: a manager destroyed by an earlier join
        // is gone from Live(), and && stops before its gameObject is read.
        if (std::find(Live().begin(), Live().end(), m) != Live().end() && m->gameObject) {
            m->Update(state);
        }
    }
}

void PlayerInputManager::NotifyLeft(PlayerInput& player) {
    auto managers = Live();
    for (PlayerInputManager* m : managers) {
        auto it = std::find(m->joined.begin(), m->joined.end(), &player);
        if (it != m->joined.end()) {
            m->joined.erase(it);
            m->Report(player, false);
        }
    }
}

} // namespace engine
