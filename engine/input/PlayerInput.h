#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/input/PlayerActions.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class InputState;

// One player's input on a game object: a device (a pad, a share of the keyboard, or every device),
// a current action map, and a player index: the smallest number from 0 that no other player has,
// counting neither players whose destroy is under way nor a player on every device, which has
// none (-1) and claims no pad, so pads join and are taken back while it lives.
// Each action of the current map that is performed reaches the object as the message "On" plus the
// action's name ("OnSteerLeft"); losing the pad sends "OnDeviceLost", and a pad plugged back into
// the same slot, not used by another player, is taken back with "OnDeviceRegained". Switching the
// component off lets go of every action. Authored fields:
//   defaultActionMap   the map it starts with
//   device             "" (none until a join manager or code pairs it), "All", "Keyboard" (all of
//                      it) or "Keyboard/SHARE" (one share of the keyboard)
class PlayerInput : public Component {
public:
    PlayerInput();
    ~PlayerInput() override;

    std::string defaultActionMap;
    std::string device;

    static void Describe(FieldList<PlayerInput>& f);

    int playerIndex() const { return index; }
    // Awake has run: the actions are the asset's, no longer the stand-in the constructor made.
    bool hasWoken() const { return woke; }
    // Destroyed, or about to be at the end of the frame: it holds no index and no device.
    bool isLeaving() const;
    PlayerActions& actions() { return *playerActions; }
    const InputDevice& pairedDevice() const { return playerActions->device(); }
    void PairWithDevice(InputDevice device);
    bool hasMissingDevice() const { return lostSlot >= 0; }
    const std::string& currentActionMap() const { return playerActions->currentActionMap(); }
    // False, leaving the map as it was, for a map the actions do not have.
    bool SwitchCurrentActionMap(const std::string& map);

    // Live players in the order they were created.
    static std::vector<PlayerInput*> all();
    // A live player already using this device; the whole keyboard and its shares overlap.
    static PlayerInput* FindUsing(const InputDevice& device);
    // The input system's once-a-frame step for every live player.
    static void UpdateAll(const InputState& state);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    std::unique_ptr<PlayerActions> playerActions;
    int index = -1;
    int lostSlot = -1;
    int lastSlot = -1;
    int actionHook = 0;
    bool woke = false;
    std::vector<std::pair<const InputAction*, std::string>> messageNames;

    void TakeIndex();
    void Update(const InputState& state);
};

} // namespace engine
