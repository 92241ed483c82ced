#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Vector2.h"
#include "game/core/EventCode.h"
#include "game/core/IGameController.h"
#include "game/core/Screens.h"
#include "game/core/Singleton.h"
#include "game/settings/LevelPreferences.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class GameObject;
}

namespace quillory {

class Car;
class CarCamera;
class IOnlineGameGui;
class IRoomService;
class MultiplayerData;

// The round controller of the online team match: each device drives one car, and the devices
// agree on the start, the shares, the early end and the end through the room (IRoomService). It
// waits for its HUD (IOnlineGameGui), which tells it through SetGUIInitialized that it started;
// with no room and no HUD it waits for ever, which is what the game does today, since nothing
// loads an online map.
//
// What it takes from the room is checked: the shares (code 3), a player's leave (25), the early
// end (26) and the end (27) only from the room's master, shares each 0..100 and summing to 100,
// seats 0..3; a request is handled once per (sender, id); fuel goes to this device's car only
// for its own pick-ups; and everything copes with no local car.
class MultiplayerController : public Singleton<MultiplayerController>, public IGameController {
public:
    struct PlayerInfo {
        int team = 0;
        int lobbyID = 0;
        float percent = 0.0f;
        engine::Ref<Car> carScript;
        // The room's number of the seat's player; 0 for none.
        int networkPlayerID = 0;
        bool disconnected = false;
    };

    static constexpr float endGameEarlyTime = 5.0f;
    // The request ids remembered, newest kept.
    static constexpr size_t kRegisteredRequestIDs = 200;
    static constexpr float kGuiPollSeconds = 0.2f;
    // Waiting longer than this for the HUD is reported once.
    static constexpr float kGuiReportSeconds = 10.0f;
    static constexpr float kStopToQuitSeconds = 4.0f;

    float countdownTime = 3.5f;
    float gameTimer = 0.0f;
    engine::Ref<Car> localCar;
    std::array<PlayerInfo, 4> playersInfo{};
    int myLobbyID = 1;
    int myTeamID = 0;
    bool guiInitSent = false;
    bool GUIInitDone = false;
    bool playerReady = false;
    bool startGameSent = false;
    int sendPercentCounter = 0;
    int sendTotalPercentCounter = 0;
    int outOfFuelCheckCounter = 0;
    float lastPercentCompleted = 0.0f;
    float lastTeam1Percent = 0.0f;
    float lastTeam2Percent = 0.0f;
    bool endGameEarlyActive = false;
    float endGameEarlyTimer = 0.0f;
    bool alreadyStoppingGame = false;
    LevelSettings level;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;

    // The HUD's side.
    bool GUIInitialized() const { return guiInitialized; }
    void SetGUIInitialized(bool value) { guiInitialized = value; }
    Car* LocalCar() const;
    float Team1Percent() const { return team1Percent; }
    float Team2Percent() const { return team2Percent; }
    int CoinsCollected() const { return coinsCollected; }
    int BlueprintsCollected() const { return blueprintsCollected; }
    // The next request id; each read takes one.
    int ReqIDCounter() { return reqIDCounter++; }
    int reviveYourPrice() const;
    int reviveFriendPrice() const;

    void CollectCoin(int value) override;
    void CollectFuel(float value, int ID) override;
    void CollectBlueprint(float value) override;
    void OutOfFuel(Car* car) override;
    Car* CarScript() override { return LocalCar(); }
    bool SnapshotsEnabled() override { return false; }
    bool IsMultiplayer() override { return true; }

    void StopGame(bool earlyGameEnd);
    void QuitGame();

    std::array<PlayerInfo, 2> GetTeamPlayerInfo(int team) const;
    // A copy of that seat; an empty one outside 0..3.
    PlayerInfo GetPlayerInfo(int id) const;

    // Request ids are kept per sender: two devices count their ids each from 0. The one-argument
    // forms are this device's own.
    void ReqisterRequestID(int reqID);
    bool IsRequestIDRegistered(int reqID) const;
    void ReqisterRequestID(int sender, int reqID);
    bool IsRequestIDRegistered(int sender, int reqID) const;

    void SetOutOfFuelProperty(bool outOfFuel);
    void SetPlayerPercent(int lobbyID, float percent);
    void SetPlayerDisconnected(int team, int lobbyID);
    // Team 1's share, or the other team's, as a whole number (halves to even).
    float GetTeamPercent(int team) const;

    void StartCountdown(double startAt) { (void)startAt; }
    void RequestEndGameEarly(bool enable) { (void)enable; }
    void SetLocalPlayerReady() { playerReady = true; }
    void SetGuiInitDone() { GUIInitDone = true; }
    bool AllPlayersReady() const { return true; }
    bool AllPlayersGUIInitDone() const { return true; }

    // What the room delivers: (code, table, sender's number).
    void EventHandler(uint8_t eventCode, const EventTable& content, int senderID);

private:
    void InitGame();
    void TakeSeatsFromRoom();
    void SpawnLocalCar();
    void SeatCar(int owner, engine::GameObject* object, std::span<const int> creationData);
    void RequestInitGame();
    void SendPercentCompleted();
    void SendTotalPercentCompleted();
    void RequestGenerateCollectables(EventCode code, const std::vector<engine::Vector2>& positions);
    void GenerateCollectables();
    void CheckAllPlayersOutOfFuel();
    void UpdateEndGameEarly();
    void UpdateGameTimer();
    void StartGame();
    void PlayerLeft(int player);
    // Whether the event came from the room's master; logs the drop otherwise.
    bool FromMaster(uint8_t eventCode, int senderID) const;
    // Registers (sender, id) and answers true for a request not seen before.
    bool TakeRequest(const EventTable& content, EventCode code, int senderID);
    void SetCountdownShown(bool shown);
    IOnlineGameGui* Gui() const;
    IRoomService& Room() const;

    engine::Routine IE_Start();
    engine::Routine IE_Countdown();
    engine::Routine IE_StopGame();
    engine::Routine IE_SnapAndQuit();

    engine::Ref<MultiplayerData> mpData;
    engine::Ref<CarCamera> carCamera;
    bool guiInitialized = false;
    bool gameInitialized = false;
    bool countdownStarted = false;
    float team1Percent = 0.0f;
    float team2Percent = 0.0f;
    int coinsCollected = 0;
    int blueprintsCollected = 0;
    int reqIDCounter = 0;
    // (sender, id), a ring of the newest kRegisteredRequestIDs.
    std::array<std::pair<int, int>, kRegisteredRequestIDs> registeredRequestIDs{};
    size_t registeredCount = 0;
    size_t registeredNext = 0;
    // Tables built once and refilled, so a running frame allocates nothing.
    EventTable percentTable;
    EventTable totalPercentTable;
    EventTable collectablesTable;
    EventTable propertiesTable;
    // "GAME ENDS IN" with 0.0 to 5.0 s, by tenths.
    std::vector<std::string> gameEndsInTexts;
    std::array<int, 3> subscriptions{};
    IRoomService* subscribedRoom = nullptr;
};

} // namespace quillory
