/*
 * Runs the local multiplayer lobby from the choice of controls to the loading of a map. Players
 * come from pad joins or from InitKeyboardPlayerMode into connectedPlayers, take a place in a
 * team, and with it a car card and power-up slots. Once both teams have confirmed their slots, or
 * play is clicked in keyboard mode, StartLobby pays, hands players and power-ups to
 * LocalMultiplayerSettings, blocks input and starts the countdown that ends in StartGame.
 * Four-entry tables are split by team, the first two entries for the colour team and the last two
 * for the gray one.
 */
#include "game/menu/LocalLobbyController.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/input/PlayerInput.h"
#include "engine/input/PlayerInputManager.h"
#include "engine/text/Format.h"
#include "engine/text/Localization.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/audio/MusicManager.h"
#include "game/fx/MPLoading.h"
#include "game/menu/LobbyPowerUpItem.h"
#include "game/menu/UiCarSelector.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/GameSettings.h"
#include "game/settings/LocalMultiplayerSettings.h"
#include "game/ui/Controller.h"
#include "game/ui/PadController.h"
#include "game/ui/UiLoader.h"
#include "game/ui/popups/PopupManager.h"

#include <algorithm>

namespace quillory {

ENGINE_COMPONENT(LocalLobbyController);

void LocalLobbyController::Describe(engine::FieldList<LocalLobbyController>& f) {
    f.Field("onlinePlayers", &LocalLobbyController::onlinePlayers)
        .Field("teamSelectorCanvasGroup", &LocalLobbyController::teamSelectorCanvasGroup)
        .Field("localPlayerPrefab", &LocalLobbyController::localPlayerPrefab)
        .Field("playerInputManager", &LocalLobbyController::playerInputManager)
        .Field("timerObject", &LocalLobbyController::timerObject)
        .Field("timerText", &LocalLobbyController::timerText)
        .Field("playButton", &LocalLobbyController::playButton)
        .Field("chooseControls", &LocalLobbyController::chooseControls)
        .Field("chooseMode", &LocalLobbyController::chooseMode)
        .Field("keyboardButton", &LocalLobbyController::keyboardButton)
        .Field("gamepadButton", &LocalLobbyController::gamepadButton)
        .Field("twoPlayerModeButton", &LocalLobbyController::twoPlayerModeButton)
        .Field("fourPlayerModeButton", &LocalLobbyController::fourPlayerModeButton)
        .Field("gamepadWarning", &LocalLobbyController::gamepadWarning)
        .Field("teamSelectors", &LocalLobbyController::teamSelectors)
        .Field("teamSelectorText", &LocalLobbyController::teamSelectorText)
        .Field("teamSelectorsLeft", &LocalLobbyController::teamSelectorsLeft)
        .Field("teamSelectorsRight", &LocalLobbyController::teamSelectorsRight)
        .Field("carSelectors", &LocalLobbyController::carSelectors)
        .Field("availablePowerUps", &LocalLobbyController::availablePowerUps)
        .Field("powerUpContainers", &LocalLobbyController::powerUpContainers)
        .Field("powerUpItemLists", &LocalLobbyController::powerUpItemLists)
        .Field("hiddenGO", &LocalLobbyController::hiddenGO)
        .Field("lobbyPUItemPrefab", &LocalLobbyController::lobbyPUItemPrefab)
        .Field("availableColors", &LocalLobbyController::availableColors)
        .Field("timerSeconds", &LocalLobbyController::timerSeconds)
        .Field("buttonBattery", &LocalLobbyController::buttonBattery)
        .Field("buttonUnlimitedBatt", &LocalLobbyController::buttonUnlimitedBatt)
        .Field("batteryValue", &LocalLobbyController::batteryValue)
        .Field("batteryTime", &LocalLobbyController::batteryTime)
        .Field("batteryObject", &LocalLobbyController::batteryObject)
        .Field("decreaseBattery", &LocalLobbyController::decreaseBattery)
        .Field("uiMainBar", &LocalLobbyController::uiMainBar);
    f.Method("OnQuitLobby", &LocalLobbyController::OnQuitLobby)
        .Method("OnChooseKeyboardControls", &LocalLobbyController::OnChooseKeyboardControls)
        .Method("OnChooseGamepadControls", &LocalLobbyController::OnChooseGamepadControls)
        .Method("OnChooseTwoPlayerMode", &LocalLobbyController::OnChooseTwoPlayerMode)
        .Method("OnChooseFourPlayerMode", &LocalLobbyController::OnChooseFourPlayerMode)
        .Method("OnPlayClicked", &LocalLobbyController::OnPlayClicked)
        .Method("SelectFocusOnScreen", &LocalLobbyController::SelectFocusOnScreen)
        .Method("UpdateBattery", &LocalLobbyController::UpdateBattery);
}

namespace {

using Sound = MusicManager::SoundType;

void Play(Sound sound) {
    MusicManager::OneShot(sound);
}

// False as well when there is no UiLoader, so back and the battery event do nothing in a scene
// opened without it.
bool InLobby() {
    const UiLoader* loader = UiLoader::Instance();
    return loader && loader->sceneLoaded == SceneType::MpLobby;
}

// False when the player has no input or the switch is refused; the callers here go on either way.
bool SwitchMap(LocalPlayer& player, const char* map) {
    engine::PlayerInput* input = player.PlayerInput();
    return input && input->SwitchCurrentActionMap(map);
}

// The saved selected car, which every card starts on.
int SavedCar() {
    const GameSettings* hub = GameSettings::Instance();
    const CarPreferences* cars = hub ? hub->carPreferences.Get() : nullptr;
    // Without settings or preferences the cards start on car 0.
    return cars ? cars->SelectedCarIndex() : 0;
}

// Bounds-checked access that gives null for a negative index, an index past the end and an empty
// reference. Callers rely on this to pass -1 for "no position" or "no tile" without a test of
// their own.
template <typename T> T* At(const std::vector<engine::Ref<T>>& list, int index) {
    return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<size_t>(index)].Get()
                                                               : nullptr;
}

} // namespace

void LocalLobbyController::Awake() {
    instance = this;
    // One entry more than MAX_PLAYERS, because 0 players is a valid count too. Update then only
    // copies a ready-made string.
    playersCountText.reserve(MAX_PLAYERS + 1);
    for (int i = 0; i <= MAX_PLAYERS; ++i) {
        playersCountText.push_back(std::to_string(i));
    }
    // The strings "00" to "59", indexed by minute or second for the battery clock.
    twoDigits.reserve(60);
    for (int i = 0; i < 60; ++i) {
        twoDigits.push_back(engine::FormatNumber(i, "D2", engine::Culture::Invariant()));
    }
    connectedPlayers.reserve(MAX_PLAYERS);
    pendingPlayers.reserve(MAX_PLAYERS);
}

void LocalLobbyController::OnEnable() {
    // These events are static and outlive the lobby, so each id is kept for OnDisable. The
    // handlers also compare themselves with the current instance: a lobby that has been replaced
    // but not yet destroyed must not act on them.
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
        LocalPlayer::OnLobbyMessage.Add([this](LocalPlayer& player, LocalPlayer::LobbyMessage message) {
            if (Instance() == this) {
                LobbyMessage(player, message);
            }
        });
    // Each waking player draws one colour from the pool, so this must not run twice for the same
    // player without need.
    wokeSubscription = LocalPlayer::OnPlayerWoke.Add([this](LocalPlayer& player) {
        if (Instance() == this) {
            player.playerColor = GetPlayerColor(player);
        }
    });
    tileSubscription = LobbyPowerUpItem::OnTileSelected.Add([this](LobbyPowerUpItem& tile) {
        if (Instance() == this) {
            OnPlayerSelectPU(tile);
        }
    });
    focusSubscription = Controller::OnLobbyFocus.Add([this] {
        if (Instance() == this) {
            SelectFocusOnScreen();
        }
    });
    HookJoinManager();
}

void LocalLobbyController::OnDisable() {
    GameSettings::OnBatteryChanged.Remove(batterySubscription);
    UiMainBar::OnLobbyBack.Remove(backSubscription);
    LocalPlayer::OnLobbyMessage.Remove(playerSubscription);
    LocalPlayer::OnPlayerWoke.Remove(wokeSubscription);
    LobbyPowerUpItem::OnTileSelected.Remove(tileSubscription);
    Controller::OnLobbyFocus.Remove(focusSubscription);
    UnhookJoinManager();
}

void LocalLobbyController::HookJoinManager() {
    engine::PlayerInputManager* manager = playerInputManager.Get();
    // Called from both OnEnable and Start. The second call returns here if the manager is already
    // hooked, so a join is not handled twice.
    if (!manager || manager == hookedManager) {
        return;
    }
    // A different manager may have been hooked before; its handlers go first, as the two ids can
    // hold only one pair.
    UnhookJoinManager();
    hookedManager = manager;
    joinSubscription =
        manager->playerJoined.Add([this](engine::PlayerInput& input) { OnPlayerJoined(input); });
    leftSubscription = manager->playerLeft.Add([this](engine::PlayerInput& input) { OnPlayerLeft(input); });
}

