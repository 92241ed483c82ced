#include "game/menu/UiManagerMenu.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/input/Input.h"
#include "game/menu/UiCarSelector.h"
#include "game/menu/UiScreenLobby.h"
#include "game/online/MultiplayerData.h"
#include "game/settings/BuildPreferences.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/CarSaleManager.h"
#include "game/settings/DailyBonusPreferences.h"
#include "game/settings/GameSettings.h"
#include "game/ui/Controller.h"
#include "game/ui/PadController.h"
#include "game/ui/UiLoader.h"
#include "game/ui/popups/PopupManager.h"

namespace quillory {

ENGINE_COMPONENT(UiManagerMenu);

void UiManagerMenu::Describe(engine::FieldList<UiManagerMenu>& f) {
    f.Field("uiMainBar", &UiManagerMenu::uiMainBar).Field("uiScreenLobby", &UiManagerMenu::uiScreenLobby);
}

void UiManagerMenu::Awake() {
    // The menu cannot run without the managers of the loader scene.
    if (!engine::GameObject::FindWithTag("GameSettings")) {
        if (auto loaded = engine::SceneManager::LoadScene("Loader", engine::LoadSceneMode::Single); !loaded) {
            engine::Log::Error("UiManagerMenu: {}", loaded.error());
        }
        return;
    }
    Screens first = Screens::MainMenu;
    if (UiLoader* loader = UiLoader::Instance()) {
        loader->MenuLoaded();
        if (loader->loadUiScreen != Screens::None) {
            first = loader->loadUiScreen;
        }
    }
    SwitchToScreen(first, 0.3f);
}

void UiManagerMenu::OnEnable() {
    subscriptions = {
        GameSettings::OnWalletChanged.Add([this](WalletChange change) { WalletChanged(change); }),
        GameSettings::OnBatteryChanged.Add([this](BatteryChange) {
            if (IsShown() && uiMainBar) {
                uiMainBar->UpdateBattery();
            }
        }),
        BuildPreferences::OnInputModeChanged.Add([this] {
            if (IsShown()) {
                UpdateInputs();
            }
        }),
        CarPreferences::OnCarsChanged.Add([this](int selectedCar) { CarsChanged(selectedCar); }),
        CarSaleManager::OnOfferAccepted.Add([this] {
            if (IsShown() && uiMainBar) {
                uiMainBar->SetVisual();
            }
        }),
        MultiplayerData::OnLeagueRoundEnded.Add([this] {
            if (Instance() == this && CurrentScreen != Screens::MainMenu) {
                SwitchToScreen(Screens::MainMenu, 0.3f);
            }
        }),
    };
}

void UiManagerMenu::OnDisable() {
    GameSettings::OnWalletChanged.Remove(subscriptions[0]);
    GameSettings::OnBatteryChanged.Remove(subscriptions[1]);
    BuildPreferences::OnInputModeChanged.Remove(subscriptions[2]);
    CarPreferences::OnCarsChanged.Remove(subscriptions[3]);
    CarSaleManager::OnOfferAccepted.Remove(subscriptions[4]);
    MultiplayerData::OnLeagueRoundEnded.Remove(subscriptions[5]);
}

bool UiManagerMenu::IsShown() {
    const UiLoader* loader = UiLoader::Instance();
    return loader && loader->sceneLoaded == SceneType::Menu && Instance() == this;
}

void UiManagerMenu::WalletChanged(WalletChange change) {
    UiMainBar* bar = uiMainBar.Get();
    if (!bar || !IsShown()) {
        return;
    }
    if (change == WalletChange::CoinsAdded || change == WalletChange::CoinsPaid) {
        bar->UpdateCoins(true, true);
    } else {
        bar->UpdateBlueprints(true, true);
    }
}

void UiManagerMenu::CarsChanged(int selectedCar) {
    UiScreenLobby* lobby = uiScreenLobby.Get();
    if (!IsShown() || CurrentScreen != Screens::Lobby || !lobby || !lobby->uiCarSelector) {
        return;
    }
    // Skin -2: the car's own selected skin.
    lobby->uiCarSelector->InitAsSelector(selectedCar, -2, std::string(), 0);
}

void UiManagerMenu::SetAllowInputs(bool value) {
    mAllowInputs = value;
    if (Controller* focus = Controller::Instance()) {
        focus->SetAllowInputs(value);
    }
}

void UiManagerMenu::Update() {
    bool back = engine::Input::GetKeyDown(engine::KeyCode::Escape);
    if (!back && Controller::IsEnabled()) {
        const Controller* focus = Controller::Instance();
        const PadController* pad = focus ? focus->pad() : nullptr;
        back = pad && pad->isPressed(ControllerButtons::BUTB);
    }
    if (back) {
        ExecuteBack();
    }
}

void UiManagerMenu::ExecuteBack() {
    PopupManager* popups = PopupManager::Instance();
    if (!popups) {
        return;
    }
    if (popups->IsShowingPopUp()) {
        popups->HideActualPopupByTappingElsewhere();
        return;
    }
    // A second press before the asked popup shows asks for no second one.
    if (CurrentScreen == Screens::MainMenu && !popups->IsQueued(PopupType::Quit)) {
        popups->ShowQuitPopup();
    } else if (CurrentScreen == Screens::StoreCars && !popups->IsQueued(PopupType::LeavingCarSale)) {
        const GameSettings* hub = GameSettings::Instance();
        if (hub && hub->carPreferences && hub->carPreferences->carSaleManager.IsActive()) {
            popups->ShowLeavingCarSalePopup();
        }
    }
}

void UiManagerMenu::SwitchToScreen(Screens screen, float delay) {
    StopCoroutine("IE_SwitchToScreen");
    StartCoroutine("IE_SwitchToScreen", IE_SwitchToScreen(screen, delay));
}

engine::Routine UiManagerMenu::IE_SwitchToScreen(Screens screen, float delay) {
    if (delay > 0) {
        co_await engine::WaitForSeconds(delay);
    }
    CurrentScreen = screen;
    if (uiMainBar) {
        uiMainBar->UpdateCoins(false, false);
        uiMainBar->UpdateBlueprints(false, false);
        uiMainBar->UpdateBattery();
    }
    // Every switch ends with the daily bonus check, so an unclaimed bonus keeps being offered.
    if (DailyBonusPreferences* bonus = DailyBonusPreferences::Instance()) {
        bonus->CheckDailyBonus();
    }
}

} // namespace quillory
