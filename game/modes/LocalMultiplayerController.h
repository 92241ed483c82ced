#pragma once

#include "engine/core/Event.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/TemplateRef.h"
#include "engine/core/Vector2.h"
#include "game/core/Collectables.h"
#include "game/core/EventCode.h"
#include "game/core/IGameController.h"
#include "game/core/ITeamMatch.h"
#include "game/core/Singleton.h"
#include "game/settings/LevelPreferences.h"

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class Transform;
}

namespace quillory {

class Car;
class CarCamera;
class Collectable;
class ITeamGameGui;
class MultiplayerData;

// The round controller of a local team match, on the team map's object tagged "GameController":
// it seats the lobby's players (seats 0-1 the colour team, 2-3 the grey team), waits for the team
// HUD, counts 3-2-1, keeps one camera over all cars, publishes the paint shares, spawns pick-ups on
// a schedule spread over the match time, ends the match by the clock or when every tank is empty,
// and opens the results screen in the menu.
class LocalMultiplayerController : public Singleton<LocalMultiplayerController>,
                                   public IGameController,
                                   public ITeamMatch {
public:
    struct PlayerInfo {
        // 33 + input index: the id the car's pick-ups report.
        int tagID = 0;
        // 1 colour, 2 grey.
        int team = 0;
        // 0 colour, 1 grey.
        int lobbyID = 0;
        // The input index 0..3.
        int playerID = 0;
        int carID = 0;
        float percent = 0;
        engine::Ref<Car> carScript;
        int networkPlayerID = 0;
        bool disconnected = false;
    };

    static constexpr int endGameEarlyTime = 5;
    // Seconds the start routine waits for the team HUD before it gives the match up.
    static constexpr float kHudWaitLimit = 10;
    static constexpr int kRegisteredRequestIDsMax = 200;

    std::array<PlayerInfo, 4> playersInfo{};
    int coinsCollected = 0;
    int blueprintsCollected = 0;
    // Fuel cans picked up by the match's cars.
    int fuelCollected = 0;
    std::vector<engine::TemplateRef> policePrefabs;
    engine::TemplateRef kazisukPrefab;
    float countdownTime = 3;
    float gameTimer = 0;
    float cameraSafeZone = 0.25f;
    float currentZoomOffset = 0;
    int sendTotalPercentCounter = 0;
    float lastTeam1Percent = 0;
    float lastTeam2Percent = 0;
    int outOfFuelCheckCounter = 0;
    bool endGameEarlyActive = false;
    float endGameEarlyTimer = 0;
    bool alreadyStoppingGame = false;
    std::deque<int> registeredRequestIDs;
    bool guiInitSent = false;
    bool startGameSent = false;

    // Raised when a lost pad should pause the running match; the team HUD opens its pause screen.
    static inline engine::Event<> OnPauseWanted;

    static void Describe(engine::FieldList<LocalMultiplayerController>& f);

    void Awake() override;
    void Start() override;
    void Update() override;

    // The team HUD's side of the match.
    bool GUIInitialized() const { return guiInitialized; }
    void SetGUIInitialized(bool value) { guiInitialized = value; }
    CarCamera* GameCamera() const;
    // Seated players.
    int PlayerCount() const { return playerCount; }
    float Team1Percent() const { return team1Percent; }
    float Team2Percent() const { return team2Percent; }
    int CoinsCollected() const { return coinsCollected; }
    int BlueprintsCollected() const { return blueprintsCollected; }
    const LevelSettings& Level() const { return level; }
    engine::Transform* CamCenter() const;

    void InitGame();
    void SpawnPlayers();
    void SpawnCars();
    void CheckObjectsColorize(int team);
    // End of both start paths: the overlay goes and the 3-2-1 countdown starts.
    void SetLocalPlayerReady();
    engine::Routine IE_StartCountdown();
    void StartGame();

    // The running frame's steps, in their order.
    void UpdateCameraCenter();
    void UpdateTeamShares();
    void GenerateScheduledCollectables();
    void CheckOutOfFuel();
    void RunMatchClock();
    void RunEarlyEnd();

    // How far a viewport coordinate lies beyond the margin at either edge; 0 inside.
    static float Overshoot(float at, float margin);
    // Sets the zoom offset at which the running camera rule comes to rest for the cars as they stand.
    void SettleZoom();

    // The rounded shares of the colour and the grey team for that painted percent.
    static std::pair<float, float> TeamShares(float paintedPercent);
    float GetTeamPercent(int team) const { return team == 1 ? team1Percent : team2Percent; }
    // The blueprints the match starts as already brought, from a draw r1 and, below 0.5, r2.
    static int BlueprintPreset(float r1, float r2);
    // An item of a schedule is due: C wanted, g brought, T match seconds, timer seconds left.
    static bool CollectableDue(float timer, float gameTime, int wanted, int generated);
    // The next blueprint is due: at most two a match, counting the preset, one per third of it.
    static bool BlueprintDue(float timer, float gameTime, int generated);

    void RequestEndGameEarly(bool enable);
    void PauseGame();
    void ResumeGame();
    void StopGame(bool earlyGameEnd);
    void QuitGame();
    // Touch steering by touch group number, which picks the seat.
    void OnPlayerSteerLeft(int group);
    void OnPlayerSteerRight(int group);
    void OnPlayerSteerUp(int group);
    // A player's pad went away: a running, unpaused match pauses.
    void OnGamepadLost();

    void EventHandler(uint8_t eventCode, const EventTable& content, int senderID);
    void RequestGenerateCollectables(Collectables type, const std::vector<engine::Vector2>& positions);

    // Members of the message path a room-based match would use; nothing here calls them.
    void SetPlayerDisconnected(int team, int lobbyID);
    void SetPlayerPercent(int lobbyID, float percent);
    PlayerInfo GetPlayerInfo(int id) const;
    void ReqisterRequestID(int reqID);
    bool IsRequestIDRegistered(int reqID) const;
    void RequestInitGame() { guiInitSent = true; }
    void RequestStartGame() { startGameSent = true; }
    bool AllPlayersReady() const { return true; }
    bool AllPlayersGUIInitDone() const { return true; }
    void SendPercentCompleted() {}
    void ReceivePercentCompleted(const EventTable& content) { (void)content; }
    EventTable SetOutOfFuelProperty(bool outOfFuel) const;
    void ProcessKeyboardInputs();
    engine::Routine IE_ZoomOut();

    void CollectCoin(int value) override;
    void CollectFuel(float value, int playerID) override;
    void CollectBlueprint(float value) override;
    void OutOfFuel(Car* car) override;
    Car* CarScript() override { return nullptr; }
    bool SnapshotsEnabled() override { return false; }
    bool IsMultiplayer() override { return true; }

    // The seats of that team in seat order; entries left over have no car.
    std::array<PlayerInfo, 2> GetTeamPlayerInfo(int team) const;
    std::vector<Car*> TeamCars(int team) const override;
    // Every match car's magnet pulls these.
    void UpdateCachedCollectables(const std::vector<Collectable*>& cached) override;
    void RequestGeneratePowerups(int team, int groupIndex,
                                 const std::vector<engine::Vector2>& positions) override;

private:
    bool guiInitialized = false;
    bool created = false;
    bool countdownStarted = false;
    int playerCount = 0;
    float team1Percent = 0;
    float team2Percent = 0;
    LevelSettings level;
    engine::Ref<MultiplayerData> mpData;
    engine::Ref<CarCamera> carCamera;
    engine::Ref<engine::Transform> camCenter;
    // The countdown text of each whole second of the early end, made once.
    std::array<std::string, endGameEarlyTime + 1> earlyEndTexts;

    void Create();
    engine::Routine IE_Start();
    engine::Routine SnapAndQuit();
    // The match cannot begin (no HUD): the overlay goes and the players return to the lobby.
    void GiveUp(const char* why);
    void DestroyOverlay();
    void StartCountdownOnce();
    Car* SpawnPlayerCar(int carIndex, engine::Transform* spawn);
    ITeamGameGui* Hud() const;
    // The seat of a touch group, or -1 for a group outside 0..3 or an empty seat.
    int SeatOfGroup(int group) const;
};

} // namespace quillory