void LocalLobbyController::UnhookJoinManager() {
    // Only while the manager lives: its events die with it.
    if (hookedManager && playerInputManager.Get() == hookedManager) {
        hookedManager->playerJoined.Remove(joinSubscription);
        hookedManager->playerLeft.Remove(leftSubscription);
    }
    hookedManager = nullptr;
}

void LocalLobbyController::LobbyMessage(LocalPlayer& player, LocalPlayer::LobbyMessage message) {
    using M = LocalPlayer::LobbyMessage;
    // A popup (the battery refill) holds the pads' focus: South and East are its buttons' then,
    // not a player's confirm or cancel underneath.
    const PopupManager* popups = PopupManager::Instance();
    // Device messages pass even under a popup, since they only switch the disconnect mark and
    // would not be sent again when the popup closes.
    if (popups && popups->IsShowingPopUp() && message != M::DeviceLost && message != M::DeviceRegained) {
        return;
    }
    switch (message) {
    case M::QuitLobby:
        OnQuitLobby();
        break;
    case M::SelectColorTeam:
        OnPlayerSelectColorTeam(player);
        break;
    case M::SelectGrayTeam:
        OnPlayerSelectGrayTeam(player);
        break;
    case M::SelectCarLeft:
        OnPlayerSelectCarLeft(player);
        break;
    case M::SelectCarRight:
        OnPlayerSelectCarRight(player);
        break;
    case M::ConfirmCar:
        OnPlayerConfirmCar(player);
        break;
    case M::ChangeTeam:
        OnPlayerChangeTeam(player);
        break;
    case M::SelectPULeft:
        OnPlayerSelectPULeft(player);
        break;
    case M::SelectPURight:
        OnPlayerSelectPURight(player);
        break;
    case M::ConfirmPU:
        OnPlayerConfirmPU(player);
        break;
    case M::CancelPU:
        OnPlayerCancelPU(player);
        break;
    case M::DeviceLost:
        PlayerDeviceLost(player);
        break;
    case M::DeviceRegained:
        PlayerDeviceRegained(player);
        break;
    }
}

// ---- start and frame

void LocalLobbyController::Start() {
    if (UiMainBar* bar = uiMainBar.Get()) {
        bar->SetVisibility(true);
        bar->UpdateCoins(false, false);
        bar->UpdateBlueprints(false, false);
        bar->SetVisual();
        if (!GameSettings::Instance()) {
            // Opened without the start-up scenes there is no wallet: no counters rather than zeros.
            for (engine::ui::Text* label : {bar->coinsText.Get(), bar->blueprintsText.Get()}) {
                engine::Transform* counter = label ? label->transform->parent() : nullptr;
                Show(counter ? counter->gameObject : nullptr, false);
            }
        }
    }
    // Repeats the attempt made in OnEnable for the case that the manager was not available then;
    // if it was, nothing happens.
    HookJoinManager();
    StartCoroutine("IE_Start", IE_Start());
}

engine::Routine LocalLobbyController::IE_Start() {
    GameSettings* hub = GameSettings::Instance();
    // Only one of the two battery widgets shows, depending on whether batteries are unlimited. The
    // plain one serves as a display here and cannot be pressed.
    if (engine::ui::Button* battery = buttonBattery.Get()) {
        const bool unlimited = hub && hub->UnlimitedBatteries();
        Show(battery->gameObject, !unlimited);
        if (engine::ui::Button* unlimitedButton = buttonUnlimitedBatt.Get()) {
            Show(unlimitedButton->gameObject, unlimited);
        }
        battery->interactable = false;
    }
    UpdateBattery();
    if (!hub) {
        // Opened without the start-up scenes (a testbed start) there is no record to count
        // batteries from: no widget rather than an empty one.
        SetBatteryVisibility(false);
    }
    // Hidden while the opening questions are on screen; the same list is shown again once they are
    // answered.
    for (const auto& object : hiddenGO) {
        Show(object.Get(), false);
    }
    // The pool is a working copy that GetPlayerColor empties; availableColors stays complete for
    // the refill.
    poolColors = availableColors;
    // Has to come before InitKeyboardPlayerMode below, which frames and checks tiles that must
    // exist by then.
    BuildTiles();
    ClearSlots();
    choosingControls = true;
    choosingMode = true;
    for (const auto& card : carSelectors) {
        Show(card ? card->gameObject : nullptr, false);
    }
    for (const auto& container : powerUpContainers) {
        Show(container.Get(), false);
    }
    for (int i = 0; i < MAX_PLAYERS; ++i) {
        ShowTeamSelector(i, false);
    }
    Show(gamepadWarning.Get(), false);
    Show(timerObject.Get(), false);
    Show(playButton.Get(), false);
    Show(decreaseBattery.Get(), false);

    LocalMultiplayerSettings* carrier = LocalMultiplayerSettings::Instance();
    // Coming back from a match, the mode is taken from the carrier and both questions are skipped,
    // since clearing the two flags lets the waits below fall through.
    if (carrier && carrier->ReturningFromAfterscreen) {
        controllerMode = carrier->controllerMode;
        if (controllerMode == ControllerMode::Keyboard) {
            // The last match's count, not the live objects: a pad that joined meanwhile is no
            // keyboard player.
            const int count = carrier->localPlayers.size() > 2 ? 4 : 2;
            // Joining is closed before the players are made, so a pad cannot join between the
            // keyboard players.
            if (engine::PlayerInputManager* manager = playerInputManager.Get()) {
                manager->DisableJoining();
            }
            InitKeyboardPlayerMode(count);
        }
        choosingControls = false;
        choosingMode = false;
        // Keyboard players have their teams; pads join again and choose theirs on the selectors.
        if (engine::ui::CanvasGroup* group = teamSelectorCanvasGroup.Get();
            group && controllerMode == ControllerMode::Keyboard) {
            Show(group->gameObject, false);
        }
    } else {
        // Players who left the results some other way than the lobby's quit (the top bar's home)
        // come back as a new group: its wins count from nothing as well.
        if (carrier) {
            carrier->ResetWins();
        }
        Show(chooseControls.Get(), true);
        SelectFocusOnScreen();
    }
    // OnChooseKeyboardControls or OnChooseGamepadControls clears the flag. The mode they set
    // decides whether the second question follows.
    while (choosingControls) {
        co_await engine::WaitForEndOfFrame{};
    }
    Show(chooseControls.Get(), false);
    // Gamepad players skip this question, as their number follows from who joins. For them
    // choosingMode may stay true, so other code has to test the control mode along with it.
    if (controllerMode == ControllerMode::Keyboard && choosingMode) {
        if (engine::PlayerInputManager* manager = playerInputManager.Get()) {
            manager->DisableJoining();
        }
        Show(chooseMode.Get(), true);
        Controller::SetSelectedObject(twoPlayerModeButton.Get());
        while (choosingMode) {
            co_await engine::WaitForEndOfFrame{};
        }
        Show(chooseMode.Get(), false);
        // The keyboard players were put into teams when the mode was chosen, so there is nothing
        // left to select.
        if (engine::ui::CanvasGroup* group = teamSelectorCanvasGroup.Get()) {
            Show(group->gameObject, false);
        }
    }
    for (const auto& object : hiddenGO) {
        Show(object.Get(), true);
    }
    // Held back until now because CheckGamepads returns at once while the controls are still being
    // chosen.
    CheckGamepads();
    RedrawPositions();
    started = true;
    if (carrier) {
        // Used up here, so that the next visit asks its questions again unless a match sets the
        // flag anew.
        carrier->ReturningFromAfterscreen = false;
    }
}

