/*
 * Registers the component with the engine and ties its seven tunables to the names a scene authors
 * them under, so renaming a string cuts it off from data already authored.
 */
#include "game/modes/MultiplayerSettings.h"

#include "engine/core/ComponentRegistry.h"

namespace quillory {

ENGINE_COMPONENT(MultiplayerSettings);

// PENALTY_FOR_DISCONNECTION has no entry because it is a compile-time constant.
void MultiplayerSettings::Describe(engine::FieldList<MultiplayerSettings>& f) {
    f.Field("gameTime", &MultiplayerSettings::gameTime)
        .Field("puRespawnTime", &MultiplayerSettings::puRespawnTime)
        .Field("reviveFriendMinPrice", &MultiplayerSettings::reviveFriendMinPrice)
        .Field("reviveFriendMaxPrice", &MultiplayerSettings::reviveFriendMaxPrice)
        .Field("reviveYourMinPrice", &MultiplayerSettings::reviveYourMinPrice)
        .Field("reviveYourMaxPrice", &MultiplayerSettings::reviveYourMaxPrice)
        .Field("levelSettings", &MultiplayerSettings::levelSettings);
}

} // namespace quillory
