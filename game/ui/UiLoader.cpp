/*
 * Moves the game between its scenes and keeps sceneLoaded as the record the rest of the code asks.
 * Events subscribed in OnEnable lead to StartUp, to LoadMenu or to the HUD of a round; StartUp
 * goes on to LoadNextScene, which picks a requested round, the calibration, the menu or a level.
 * The overscan and lobby kinds are recorded as soon as their load is accepted, while the menu and
 * rounds are recorded when they report through MenuLoaded and GameLoaded. LoadMenu leaves
 * sceneLoaded alone, which is how MenuLoaded can tell that the player came from a round.
 */
#include "game/ui/UiLoader.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/input/PlayerInput.h"
#include "game/core/IGameGui.h"
#include "game/core/IMenuGui.h"
#include "game/modes/LocalPlayer.h"
#include "game/online/AdsController.h"
#include "game/settings/BuildPreferences.h"
#include "game/settings/GameSettings.h"
#include "game/settings/LocalMultiplayerSettings.h"
#include "game/settings/Tutorial.h"
#include "game/ui/Controller.h"
#include "game/ui/game/GUIGame.h"
#include "game/ui/popups/PopupManager.h"

namespace quillory {

ENGINE_COMPONENT(UiLoader);

void UiLoader::Awake() {
    instance = this;
}

void UiLoader::OnEnable() {
    // OnDisable removes these handles by index, so their order here must match it, and a new entry
    // also needs a larger array.
    subscriptions = {
        GameSettings::OnReady.Add([this](GameSettings& hub) { StartUp(hub); }),
        GameSettings::OnLevelUnavailable.Add([this] {
            if (Instance() == this) {
                LoadMenu(Screens::MainMenu);
            }
        }),
        GameSettings::OnWalletChanged.Add([this](WalletChange change) { WalletChanged(change); }),
        GameSettings::OnBatteryChanged.Add([this](BatteryChange) { BatteryChanged(); }),
        BuildPreferences::OnInputModeChanged.Add([this] { InputModeChanged(); }),
    };
}

// The handlers capture this, so they must not stay registered once the loader is gone.
void UiLoader::OnDisable() {
    GameSettings::OnReady.Remove(subscriptions[0]);
    GameSettings::OnLevelUnavailable.Remove(subscriptions[1]);
    GameSettings::OnWalletChanged.Remove(subscriptions[2]);
    GameSettings::OnBatteryChanged.Remove(subscriptions[3]);
    BuildPreferences::OnInputModeChanged.Remove(subscriptions[4]);
}

void UiLoader::StartUp(GameSettings& hub) {
    if (Instance() != this) {
        return;
    }
    // The notice does not hold up the start-up; the consent check and the next scene follow in the
    // same call.
    if (hub.recordWasDamaged) {
        if (PopupManager* popups = PopupManager::Instance()) {
            popups->ShowSimplePopup("SAVE DAMAGED TITLE", "SAVE DAMAGED DESC");
        }
    }
    const BuildPreferences* profile = BuildPreferences::Instance();
    // With any other settings type, or without a profile, the start-up does not wait for consent.
    if (profile && profile->platformSettingsType == PlatformSettingsType::IOS && !hub.data.gdprAccepted) {
        if (PopupManager* popups = PopupManager::Instance()) {
            popups->ShowGDPRPopup();
        }
        return;
    }
    LoadNextScene();
}

// The HUD is reached through its contract (it registers itself), and only while a round is loaded.
IGameGui* UiLoader::RoundHud() const {
    IGameGui* gui = GuiManager::Gui();
    // LoadLevel sets the kind to None until GameLoaded reports, so news arriving between the two
    // is dropped rather than sent to a HUD that is on its way in or out.
    return gui && sceneLoaded == SceneType::Game && Instance() == this ? gui : nullptr;
}

void UiLoader::WalletChanged(WalletChange change) {
    // Gains in a round are counted by the round itself; payments show at once.
    if (change != WalletChange::CoinsPaid && change != WalletChange::BlueprintsPaid) {
        return;
    }
    if (IGameGui* gui = RoundHud()) {
        gui->UpdateWallet();
    }
}

void UiLoader::BatteryChanged() {
    if (IGameGui* gui = RoundHud()) {
        gui->UpdateBattery();
    }
}

void UiLoader::InputModeChanged() {
    if (IGameGui* gui = RoundHud()) {
        gui->UpdateInputs();
    }
}

// True means that the request was accepted, not that the scene has arrived: the load is
// asynchronous, and only an error known right after the call is reported here.
bool UiLoader::LoadSingle(const std::string& scene) {
    auto loading = engine::SceneManager::LoadSceneAsync(scene, engine::LoadSceneMode::Single);
    if (!loading || !loading->error.empty()) {
        engine::Log::Error("UiLoader: the scene {} could not be loaded{}{}", scene, loading ? ": " : "",
                           loading ? loading->error : std::string());
        return false;
    }
    return true;
}

// Decides by sceneLoaded, so callers must run it before they overwrite that field.
void UiLoader::ClearBackStackLeavingMenu() {
    if (sceneLoaded != SceneType::Menu) {
        return;
    }
    if (IMenuGui* menu = MenuGuiManager::Menu()) {
        menu->ClearScreenStack(0.0f);
    }
}

void UiLoader::LoadNextScene() {
    GameSettings* hub = GameSettings::Instance();
    // A map named at start plays at once, before calibration, tutorial or menu.
    if (std::string round = GameSettings::TakeRequestedRound(); !round.empty() && hub) {
        ClearBackStackLeavingMenu();
        // None stands until the round's HUD calls GameLoaded; the cached HUD is dropped with it.
        sceneLoaded = SceneType::None;
        guiGame = engine::Ref<GUIGame>();
        hub->LoadLevelByName(round);
        return;
    }
    BuildPreferences* profile = BuildPreferences::Instance();
    const bool overscanEnabled = profile && profile->overScan;
    // The calibration is due while the profile asks for it and the record does not yet mark it as
    // shown.
    if (overscanEnabled && hub && !hub->data.overscanShowed) {
        if (engine::SceneManager::Exists(OVERSCAN_SCENE)) {
            LoadOverscan();
            return;
        }
        // Without the calibration scene the player still gets into the game; it stays due.
        engine::Log::Error("UiLoader: the scene {} is missing; the calibration is skipped", OVERSCAN_SCENE);
    }
    Tutorial* tutorial = Tutorial::Instance();
    // Without a tutorial object the player counts as having finished it and goes to the menu.
    const TutorialState state = tutorial ? tutorial->State() : TutorialState::Done;
    // GoToMainMenu leads to the menu as well, where MenuLoaded turns it into Done.
    if (state == TutorialState::Done || state == TutorialState::GoToMainMenu) {
        LoadMenu(Screens::MainMenu);
    } else {
        LoadLevel();
    }
}

void UiLoader::LoadOverscan() {
    LeaveFor(SceneType::Overscan, OVERSCAN_SCENE);
}

void UiLoader::LoadMenu(Screens loadScreen) {
    // Kept for the menu to read on arrival, so it is set before the load is requested.
    loadUiScreen = loadScreen;
    LoadSingle(MENU_SCENE);
}

void UiLoader::LoadLevel() {
    ClearBackStackLeavingMenu();
    sceneLoaded = SceneType::None;
    guiGame = engine::Ref<GUIGame>();
    // The hub chooses and loads the level; this class only clears its own record first.
    if (GameSettings* hub = GameSettings::Instance()) {
        hub->LoadLevel(false, std::string(), false);
    }
}

void UiLoader::LoadMpLobby() {
    LeaveFor(SceneType::MpLobby, MP_LOBBY_SCENE);
}

void UiLoader::LoadMpLocalLobby(bool continueGame) {
    // Checked first: a lobby that cannot load leaves the players and the menu's input as they were.
    if (!engine::SceneManager::Exists(MP_LOCAL_LOBBY_SCENE)) {
        engine::Log::Error("UiLoader: there is no scene {}; the game stays where it is",
                           MP_LOCAL_LOBBY_SCENE);
        return;
    }
    if (Controller* focus = Controller::Instance()) {
        // The menu's focus input stays off through the lobby until MenuLoaded switches it on
        // again.
        focus->SetPlayerInputActive(false);
    }
    LocalMultiplayerSettings* carrier = LocalMultiplayerSettings::Instance();
    // Without the settings carrier the players are treated as keyboard players.
    const ControllerMode mode = carrier ? carrier->controllerMode : ControllerMode::Keyboard;
    if (carrier) {
        carrier->ReturningFromAfterscreen = continueGame;
    }
    for (LocalPlayer* player : engine::Object::FindObjectsOfType<LocalPlayer>()) {
        engine::PlayerInput* input = player->PlayerInput();
        const bool padPlayers = mode != ControllerMode::Keyboard;
        // Pads join again on a return; keyboard players are made anew by the lobby's set-up on a
        // fresh entry and replaced by it on a return.
        if (padPlayers && !continueGame && input) {
            input->enabled = true;
            input->SwitchCurrentActionMap("TeamSelector");
        } else if (padPlayers == continueGame) {
            // The test is true for pads on a return (true, true) and for keyboard players on a
            // fresh entry (false, false). Keyboard players on a return match neither branch and
            // are left for the lobby to replace.
            engine::Object::Destroy(player->gameObject);
        }
    }
    LeaveFor(SceneType::MpLobby, MP_LOCAL_LOBBY_SCENE);
}

bool UiLoader::LeaveFor(SceneType kind, const std::string& scene) {
    // A scene that does not load leaves the kind and the menu's back stack as they were, so the
    // menu keeps working.
    if (!engine::SceneManager::Exists(scene)) {
        engine::Log::Error("UiLoader: there is no scene {}; the game stays where it is", scene);
        return false;
    }
    if (!LoadSingle(scene)) {
        return false;
    }
    // Must come before the next line, because it looks for Menu in sceneLoaded.
    ClearBackStackLeavingMenu();
    sceneLoaded = kind;
    return true;
}

void UiLoader::MenuLoaded() {
    Tutorial* tutorial = Tutorial::Instance();
    const TutorialState state = tutorial ? tutorial->State() : TutorialState::Done;
    GameSettings* hub = GameSettings::Instance();
    BuildPreferences* profile = BuildPreferences::Instance();
    // This has to read sceneLoaded before it becomes Menu below. The count must exceed the limit:
    // with 2 rounds played there is no advert, with 3 there may be one. An arrival in state
    // GoToMainMenu shows none, since Done is set only at the end.
    if (state == TutorialState::Done && sceneLoaded == SceneType::Game && hub &&
        hub->data.playedCount > INTERSTITIAL_AFTER_PLAYED && profile && profile->showInterstitial) {
        if (AdsController* ads = AdsController::Instance()) {
            ads->ShowInterstitialAd();
        }
    }
    sceneLoaded = SceneType::Menu;
    guiGame = engine::Ref<GUIGame>();
    // The team players wait on the menu; only the results screen listens to them.
    const bool results = loadUiScreen == Screens::MpAfter;
    for (LocalPlayer* player : engine::Object::FindObjectsOfType<LocalPlayer>()) {
        engine::PlayerInput* input = player->PlayerInput();
        // Players without a current action map are left untouched.
        if (input && !input->currentActionMap().empty()) {
            input->SwitchCurrentActionMap("Blocked");
            input->enabled = results;
        }
    }
    // On the results screen the players' own inputs are live, so the focus input is not switched
    // on there.
    if (Controller* focus = Controller::Instance(); focus && !results) {
        focus->SetPlayerInputActive(true);
    }
    if (tutorial && state == TutorialState::GoToMainMenu) {
        tutorial->SetState(TutorialState::Done);
    }
}

void UiLoader::GameLoaded() {
    // From here on RoundHud lets wallet, battery and input news through.
    sceneLoaded = SceneType::Game;
    guiGame = engine::Object::FindObjectOfType<GUIGame>();
}

} // namespace quillory