void LocalLobbyController::Update() {
    GameSettings* hub = GameSettings::Instance();
    if (hub && !hub->UnlimitedBatteries()) {
        if (engine::ui::Text* clock = batteryTime.Get()) {
            const SaveData& data = hub->data;
            // With a full battery there is nothing to wait for. The value -1 marks the clock as
            // cleared, so the text is emptied once and not in every frame.
            if (data.battery >= data.maxBattery) {
                if (shownClockSeconds != -1) {
                    clock->text.clear();
                    shownClockSeconds = -1;
                }
            } else {
                const double left =
                    (data.batteryRefillTime.ToUniversalTime() - engine::DateTime::UtcNow()).TotalSeconds();
                // Once the refill time has passed the clock keeps what it showed.
                if (left > 0.0) {
                    const engine::TimeSpan span = engine::TimeSpan::FromSeconds(left);
                    // Used to compare with what is shown, so the text is rebuilt once a second.
                    // With 125 s left the span has 2 minutes and 5 seconds, this is 125, and the
                    // clock reads "02:05".
                    const int seconds = span.Minutes() * 60 + span.Seconds();
                    if (seconds != shownClockSeconds) {
                        shownClockSeconds = seconds;
                        const std::string& mm =
                            twoDigits[static_cast<size_t>(std::clamp(span.Minutes(), 0, 59))];
                        const std::string& ss =
                            twoDigits[static_cast<size_t>(std::clamp(span.Seconds(), 0, 59))];
                        clock->text.assign(mm).append(1, ':').append(ss);
                    }
                }
            }
        }
    }
    if (engine::ui::Text* count = onlinePlayers.Get()) {
        // The clamp keeps the index inside playersCountText, which ends at MAX_PLAYERS.
        const int n = std::clamp(PlayerCount(), 0, MAX_PLAYERS);
        if (n != shownPlayerCount) {
            shownPlayerCount = n;
            count->text = playersCountText[static_cast<size_t>(n)];
        }
    }
    // CheckGamepads and RedrawPositions raise this flag, often several times in one frame; the
    // labels are then coloured in a single pass from the players' current colours.
    if (updateColorsDelayed) {
        updateColorsDelayed = false;
        for (int i = 0; i < MAX_PLAYERS; ++i) {
            LocalPlayer* player = PlayerAt(i);
            engine::ui::Text* label = At(teamSelectorText, i);
            if (player && label) {
                label->color = player->PlayerColor();
            }
        }
    }
    // Escape is the menu's back; a pad's B is a player's own action once pads play, so it leaves
    // only while no pad player chooses here.
    bool back = engine::Input::GetKeyDown(engine::KeyCode::Escape);
    if (!back && controllerMode == ControllerMode::Keyboard && Controller::IsEnabled()) {
        const Controller* focus = Controller::Instance();
        const PadController* pad = focus ? focus->pad() : nullptr;
        back = pad && pad->isPressed(ControllerButtons::BUTB);
    }
    if (back && InLobby()) {
        // With a popup up (the battery refill) back closes the popup, as in the menu.
        PopupManager* popups = PopupManager::Instance();
        if (popups && popups->IsShowingPopUp()) {
            popups->HideActualPopupByTappingElsewhere();
        } else {
            OnQuitLobby();
        }
    }
}

// ---- control mode and player count

void LocalLobbyController::OnChooseKeyboardControls() {
    // The choice can be made once. Later clicks, or one that arrives after the gamepad button,
    // change nothing.
    if (!choosingControls) {
        return;
    }
    Play(Sound::Click);
    // Pads must not join a keyboard game, where all players are made by InitKeyboardPlayerMode.
    if (engine::PlayerInputManager* manager = playerInputManager.Get()) {
        manager->DisableJoining();
    }
    // Releases the first wait in IE_Start. The coroutine resumes only at a frame's end, so it
    // already sees the mode set on the next line.
    choosingControls = false;
    controllerMode = ControllerMode::Keyboard;
    // Tiles react to clicks only in keyboard mode. InitKeyboardPlayerMode does the same again for
    // the return from a match, which does not pass through here.
    for (int team = 0; team < 2; ++team) {
        for (const auto& tile : TeamTiles(team)) {
            if (tile) {
                tile->SetClickable(true);
            }
        }
    }
}

void LocalLobbyController::OnChooseGamepadControls() {
    if (!choosingControls) {
        return;
    }
    Play(Sound::Click);
    choosingControls = false;
    controllerMode = ControllerMode::Gamepad;
    // South confirms a player's car from now on: no control may hold the focus and take it too.
    Controller::SetSelectedObject(nullptr);
    // Players set aside by OnPlayerJoined move over in the order they joined. References whose
    // object is gone are dropped, and so are players beyond MAX_PLAYERS.
    for (const auto& pending : pendingPlayers) {
        if (LocalPlayer* player = pending.Get(); player && connectedPlayers.size() < MAX_PLAYERS) {
            connectedPlayers.push_back(pending);
        }
    }
    pendingPlayers.clear();
    RedrawPositions();
}

void LocalLobbyController::OnChooseTwoPlayerMode() {
    // Valid only between the two questions: after the controls are chosen and before a player
    // count is.
    if (!choosingMode || choosingControls) {
        return;
    }
    Play(Sound::Click);
    // Cleared first, so a second click cannot build the players again; it also releases the second
    // wait in IE_Start.
    choosingMode = false;
    InitKeyboardPlayerMode(2);
}

void LocalLobbyController::OnChooseFourPlayerMode() {
    if (!choosingMode || choosingControls) {
        return;
    }
    Play(Sound::Click);
    choosingMode = false;
    InitKeyboardPlayerMode(4);
}

void LocalLobbyController::SelectFocusOnScreen() {
    // Past the first question the focus follows the stage: the play button once it is visible, or
    // the two-player button while the count is open. Pad players get no focus at all, since their
    // buttons act on their own cards.
    if (!choosingControls) {
        if (controllerMode == ControllerMode::Keyboard && !choosingMode && playButton &&
            playButton->activeSelf()) {
            Controller::SetSelectedObject(playButton.Get());
        } else if (choosingMode && controllerMode == ControllerMode::Keyboard) {
            Controller::SetSelectedObject(twoPlayerModeButton.Get());
        }
        return;
    }
    // The first focus goes to the choice that fits the hardware: with no pad connected it is the
    // keyboard button, otherwise the gamepad one.
    Controller::SetSelectedObject(PadController::GamepadCount() <= 0 ? keyboardButton.Get()
                                                                     : gamepadButton.Get());
}

// ---- keyboard set-up

void LocalLobbyController::DestroyAllPlayers() {
    // Searches by type rather than through the lists, so players that were never added to a list
    // go as well.
    for (LocalPlayer* player : engine::Object::FindObjectsOfType<LocalPlayer>()) {
        engine::Object::Destroy(player->gameObject);
    }
    // Emptied by hand and at once, so that counts and positions are right for the players created
    // next.
    connectedPlayers.clear();
    pendingPlayers.clear();
    colorTeamPlayers = {};
    grayTeamPlayers = {};
}

// Builds a complete keyboard game in one go: players, alternating teams, shown tiles and a preset
// choice that is already confirmed. It can therefore be started by the play button without any
// further step.
void LocalLobbyController::InitKeyboardPlayerMode(int count) {
    // The old players' indices are free at once, so the new ones are numbered 0 .. count-1.
    DestroyAllPlayers();
    for (int i = 0; i < count; ++i) {
        engine::GameObject* object = engine::Object::Instantiate(localPlayerPrefab.name);
        LocalPlayer* player = object ? object->GetComponent<LocalPlayer>() : nullptr;
        if (!player) {
            // A broken template costs that one player and an error in the log; the loop goes on
            // and the object it made is removed.
            engine::Log::Error("LocalLobbyController: the player template \"{}\" makes no LocalPlayer",
                               localPlayerPrefab.name);
            if (object) {
                engine::Object::Destroy(object);
            }
            continue;
        }
        player->UseKeyboardShare();
        connectedPlayers.emplace_back(player);
    }
    // A loop of its own, because SelectTeam refuses to act while there is only one player. Within
    // the first loop the first player would be left without a team.
    for (int i = 0; i < PlayerCount(); ++i) {
        LocalPlayer* player = PlayerAt(i);
        // Even positions join the colour team, odd ones the gray team. With four players,
        // positions 0, 1, 2 and 3 get cards 0, 2, 1 and 3.
        SelectTeam(*player, i % 2 == 0, false, true);
        // After SelectTeam, which has just switched the player to "CarSelector"; keyboard players
        // choose by clicking and need no map of their own.
        SwitchMap(*player, "Blocked");
        player->selectedCarIndex = SavedCar();
    }
    for (const auto& container : powerUpContainers) {
        Show(container.Get(), true);
    }
    // The preset: CopFreezer and Micromachine, the first two tiles of each team.
    const PowerUpType preset[2] = {PowerUpType::CopFreezer, PowerUpType::Micromachine};
    for (int team = 0; team < 2; ++team) {
        for (int k = 0; k < 2; ++k) {
            const int slot = FirstSlot(team) + k;
            // The tile index and the kind are stored separately, so availablePowerUps has to begin
            // with the two preset kinds in the same order. Otherwise the tile shown as chosen
            // would differ from the power-up handed to the match.
            powerUpsSelection[static_cast<size_t>(slot)] = k;
            powerUpsChecked[static_cast<size_t>(slot)] = true;
            confirmedPU[static_cast<size_t>(slot)] = preset[k];
            LocalPlayer* framer = TeamPlaces(team)[static_cast<size_t>(k)].Get();
            // In a two-player game each team has one player, who then frames both tiles in its own
            // colour.
            if (!framer) {
                framer = TeamPlaces(team)[0].Get();
            }
            if (LobbyPowerUpItem* tile = Tile(team, k)) {
                // First the frame, then the check: SetSelected shows the arrows and SetChecked
                // hides them again.
                tile->SetSelected(true, framer ? framer->PlayerColor() : engine::Color::white);
                tile->SetChecked(true);
            }
            if (framer && k == 0) {
                framer->selectedIndex = 0;
            }
        }
    }
    // Positions 0 and 1 act for the colour and the gray team when tiles are clicked, so they start
    // on the first slot of their own team, which is 0 and 2.
    if (LocalPlayer* first = PlayerAt(0)) {
        first->SetControllingPUIndex(0);
    }
    if (LocalPlayer* second = PlayerAt(1)) {
        second->SetControllingPUIndex(2);
    }
    Show(playButton.Get(), true);
    Controller::SetSelectedObject(playButton.Get());
    for (int team = 0; team < 2; ++team) {
        for (const auto& tile : TeamTiles(team)) {
            if (tile) {
                tile->SetClickable(true);
            }
        }
    }
    RedrawPositions();
}

