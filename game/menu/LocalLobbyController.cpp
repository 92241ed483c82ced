#include "game/menu/LocalLobbyController.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/input/Input.h"
#include "game/fx/MPLoading.h"
#include "game/modes/LocalPlayer.h"
#include "game/settings/GameSettings.h"
#include "game/settings/LocalMultiplayerSettings.h"
#include "game/ui/Controller.h"
#include "game/ui/PadController.h"
#include "game/ui/UiLoader.h"

namespace quillory {

ENGINE_COMPONENT(LocalLobbyController);

void LocalLobbyController::Describe(engine::FieldList<LocalLobbyController>& f) {
    f.Field("uiMainBar", &LocalLobbyController::uiMainBar);
    f.Method("OnQuitLobby", &LocalLobbyController::OnQuitLobby);
}

namespace {

bool InLobby() {
    const UiLoader* loader = UiLoader::Instance();
    return loader && loader->sceneLoaded == SceneType::MpLobby;
}

} // namespace

void LocalLobbyController::OnEnable() {
    batterySubscription = GameSettings::OnBatteryChanged.Add([this](BatteryChange change) {
        // The lobby that made itself known, while the lobby scene is loaded.
        if (change == BatteryChange::Added && InLobby() && instance.Get() == this) {
            UpdateBattery();
        }
    });
    backSubscription = UiMainBar::OnLobbyBack.Add([this] {
        if (Instance() == this) {
            OnQuitLobby();
        }
    });
    playerSubscription =
        LocalPlayer::OnLobbyMessage.Add([this](LocalPlayer&, LocalPlayer::LobbyMessage message) {
            if (message == LocalPlayer::LobbyMessage::QuitLobby && Instance() == this) {
                OnQuitLobby();
            }
        });
}

void LocalLobbyController::OnDisable() {
    GameSettings::OnBatteryChanged.Remove(batterySubscription);
    UiMainBar::OnLobbyBack.Remove(backSubscription);
    LocalPlayer::OnLobbyMessage.Remove(playerSubscription);
}

void LocalLobbyController::Start() {
    if (UiMainBar* bar = uiMainBar.Get()) {
        bar->SetVisibility(true);
        bar->UpdateCoins(false, false);
        bar->UpdateBlueprints(false, false);
        bar->SetVisual();
    }
    UpdateBattery();
}

void LocalLobbyController::Update() {
    bool back = engine::Input::GetKeyDown(engine::KeyCode::Escape);
    if (!back && Controller::IsEnabled()) {
        const Controller* focus = Controller::Instance();
        const PadController* pad = focus ? focus->pad() : nullptr;
        back = pad && pad->isPressed(ControllerButtons::BUTB);
    }
    if (back && InLobby()) {
        OnQuitLobby();
    }
}

void LocalLobbyController::UpdateBattery() {
    if (GameSettings* hub = GameSettings::Instance()) {
        batteryText = std::to_string(static_cast<int>(hub->data.battery)) + " / " +
                      std::to_string(static_cast<int>(hub->data.maxBattery));
    }
    if (UiMainBar* bar = uiMainBar.Get()) {
        bar->UpdateBattery();
    }
}

void LocalLobbyController::OnQuitLobby() {
    if (MPLoading* overlay = MPLoading::Instance()) {
        engine::Object::Destroy(overlay->gameObject);
    }
    if (LocalMultiplayerSettings* carrier = LocalMultiplayerSettings::Instance()) {
        carrier->ResetWins();
    }
    if (UiLoader* loader = UiLoader::Instance()) {
        loader->LoadMenu(Screens::MainMenu);
    }
}

} // namespace quillory
