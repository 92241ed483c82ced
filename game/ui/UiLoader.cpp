#include "game/ui/UiLoader.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "game/settings/GameSettings.h"
#include "game/settings/Tutorial.h"

namespace quillory {

ENGINE_COMPONENT(UiLoader);

void UiLoader::Awake() {
    instance = this;
}

void UiLoader::LoadNextScene() {
    Tutorial* tutorial = Tutorial::Instance();
    if (tutorial && tutorial->State() == TutorialState::GoToGame) {
        LoadLevel();
        return;
    }
    LoadMenu(Screens::MainMenu);
}

void UiLoader::LoadMenu(Screens screen) {
    loadUiScreen = screen;
    auto loading = engine::SceneManager::LoadSceneAsync("Menu", engine::LoadSceneMode::Single);
    if (!loading || !loading->error.empty()) {
        engine::Log::Error("UiLoader: the menu scene could not be loaded{}{}", loading ? ": " : "",
                           loading ? loading->error : std::string());
    }
}

void UiLoader::LoadLevel() {
    sceneLoaded = SceneType::None;
    if (GameSettings* hub = GameSettings::Instance()) {
        hub->LoadLevel(false, std::string(), false);
    }
}

void UiLoader::MenuLoaded() {
    if (Tutorial* tutorial = Tutorial::Instance();
        tutorial && tutorial->State() == TutorialState::GoToMainMenu) {
        tutorial->SetState(TutorialState::Done);
    }
    sceneLoaded = SceneType::Menu;
}

} // namespace quillory