// ---- joining, leaving, teams

void LocalLobbyController::OnPlayerJoined(engine::PlayerInput& input) {
    // Once everyone is ready the group is fixed, and a late join is not taken in.
    if (allReady || !input.gameObject) {
        return;
    }
    LocalPlayer* player = input.gameObject->GetComponent<LocalPlayer>();
    // An object without a LocalPlayer and a player already listed are not added, so a repeated
    // event cannot give one player two positions.
    if (!player || PositionOf(*player) >= 0 ||
        std::any_of(pendingPlayers.begin(), pendingPlayers.end(),
                    [&](const auto& p) { return p.Get() == player; })) {
        CheckGamepads();
        return;
    }
    if (controllerMode == ControllerMode::Keyboard) {
        // Kept apart from connectedPlayers while the mode is Keyboard; OnChooseGamepadControls
        // takes these players over.
        if (pendingPlayers.size() < MAX_PLAYERS) {
            pendingPlayers.emplace_back(player);
        }
    } else if (PlayerCount() < PadController::mMAXCONTROLLERS) {
        // The player's position is its place in this list, which gives the number on its card and
        // the index of its team selector.
        SwitchMap(*player, "TeamSelector");
        connectedPlayers.emplace_back(player);
        // Before the redraw, because a third player ends the power-up choice of those who were
        // alone in their team.
        RealignLoneChoices();
        RedrawPositions();
    }
    CheckGamepads();
}

void LocalLobbyController::OnPlayerLeft(engine::PlayerInput& input) {
    LocalPlayer* player = input.gameObject ? input.gameObject->GetComponent<LocalPlayer>() : nullptr;
    // Also clears out references whose player no longer exists.
    pendingPlayers.erase(std::remove_if(pendingPlayers.begin(), pendingPlayers.end(),
                                        [&](const auto& p) { return !p.Get() || p.Get() == player; }),
                         pendingPlayers.end());
    const int position = player ? PositionOf(*player) : -1;
    if (position < 0) {
        return;
    }
    // Only the leaver's own card goes; its teammate chooses again as after a team change.
    if (UiCarSelector* card = CardOf(*player)) {
        card->SetSelectionLockedState(false);
        Show(card->gameObject, false);
    }
    const int team = player->teamID;
    RemoveFromTeam(*player);
    // Everyone behind the leaver moves up: if position 1 of three leaves, the former P3 becomes
    // P2. RedrawPositions below renames the cards to match.
    connectedPlayers.erase(connectedPlayers.begin() + position);
    if (team >= 0) {
        // Runs after the erase, so the player count that decides how the teammate goes on no
        // longer includes the leaver.
        TeammateLostPartner(team);
    }
    RealignLoneChoices();
    // The leaver's team has lost its confirmed slots, so in gamepad mode this drops the ready
    // flag.
    CheckAllReady();
    RedrawPositions();
    CheckGamepads();
}

void LocalLobbyController::RemoveFromTeam(LocalPlayer& player) {
    // Empties the place only; teamID stays as it was, and a caller whose player remains in the
    // lobby has to reset it.
    for (int team = 0; team < 2; ++team) {
        for (auto& place : TeamPlaces(team)) {
            if (place.Get() == &player) {
                place = engine::Ref<LocalPlayer>();
            }
        }
    }
}

void LocalLobbyController::TeammateLostPartner(int team) {
    auto& places = TeamPlaces(team);
    // At most one is left here, in either place, since the leaver's place has already been
    // emptied.
    LocalPlayer* mate = places[0].Get() ? places[0].Get() : places[1].Get();
    if (!mate) {
        SetTeamTilesShown(team, false);
        ClearTeamChoice(team, true);
        return;
    }
    // What the pair had chosen is theirs no more: the one left starts its choice afresh.
    ClearTeamChoice(team, true);
    SetTeamTilesShown(team, false);
    // Swaps the two slots within a team: 0 with 1 and 2 with 3. The clamp keeps an unset or stray
    // index inside the table.
    static constexpr int exchange[4] = {1, 0, 3, 2};
    mate->SetControllingPUIndex(exchange[std::clamp(mate->ControllingPUIndex(), 0, 3)]);
    const std::string& map = mate->PlayerInput() ? mate->PlayerInput()->currentActionMap() : std::string();
    // Choosing power-ups depends on who else is in the team, so that stage is left first and
    // entered anew below if it still applies.
    if (map == "PUSelector") {
        SwitchMap(*mate, "CarSelector");
    }
    UiCarSelector* card = CardOf(*mate);
    // With its car still locked the teammate may go straight on. SelectPU opens the tiles only if
    // exactly two players remain; with three it finds no second card and returns, and the player
    // waits.
    if (card && card->lockedSelection()) {
        SelectPU(*mate);
    }
}

void LocalLobbyController::RealignLoneChoices() {
    // Teams are left alone once the start is under way; keyboard teams do not depend on joins at
    // all.
    if (controllerMode != ControllerMode::Gamepad || allReady || inputsBlocked) {
        return;
    }
    for (int team = 0; team < 2; ++team) {
        auto& places = TeamPlaces(team);
        LocalPlayer* lone = places[0].Get() ? places[0].Get() : places[1].Get();
        // Only teams with exactly one player are looked at.
        if (!lone || TeamFull(team)) {
            continue;
        }
        const engine::PlayerInput* input = lone->PlayerInput();
        const bool choosing = input && input->currentActionMap() == "PUSelector";
        const UiCarSelector* card = CardOf(*lone);
        // Suppose one player in each team is choosing power-ups. A third join makes the count 3,
        // so neither is alone any more and both close their tiles; if the third leaves again, the
        // count is 2 and both reopen, as their cards are still locked.
        if (Alone(*lone)) {
            if (!choosing && card && card->lockedSelection()) {
                SelectPU(*lone);
            }
        } else if (choosing) {
            // A third player: the lone player waits with its locked card for a teammate, and what
            // it chose alone no longer counts towards the start.
            ClearTeamChoice(team, true);
            SetTeamTilesShown(team, false);
            SwitchMap(*lone, "CarSelector");
        }
    }
}

void LocalLobbyController::OnPlayerSelectColorTeam(LocalPlayer& player) {
    // A team can be chosen by a listed player without one, with at least two players present and
    // while CheckGamepads has not closed the team.
    if (inputsBlocked || blockedColorTeamJoin || PlayerCount() <= 1 || PositionOf(player) < 0 ||
        player.teamID >= 0) {
        return;
    }
    SelectTeam(player, true, true, false);
}

void LocalLobbyController::OnPlayerSelectGrayTeam(LocalPlayer& player) {
    if (inputsBlocked || blockedGrayTeamJoin || PlayerCount() <= 1 || PositionOf(player) < 0 ||
        player.teamID >= 0) {
        return;
    }
    SelectTeam(player, false, true, false);
}

// Gives a player the next place in a team and the card that belongs to it, then opens the car
// choice. The keyboard set-up calls it muted and without the ready check; pad players reach it
// through the two team messages.
void LocalLobbyController::SelectTeam(LocalPlayer& player, bool colorTeam, bool showReadyCheck,
                                      bool muteClick) {
    const int position = PositionOf(player);
    if (PlayerCount() <= 1 || position < 0) {
        CheckGamepads();
        return;
    }
    if (!muteClick) {
        Play(Sound::Click);
    }
    const int team = colorTeam ? 0 : 1;
    auto& places = TeamPlaces(team);
    // Takes the first place if it is free, otherwise the second without testing it. The callers
    // have to make sure that the team has room.
    const int place = places[0].Get() ? 1 : 0;
    places[static_cast<size_t>(place)] = &player;
    player.teamID = team;
    // Cards 0 and 1 belong to the colour team, 2 and 3 to the gray one: the gray team's second
    // place gets card 3.
    const int cardIndex = place + (colorTeam ? 0 : 2);
    connectedPlayersTeamIndex[static_cast<size_t>(position)] = cardIndex;
    ShowTeamSelector(position, false);
    SwitchMap(player, "CarSelector");
    if (UiCarSelector* card = At(carSelectors, cardIndex)) {
        Show(card->gameObject, true);
        // The card shows a number counted from 1, so position 0 becomes "P1".
        card->InitAsSelector(SavedCar(), -2, "P" + std::to_string(position + 1), 0);
        card->SetSelectionLockedState(false);
        if (engine::ui::Text* nick = card->textNickname.Get()) {
            nick->color = player.PlayerColor();
        }
        card->localPlayer = player.gameObject;
        card->SetReadyCheckVisible(showReadyCheck);
    }
    // After the card has been shown, because CheckGamepads judges how full a team is by the
    // visible cards.
    CheckGamepads();
}

