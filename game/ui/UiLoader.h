#pragma once

#include "engine/core/Ref.h"
#include "game/core/ISceneLoader.h"
#include "game/core/SceneType.h"
#include "game/core/Screens.h"
#include "game/core/Singleton.h"

#include <array>
#include <string>

namespace quillory {

class IGameGui;

class GUIGame;
class GameSettings;
enum class WalletChange;
enum class BatteryChange;

// The one switcher between the kinds of scene: the menu, the overscan calibration, the lobbies and
// single-player rounds. It makes the start-up decision, records which kind of scene is loaded (so
// others know whose widgets exist), remembers the menu screen to open on arrival, caches the HUD
// of a running round and, on arrival in the menu after a round, shows the interstitial advert.
// Every load here replaces the open scenes. While it is enabled it runs the start-up flow once the
// settings hub is ready, takes the player back to the menu when a level cannot load, and hands the
// hub's wallet, battery and input-mode news to the HUD of a running round.
class UiLoader : public Singleton<UiLoader>, public ISceneLoader {
public:
    static constexpr const char* OVERSCAN_SCENE = "Overscan";
    static constexpr const char* MENU_SCENE = "Menu";
    static constexpr const char* MP_LOBBY_SCENE = "MPLobby";
    static constexpr const char* MP_LOCAL_LOBBY_SCENE = "MPLocalLobby";
    // Rounds finished before an arrival in the menu may show an interstitial.
    static constexpr int INTERSTITIAL_AFTER_PLAYED = 2;

    SceneType sceneLoaded = SceneType::None;
    engine::Ref<GUIGame> guiGame;
    Screens loadUiScreen = Screens::None;
    int loadScreenWithCar = -1;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    SceneType LoadedScene() const override { return sceneLoaded; }

    // Calibration when due, else the menu, else (a fresh record) the first round.
    void LoadNextScene();
    void LoadOverscan();
    void LoadMenu(Screens loadScreen);
    void LoadLevel();
    void LoadMpLobby();
    void LoadMpLocalLobby(bool continueGame);
    // The menu hub reports its arrival, before it opens loadUiScreen.
    void MenuLoaded();
    // The round's HUD reports its arrival.
    void GameLoaded();

private:
    // The damaged-record notice, the consent popup on iOS (which continues the start-up once
    // accepted), else the next scene.
    void StartUp(GameSettings& hub);
    // The round's HUD while a round is loaded and this is the loader in charge; none otherwise.
    IGameGui* RoundHud() const;
    void WalletChanged(WalletChange change);
    void BatteryChanged();
    void InputModeChanged();
    // Empties the menu hub's back stack when the menu is what is being left.
    void ClearBackStackLeavingMenu();
    bool LoadSingle(const std::string& scene);
    // Loads a scene of another kind in place of the open ones; false, changing nothing, when it fails.
    bool LeaveFor(SceneType kind, const std::string& scene);

    std::array<int, 5> subscriptions{};
};

} // namespace quillory
