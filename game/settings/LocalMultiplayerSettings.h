#pragma once

#include "engine/core/FieldList.h"
#include "game/core/PowerUpType.h"
#include "game/core/Singleton.h"
#include "game/settings/LevelPreferences.h"

#include <vector>

namespace quillory {

// What the local lobby hands a team match: the team map's record (its coin and fuel values), the
// seconds between team power-up placements and the power-ups each team chose.
//
// Authored fields: levelSettings, puRespawnTime, powerUpSelections (four entries: team 1's two,
// then team 2's; Count for none).
class LocalMultiplayerSettings : public Singleton<LocalMultiplayerSettings> {
public:
    LevelSettings levelSettings;
    float puRespawnTime = 20;
    std::vector<PowerUpType> powerUpSelections = std::vector<PowerUpType>(4, PowerUpType::Count);

    static void Describe(engine::FieldList<LocalMultiplayerSettings>& f);

    // The team's chosen power-ups in order, without the empty choices: 0 to 2 entries. Team 1 has
    // the first two selections, any other team the last two.
    std::vector<PowerUpType> GetTeamPowerups(int team) const;
};

} // namespace quillory