void LocalLobbyController::CheckGamepads() {
    // The warning, the selectors' visibility and the closed teams concern pad players only, and
    // only after the controls are chosen.
    if (!playerInputManager.Get() || choosingControls || controllerMode == ControllerMode::Keyboard) {
        return;
    }
    const int n = PlayerCount();
    Show(gamepadWarning.Get(), n < 2);
    int shownCards = 0;
    bool shown[4] = {};
    // Counts visible cards rather than team places, so callers have to show or hide a card before
    // they call this.
    for (int i = 0; i < 4; ++i) {
        UiCarSelector* card = At(carSelectors, i);
        shown[i] = card && card->gameObject->activeSelf();
        shownCards += shown[i] ? 1 : 0;
    }
    if (engine::ui::CanvasGroup* group = teamSelectorCanvasGroup.Get()) {
        // The selectors vanish when there are too few players to choose teams, and again when each
        // player has a card. With three players and two cards they stay visible for the third.
        group->alpha = n < 2 || (shownCards > 0 && shownCards == n) ? 0.0f : 1.0f;
    }
    blockedColorTeamJoin = false;
    blockedGrayTeamJoin = false;
    if (n == 2 && shownCards <= 1) {
        // Two players always play one against one.
        blockedColorTeamJoin = shown[0] || shown[1];
        blockedGrayTeamJoin = shown[2] || shown[3];
    } else if (n > 2) {
        // With three or four players a team closes when both of its cards are taken, which can end
        // in two against one.
        blockedColorTeamJoin = shown[0] && shown[1];
        blockedGrayTeamJoin = shown[2] && shown[3];
    }
    // The left marks stand for the colour team, the right ones for the gray team; a closed team
    // loses its marks.
    for (const auto& mark : teamSelectorsLeft) {
        Show(mark.Get(), !blockedColorTeamJoin);
    }
    for (const auto& mark : teamSelectorsRight) {
        Show(mark.Get(), !blockedGrayTeamJoin);
    }
    updateColorsDelayed = true;
}

void LocalLobbyController::RedrawPositions() {
    // Selectors, labels, disconnect marks, card names and the card table follow the connected list.
    for (int i = 0; i < MAX_PLAYERS; ++i) {
        LocalPlayer* player = PlayerAt(i);
        // A selector shows for a pad player who has no team yet; positions without a player hide
        // theirs.
        const bool choosingTeam = player && player->teamID < 0 && controllerMode == ControllerMode::Gamepad;
        ShowTeamSelector(i, choosingTeam);
        if (engine::ui::Text* label = At(teamSelectorText, i); label && player) {
            label->color = player->PlayerColor();
        }
        if (engine::GameObject* selector = At(teamSelectors, i)) {
            // Read again from the device state, because the player at this position may have
            // changed since the mark was last set.
            if (engine::Transform* mark = selector->transform->Find("BG/Disconnect")) {
                const engine::PlayerInput* input = player ? player->PlayerInput() : nullptr;
                if (auto* image = mark->gameObject->GetComponent<engine::ui::Image>()) {
                    image->enabled = input && input->hasMissingDevice();
                }
            }
        }
        if (player && player->teamID >= 0) {
            if (UiCarSelector* card = CardOf(*player)) {
                // CardOf takes its card from carSelectors, so the search finds it and the distance
                // is its index there.
                connectedPlayersTeamIndex[static_cast<size_t>(i)] =
                    static_cast<int>(std::find_if(carSelectors.begin(), carSelectors.end(),
                                                  [&](const auto& c) { return c.Get() == card; }) -
                                     carSelectors.begin());
                // Names follow positions, so they change when somebody further up the list has
                // left.
                card->nickname = "P" + std::to_string(i + 1);
                if (engine::ui::Text* nick = card->textNickname.Get()) {
                    nick->text = card->nickname;
                    nick->color = player->PlayerColor();
                }
                card->localPlayer = player->gameObject;
            }
        }
    }
    updateColorsDelayed = true;
}

void LocalLobbyController::ShowTeamSelector(int position, bool shown) {
    Show(At(teamSelectors, position), shown);
}

// ---- colours, devices, quitting

engine::Color LocalLobbyController::GetPlayerColor(LocalPlayer&) {
    // Refilled only when used up, so a colour comes back after all the others have been given out.
    // With four colours, the fifth player to wake gets the first one again.
    if (poolColors.empty()) {
        poolColors = availableColors;
    }
    if (poolColors.empty()) {
        // No colours are authored: front() on an empty list would be undefined, so white is used.
        return engine::Color::white;
    }
    const engine::Color color = poolColors.front();
    poolColors.erase(poolColors.begin());
    return color;
}

void LocalLobbyController::PlayerDeviceLost(LocalPlayer& player) {
    // A player that is not in the list has position -1, which gives no selector and ends in no
    // change.
    const int position = PositionOf(player);
    engine::GameObject* selector = At(teamSelectors, position);
    engine::Transform* mark = selector ? selector->transform->Find("BG/Disconnect") : nullptr;
    if (auto* image = mark ? mark->gameObject->GetComponent<engine::ui::Image>() : nullptr) {
        image->enabled = true;
    }
}

void LocalLobbyController::PlayerDeviceRegained(LocalPlayer& player) {
    const int position = PositionOf(player);
    engine::GameObject* selector = At(teamSelectors, position);
    engine::Transform* mark = selector ? selector->transform->Find("BG/Disconnect") : nullptr;
    if (auto* image = mark ? mark->gameObject->GetComponent<engine::ui::Image>() : nullptr) {
        image->enabled = false;
    }
}

void LocalLobbyController::OnQuitLobby() {
    // After the start has been paid for there is no way back, and a second quit while the menu
    // loads is ignored.
    if (inputsBlocked || leaving) {
        return;
    }
    leaving = true;
    // The overlay survives scene loads, so it would follow into the menu if it were not destroyed
    // here.
    if (MPLoading* overlay = MPLoading::Instance()) {
        engine::Object::Destroy(overlay->gameObject);
    }
    if (LocalMultiplayerSettings* carrier = LocalMultiplayerSettings::Instance()) {
        // Quitting ends the group, so the next one starts with no wins.
        carrier->ResetWins();
    }
    // Removes this component only, not its object; the call then goes on to load the menu.
    engine::Object::Destroy(this);
    if (UiLoader* loader = UiLoader::Instance()) {
        loader->LoadMenu(Screens::MainMenu);
    }
}

// ---- tiles and slots

void LocalLobbyController::BuildTiles() {
    // Each team gets its own tile per available kind, in the same order. Slots store positions in
    // these lists, not kinds, so the lists must not be reordered while a choice is held.
    for (int team = 0; team < 2; ++team) {
        TeamTiles(team).clear();
        engine::Transform* parent = At(powerUpItemLists, team);
        // A team without a container or template keeps an empty list; the power-up methods then
        // find no tile and do nothing.
        if (!parent || lobbyPUItemPrefab.empty()) {
            continue;
        }
        for (PowerUpType kind : availablePowerUps) {
            engine::GameObject* object = engine::Object::Instantiate(lobbyPUItemPrefab.name, parent);
            LobbyPowerUpItem* tile = object ? object->GetComponent<LobbyPowerUpItem>() : nullptr;
            if (!tile) {
                engine::Log::Error("LocalLobbyController: the tile template \"{}\" makes no LobbyPowerUpItem",
                                   lobbyPUItemPrefab.name);
                if (object) {
                    engine::Object::Destroy(object);
                }
                continue;
            }
            object->transform->SetLocalPosition(engine::Vector3(0, 0, 0));
            object->transform->SetLocalRotation(engine::Quaternion::identity);
            tile->SetPuType(kind);
            // Takes the check mark and the arrows off the fresh tile, whatever the template shows.
            tile->SetChecked(false);
            TeamTiles(team).emplace_back(tile);
        }
    }
}

// In an empty slot the tile index is -1, the check is false and the kind is PowerUpType::Count.
void LocalLobbyController::ClearSlots() {
    powerUpsSelection = {-1, -1, -1, -1};
    powerUpsChecked = {};
    confirmedPU = {PowerUpType::Count, PowerUpType::Count, PowerUpType::Count, PowerUpType::Count};
}

std::array<engine::Ref<LocalPlayer>, 2>& LocalLobbyController::TeamPlaces(int team) {
    // Team 0 is the colour team and any other value counts as gray, so callers have to rule out a
    // teamID of -1 first.
    return team == 0 ? colorTeamPlayers : grayTeamPlayers;
}

std::vector<engine::Ref<LobbyPowerUpItem>>& LocalLobbyController::TeamTiles(int team) {
    return team == 0 ? colorTeamPowerUps : grayTeamPowerUps;
}

