#pragma once

#include "engine/core/Color.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/TemplateRef.h"
#include "game/core/ControllerMode.h"
#include "game/core/PowerUpType.h"
#include "game/core/Singleton.h"
#include "game/modes/LocalPlayer.h"
#include "game/ui/UiMainBar.h"

#include <array>
#include <string>
#include <vector>

namespace engine {
class GameObject;
class PlayerInput;
class PlayerInputManager;
class Transform;
namespace ui {
class Button;
class CanvasGroup;
class Text;
} // namespace ui
} // namespace engine

namespace quillory {

class LobbyPowerUpItem;
class UiCarSelector;

// The local lobby "MPLocalLobby": two to four players on one screen choose how they control their
// cars (one shared keyboard, or a pad each), form the colour team (id 0, cards and slots 0 and 1)
// and the grey team (id 1, cards and slots 2 and 3), choose cars and each team two power-ups, pay
// one battery and count down into a random team map. It lives and dies with the lobby scene.
//
// Keyboard mode sets two or four players up at once (P1/P3 colour, P2/P4 grey, power-ups preset)
// and starts from the play button; in gamepad mode players join by their pads, choose for
// themselves, and the match starts once both teams have confirmed both slots.
//
// A player's position is its index in the connected list. Everything drawn per position (team
// selectors, labels, card names, the card table) is rebuilt from that list whenever it changes, so
// a leave never leaves a card or label with another player.
class LocalLobbyController : public Singleton<LocalLobbyController> {
public:
    static constexpr int MAX_PLAYERS = 4;

    // Authored.
    engine::Ref<engine::ui::Text> onlinePlayers;
    engine::Ref<engine::ui::CanvasGroup> teamSelectorCanvasGroup;
    engine::TemplateRef localPlayerPrefab;
    engine::Ref<engine::PlayerInputManager> playerInputManager;
    engine::Ref<engine::GameObject> timerObject;
    engine::Ref<engine::ui::Text> timerText;
    engine::Ref<engine::GameObject> playButton;
    engine::Ref<engine::GameObject> chooseControls;
    engine::Ref<engine::GameObject> chooseMode;
    engine::Ref<engine::GameObject> keyboardButton;
    engine::Ref<engine::GameObject> gamepadButton;
    engine::Ref<engine::GameObject> twoPlayerModeButton;
    engine::Ref<engine::GameObject> fourPlayerModeButton;
    engine::Ref<engine::GameObject> gamepadWarning;
    std::vector<engine::Ref<engine::GameObject>> teamSelectors;
    std::vector<engine::Ref<engine::ui::Text>> teamSelectorText;
    std::vector<engine::Ref<engine::GameObject>> teamSelectorsLeft;
    std::vector<engine::Ref<engine::GameObject>> teamSelectorsRight;
    std::vector<engine::Ref<UiCarSelector>> carSelectors;
    std::vector<PowerUpType> availablePowerUps;
    std::vector<engine::Ref<engine::GameObject>> powerUpContainers;
    std::vector<engine::Ref<engine::Transform>> powerUpItemLists;
    std::vector<engine::Ref<engine::GameObject>> hiddenGO;
    engine::TemplateRef lobbyPUItemPrefab;
    std::vector<engine::Color> availableColors;
    float timerSeconds = 5;
    engine::Ref<engine::ui::Button> buttonBattery;
    engine::Ref<engine::ui::Button> buttonUnlimitedBatt;
    engine::Ref<engine::ui::Text> batteryValue;
    engine::Ref<engine::ui::Text> batteryTime;
    engine::Ref<engine::GameObject> batteryObject;
    engine::Ref<engine::GameObject> decreaseBattery;
    engine::Ref<UiMainBar> uiMainBar;

    // The running lobby.
    std::vector<engine::Ref<LocalPlayer>> connectedPlayers;
    std::vector<engine::Ref<LocalPlayer>> pendingPlayers;
    std::array<engine::Ref<LocalPlayer>, 2> colorTeamPlayers;
    std::array<engine::Ref<LocalPlayer>, 2> grayTeamPlayers;
    std::array<int, MAX_PLAYERS> connectedPlayersTeamIndex{};
    std::vector<engine::Ref<LobbyPowerUpItem>> colorTeamPowerUps;
    std::vector<engine::Ref<LobbyPowerUpItem>> grayTeamPowerUps;
    std::array<int, 4> powerUpsSelection{-1, -1, -1, -1};
    std::array<bool, 4> powerUpsChecked{};
    std::array<PowerUpType, 4> confirmedPU{PowerUpType::Count, PowerUpType::Count, PowerUpType::Count,
                                           PowerUpType::Count};
    std::vector<engine::Color> poolColors;
    bool blockedColorTeamJoin = false;
    bool blockedGrayTeamJoin = false;
    bool updateColorsDelayed = false;
    bool allReady = false;
    bool choosingControls = true;
    bool choosingMode = true;
    bool inputsBlocked = false;
    ControllerMode controllerMode = ControllerMode::Keyboard;
    // The count drawn into batteryValue (and the top bar's battery), "battery / maximum".
    std::string batteryText;
    // The map the last start loads ("MP_01".."MP_05"), once drawn.
    std::string startedMap;
    // When set, the start loads this map instead of drawing one (benchmarks play a chosen map).
    std::string chosenMap;

