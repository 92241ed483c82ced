/*
 * Ties players' actions to their game objects. The constructor and destructor maintain a list of
 * live players, and UpdateAll walks a copy of it to poll those that are enabled and not leaving.
 * Awake builds the real actions from the current asset, hooks them to messages and pairs the
 * authored device, so it has to run before OnEnable picks a map. Choosing an index and checking
 * whether a device is taken both search that same list.
 */
#include "engine/input/PlayerInput.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/InputState.h"
#include "engine/input/InputSystem.h"
#include "engine/input/PlayerInputManager.h"

#include <algorithm>

namespace engine {

ENGINE_COMPONENT(PlayerInput);

namespace {

std::vector<PlayerInput*>& Live() {
    static std::vector<PlayerInput*> players;
    return players;
}

std::shared_ptr<const InputActionAsset> CurrentAsset() {
    if (InputSystem* system = InputSystem::Current()) {
        return system->Actions();
    }
    return InputActionAsset::Default();
}

bool Overlap(const InputDevice& a, const InputDevice& b) {
    using Kind = InputDevice::Kind;
    if (a.kind == Kind::None || b.kind == Kind::None) {
        return false;
    }
    // A player on every device (the single player's input) claims no pad, so pads can join and be
    // taken back beside it.
    if (a.kind == Kind::All || b.kind == Kind::All) {
        // Two players on every device overlap, and so do one on every device and one on the
        // keyboard.
        return a.kind != Kind::Gamepad && b.kind != Kind::Gamepad;
    }
    if (a.kind != b.kind) {
        return false;
    }
    if (a.kind == Kind::Gamepad) {
        return a.deviceId == b.deviceId;
    }
    return a.share.empty() || b.share.empty() || a.share == b.share;
}

} // namespace

PlayerInput::PlayerInput() : playerActions(std::make_unique<PlayerActions>(nullptr, InputDevice{})) {
    Live().push_back(this);
}

PlayerInput::~PlayerInput() {
    std::erase(Live(), this);
}

void PlayerInput::Describe(FieldList<PlayerInput>& f) {
    f.Field("defaultActionMap", &PlayerInput::defaultActionMap).Field("device", &PlayerInput::device);
}

void PlayerInput::Awake() {
    playerActions = std::make_unique<PlayerActions>(CurrentAsset(), InputDevice{});
    // Message names made once, so delivering one allocates nothing.
    messageNames.clear();
    for (InputAction* action : playerActions->Actions()) {
        messageNames.emplace_back(action, "On" + action->name());
    }
    actionHook = playerActions->actionTriggered.Add([this](InputAction& action, InputActionPhase phase) {
        // A value action sends its message again whenever its value changes while actuated;
        // Started and Canceled send none.
        if (phase != InputActionPhase::Performed || action.mapName() != currentActionMap() || !gameObject) {
            return;
        }
        for (const auto& [known, message] : messageNames) {
            if (known == &action) {
                gameObject->SendMessage(message);
                return;
            }
        }
    });
    // Set before pairing, because PairWithDevice hands out an index only once this is true.
    woke = true;
    if (device == "All") {
        PairWithDevice(InputDevice::AllDevices());
    } else if (device == "Keyboard") {
        PairWithDevice(InputDevice::Keyboard());
    } else if (device.starts_with("Keyboard/")) {
        std::string share = device.substr(9);
        const auto& shares = playerActions->asset().keyboardShares;
        if (std::find(shares.begin(), shares.end(), share) == shares.end()) {
            Log::Error("PlayerInput on \"{}\": the actions have no keyboard share \"{}\"", gameObject->name,
                       share);
        } else {
            PairWithDevice(InputDevice::Keyboard(share));
        }
    } else if (!device.empty()) {
        Log::Error("PlayerInput on \"{}\": device \"{}\" is not \"All\", \"Keyboard\" or \"Keyboard/SHARE\"",
                   gameObject->name, device);
    }
    // Still without an index when nothing was paired above, as with an empty or rejected device;
    // such a player gets its number here.
    if (index < 0 && device != "All") {
        TakeIndex();
    }
    if (!defaultActionMap.empty() && !playerActions->asset().FindMap(defaultActionMap)) {
        Log::Error("PlayerInput on \"{}\": the actions have no map \"{}\"", gameObject->name,
                   defaultActionMap);
    }
}

void PlayerInput::OnEnable() {
    const std::string& map = currentActionMap().empty() ? defaultActionMap : currentActionMap();
    // An unknown map becomes the empty name, which leaves every map off. The conditional yields a
    // new string, so the view passed on does not point into the current map's name while that is
    // replaced.
    playerActions->SwitchCurrentActionMap(playerActions->asset().FindMap(map) ? map : std::string());
}

void PlayerInput::OnDisable() {
    // The current map is kept, so switching back on resumes it.
    playerActions->DisableAll();
}

void PlayerInput::OnDestroy() {
    playerActions->actionTriggered.Remove(actionHook);
    PlayerInputManager::NotifyLeft(*this);
}

void PlayerInput::PairWithDevice(InputDevice newDevice) {
    lostSlot = -1;
    // Playing on every device gives the index up. Otherwise an index already held is kept, so
    // changing pads does not renumber the player.
    if (newDevice.kind == InputDevice::Kind::All) {
        index = -1;
    } else if (index < 0 && woke) {
        TakeIndex();
    }
    playerActions->SetDevice(std::move(newDevice));
}

bool PlayerInput::isLeaving() const {
    return markedForDestroy || destroying || !gameObject;
}

void PlayerInput::TakeIndex() {
    // A player whose destroy is under way gives its index up at once, so players made in the same
    // frame as the old ones go count from 0 again.
    for (int taken = 0;; ++taken) {
        const auto& players = Live();
        // With 0 and 2 in use this settles on 1.
        if (std::none_of(players.begin(), players.end(),
                         [&](PlayerInput* p) { return p != this && p->index == taken && !p->isLeaving(); })) {
            index = taken;
            return;
        }
    }
}

bool PlayerInput::SwitchCurrentActionMap(const std::string& map) {
    if (!playerActions->asset().FindMap(map)) {
        Log::Warning("PlayerInput: no action map \"{}\"", map);
        return false;
    }
    if (isActiveAndEnabled()) {
        return playerActions->SwitchCurrentActionMap(map);
    }
    // Off: remember the map for when the component comes back on.
    playerActions->SwitchCurrentActionMap(map);
    // Raises nothing, as no action was read as held since the switch above, and the map's name
    // stays for OnEnable.
    playerActions->DisableAll();
    return true;
}

std::vector<PlayerInput*> PlayerInput::all() {
    return Live();
}

PlayerInput* PlayerInput::FindUsing(const InputDevice& wanted) {
    for (PlayerInput* p : Live()) {
        if (!p->isLeaving() && Overlap(p->pairedDevice(), wanted)) {
            return p;
        }
    }
    return nullptr;
}

void PlayerInput::Update(const InputState& state) {
    const InputDevice& paired = pairedDevice();
    if (paired.kind == InputDevice::Kind::Gamepad) {
        int slot = state.SlotOfDevice(paired.deviceId);
        if (slot < 0 && lostSlot < 0) {
            // A pad never seen in a slot has lastSlot -1 and is awaited in slot 0. Updating before
            // the message lets held actions go first, since a pad without a slot reads as zero.
            lostSlot = std::max(0, lastSlot);
            playerActions->Update(state);
            gameObject->SendMessage("OnDeviceLost");
            return;
        }
        if (slot >= 0) {
            lastSlot = slot;
        }
    } else if (lostSlot >= 0) {
        lostSlot = -1;
    }
    if (lostSlot >= 0) {
        const InputState::Pad& pad = state.GetPad(lostSlot);
        // Matched by slot, not by device id: after a loss from slot 2, a pad connected there that
        // no player uses is taken. Pairing clears lostSlot, which ends the wait.
        if (pad.connected && !FindUsing(InputDevice::Pad(pad.deviceId))) {
            PairWithDevice(InputDevice::Pad(pad.deviceId));
            lastSlot = state.SlotOfDevice(pad.deviceId);
            gameObject->SendMessage("OnDeviceRegained");
        }
    }
    playerActions->Update(state);
}

void PlayerInput::UpdateAll(const InputState& state) {
    // A copy, as handlers may add or remove players; kept between frames so a frame allocates
    // nothing.
    static std::vector<PlayerInput*> players;
    players.assign(Live().begin(), Live().end());
    // The pointer is looked up in the live list before it is followed, as its player may be
    // deleted already. Players made during the loop wait for the next call.
    for (PlayerInput* p : players) {
        // A message handler may have destroyed another player on the way.
        if (std::find(Live().begin(), Live().end(), p) == Live().end() || p->isLeaving() ||
            !p->isActiveAndEnabled()) {
            continue;
        }
        p->Update(state);
    }
}

} // namespace engine