LobbyPowerUpItem* LocalLobbyController::Tile(int team, int index) {
    // Null for the index -1 of an empty slot, which is how the callers tell that nothing is
    // selected.
    return At(TeamTiles(team), index);
}

int LocalLobbyController::TileCount(int team) {
    return static_cast<int>(TeamTiles(team).size());
}

bool LocalLobbyController::TeamFull(int team) const {
    const auto& places = team == 0 ? colorTeamPlayers : grayTeamPlayers;
    return places[0].Get() && places[1].Get();
}

// True in a game of one against one. Such a player chooses both power-ups of its team, one after
// the other; with more players a lone one has to wait for a teammate.
bool LocalLobbyController::Alone(const LocalPlayer& player) const {
    return player.teamID >= 0 && !TeamFull(player.teamID) && PlayerCount() == 2;
}

bool LocalLobbyController::BothTeamSlotsConfirmed(int team) const {
    const int first = FirstSlot(team);
    return powerUpsChecked[static_cast<size_t>(first)] && powerUpsChecked[static_cast<size_t>(first + 1)];
}

void LocalLobbyController::SetTeamTilesShown(int team, bool shown) {
    Show(At(powerUpContainers, team), shown);
}

// Resets a team's frames, slots and framed indices together, as they must agree. With clearChecks
// false the check marks on the tiles are not touched, although the slots are emptied in either
// case.
void LocalLobbyController::ClearTeamChoice(int team, bool clearChecks) {
    for (const auto& tile : TeamTiles(team)) {
        if (tile) {
            tile->SetSelected(false, engine::Color::white);
            if (clearChecks) {
                tile->SetChecked(false);
            }
        }
    }
    const int first = FirstSlot(team);
    for (int slot = first; slot < first + 2; ++slot) {
        powerUpsSelection[static_cast<size_t>(slot)] = -1;
        powerUpsChecked[static_cast<size_t>(slot)] = false;
        confirmedPU[static_cast<size_t>(slot)] = PowerUpType::Count;
    }
    for (LocalPlayer* player : {TeamPlaces(team)[0].Get(), TeamPlaces(team)[1].Get()}) {
        if (player) {
            // Otherwise a later Unframe would work on a tile that is no longer the player's.
            player->selectedIndex = -1;
        }
    }
}

// Finds the first tile that neither slot of the team holds. If the first slot holds tile 0 and the
// second is empty, the result is 1. When each tile is taken or there is none, it returns 0, so the
// result is not proof of a free tile.
int LocalLobbyController::GetFirstUnselectedPU(int slot) {
    const int team = TeamOfSlot(slot);
    const int first = FirstSlot(team);
    const int a = powerUpsSelection[static_cast<size_t>(first)];
    const int b = powerUpsSelection[static_cast<size_t>(first + 1)];
    for (int i = 0; i < TileCount(team); ++i) {
        if (i != a && i != b) {
            return i;
        }
    }
    return 0;
}

// Frames the new tile only. Whoever moves a slot has to take the frame off the old tile before, as
// MovePU does with Unframe.
void LocalLobbyController::SelectPUIndex(int slot, int index, const LocalPlayer& player) {
    powerUpsSelection[static_cast<size_t>(slot)] = index;
    if (LobbyPowerUpItem* tile = Tile(TeamOfSlot(slot), index)) {
        tile->SetSelected(true, player.PlayerColor());
    }
}

void LocalLobbyController::Frame(LocalPlayer& player, int index) {
    // Just remembers the index; the visible frame comes from SelectPUIndex, so the two are called
    // together.
    player.selectedIndex = index;
}

void LocalLobbyController::Unframe(LocalPlayer& player) {
    if (player.teamID < 0) {
        return;
    }
    // With nothing framed the index is -1, no tile is found and only the reset below takes effect.
    if (LobbyPowerUpItem* tile = Tile(player.teamID, player.selectedIndex)) {
        tile->SetSelected(false, player.PlayerColor());
    }
    player.selectedIndex = -1;
}

// Opens the power-up choice if the team is ready for it, and otherwise does nothing, so it can be
// called after any change to a card or team. A player alone in one against one starts on the
// team's first slot; a pair starts together, one slot each.
void LocalLobbyController::SelectPU(LocalPlayer& player) {
    const int team = player.teamID;
    if (team < 0) {
        return;
    }
    if (Alone(player)) {
        SetTeamTilesShown(team, true);
        SwitchMap(player, "PUSelector");
        const int slot = FirstSlot(team);
        player.SetControllingPUIndex(slot);
        // Skips a tile that one of the slots already holds, so both slots do not start on the same
        // one.
        const int index = GetFirstUnselectedPU(slot);
        SelectPUIndex(slot, index, player);
        Frame(player, index);
        return;
    }
    if (controllerMode != ControllerMode::Gamepad) {
        return;
    }
    auto& places = TeamPlaces(team);
    LocalPlayer* first = places[0].Get();
    LocalPlayer* second = places[1].Get();
    UiCarSelector* firstCard = first ? CardOf(*first) : nullptr;
    UiCarSelector* secondCard = second ? CardOf(*second) : nullptr;
    // Both cars have to be locked. The first confirmation of a pair stops here, and the second one
    // opens the tiles for both.
    if (!firstCard || !secondCard || !firstCard->lockedSelection() || !secondCard->lockedSelection()) {
        return;
    }
    // The pair starts from empty slots, so marks left from an earlier round have to go before the
    // tiles are shown.
    for (const auto& tile : TeamTiles(team)) {
        if (tile) {
            tile->SetSelected(false, engine::Color::white);
            tile->SetChecked(false);
        }
    }
    SetTeamTilesShown(team, true);
    const int slot = FirstSlot(team);
    for (int k = 0; k < 2; ++k) {
        powerUpsSelection[static_cast<size_t>(slot + k)] = -1;
        powerUpsChecked[static_cast<size_t>(slot + k)] = false;
        confirmedPU[static_cast<size_t>(slot + k)] = PowerUpType::Count;
    }
    LocalPlayer* pair[2] = {first, second};
    for (int k = 0; k < 2; ++k) {
        SwitchMap(*pair[k], "PUSelector");
        pair[k]->SetControllingPUIndex(slot + k);
        // The first player starts on tile 0 and the second on tile 1. With a single tile, min(1,
        // 0) puts both on tile 0, and an empty list gives 0 as well.
        const int index = std::min(k, std::max(TileCount(team) - 1, 0));
        SelectPUIndex(slot + k, index, *pair[k]);
        Frame(*pair[k], index);
    }
}

// ---- car choice

void LocalLobbyController::OnPlayerSelectCarLeft(LocalPlayer& player) {
    if (inputsBlocked) {
        return;
    }
    if (UiCarSelector* card = CardOf(player)) {
        card->ExecuteButtonLeft();
        // Read back after the step, because the card decides which car comes next.
        player.selectedCarIndex = card->CurrentCarIndex();
    }
}

void LocalLobbyController::OnPlayerSelectCarRight(LocalPlayer& player) {
    if (inputsBlocked) {
        return;
    }
    if (UiCarSelector* card = CardOf(player)) {
        card->ExecuteButtonRight();
        player.selectedCarIndex = card->CurrentCarIndex();
    }
}

void LocalLobbyController::OnPlayerConfirmCar(LocalPlayer& player) {
    UiCarSelector* card = CardOf(player);
    // A locked card has been confirmed already; confirming it again would restart the power-up
    // choice.
    if (inputsBlocked || !card || card->lockedSelection()) {
        return;
    }
    Play(Sound::TabToRide);
    // Locked before SelectPU, which reads the locks of both team cards.
    card->SetSelectionLockedState(true);
    player.selectedCarIndex = card->CurrentCarIndex();
    SelectPU(player);
}

void LocalLobbyController::OnPlayerChangeTeam(LocalPlayer& player) {
    UiCarSelector* card = CardOf(player);
    if (inputsBlocked || !card) {
        return;
    }
    Play(Sound::Click);
    // Works in two steps: the first press only unlocks the car, and the next one, with the card
    // unlocked, leaves the team.
    if (card->lockedSelection()) {
        card->SetSelectionLockedState(false);
        return;
    }
    // Kept in a local, because teamID is reset below while the team's tiles and the teammate are
    // still needed.
    const int team = player.teamID;
    const int position = PositionOf(player);
    SwitchMap(player, "TeamSelector");
    ShowTeamSelector(position, true);
    Show(card->gameObject, false);
    // After the card has been looked up and hidden, as CardOf no longer finds it once the place is
    // empty.
    RemoveFromTeam(player);
    player.teamID = -1;
    auto& places = TeamPlaces(team);
    LocalPlayer* mate = places[0].Get() ? places[0].Get() : places[1].Get();
    if (!mate) {
        SetTeamTilesShown(team, false);
    } else {
        static constexpr int exchange[4] = {1, 0, 3, 2};
        mate->SetControllingPUIndex(exchange[std::clamp(mate->ControllingPUIndex(), 0, 3)]);
        SelectPU(*mate);
    }
    // The hidden card changes which teams are open, so the selectors are worked out again at the
    // end.
    CheckGamepads();
}

