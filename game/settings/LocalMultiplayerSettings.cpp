/*
 * Registers the tuning of local team matches, keeps its object alive across scene loads and turns
 * the four lobby slots into a list per team.
 */
#include "game/settings/LocalMultiplayerSettings.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"

namespace quillory {

ENGINE_COMPONENT(LocalMultiplayerSettings);

void LocalMultiplayerSettings::Describe(engine::FieldList<LocalMultiplayerSettings>& f) {
    f.Field("gameTime", &LocalMultiplayerSettings::gameTime)
        .Field("puRespawnTime", &LocalMultiplayerSettings::puRespawnTime)
        .Field("reviveFriendMinPrice", &LocalMultiplayerSettings::reviveFriendMinPrice)
        .Field("reviveFriendMaxPrice", &LocalMultiplayerSettings::reviveFriendMaxPrice)
        .Field("reviveYourMinPrice", &LocalMultiplayerSettings::reviveYourMinPrice)
        .Field("reviveYourMaxPrice", &LocalMultiplayerSettings::reviveYourMaxPrice)
        .Field("levelSettings", &LocalMultiplayerSettings::levelSettings);
}

void LocalMultiplayerSettings::Awake() {
    instance = this;
    // Without this, the next scene load would destroy the object together with the lobby's choices
    // and the win counters.
    engine::Object::DontDestroyOnLoad(gameObject);
}

std::vector<PowerUpType> LocalMultiplayerSettings::GetTeamPowerups(int team) const {
    std::vector<PowerUpType> chosen;
    // Team 2 starts at slot 2 and reads slots 2 and 3. If slot 2 is empty, the result holds slot
    // 3's kind alone, so a position in the list is not a slot number.
    const size_t first = team == 1 ? 0 : 2;
    for (size_t i = first; i < first + 2; ++i) {
        if (selectedPowerups[i] != PowerUpType::Count) {
            chosen.push_back(selectedPowerups[i]);
        }
    }
    return chosen;
}

// Clears the two win counters only; gamesPlayed and the chosen power-ups keep their values.
void LocalMultiplayerSettings::ResetWins() {
    colorTeamWins = 0;
    grayTeamWins = 0;
}

} // namespace quillory
