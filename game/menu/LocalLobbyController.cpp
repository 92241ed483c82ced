#include "game/menu/LocalLobbyController.h"

#include "engine/core/ComponentRegistry.h"
#include "game/settings/GameSettings.h"
#include "game/ui/UiLoader.h"

namespace quillory {

ENGINE_COMPONENT(LocalLobbyController);

void LocalLobbyController::OnEnable() {
    batterySubscription = GameSettings::OnBatteryChanged.Add([this](BatteryChange change) {
        const UiLoader* loader = UiLoader::Instance();
        // The lobby that made itself known, while the lobby scene is loaded.
        if (change == BatteryChange::Added && loader && loader->sceneLoaded == SceneType::MpLobby &&
            instance.Get() == this) {
            UpdateBattery();
        }
    });
}

void LocalLobbyController::OnDisable() {
    GameSettings::OnBatteryChanged.Remove(batterySubscription);
}

void LocalLobbyController::UpdateBattery() {
    if (GameSettings* hub = GameSettings::Instance()) {
        batteryText = std::to_string(static_cast<int>(hub->data.battery)) + " / " +
                      std::to_string(static_cast<int>(hub->data.maxBattery));
    }
}

} // namespace quillory