    static void Describe(engine::FieldList<LocalLobbyController>& f);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;

    // Control mode and player count (the panels' buttons).
    void OnChooseKeyboardControls();
    void OnChooseGamepadControls();
    void OnChooseTwoPlayerMode();
    void OnChooseFourPlayerMode();
    void SelectFocusOnScreen();

    // The join manager's reports.
    void OnPlayerJoined(engine::PlayerInput& input);
    void OnPlayerLeft(engine::PlayerInput& input);

    // A player's lobby actions.
    void OnPlayerSelectColorTeam(LocalPlayer& player);
    void OnPlayerSelectGrayTeam(LocalPlayer& player);
    void OnPlayerSelectCarLeft(LocalPlayer& player);
    void OnPlayerSelectCarRight(LocalPlayer& player);
    void OnPlayerConfirmCar(LocalPlayer& player);
    void OnPlayerChangeTeam(LocalPlayer& player);
    void OnPlayerSelectPULeft(LocalPlayer& player);
    void OnPlayerSelectPURight(LocalPlayer& player);
    void OnPlayerConfirmPU(LocalPlayer& player);
    void OnPlayerCancelPU(LocalPlayer& player);
    void OnPlayerSelectPU(LobbyPowerUpItem& tile);
    void PlayerDeviceLost(LocalPlayer& player);
    void PlayerDeviceRegained(LocalPlayer& player);

    void OnPlayClicked();
    // Back to the main menu; ignored once the start is under way.
    void OnQuitLobby();
    engine::Color GetPlayerColor(LocalPlayer& player);

    void UpdateBattery();
    void SetBatteryTextColor(float seconds, engine::Color color);
    void SetBatteryVisibility(bool visible);

    // The connected player at a position, none outside the list or for a destroyed player.
    LocalPlayer* PlayerAt(int position) const;
    int PlayerCount() const;
    // -1 when the player is not connected.
    int PositionOf(const LocalPlayer& player) const;
    // The card the player uses, none without a team.
    UiCarSelector* CardOf(const LocalPlayer& player) const;

private:
    int batterySubscription = 0;
    int backSubscription = 0;
    int playerSubscription = 0;
    int wokeSubscription = 0;
    int tileSubscription = 0;
    int focusSubscription = 0;
    int joinSubscription = 0;
    int leftSubscription = 0;
    engine::PlayerInputManager* hookedManager = nullptr;
    bool leaving = false;
    bool started = false;
    int shownClockSeconds = -2;
    int shownPlayerCount = -1;
    // The countdown's texts, "5.0" .. "0.0" in the LOCALTIMER format, built once per start.
    std::vector<std::string> countdownTexts;
    // Two-digit numbers 00..59 for the refill clock, built once.
    std::vector<std::string> twoDigits;
    std::vector<std::string> playersCountText;

    void HookJoinManager();
    void UnhookJoinManager();
    void LobbyMessage(LocalPlayer& player, LocalPlayer::LobbyMessage message);

    engine::Routine IE_Start();
    engine::Routine IE_StartCountdown();
    engine::Routine IE_BatteryTextColor(float seconds);

    void BuildTiles();
    void ClearSlots();
    void InitKeyboardPlayerMode(int count);
    void SelectTeam(LocalPlayer& player, bool colorTeam, bool showReadyCheck, bool muteClick);
    void CheckGamepads();
    void RedrawPositions();

    std::array<engine::Ref<LocalPlayer>, 2>& TeamPlaces(int team);
    std::vector<engine::Ref<LobbyPowerUpItem>>& TeamTiles(int team);
    LobbyPowerUpItem* Tile(int team, int index);
    int TileCount(int team);
    bool TeamFull(int team) const;
    bool Alone(const LocalPlayer& player) const;
    bool BothTeamSlotsConfirmed(int team) const;
    // The team's first slot (0 or 2).
    static int FirstSlot(int team) { return team == 0 ? 0 : 2; }
    static int OtherSlot(int slot) { return slot ^ 1; }
    static int TeamOfSlot(int slot) { return slot < 2 ? 0 : 1; }

    void SelectPU(LocalPlayer& player);
    int GetFirstUnselectedPU(int slot);
    void SelectPUIndex(int slot, int index, const LocalPlayer& player);
    void Frame(LocalPlayer& player, int index);
    void Unframe(LocalPlayer& player);
    void ConfirmSlot(int slot);
    void OnPlayerCancelCar(LocalPlayer& player);
    void SetTeamTilesShown(int team, bool shown);
    void ClearTeamChoice(int team, bool clearChecks);
    void RemoveFromTeam(LocalPlayer& player);
    void TeammateLostPartner(int team);
    // A player is alone only while exactly two play: a join ends a lone player's choice of both
    // slots, and a leave down to two opens it for a lone player whose car is locked.
    void RealignLoneChoices();
    void MovePU(LocalPlayer& player, int direction);

    void CheckAllReady();
    bool HasBattery() const;
    void RefuseStart();
    void StartLobby();
    void BlockInputs();
    void StartGame();

    void ShowTeamSelector(int position, bool shown);
    void Show(engine::GameObject* object, bool shown);
    void DestroyAllPlayers();
};

} // namespace quillory
