/*
 * Tells whether any local player is waiting in the settings carrier, and swaps a team controller
 * for a single-player one on the same object.
 */
#include "game/modes/TeamMapRound.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/modes/GameController.h"
#include "game/modes/LocalMultiplayerController.h"
#include "game/modes/LocalPlayer.h"
#include "game/settings/LocalMultiplayerSettings.h"

#include <algorithm>

namespace quillory {

bool LobbyPlayersWaiting() {
    const LocalMultiplayerSettings* carrier = LocalMultiplayerSettings::Instance();
    if (!carrier) {
        return false;
    }
    // An empty list and a list holding only null references both give false.
    return std::any_of(carrier->localPlayers.begin(), carrier->localPlayers.end(),
                       [](const engine::Ref<LocalPlayer>& p) { return p.Get() != nullptr; });
}

void PlayTeamMapAsRound(LocalMultiplayerController& controller) {
    engine::GameObject* holder = controller.gameObject;
    engine::Log::Info("Scene \"{}\" is a team map with no team to play it: it plays as a round",
                      holder->scene().name());
    // The holder is read from the controller beforehand because the reference is dead after this
    // call. Destroying first also keeps the two controllers from sharing the object.
    engine::Object::DestroyImmediate(&controller);
    holder->AddComponent<GameController>();
}

} // namespace quillory
