#pragma once

#include "game/menu/Screens.h"
#include "game/ui/SceneType.h"
#include "game/utility/Singleton.h"

namespace quillory {

// Switches between the kinds of scene and remembers which kind is loaded. This is the start-up
// decision and the menu and level loads the settings hub needs; the rest of the loader's duties
// (overscan, lobbies, interstitials) join it with the interface screens.
class UiLoader : public Singleton<UiLoader> {
public:
    SceneType sceneLoaded = SceneType::None;
    // The menu screen to open when the menu scene arrives, and the car the car store centres on.
    Screens loadUiScreen = Screens::None;
    int loadScreenWithCar = -1;

    void Awake() override;

    // The first screen after start-up: the first round on a first run, else the menu.
    void LoadNextScene();
    void LoadMenu(Screens screen);
    void LoadLevel();
    // The menu scene reports its arrival.
    void MenuLoaded();
};

} // namespace quillory
