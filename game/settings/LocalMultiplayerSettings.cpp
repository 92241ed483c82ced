#include "game/settings/LocalMultiplayerSettings.h"

#include "engine/core/ComponentRegistry.h"

namespace quillory {

ENGINE_COMPONENT(LocalMultiplayerSettings);

void LocalMultiplayerSettings::Describe(engine::FieldList<LocalMultiplayerSettings>& f) {
    f.EnumNames<PowerUpType>({{"CopFreezer", PowerUpType::CopFreezer},
                              {"CopTime", PowerUpType::CopTime},
                              {"Micromachine", PowerUpType::Micromachine},
                              {"BrushUP", PowerUpType::BrushUP},
                              {"SuperSwitch", PowerUpType::SuperSwitch},
                              {"CashOMagnet", PowerUpType::CashOMagnet},
                              {"Turbo", PowerUpType::Turbo},
                              {"Invisible", PowerUpType::Invisible},
                              {"Count", PowerUpType::Count}});
    f.Field("levelSettings", &LocalMultiplayerSettings::levelSettings)
        .Field("puRespawnTime", &LocalMultiplayerSettings::puRespawnTime)
        .Field("powerUpSelections", &LocalMultiplayerSettings::powerUpSelections);
}

std::vector<PowerUpType> LocalMultiplayerSettings::GetTeamPowerups(int team) const {
    std::vector<PowerUpType> chosen;
    const size_t first = team == 1 ? 0 : 2;
    for (size_t i = first; i < first + 2 && i < powerUpSelections.size(); ++i) {
        if (powerUpSelections[i] != PowerUpType::Count) {
            chosen.push_back(powerUpSelections[i]);
        }
    }
    return chosen;
}

} // namespace quillory
