#pragma once

#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "game/core/IGameController.h"
#include "game/core/Singleton.h"
#include "game/modes/RoundStats.h"
#include "game/settings/SecuredInt.h"

#include <string>
#include <vector>

namespace engine {
class GameObject;
}

namespace quillory {

class CarCamera;
class IGameGui;
class PathfindingCarFollow;
class PathfindingRandomRoam;
class RouteController;

// Runs one single-player round in a level scene, on the object tagged "GameController": places
// the car, waits for the first input, starts the round, counts its pick-ups and metres, pauses and
// resumes it, ends it once and clears the scene before the after-round screens.
class GameController : public Singleton<GameController>, public IGameController {
public:
    // The car a first-run round is played with, and the one used when the chosen car cannot load.
    static constexpr const char* STARTER_CAR = "Carb_Petite_01";

    // The follow camera on the main camera; without one the round starts on the first input.
    engine::Ref<CarCamera> carCamera;
    engine::Ref<engine::GameObject> carGO;
    int coinsCollected = 0;
    int BlueprintsCollected = 0;
    int FuelCollected = 0;
    SecuredInt MetersTravelled;
    bool alreadyShowedLastSave = false;
    // Written by the last-save offer; kept for the record of how the player refuelled.
    bool lastSaveUsed = false;
    std::string lastSaveUsedType;
    // Seconds the slow stop after running dry may last, once per round.
    float outOfFuelTime = 3;

    static void Describe(engine::FieldList<GameController>& f);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;

    void TouchTapToStart();
    void CollectCoin(int value) override;
    void CollectFuel(float value, int playerID) override;
    void CollectBlueprint(float value) override;
    void OutOfFuel(Car* car) override;
    Car* CarScript() override;
    bool SnapshotsEnabled() override { return true; }
    bool IsMultiplayer() override { return false; }
    void PoliceRammedPlayer() override { ++stats.policeRams; }
    void ShellFired() override { ++stats.shellsFired; }

    // The HUD reports every paint update here; a full city ends the round.
    void CheckGameOver(float percent);
    void SetGameOver(bool fromPause);
    void PauseGame();
    void ResumeGame();
    void EndCleanup();
    // The route traffic, the police and the roaming cars that slowed with a dry car drive on.
    void ResumeTraffic();

    int CoinsCollected() const { return coinsCollected; }
    // This round's, from the controller's waking on.
    const RoundStats& Stats() const { return stats; }
    // The HUD of this round: the one that registered itself, unless one was given here.
    IGameGui* GuiGame() const;
    void SetGuiGame(IGameGui* gui) { guiGame = gui; }
    // True from the round's end on: nothing can start, pause or end it again.
    bool IsOver() const { return roundOver; }
    // The first input has been seen and the view is on its way to the car.
    bool ZoomBackIn() const;
    bool ZoomInComplete() const;

private:
    void PlaceCar();
    bool HasStartInput() const;

    engine::Ref<Car> carScript;
    // The route spawner slowed by the out-of-fuel stop, found at the start.
    engine::Ref<RouteController> tmpRouteController;
    uint64_t routeSearchGeneration = 0;
    // The police found at the first slow-stop frame, slowed with the car.
    std::vector<engine::Ref<PathfindingCarFollow>> tmpPoliceCars;
    // The roaming cars found at the same frame, slowed the same way.
    std::vector<engine::Ref<PathfindingRandomRoam>> tmpKazisuci;
    bool policeSlowStopFound = false;
    // The advert controller's news for the round.
    void VideoRevive();
    void ResumeAfterLastSave();
    int reviveSubscription = 0;
    int videoLostSubscription = 0;
    int resumeSubscription = 0;
    IGameGui* guiGame = nullptr;
    bool roundOver = false;
    RoundStats stats;
    // Without a follow camera the view has nothing to ease, so its zoom-in completes on the input.
    bool noCameraZoomBackIn = false;
    int refuelledListener = 0;
};

} // namespace quillory
