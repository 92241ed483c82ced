#include "game/menu/UiManagerMenu.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "game/settings/DailyBonusPreferences.h"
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
    Screens first = Screens::MainMenu;
    if (UiLoader* loader = UiLoader::Instance()) {
        loader->MenuLoaded();
        if (loader->loadUiScreen != Screens::None) {
            first = loader->loadUiScreen;
        }
    }
    SwitchToScreen(first, 0.3f);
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
