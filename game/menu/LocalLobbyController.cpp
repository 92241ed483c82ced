#include "game/menu/LocalLobbyController.h"

#include "engine/core/ComponentRegistry.h"
#include "game/settings/GameSettings.h"

namespace quillory {

ENGINE_COMPONENT(LocalLobbyController);

void LocalLobbyController::UpdateBattery() {
    if (GameSettings* hub = GameSettings::Instance()) {
        batteryText = std::to_string(static_cast<int>(hub->data.battery)) + " / " +
                      std::to_string(static_cast<int>(hub->data.maxBattery));
    }
}

} // namespace quillory