void LocalLobbyController::OnPlayerCancelCar(LocalPlayer& player) {
    Play(Sound::Click);
    // Unlocking lets the player change the car and confirm it again, which leads back to SelectPU.
    if (UiCarSelector* card = CardOf(player)) {
        card->SetSelectionLockedState(false);
    }
    SwitchMap(player, "CarSelector");
    const int team = player.teamID;
    SetTeamTilesShown(team, false);
    ClearTeamChoice(team, false);
}

// ---- power-up choice

void LocalLobbyController::MovePU(LocalPlayer& player, int direction) {
    const int team = player.teamID;
    // Nothing moves once both of the team's slots are confirmed. Keyboard players choose by
    // clicking tiles instead.
    if (team < 0 || allReady || inputsBlocked || controllerMode == ControllerMode::Keyboard ||
        BothTeamSlotsConfirmed(team)) {
        return;
    }
    const int slot = std::clamp(player.ControllingPUIndex(), 0, 3);
    // A slot index that belongs to the other team is refused, so a stale index cannot change the
    // opponents' choice.
    if (TeamOfSlot(slot) != team) {
        return;
    }
    const bool confirmed = powerUpsChecked[static_cast<size_t>(slot)];
    // A confirmed slot stays fixed in a full team or with more than two players; it has to be
    // cancelled first.
    if (confirmed && (TeamFull(team) || PlayerCount() > 2)) {
        return;
    }
    const int count = TileCount(team);
    if (count == 0) {
        return;
    }
    Play(Sound::Click);
    const int current = powerUpsSelection[static_cast<size_t>(slot)];
    const int other = powerUpsSelection[static_cast<size_t>(OtherSlot(slot))];
    // One step with wrap-around. With five tiles, right from 4 gives 0 and left from 0 gives 4;
    // from the empty value -1, right starts at 0 and left at 4.
    auto step = [&](int from) {
        if (direction > 0) {
            return from < 0 || from + 1 >= count ? 0 : from + 1;
        }
        return from <= 0 ? count - 1 : from - 1;
    };
    int next = step(current);
    // Steps over the tile held by the team's other slot: from 1 with the other on 2, right lands
    // on 3. With two tiles the second step leads back to the start, and with one there is nothing
    // to step to.
    if (next == other && count > 1) {
        next = step(next);
    }
    // Takes the frame off the old tile before the slot is overwritten; a confirmed tile keeps its
    // frame.
    if (!confirmed) {
        Unframe(player);
    }
    SelectPUIndex(slot, next, player);
    Frame(player, next);
}

void LocalLobbyController::OnPlayerSelectPULeft(LocalPlayer& player) {
    MovePU(player, -1);
}

void LocalLobbyController::OnPlayerSelectPURight(LocalPlayer& player) {
    MovePU(player, 1);
}

// Stores the kind of the tile the slot points at and marks both tile and slot as confirmed. The
// selection has to be set before; a slot without a tile stays unconfirmed.
void LocalLobbyController::ConfirmSlot(int slot) {
    const int team = TeamOfSlot(slot);
    LobbyPowerUpItem* tile = Tile(team, powerUpsSelection[static_cast<size_t>(slot)]);
    if (!tile) {
        return;
    }
    tile->SetChecked(true);
    powerUpsChecked[static_cast<size_t>(slot)] = true;
    confirmedPU[static_cast<size_t>(slot)] = tile->PuType();
}

void LocalLobbyController::OnPlayerConfirmPU(LocalPlayer& player) {
    const int team = player.teamID;
    if (team < 0 || inputsBlocked) {
        return;
    }
    if (controllerMode == ControllerMode::Gamepad && (allReady || BothTeamSlotsConfirmed(team))) {
        return;
    }
    const int slot = std::clamp(player.ControllingPUIndex(), 0, 3);
    // The slot has to belong to the player's team, point at an existing tile and still be open.
    if (TeamOfSlot(slot) != team || !Tile(team, powerUpsSelection[static_cast<size_t>(slot)]) ||
        powerUpsChecked[static_cast<size_t>(slot)]) {
        return;
    }
    Play(Sound::Click);
    ConfirmSlot(slot);
    // A player alone goes on to the other slot. After confirming tile 0 in the first slot it takes
    // over the second, which starts on tile 1; confirming that one completes the team.
    if (controllerMode == ControllerMode::Gamepad && Alone(player)) {
        if (BothTeamSlotsConfirmed(team)) {
            CheckAllReady();
            return;
        }
        const int next = OtherSlot(slot);
        player.SetControllingPUIndex(next);
        const int index = GetFirstUnselectedPU(next);
        SelectPUIndex(next, index, player);
        Frame(player, index);
    }
    CheckAllReady();
}

void LocalLobbyController::OnPlayerSelectPU(LobbyPowerUpItem& tile) {
    if (inputsBlocked || controllerMode != ControllerMode::Keyboard) {
        return;
    }
    int team = -1;
    int index = -1;
    // Looks for the clicked tile by address, as the event carries no team or index. The outer loop
    // stops as soon as a team is found.
    for (int t = 0; t < 2 && team < 0; ++t) {
        for (int i = 0; i < TileCount(t); ++i) {
            if (Tile(t, i) == &tile) {
                team = t;
                index = i;
                break;
            }
        }
    }
    // The team number doubles as a position: InitKeyboardPlayerMode puts player 0 in the colour
    // team and player 1 in the gray one, and they act for their teams even with four players.
    LocalPlayer* player = team >= 0 ? PlayerAt(team) : nullptr;
    if (!player) {
        return;
    }
    int slot = std::clamp(player->ControllingPUIndex(), 0, 3);
    if (TeamOfSlot(slot) != team) {
        slot = FirstSlot(team);
    }
    // A tile the team already holds is ignored, so both slots cannot end up with the same
    // power-up.
    if (index == player->selectedIndex || index == powerUpsSelection[static_cast<size_t>(slot)] ||
        index == powerUpsSelection[static_cast<size_t>(OtherSlot(slot))]) {
        return;
    }
    // The slot's former tile gives up check and frame before its index is overwritten.
    if (LobbyPowerUpItem* old = Tile(team, powerUpsSelection[static_cast<size_t>(slot)])) {
        old->SetChecked(false);
        old->SetSelected(false, player->PlayerColor());
    }
    powerUpsChecked[static_cast<size_t>(slot)] = false;
    SelectPUIndex(slot, index, *player);
    Frame(*player, index);
    Play(Sound::Click);
    ConfirmSlot(slot);
    // The next click goes to the other slot, so clicks replace the choices in turn. From the
    // preset tiles 0 and 1, clicking 2 and then 3 leaves 2 in the first slot and 3 in the second.
    player->SetControllingPUIndex(OtherSlot(slot));
}

void LocalLobbyController::OnPlayerCancelPU(LocalPlayer& player) {
    const int team = player.teamID;
    if (team < 0 || allReady || inputsBlocked) {
        return;
    }
    const int slot = std::clamp(player.ControllingPUIndex(), 0, 3);
    const int first = FirstSlot(team);
    const bool noneConfirmed =
        !powerUpsChecked[static_cast<size_t>(first)] && !powerUpsChecked[static_cast<size_t>(first + 1)];
    const bool confirmed = powerUpsChecked[static_cast<size_t>(slot)];
    // With nothing confirmed to take back, cancel leaves the power-ups and returns to the car. In
    // a full team a player whose own slot is open goes back too, as the confirmed slot belongs to
    // the teammate.
    if (noneConfirmed || (TeamFull(team) && !confirmed)) {
        OnPlayerCancelCar(player);
        return;
    }
    Play(Sound::Click);
    LobbyPowerUpItem* tile = Tile(team, powerUpsSelection[static_cast<size_t>(slot)]);
    if (tile) {
        tile->SetChecked(false);
    }
    if (confirmed) {
        powerUpsChecked[static_cast<size_t>(slot)] = false;
        confirmedPU[static_cast<size_t>(slot)] = PowerUpType::Count;
        if (tile) {
            // SetChecked has just hidden the arrows; selecting the tile again brings them back, as
            // the slot can be moved once more.
            tile->SetSelected(true, player.PlayerColor());
        }
        return;
    }
    // Alone on the second slot after confirming the first: back to the first.
    if (tile) {
        tile->SetSelected(false, player.PlayerColor());
    }
    // If tile 1 was confirmed in the first slot and the second is on tile 0, the second slot
    // becomes empty and the player returns to tile 1, which is framed but no longer checked.
    powerUpsSelection[static_cast<size_t>(slot)] = -1;
    const int back = OtherSlot(slot);
    player.SetControllingPUIndex(back);
    const int backIndex = powerUpsSelection[static_cast<size_t>(back)];
    if (LobbyPowerUpItem* backTile = Tile(team, backIndex)) {
        // Unchecked first and selected after, so that the arrows are visible at the end.
        backTile->SetChecked(false);
        backTile->SetSelected(true, player.PlayerColor());
    }
    powerUpsChecked[static_cast<size_t>(back)] = false;
    confirmedPU[static_cast<size_t>(back)] = PowerUpType::Count;
    Frame(player, backIndex);
}

