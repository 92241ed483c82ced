#include "game/menu/UiManagerMenu.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "game/ui/UiLoader.h"

namespace quillory {

ENGINE_COMPONENT(UiManagerMenu);

void UiManagerMenu::Describe(engine::FieldList<UiManagerMenu>& f) {
    f.Field("uiMainBar", &UiManagerMenu::uiMainBar).Field("uiCarSelector", &UiManagerMenu::uiCarSelector);
}

void UiManagerMenu::Awake() {
    // The menu cannot run without the managers of the loader scene.
    if (!engine::GameObject::FindWithTag("GameSettings")) {
        if (auto loaded = engine::SceneManager::LoadScene("Loader", engine::LoadSceneMode::Single); !loaded) {
            engine::Log::Error("UiManagerMenu: {}", loaded.error());
        }
        return;
    }
    if (UiLoader* loader = UiLoader::Instance()) {
        loader->MenuLoaded();
        CurrentScreen = loader->loadUiScreen == Screens::None ? Screens::MainMenu : loader->loadUiScreen;
    }
}

void UiManagerMenu::SwitchToScreen(Screens screen, float) { CurrentScreen = screen; }

} // namespace quillory
