/*
 * Runs one round from placing the car to hiding the city for the after-round screens. Awake resets
 * the shared game state and makes the car, Start ties it to the camera and the collectables, and
 * Update first waits for an input and the camera's zoom, then hands the car to the input
 * controllers. Full paint, a dry tank or a lost video lead to SetGameOver, where roundOver latches
 * so that late callbacks change nothing. The flags gameStarted and gamePaused in GameStateManager
 * carry the phase between these steps, and missing parts such as the HUD, car or follow camera are
 * checked for before use.
 */
#include "game/modes/GameController.h"

#include "engine/audio/AudioListenerComponent.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Mathf.h"
#include "engine/core/Paths.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/physics/LayerMask.h"
#include "engine/render/Camera.h"
#include "game/audio/MusicManager.h"
#include "game/car/Car.h"
#include "game/car/CarCamera.h"
#include "game/car/InputManager.h"
#include "game/core/GameStateManager.h"
#include "game/core/IGameGui.h"
#include "game/modes/CarRevive.h"
#include "game/online/AdsController.h"
#include "game/online/SocialManager.h"
#include "game/paint/MaskCamera.h"
#include "game/pickups/Collectable.h"
#include "game/pickups/CollectableManager.h"
#include "game/pickups/PowerUpManager.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/GameSettings.h"
#include "game/settings/LevelPreferences.h"
#include "game/traffic/PathfindingCarFollow.h"
#include "game/traffic/PathfindingRandomRoam.h"
#include "game/traffic/RouteController.h"
#include "game/traffic/SimplePedestrian.h"
#include "game/traffic/WaypointCarFollow.h"

#include <cmath>
#include <filesystem>
#include <string>

