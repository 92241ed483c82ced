#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/FieldList.h"
#include "engine/core/TemplateRef.h"
#include "engine/input/PlayerActions.h"

#include <optional>
#include <string>
#include <vector>

namespace engine {

class InputState;
class PlayerInput;

// Lets players join by pressing a button on a pad that no player uses yet: it creates a player
// object from playerPrefab (which must carry a PlayerInput), pairs it with that pad and reports the
// join; destroying the player object reports the leave and frees the pad for a new join. Players
// that already exist when the manager starts are reported as joins then. The joins and leaves
// reach listeners of playerJoined and playerLeft and, as the messages "OnPlayerJoined" and
// "OnPlayerLeft" with the player's PlayerInput, the manager's own object. Authored fields:
//   playerPrefab     template of a player object
//   joinButton       the pad control that joins, "Gamepad/buttonSouth" by default; empty: any button
//   maxPlayerCount   joins stop at this many players; -1 for no limit
//   joiningEnabled   whether pads may join now
class PlayerInputManager : public Component {
public:
    PlayerInputManager();
    ~PlayerInputManager() override;

    TemplateRef playerPrefab;
    std::string joinButton = "Gamepad/buttonSouth";
    int maxPlayerCount = -1;
    bool joiningEnabled = true;

    Event<PlayerInput&> playerJoined;
    Event<PlayerInput&> playerLeft;

    static void Describe(FieldList<PlayerInputManager>& f);

    void EnableJoining() { joiningEnabled = true; }
    void DisableJoining() { joiningEnabled = false; }
    int playerCount() const { return static_cast<int>(joined.size()); }
    // Creates and pairs a player for the device; nullptr when a player already uses it, the limit
    // is reached or the template fails.
    PlayerInput* JoinPlayer(const InputDevice& device);

    // The input system's once-a-frame step, and the leave report of a destroyed player.
    static void UpdateAll(const InputState& state);
    static void NotifyLeft(PlayerInput& player);

    void Start() override;

private:
    std::vector<PlayerInput*> joined;
    std::optional<std::string> parsedJoinButton;
    bool joinControlValid = false;
    int joinControlIndex = 0;

    void ParseJoinButton();

    void Update(const InputState& state);
    void Report(PlayerInput& player, bool join);
};

} // namespace engine
