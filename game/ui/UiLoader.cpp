#include "game/ui/UiLoader.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "game/menu/UiManagerMenu.h"
#include "game/online/AdsController.h"
#include "game/settings/BuildPreferences.h"
#include "game/settings/GameSettings.h"
#include "game/settings/Tutorial.h"
#include "game/ui/game/GUIGame.h"

namespace quillory {

ENGINE_COMPONENT(UiLoader);

void UiLoader::Awake() {
    instance = this;
}

bool UiLoader::LoadSingle(const std::string& scene) {
    auto loading = engine::SceneManager::LoadSceneAsync(scene, engine::LoadSceneMode::Single);
    if (!loading || !loading->error.empty()) {
        engine::Log::Error("UiLoader: the scene {} could not be loaded{}{}", scene, loading ? ": " : "",
                           loading ? loading->error : std::string());
        return false;
    }
    return true;
}

void UiLoader::ClearBackStackLeavingMenu() {
    if (sceneLoaded != SceneType::Menu) {
        return;
    }
    if (UiManagerMenu* menu = UiManagerMenu::Instance()) {
        menu->ClearScreenStack(false);
    }
}

void UiLoader::LoadNextScene() {
    GameSettings* hub = GameSettings::Instance();
    BuildPreferences* profile = BuildPreferences::Instance();
    const bool overscanEnabled = profile && profile->overScan;
    if (overscanEnabled && hub && !hub->data.overscanShowed) {
        if (engine::SceneManager::Exists(OVERSCAN_SCENE)) {
            LoadOverscan();
            return;
        }
        // Without the calibration scene the player still gets into the game; it stays due.
        engine::Log::Error("UiLoader: the scene {} is missing; the calibration is skipped", OVERSCAN_SCENE);
    }
    Tutorial* tutorial = Tutorial::Instance();
    const TutorialState state = tutorial ? tutorial->State() : TutorialState::Done;
    if (state == TutorialState::Done || state == TutorialState::GoToMainMenu) {
        LoadMenu(Screens::MainMenu);
    } else {
        LoadLevel();
    }
}

void UiLoader::LoadOverscan() {
    ClearBackStackLeavingMenu();
    sceneLoaded = SceneType::Overscan;
    LoadSingle(OVERSCAN_SCENE);
}

void UiLoader::LoadMenu(Screens loadScreen) {
    loadUiScreen = loadScreen;
    LoadSingle(MENU_SCENE);
}

void UiLoader::LoadLevel() {
    ClearBackStackLeavingMenu();
    sceneLoaded = SceneType::None;
    guiGame = engine::Ref<GUIGame>();
    if (GameSettings* hub = GameSettings::Instance()) {
        hub->LoadLevel(false, std::string(), false);
    }
}

void UiLoader::LoadMpLobby() {
    ClearBackStackLeavingMenu();
    sceneLoaded = SceneType::MpLobby;
    LoadSingle(MP_LOBBY_SCENE);
}

void UiLoader::LoadMpLocalLobby(bool continueGame) {
    (void)continueGame;
    ClearBackStackLeavingMenu();
    sceneLoaded = SceneType::MpLobby;
    LoadSingle(MP_LOCAL_LOBBY_SCENE);
}

void UiLoader::MenuLoaded() {
    Tutorial* tutorial = Tutorial::Instance();
    const TutorialState state = tutorial ? tutorial->State() : TutorialState::Done;
    GameSettings* hub = GameSettings::Instance();
    BuildPreferences* profile = BuildPreferences::Instance();
    if (state == TutorialState::Done && sceneLoaded == SceneType::Game && hub &&
        hub->data.playedCount > INTERSTITIAL_AFTER_PLAYED && profile && profile->showInterstitial) {
        if (AdsController* ads = AdsController::Instance()) {
            ads->ShowInterstitialAd();
        }
    }
    sceneLoaded = SceneType::Menu;
    guiGame = engine::Ref<GUIGame>();
    if (tutorial && state == TutorialState::GoToMainMenu) {
        tutorial->SetState(TutorialState::Done);
    }
}

void UiLoader::GameLoaded() {
    sceneLoaded = SceneType::Game;
    guiGame = engine::Object::FindObjectOfType<GUIGame>();
}

} // namespace quillory