// ---- ready, paying and starting

void LocalLobbyController::CheckAllReady() {
    // Keyboard slots are confirmed from the preset on, so that mode starts by the play button and
    // not from here.
    if (controllerMode == ControllerMode::Keyboard) {
        return;
    }
    const bool ready = BothTeamSlotsConfirmed(0) && BothTeamSlotsConfirmed(1);
    if (!ready) {
        allReady = false;
        return;
    }
    // The start has already been triggered for this set of choices.
    if (allReady) {
        return;
    }
    // Without a battery allReady stays false, so the players can still cancel, and a later check
    // tries again.
    if (!HasBattery()) {
        RefuseStart();
        return;
    }
    allReady = true;
    StartLobby();
}

// False without GameSettings too, so a lobby opened on its own cannot start a match.
bool LocalLobbyController::HasBattery() const {
    const GameSettings* hub = GameSettings::Instance();
    return hub && (hub->data.battery > 0 || hub->UnlimitedBatteries());
}

void LocalLobbyController::RefuseStart() {
    Play(Sound::NoBatts);
    if (PopupManager* popups = PopupManager::Instance()) {
        popups->ShowEnergyRefillPopup(true);
    }
}

void LocalLobbyController::OnPlayClicked() {
    // Pad players start through CheckAllReady, and the keyboard has to have its player count
    // first.
    if (inputsBlocked || controllerMode != ControllerMode::Keyboard || choosingMode) {
        return;
    }
    if (!HasBattery()) {
        RefuseStart();
        return;
    }
    StartLobby();
}

void LocalLobbyController::StartLobby() {
    // Once only: a second click or ready change while the first start runs pays nothing more.
    if (inputsBlocked) {
        return;
    }
    GameSettings* hub = GameSettings::Instance();
    if (hub) {
        // Paid before UpdateBattery below, so the counter shows the amount that is left.
        hub->UseBattery();
    }
    UpdateBattery();
    if (hub && !hub->UnlimitedBatteries()) {
        Show(decreaseBattery.Get(), true);
    }
    if (LocalMultiplayerSettings* carrier = LocalMultiplayerSettings::Instance()) {
        // Only players that still exist are handed over, in position order.
        std::vector<engine::Ref<LocalPlayer>> players;
        for (const auto& player : connectedPlayers) {
            if (player.Get()) {
                players.push_back(player);
            }
        }
        carrier->SetLocalPlayers(std::move(players));
        carrier->SetPowerUps(confirmedPU);
        carrier->SetControllerMode(controllerMode);
    }
    // Quitting, team, car and power-up changes all test inputsBlocked, so what the carrier has
    // received stays what the lobby shows.
    BlockInputs();
    Play(Sound::TabToRide);
    Show(playButton.Get(), false);
    StartCoroutine("IE_StartCountdown", IE_StartCountdown());
}

void LocalLobbyController::BlockInputs() {
    inputsBlocked = true;
    for (const auto& player : connectedPlayers) {
        // The flag stops the lobby's own handlers; switching the map also keeps the players'
        // buttons from acting as lobby actions.
        if (LocalPlayer* p = player.Get()) {
            SwitchMap(*p, "Blocked");
        }
    }
}

engine::Routine LocalLobbyController::IE_StartCountdown() {
    // Every text and beep of the count is worked out first, in float as the count runs.
    const std::string format = engine::Localization::GetTranslation("LOCALTIMER");
    const engine::Culture& invariant = engine::Culture::Invariant();
    auto text = [&](float t) {
        return engine::Format::Composite(format, engine::FormatNumber(t, "F1", invariant));
    };
    countdownTexts.clear();
    std::vector<bool> beeps;
    // The first entry is the full time and has no beep, so texts and beeps keep the same length
    // and share one index.
    countdownTexts.push_back(text(timerSeconds));
    beeps.push_back(false);
    float t = timerSeconds;
    int lastWhole = static_cast<int>(t);
    while (t > 0.1f) {
        t -= 0.1f;
        bool beep = false;
        // Beeps when the whole part drops by one. From 3.0 the first step to 2.9 changes it from 3
        // to 2 and beeps at once; the next beeps follow as it falls to 1 and to 0.
        if (static_cast<int>(t) == lastWhole - 1) {
            lastWhole = static_cast<int>(t);
            beep = true;
        }
        countdownTexts.push_back(text(t));
        beeps.push_back(beep);
    }
    Show(timerObject.Get(), true);
    for (size_t i = 0; i < countdownTexts.size(); ++i) {
        if (engine::ui::Text* shown = timerText.Get()) {
            shown->text = countdownTexts[i];
        }
        if (beeps[i]) {
            Play(Sound::MpLockCounting);
        }
        co_await engine::WaitForSeconds{0.1f};
    }
    if (MPLoading* overlay = MPLoading::Instance()) {
        // Set before FadeIn, and called only when the overlay is opaque, so the change of scene
        // happens behind it.
        overlay->onFadeIn = [this] { StartGame(); };
        overlay->FadeIn();
    } else {
        engine::Log::Error("LocalLobbyController: no loading overlay in the lobby; the map loads uncovered");
        StartGame();
    }
}

void LocalLobbyController::StartGame() {
    // A set chosenMap is used as it is; otherwise a number is drawn, and 3, for instance, gives
    // "MP_03". The name is kept in startedMap.
    startedMap = chosenMap.empty() ? "MP_0" + std::to_string(engine::Random::Range(1, 6)) : chosenMap;
    if (GameSettings* hub = GameSettings::Instance()) {
        hub->LoadLevel(true, startedMap, true);
    }
}

// ---- battery

void LocalLobbyController::UpdateBattery() {
    if (GameSettings* hub = GameSettings::Instance()) {
        // Gives a text such as "3 / 5". Without GameSettings the last text stays and is written
        // again.
        batteryText = std::to_string(static_cast<int>(hub->data.battery)) + " / " +
                      std::to_string(static_cast<int>(hub->data.maxBattery));
    }
    if (engine::ui::Text* value = batteryValue.Get()) {
        value->text = batteryText;
    }
    if (UiMainBar* bar = uiMainBar.Get()) {
        bar->UpdateBattery();
    }
}

void LocalLobbyController::SetBatteryTextColor(float seconds, engine::Color color) {
    if (engine::ui::Text* value = batteryValue.Get()) {
        value->color = color;
        // The colour is temporary: the coroutine sets the text back to white, whatever colour it
        // had before.
        StartCoroutine("IE_BatteryTextColor", IE_BatteryTextColor(seconds));
    }
}

engine::Routine LocalLobbyController::IE_BatteryTextColor(float seconds) {
    co_await engine::WaitForSeconds{seconds};
    // Looked up again after the wait, since the label may have gone in the meantime.
    if (engine::ui::Text* value = batteryValue.Get()) {
        value->color = engine::Color::white;
    }
}

void LocalLobbyController::SetBatteryVisibility(bool visible) {
    Show(batteryObject.Get(), visible);
}

// ---- look-ups

LocalPlayer* LocalLobbyController::PlayerAt(int position) const {
    // Null for a position outside the list and for a player that no longer exists.
    return At(connectedPlayers, position);
}

// Counts the living players, so the result can be smaller than the list while it still holds
// references to destroyed ones.
int LocalLobbyController::PlayerCount() const {
    return static_cast<int>(std::count_if(connectedPlayers.begin(), connectedPlayers.end(),
                                          [](const auto& p) { return p.Get(); }));
}

int LocalLobbyController::PositionOf(const LocalPlayer& player) const {
    for (size_t i = 0; i < connectedPlayers.size(); ++i) {
        if (connectedPlayers[i].Get() == &player) {
            return static_cast<int>(i);
        }
    }
    // Not in the lobby's list; as an index for At this leads to null.
    return -1;
}

// Finds the card through the player's place in its team, so it needs both teamID and the team
// table. It gives null for a player without a team or one already taken out of the table.
UiCarSelector* LocalLobbyController::CardOf(const LocalPlayer& player) const {
    if (player.teamID < 0 || player.teamID > 1) {
        return nullptr;
    }
    const auto& places = player.teamID == 0 ? colorTeamPlayers : grayTeamPlayers;
    for (int place = 0; place < 2; ++place) {
        if (places[static_cast<size_t>(place)].Get() == &player) {
            return At(carSelectors, place + (player.teamID == 0 ? 0 : 2));
        }
    }
    return nullptr;
}

void LocalLobbyController::Show(engine::GameObject* object, bool shown) {
    // Accepts null, so callers can pass optional objects directly, and leaves an object alone that
    // already has the wanted state.
    if (object && object->activeSelf() != shown) {
        object->SetActive(shown);
    }
}

} // namespace quillory