namespace quillory {

ENGINE_COMPONENT(GameController);

namespace {

// The empty name is turned down first, since it would otherwise ask for a file called just
// ".json". PlaceCar's first attempt and the power-up manager are made only when this holds.
bool TemplateExists(const std::string& name) {
    return !name.empty() &&
           std::filesystem::exists(engine::Paths::AssetsDir() / "templates" / (name + ".json"));
}

// Without a music manager the sound is dropped, so the callers need no check of their own.
void Play(MusicManager::SoundType sound) {
    if (MusicManager* music = MusicManager::Instance()) {
        music->PlaySound(sound);
    }
}

// The car the player chose, or the starter car on a first run or without the tables.
std::string ChosenCar() {
    GameSettings* hub = GameSettings::Instance();
    // While the tutorial is still at GoToGame the starter car is used whatever the tables say.
    if (!hub || hub->data.tutorial.state == TutorialState::GoToGame || !hub->carPreferences) {
        return GameController::STARTER_CAR;
    }
    CarPreferences& cars = *hub->carPreferences;
    const int index = cars.SelectedCarIndex();
    // The check must come before the cast to size_t below: a negative index would turn into a huge
    // one and read outside carSettings.
    if (!cars.IsCarIndex(index)) {
        return GameController::STARTER_CAR;
    }
    return cars.carSettings[static_cast<size_t>(index)].resourceName;
}

} // namespace

void GameController::Describe(engine::FieldList<GameController>& f) {
    f.Field("outOfFuelTime", &GameController::outOfFuelTime);
    f.Method("PauseGame", &GameController::PauseGame);
    f.Method("ResumeGame", &GameController::ResumeGame);
    f.Method("EndCleanup", &GameController::EndCleanup);
}

// The handlers capture this and hang on events that belong to other classes, so each handle is
// kept for OnDisable to remove. A handler left behind would call into a controller that is
// disabled or gone.
void GameController::OnEnable() {
    reviveSubscription = AdsController::OnRoundRevive.Add([this] { VideoRevive(); });
    videoLostSubscription = AdsController::OnRoundVideoLost.Add([this] { SetGameOver(false); });
    resumeSubscription = AdsController::OnRoundResume.Add([this] { ResumeAfterLastSave(); });
    refuelledListener = Car::onRefuelledAfterRunningDry.Add([this](Car&) { ResumeTraffic(); });
}

void GameController::OnDisable() {
    AdsController::OnRoundRevive.Remove(reviveSubscription);
    AdsController::OnRoundVideoLost.Remove(videoLostSubscription);
    AdsController::OnRoundResume.Remove(resumeSubscription);
    Car::onRefuelledAfterRunningDry.Remove(refuelledListener);
}

// The reward of a watched video: fuel without a repair, then the round goes on.
void GameController::VideoRevive() {
    // A round that already ended (the reward came too late) takes nothing.
    if (roundOver) {
        return;
    }
    // With a bonus of 10, FuelAmount gives 30 + 0.3 * 10 = 33 units of fuel.
    CarRevive::Revive(CarScript(), CarRevive::FuelAmount(), false);
    ResumeAfterLastSave();
}

// Resumes the round, the view easing back out from the last-save close-up.
void GameController::ResumeAfterLastSave() {
    ResumeGame();
    CarCamera* follow = carCamera.Get();
    if (!follow) {
        // Covers a round in which Start has not stored a follow camera, or the stored one is gone.
        if (engine::Camera* camera = engine::Camera::main()) {
            follow = camera->GetComponent<CarCamera>();
        }
    }
    if (follow) {
        follow->SetZoom(1);
    }
}

// The states are reset before the car is made, so nothing left from the last round, such as a set
// gamePaused, carries over into this one.
void GameController::Awake() {
    instance = this;
    GameStateManager::ResetStatesToDefault();
    BlueprintsCollected = 0;
    stats.Reset();
    GameSettings* hub = GameSettings::Instance();
    const int mapIndex = hub && hub->levelPreferences ? hub->levelPreferences->SelectedLevelIndex() : 0;
    // The first map never offers a last save.
    if (mapIndex == 0) {
        // Marking the offer as already shown sends OutOfFuel straight to the slow stop. Index 0
        // also stands in when there is no hub or no level table, so those rounds get no offer
        // either.
        alreadyShowedLastSave = true;
    }
    PlaceCar();
    if (TemplateExists("PowerUpManager")) {
        engine::Object::Instantiate("PowerUpManager");
    }
}

// Undoes the slow stop that OutOfFuel puts on route cars, police and roaming cars. It runs when a
// car that had run dry is refuelled, and searches afresh instead of using the lists OutOfFuel
// gathered.
void GameController::ResumeTraffic() {
    if (RouteController* traffic = engine::Object::FindObjectOfType<RouteController>()) {
        traffic->RunAllTraffic();
    }
    for (PathfindingCarFollow* police : engine::Object::FindObjectsOfType<PathfindingCarFollow>()) {
        police->RestoreSpeed();
    }
    for (PathfindingRandomRoam* roaming : engine::Object::FindObjectsOfType<PathfindingRandomRoam>()) {
        roaming->RestoreSpeed();
    }
}

// Makes at most two attempts: the chosen car, then the starter car if the first gave nothing
// usable. When the choice already was the starter car there is no second attempt.
void GameController::PlaceCar() {
    std::string resource = ChosenCar();
    engine::GameObject* car = nullptr;
    if (TemplateExists(resource)) {
        car =
            engine::Object::Instantiate(resource, engine::Vector3(0, 0.1f, 0), engine::Quaternion::identity);
    }
    // A template that loads but is no car is as unusable as a missing one.
    if (car && !car->GetComponent<Car>() && resource != STARTER_CAR) {
        engine::Log::Error("GameController: the car template \"{}\" has no Car component", resource);
        // Removed at once, and the pointer cleared, so that the fallback below runs and the
        // unusable object does not stay in the scene beside the starter car.
        engine::Object::DestroyImmediate(car);
        car = nullptr;
    }
    if (!car && resource != STARTER_CAR) {
        engine::Log::Error(
            "GameController: no car could be made from assets/templates/{}.json; the round uses \"{}\"",
            resource, STARTER_CAR);
        // Renamed here so that the error messages further down speak of the template that was
        // really tried last.
        resource = STARTER_CAR;
        car =
            engine::Object::Instantiate(resource, engine::Vector3(0, 0.1f, 0), engine::Quaternion::identity);
    }
    if (!car) {
        engine::Log::Error(
            "GameController: no car could be made from assets/templates/{}.json; the round has no car",
            resource);
        // carGO and carScript stay empty from here on, which is why the other methods test them
        // before each use.
        return;
    }
    carGO = car;
    if (engine::GameObject* spawn = engine::GameObject::FindWithTag("PlayerSpawn")) {
        const engine::Vector3 at = spawn->transform->position();
        // Only x, z and the turn about the vertical axis come from the spawn. One at (12, 3, -40)
        // turned by 90 degrees puts the car at (12, 0.1, -40) facing 90, and a tilted marker does
        // not tilt the car.
        car->transform->SetPosition(engine::Vector3(at.x, 0.1f, at.z));
        car->transform->SetRotation(engine::Quaternion::Euler(0, spawn->transform->eulerAngles().y, 0));
    } else {
        engine::Log::Warning(
            "GameController: scene \"{}\" has no object tagged \"PlayerSpawn\"; the car starts at the origin",
            gameObject->scene().name());
    }
    carScript = car->GetComponent<Car>();
    // Only the starter car can get here without a Car component, as any other such template was
    // replaced above.
    if (!carScript) {
        engine::Log::Error("GameController: the car template \"{}\" has no Car component", resource);
        return;
    }
    carScript->InitializeAudioListeners();
}

void GameController::Start() {
    // A search of the whole city costs a frame; the out-of-fuel stop must not pay it.
    tmpRouteController = engine::Object::FindObjectOfType<RouteController>();
    // Stored together with the search result, so that OutOfFuel can tell whether a new search
    // could find anything different.
    routeSearchGeneration = engine::Object::FindGeneration();
    if (carGO && !carScript) {
        carScript = carGO->GetComponent<Car>();
    }
    engine::Camera* camera = engine::Camera::main();
    if (camera) {
        carCamera = camera->GetComponent<CarCamera>();
    }
    if (CarCamera* follow = carCamera.Get()) {
        if (engine::GameObject* car = carGO.Get()) {
            // The target has to be set before InitCameraPosition, which places the view by it.
            follow->carTarget = car->transform;
            // The view opens on the car, whichever of the two started first.
            follow->InitCameraPosition();
        }
        if (Car* car = carScript.Get()) {
            car->carCamera = follow;
        }
    } else {
        engine::Log::Warning(
            "GameController: the main camera has no CarCamera; the round starts on the first input");
    }
    // Placed once every collider of the level is in the physics world, which is not yet so while
    // the level's objects wake; the round cannot start before this frame anyway.
    if (CollectableManager* collectables = CollectableManager::Instance()) {
        // Generated before the car caches them, or the car would be handed a list without the new
        // objects.
        collectables->GenerateCollectables();
        if (Car* car = carScript.Get()) {
            car->CacheAllCollectables(collectables->AllCollectables());
        }
    }
    // The HUD's 3D widgets are drawn by the interface camera, not over the city.
    const int uiLayer = engine::LayerMask::NameToLayer("UI");
    // The test for a negative layer guards the shift below, which is undefined for negative
    // counts. A layer 5, for example, clears bit 1 << 5 = 32 and leaves the other layers visible.
    if (camera && uiLayer >= 0) {
        camera->cullingMask &= ~(1 << uiLayer);
    }
    // Without the mask camera nothing counts paint: the round still runs and ends by fuel or quitting.
    if (!MaskCamera::Instance()) {
        engine::Log::Error("GameController: scene \"{}\" has no MaskCamera (the level's paint camera); "
                           "painting is not counted this round",
                           gameObject->scene().name());
    }
}

// Tells whether the start input has been taken. Without a follow camera noCameraZoomBackIn answers
// both here and in ZoomInComplete, so a single input satisfies both and the round starts in the
// next Update.
bool GameController::ZoomBackIn() const {
    const CarCamera* follow = carCamera.Get();
    return follow ? follow->zoomBackIn : noCameraZoomBackIn;
}

bool GameController::ZoomInComplete() const {
    const CarCamera* follow = carCamera.Get();
    return follow ? follow->zoomInComplete : noCameraZoomBackIn;
}

Car* GameController::CarScript() {
    return carScript.Get();
}

// A HUD set on this controller wins; otherwise the current one is looked up on each call, so a HUD
// that appears later is still found.
IGameGui* GameController::GuiGame() const {
    return guiGame ? guiGame : GuiManager::Gui();
}

bool GameController::HasStartInput() const {
    using engine::Input;
    if (Input::touchCount() > 0 || Input::anyKeyDown() || Input::GetMouseButtonDown(0) ||
        Input::GetKey(engine::KeyCode::Space)) {
        return true;
    }
    return InputManager::PadInputEnabled() && InputManager::AnyPadButtonDown();
}

// Before the start this takes two steps in different frames: an input sets the zoom going, and
// once the zoom is complete the round begins. After the start it feeds the car its steering.
void GameController::Update() {
    if (!GameStateManager::gameStarted) {
        // A pause during the zoom holds the start back until the game is resumed.
        if (ZoomInComplete() && !GameStateManager::gamePaused) {
            TouchTapToStart();
            return;
        }
        IGameGui* gui = GuiGame();
        // ZoomBackIn turns true below, so a second tap during the zoom does not replay the sound.
        // The roundOver test matters because SetGameOver clears gameStarted, which brings a
        // finished round back into this branch.
        if (!roundOver && !ZoomBackIn() && gui && HasStartInput()) {
            gui->HideTapToRide();
            if (CarCamera* follow = carCamera.Get()) {
                follow->zoomBackIn = true;
            } else {
                noCameraZoomBackIn = true;
            }
            Play(MusicManager::SoundType::TabToRide);
            engine::Transform* ui3D = gui->Ui3DCameraTransform();
            if (ui3D && carCamera) {
                // The HUD's 3D camera hangs on the follow camera with no offset or turn of its
                // own, so it moves exactly with the view.
                ui3D->SetParent(carCamera->transform, false);
                ui3D->SetLocalPosition(engine::Vector3::zero);
                ui3D->SetLocalRotation(engine::Quaternion::identity);
            }
        }
        return;
    }
    Car* car = carScript.Get();
    if (!car) {
        return;
    }
    MetersTravelled += static_cast<int32_t>(car->ActualMeterIncrement());
    InputManager::TouchController(car);
    InputManager::KeyboardController(car);
    InputManager::PadController(car);
}

void GameController::TouchTapToStart() {
    if (roundOver) {
        return;
    }
    // From here on Update leaves its waiting branch, CheckGameOver accepts paint, and ResumeGame
    // may wake the car.
    GameStateManager::gameStarted = true;
    if (Car* car = carScript.Get()) {
        car->Activate();
        // Full throttle: the player only steers.
        car->targetAccelerate = 1;
    }
    if (IGameGui* gui = GuiGame()) {
        gui->StartGame();
    }
}

void GameController::CollectCoin(int value) {
    GameSettings* hub = GameSettings::Instance();
    const float factor = hub ? hub->GetCoinBonusPercentage() : 0.0f;
    // The factor is a fraction, and the bonus is rounded down for each pick-up by itself. With
    // 0.25 a coin of 5 gives 5 + floor(1.25) = 6, while a coin of 1 gives 1 + floor(0.25) = 1.
    coinsCollected += value + static_cast<int>(std::floor(static_cast<float>(value) * factor));
    Play(MusicManager::SoundType::ClaimCoin);
}

void GameController::CollectFuel(float value, int playerID) {
    (void)playerID;
    Play(MusicManager::SoundType::ClaimGas);
    if (Car* car = carScript.Get()) {
        car->AddFuel(value);
    }
    // Counted even when there is no car to take the fuel.
    ++FuelCollected;
}

void GameController::CollectBlueprint(float value) {
    Play(MusicManager::SoundType::RewardStar2);
    // The fraction is cut off: a value of 1.9 adds 1.
    BlueprintsCollected += static_cast<int>(value);
}

// Meant to be called again each frame while the tank is dry, since each call slows things by one
// frame's share. The first call may only show the last-save offer; the stop begins with a later
// call if the round has not been refuelled. The car passed in is not used, the controller's own
// is.
void GameController::OutOfFuel(Car* ignored) {
    (void)ignored;
    IGameGui* gui = GuiGame();
    if (!gui || roundOver) {
        return;
    }
    if (!alreadyShowedLastSave && !gui->IsFinishNowActive()) {
        // Set before the offer is shown, so a round makes it once and the next dry call goes on to
        // the slow stop.
        alreadyShowedLastSave = true;
        gui->ShowLastSave();
        return;
    }
    gui->SetOutOfGasState(true);
    const float dt = engine::Time::deltaTime;
    Car* car = carScript.Get();
    if (car) {
        car->slowingDown = true;
        // The share of speed kept this frame. At dt = 0.02 it is 0.98, so a maxSpeed of 100 falls
        // to 98, then 96.04. The clamp keeps a frame longer than a second from giving a negative
        // factor, which would drive the car backwards.
        const float keep = 1 - engine::Mathf::Clamp01(dt);
        car->targetAccelerate *= keep;
        car->maxSpeed *= keep;
        car->speedWhenSteering *= keep;
    }
    // Found at the start; a map without one is searched again only once something new could be found.
    if (!tmpRouteController.Get() && routeSearchGeneration != engine::Object::FindGeneration()) {
        tmpRouteController = engine::Object::FindObjectOfType<RouteController>();
        routeSearchGeneration = engine::Object::FindGeneration();
    }
    if (RouteController* traffic = tmpRouteController.Get()) {
        traffic->SlowlyStopAllTraffic();
    }
    // The police and roaming cars active at the first slow stop are gathered once, to spare a
    // search per frame. They are held as Refs, so a car destroyed meanwhile reads as null and is
    // passed over in the loops below.
    if (!policeSlowStopFound) {
        policeSlowStopFound = true;
        tmpPoliceCars.reserve(8);
        for (PathfindingCarFollow* police : PathfindingCarFollow::AllActive()) {
            tmpPoliceCars.emplace_back(police);
        }
        for (PathfindingRandomRoam* roaming : PathfindingRandomRoam::AllActive()) {
            tmpKazisuci.emplace_back(roaming);
        }
    }
    for (const engine::Ref<PathfindingCarFollow>& police : tmpPoliceCars) {
        if (PathfindingCarFollow* p = police.Get()) {
            p->SlowDown(dt);
        }
    }
    for (const engine::Ref<PathfindingRandomRoam>& roaming : tmpKazisuci) {
        if (PathfindingRandomRoam* r = roaming.Get()) {
            r->SlowDown(dt);
        }
    }
    outOfFuelTime -= dt;
    // Both must hold: the grace time is used up and the car's throttle has died down. With 3
    // seconds left and dt = 0.02 the time alone takes 150 calls. Without a car the round does not
    // end here.
    if (car && car->currentAccelerate < 0.1f && outOfFuelTime <= 0) {
        car->isActive = false;
        gui->StopFuelWarningCheck();
        SetGameOver(false);
    }
}

void GameController::CheckGameOver(float percent) {
    // Paint that arrives before the start or after the end decides nothing.
    if (!GameStateManager::gameStarted || roundOver) {
        return;
    }
    // Only full paint ends the round; 99.9 does not.
    if (percent >= 100) {
        SetGameOver(false);
    }
}

// The one way a round ends. Later calls return at once, so the metres are added and the screens
// opened a single time, whichever of paint, fuel, video or quitting came first.
void GameController::SetGameOver(bool fromPause) {
    if (roundOver) {
        return;
    }
    // Latched before anything else happens, so that a call back into the controller from the HUD
    // or the car finds the round already over.
    roundOver = true;
    GameSettings* hub = GameSettings::Instance();
    if (hub) {
        // Added before the after-round screens open and before the score report below, so both can
        // count this round's way.
        hub->data.totalMetersTraveled += static_cast<int32_t>(MetersTravelled);
    }
    GameStateManager::gamePaused = true;
    GameStateManager::gameStarted = false;
    if (IGameGui* gui = GuiGame()) {
        gui->ActivateAfterscreen(fromPause);
    }
    if (Car* car = carScript.Get()) {
        car->Deactivate();
    }
    if (hub) {
        if (SocialManager* social = SocialManager::Instance()) {
            social->ReportScoreProgress(static_cast<int32_t>(hub->data.totalMetersTraveled));
        }
    }
}

// Leaves gameStarted as it is, which lets ResumeGame tell a pause in mid-round from one before the
// start.
void GameController::PauseGame() {
    if (roundOver) {
        return;
    }
    GameStateManager::gamePaused = true;
    if (Car* car = carScript.Get()) {
        car->Deactivate();
    }
}

void GameController::ResumeGame() {
    // A late resume (an advert's callback, say) must not wake a finished round.
    if (roundOver) {
        return;
    }
    GameStateManager::gamePaused = false;
    // Before the start the start step activates the car.
    if (GameStateManager::gameStarted) {
        if (Car* car = carScript.Get()) {
            car->Activate();
        }
    }
}

// Clears the view for the after-round screens by switching objects off, not destroying them, so
// references to them stay valid.
void GameController::EndCleanup() {
    // The follow camera's view ends; its listener hears the after-round screens.
    if (CarCamera* follow = carCamera.Get()) {
        if (engine::Camera* camera = follow->MainCamera()) {
            camera->enabled = false;
            if (auto* listener = camera->GetComponent<engine::AudioListenerComponent>()) {
                listener->enabled = true;
            }
        }
    }
    if (engine::GameObject* car = carGO.Get()) {
        car->SetActive(false);
    }
    for (engine::Transform* t : engine::Object::FindObjectsOfType<engine::Transform>()) {
        // Only the first object with "LEVEL_" in its name is switched off, its children going with
        // it. The match is case-sensitive, so a name like "Level_24" does not count.
        if (t->gameObject->name.find("LEVEL_") != std::string::npos) {
            t->gameObject->SetActive(false);
            break;
        }
    }
    if (PowerUpManager* powerUps = PowerUpManager::Instance()) {
        for (const engine::Ref<PathfindingCarFollow>& police : powerUps->allPoliceCars) {
            // Police may have been destroyed during the round while their entry stays in the list,
            // hence the test.
            if (police) {
                police->gameObject->SetActive(false);
            }
        }
    }
    // Police the power-ups never had to look for are hidden too.
    for (PathfindingCarFollow* police : engine::Object::FindObjectsOfType<PathfindingCarFollow>()) {
        police->gameObject->SetActive(false);
    }
    for (WaypointCarFollow* routeCar : engine::Object::FindObjectsOfType<WaypointCarFollow>()) {
        routeCar->gameObject->SetActive(false);
    }
    // The roaming traffic stands outside the level's root; the after-round screens show none of it.
    for (PathfindingRandomRoam* roaming : engine::Object::FindObjectsOfType<PathfindingRandomRoam>()) {
        roaming->gameObject->SetActive(false);
    }
    for (SimplePedestrian* walker : engine::Object::FindObjectsOfType<SimplePedestrian>()) {
        walker->gameObject->SetActive(false);
    }
}

} // namespace quillory
