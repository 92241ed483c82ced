/*
 * Runs one local match of up to four cars in two teams: it seats the lobby's players, counts down,
 * keeps the match clock and hands the result to the menu. Create pauses the game state, IE_Start
 * waits for the team HUD and calls InitGame, and a countdown leads to StartGame, after which
 * Update does the work of each frame. Most steps read playersInfo, where seats 0 and 1 belong to
 * team 1 and seats 2 and 3 to team 2. The clock, an early end or an event stops the match through
 * StopGame, which acts once and passes to QuitGame. Shares, seats and totals are copied to
 * MultiplayerData along the way.
 */
#include "game/modes/LocalMultiplayerController.h"

#include "engine/audio/AudioListenerComponent.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Mathf.h"
#include "engine/core/Paths.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/input/PlayerInput.h"
#include "engine/physics/LayerMask.h"
#include "engine/render/Camera.h"
#include "engine/text/Format.h"
#include "engine/text/Localization.h"
#include "engine/ui/Text.h"
#include "game/audio/MusicManager.h"
#include "game/car/Car.h"
#include "game/car/CarCamera.h"
#include "game/core/GameStateManager.h"
#include "game/core/ISceneLoader.h"
#include "game/core/ITeamGameGui.h"
#include "game/fx/MPLoading.h"
#include "game/modes/GameController.h"
#include "game/modes/LocalPlayer.h"
#include "game/modes/TeamMapRound.h"
#include "game/modes/TeamSpawns.h"
#include "game/online/MultiplayerData.h"
#include "game/paint/ColorizeObject.h"
#include "game/paint/MaskCamera.h"
#include "game/pickups/Collectable.h"
#include "game/pickups/CollectableManager.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/GameSettings.h"
#include "game/settings/LocalMultiplayerSettings.h"
#include "game/traffic/PathfindingCarFollow.h"
#include "game/traffic/PathfindingRandomRoam.h"
#include "game/traffic/RouteController.h"
#include "game/utility/ColliderSendMessage.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace quillory {

ENGINE_COMPONENT(LocalMultiplayerController);

namespace {

// Shared with the single-player round, so both modes fall back to the same car.
constexpr const char* kStarterCar = GameController::STARTER_CAR;
constexpr int kCountdownFontSize = 120;
constexpr int kEarlyEndFontSize = 90;
constexpr int kHiddenCountdownFontSize = 50;

// A scene without a music manager plays nothing, so callers need no check of their own.
void Play(MusicManager::SoundType sound) {
    if (MusicManager* music = MusicManager::Instance()) {
        music->PlaySound(sound);
    }
}

void ApplySoundOptions() {
    if (MusicManager* music = MusicManager::Instance()) {
        music->MusicUpdate();
    }
}

// Accepts null, so callers can pass the text of a HUD that may be absent. SetActive is called only
// on a real change, which lets RunEarlyEnd ask for the same state every frame.
void ShowText(engine::ui::Text* text, bool shown) {
    if (text && text->gameObject->activeSelf() != shown) {
        text->gameObject->SetActive(shown);
    }
}

// Looks for the template's JSON file on disk before anything is instantiated. An empty name counts
// as missing; SpawnPlayerCar uses that for a car index outside the table.
bool TemplateExists(const std::string& name) {
    return !name.empty() &&
           std::filesystem::exists(engine::Paths::AssetsDir() / "templates" / (name + ".json"));
}

// Whole seconds as the format "0" shows them: halves away from zero.
int WholeSeconds(float seconds) {
    return static_cast<int>(std::lround(static_cast<double>(seconds)));
}

} // namespace

// The strings are the names under which the fields and methods are registered, so they have to
// stay in step with whatever refers to them by name.
void LocalMultiplayerController::Describe(engine::FieldList<LocalMultiplayerController>& f) {
    f.Field("policePrefabs", &LocalMultiplayerController::policePrefabs)
        .Field("kazisukPrefab", &LocalMultiplayerController::kazisukPrefab);
    f.Method("PauseGame", &LocalMultiplayerController::PauseGame);
    f.Method("ResumeGame", &LocalMultiplayerController::ResumeGame);
    f.Method("SetLocalPlayerReady", &LocalMultiplayerController::SetLocalPlayerReady);
}

void LocalMultiplayerController::Awake() {
    // Swapped while the map's objects wake, the round controller wakes, enables and starts just
    // where an authored one would.
    if (gameObject->scene().isWaking() && !LobbyPlayersWaiting()) {
        // Returning here leaves both instance and created untouched, so Start launches nothing and
        // this controller stays out of the round's way.
        PlayTeamMapAsRound(*this);
        return;
    }
    instance = this;
    Create();
}

// Prepares what must stand before the first frame: the stopped game state, the point the camera
// follows, the early-end texts and neutral shares. Setting created is what allows Start to launch
// the match.
void LocalMultiplayerController::Create() {
    created = true;
    mpData = MultiplayerData::Instance();
    // Paused and not started is the state the whole preparation runs in; StartGame flips both
    // flags together when the countdown is over.
    GameStateManager::gamePaused = true;
    GameStateManager::gameStarted = false;
    // Cleared before IE_Start begins to poll it, so the wait ends on a report from this match's
    // HUD.
    guiInitialized = false;
    const LocalMultiplayerSettings* carrier = LocalMultiplayerSettings::Instance();
    // Without the lobby's carrier, as when a map is played on its own, level keeps its own values
    // and the match length falls back to 300 seconds elsewhere.
    if (carrier) {
        level = carrier->levelSettings;
    }
    // One point between the players is followed by the camera and heard from.
    engine::GameObject* center = engine::GameObject::Create("CameraCenter");
    center->AddComponent<engine::AudioListenerComponent>();
    camCenter = center->transform;
    if (engine::Camera* camera = engine::Camera::main()) {
        if (auto* listener = camera->GetComponent<engine::AudioListenerComponent>()) {
            // The new centre already carries a listener. The camera's one is removed at once so
            // that two are not active together and sound is heard from between the cars.
            engine::Object::DestroyImmediate(listener);
        }
        carCamera = camera->GetComponent<CarCamera>();
    }
    if (CarCamera* follow = carCamera.Get()) {
        follow->carTarget = center->transform;
    } else {
        engine::Log::Error("LocalMultiplayerController: scene \"{}\" has no main camera with a CarCamera; "
                           "the view does not follow the players",
                           gameObject->scene().name());
    }
    // The countdown texts of the early end, in the language the match starts in.
    std::string format = engine::Localization::GetTranslation("GAME ENDS IN");
    // Without a placeholder the number would be lost from every text built below, so one is
    // appended: "Ends in" would become "Ends in {0}".
    if (format.find("{0}") == std::string::npos) {
        engine::Log::Error("LocalMultiplayerController: the text \"GAME ENDS IN\" in {} has no {{0}} for the "
                           "seconds; they are put after it",
                           engine::Localization::CurrentLanguage());
        format += " {0}";
    }
    // The index is the number of seconds shown, so entry 7 holds the text for 7 seconds.
    // RunEarlyEnd indexes this table with 0 to endGameEarlyTime, and the table has to cover that
    // whole range.
    for (size_t n = 0; n < earlyEndTexts.size(); ++n) {
        earlyEndTexts[n] = engine::Format::Composite(engine::Culture::Current(), format, static_cast<int>(n));
    }
    // No share of an earlier match may stand for this one, even if it ends in its first frames.
    if (MultiplayerData* data = mpData.Get()) {
        data->Team1Percent(50);
        data->Team2Percent(50);
    }
}

void LocalMultiplayerController::Start() {
    if (created) {
        StartCoroutine("IE_Start", IE_Start());
    }
}

CarCamera* LocalMultiplayerController::GameCamera() const {
    return carCamera.Get();
}

engine::Transform* LocalMultiplayerController::CamCenter() const {
    return camCenter.Get();
}

ITeamGameGui* LocalMultiplayerController::Hud() const {
    return ITeamGameGui::Current();
}

// Gives the blueprint count the match pretends to have made already. BlueprintDue stops at 2, so a
// preset of 2 means no blueprints, 1 means one and 0 means two. With even random values that is a
// chance of 50 percent for none, 42.5 for one and 7.5 for two.
int LocalMultiplayerController::BlueprintPreset(float r1, float r2) {
    if (r1 >= 0.5f) {
        return 2;
    }
    return r2 < 0.15f ? 0 : 1;
}

engine::Routine LocalMultiplayerController::IE_Start() {
    const float r1 = engine::Random::Value();
    // The second draw happens only when the first leaves the choice open; the 0 is not looked at,
    // because BlueprintPreset returns on r1 first.
    const float r2 = r1 < 0.5f ? engine::Random::Value() : 0.0f;
    if (CollectableManager* collectables = CollectableManager::Instance()) {
        collectables->generatedBlueprintCount = BlueprintPreset(r1, r2);
    }
    if (engine::Camera* camera = engine::Camera::main()) {
        const int ui = engine::LayerMask::NameToLayer("UI");
        const int nicknames = engine::LayerMask::NameToLayer("Nicknames");
        // A layer the project does not know comes back negative, and shifting by a negative amount
        // is undefined, so each mask bit is changed only for a layer that exists.
        if (ui >= 0) {
            camera->cullingMask &= ~(1 << ui);
        }
        if (nicknames >= 0) {
            camera->cullingMask |= 1 << nicknames;
        }
    }
    // The team HUD reports its start; one that never does leaves no one behind the overlay.
    const float since = engine::Time::time;
    // Polls five times a second for the flag the HUD sets. Past kHudWaitLimit the match is given
    // up, and co_return keeps InitGame from running without a HUD.
    while (!guiInitialized) {
        if (engine::Time::time - since >= kHudWaitLimit) {
            GiveUp("the team HUD (scene \"MPLocalGameGUI\") never started");
            co_return;
        }
        co_await engine::WaitForSeconds(0.2f);
    }
    co_await engine::WaitForSeconds(0.1f);
    InitGame();
}

void LocalMultiplayerController::DestroyOverlay() {
    if (MPLoading* overlay = MPLoading::Instance()) {
        engine::Object::Destroy(overlay->gameObject);
    }
}

// Leaves a match that cannot start: the overlay goes first so it does not cover the lobby, then
// the game state is reset, and only then is the lobby loaded.
void LocalMultiplayerController::GiveUp(const char* why) {
    engine::Log::Error("LocalMultiplayerController: the match on \"{}\" cannot begin: {}; back to the lobby",
                       gameObject->scene().name(), why);
    DestroyOverlay();
    GameStateManager::ResetStatesToDefault();
    if (ISceneLoader* loader = SceneLoaderManager::Loader()) {
        loader->LoadMpLocalLobby(true);
    }
}

// The order matters: the players fill playersInfo, their mean position places the camera centre,
// the camera is set to that centre, and only from the placed camera can SettleZoom measure. How
// the countdown then starts depends on the controller mode.
void LocalMultiplayerController::InitGame() {
    if (MaskCamera* mask = MaskCamera::Instance()) {
        mask->InitMPGrid(1);
    } else {
        engine::Log::Error(
            "LocalMultiplayerController: scene \"{}\" has no MaskCamera; the shares stay 50/50",
            gameObject->scene().name());
    }
    // Colours team 1's half of the map before any car is there, which matches the 50/50 shares
    // written in Create.
    CheckObjectsColorize(1);
    SpawnPlayers();
    SpawnCars();
    UpdateCameraCenter();
    if (CarCamera* follow = carCamera.Get()) {
        follow->InitCameraPosition();
    }
    // The pass above measured the cars from wherever the camera stood before it was placed, and the
    // running rule that would correct its one step starts only with play: the 3-2-1 would be seen
    // from far too high. The start view takes the zoom the rule settles at from the placed camera.
    SettleZoom();
    const LocalMultiplayerSettings* carrier = LocalMultiplayerSettings::Instance();
    // The same fallback of 300 stands in GenerateScheduledCollectables. The two must agree, since
    // the pick-up schedule compares this timer with that total.
    gameTimer = carrier ? carrier->gameTime : 300.0f;
    ITeamGameGui* hud = Hud();
    if (hud) {
        hud->ActualizeGameTimerText(static_cast<int>(gameTimer));
        if (engine::ui::Text* countdown = hud->CountdownText()) {
            ShowText(countdown, false);
            countdown->fontSize = kHiddenCountdownFontSize;
        }
        hud->InitHealthAndFuel();
    }
    MPLoading* overlay = MPLoading::Instance();
    if (!overlay) {
        engine::Log::Error("LocalMultiplayerController: no loading overlay (MPLoading) came with the match");
    }
    const ControllerMode mode = carrier ? carrier->controllerMode : ControllerMode::Keyboard;
    // In keyboard mode the end of the fade only applies the sound options. The tutorial is shown
    // and the countdown waits until SetLocalPlayerReady or a RequestStartGame event reports.
    if (mode == ControllerMode::Keyboard) {
        if (overlay) {
            overlay->onFadeOut = [] { ApplySoundOptions(); };
            overlay->FadeOut();
        }
        if (hud) {
            hud->ShowKeyboardTutorial();
        }
    } else if (overlay) {
        // The fade ends some time later, so the callback holds a Ref and does nothing if the
        // controller has been destroyed by then.
        engine::Ref<LocalMultiplayerController> self(this);
        overlay->onFadeOut = [self] {
            if (LocalMultiplayerController* match = self.Get()) {
                match->SetLocalPlayerReady();
            }
        };
        overlay->FadeOut();
    } else {
        // Nothing would end the fade: the countdown starts at once.
        SetLocalPlayerReady();
    }
}

// Splits the map at x = 0: team 1 takes the objects with x above 0, any other team those at 0 or
// below. An object exactly on the line therefore belongs to one side and not to both.
void LocalMultiplayerController::CheckObjectsColorize(int team) {
    for (ColorizeObject* object : engine::Object::FindObjectsOfType<ColorizeObject>()) {
        const float x = object->transform->position().x;
        if (team == 1 ? x > 0 : x <= 0) {
            object->Colorize();
        }
    }
}

// Turns a car index into a car standing at a spawn point. A missing table, a bad index or a
// missing template all end at the starter car; the result is null only when the template gives no
// object or one without a Car, and the caller must check for that.
Car* LocalMultiplayerController::SpawnPlayerCar(int carIndex, engine::Transform* spawn) {
    // Without the car table (a map played on its own) everyone drives the starter car.
    std::string resource = kStarterCar;
    GameSettings* hub = GameSettings::Instance();
    if (hub && hub->carPreferences) {
        const CarPreferences& cars = *hub->carPreferences;
        // An index outside the table yields an empty name, which the template check below turns
        // into the logged fallback.
        resource =
            cars.IsCarIndex(carIndex) ? cars.carSettings[static_cast<size_t>(carIndex)].resourceName : "";
    }
    if (!TemplateExists(resource)) {
        engine::Log::Error(
            "LocalMultiplayerController: car {} has no template (\"{}\"); the player drives \"{}\"", carIndex,
            resource, kStarterCar);
        resource = kStarterCar;
    }
    engine::Vector3 at(0, 0.1f, 0);
    engine::Quaternion facing = engine::Quaternion::identity;
    // Only the ground position and the heading of the spawn are used. Its height and tilt are
    // dropped, so each car starts level at 0.1; without a spawn the car stands at the origin.
    if (spawn) {
        at = engine::Vector3(spawn->position().x, 0.1f, spawn->position().z);
        facing = engine::Quaternion::Euler(0, spawn->eulerAngles().y, 0);
    }
    engine::GameObject* object = engine::Object::Instantiate(resource, at, facing);
    Car* car = object ? object->GetComponent<Car>() : nullptr;
    if (object && !car) {
        engine::Log::Error("LocalMultiplayerController: the car template \"{}\" has no Car component",
                           resource);
        // An object without a Car would belong to no seat, so it is removed from the scene at
        // once.
        engine::Object::DestroyImmediate(object);
    }
    return car;
}

// Gives each valid lobby entry a seat, a spawn point and a car, then copies the seats to
// MultiplayerData. Players with teamID 0, 1, 0 in this order get seats 0, 2, 1 and spawn numbers
// 1, 3, 2. A bad entry is logged and skipped, and the others still play.
void LocalMultiplayerController::SpawnPlayers() {
    const LocalMultiplayerSettings* carrier = LocalMultiplayerSettings::Instance();
    const std::vector<engine::Ref<LocalPlayer>> none;
    const std::vector<engine::Ref<LocalPlayer>>& players = carrier ? carrier->localPlayers : none;
    bool usedBase[2] = {false, false};
    for (size_t entry = 0; entry < players.size(); ++entry) {
        LocalPlayer* player = players[entry].Get();
        if (!player) {
            engine::Log::Error(
                "LocalMultiplayerController: player entry {} of the lobby's list is empty; skipped", entry);
            continue;
        }
        const int index = player->PlayerIndex();
        // The index names the player on screen and forms the tag used for fuel, so only 0 to 3 is
        // accepted.
        if (index < 0 || index > 3) {
            engine::Log::Error(
                "LocalMultiplayerController: player entry {} has input index {}, outside 0..3; "
                "skipped",
                entry, index);
            continue;
        }
        const bool colour = player->teamID == 0;
        if (player->teamID != 0 && player->teamID != 1) {
            engine::Log::Error("LocalMultiplayerController: player entry {} (P{}) has no team ({}); skipped",
                               entry, index + 1, player->teamID);
            continue;
        }
        const int firstSeat = colour ? 0 : 2;
        // A seat counts as taken when it holds a car. The second seat is tried only after the
        // first, and if that one is taken too the entry is refused below.
        const int seat = playersInfo[firstSeat].carScript ? firstSeat + 1 : firstSeat;
        if (playersInfo[seat].carScript) {
            engine::Log::Error(
                "LocalMultiplayerController: player entry {} (P{}) finds both seats of its team taken; "
                "skipped",
                entry, index + 1);
            continue;
        }
        const int team = colour ? 0 : 1;
        const int base = colour ? 1 : 3;
        const int number = usedBase[team] ? base + 1 : base;
        // Marked before the car is made, so a failed spawn still uses up its point: the next
        // teammate gets the other spawn number but the team's first, still empty, seat.
        usedBase[team] = true;
        Car* car = SpawnPlayerCar(player->selectedCarIndex, FindTeamSpawn(number));
        if (!car) {
            continue;
        }
        // Both flags follow the team, not the device: everyone plays on this machine, and the
        // first team's cars take the local side.
        car->isLocal = colour;
        car->isLocalTeam = colour;
        car->SetNickname("P" + std::to_string(index + 1), player->playerColor);
        car->SetPlayerIndex(index);
        player->SetCarScript(car);
        PlayerInfo& info = playersInfo[static_cast<size_t>(seat)];
        info.lobbyID = colour ? 0 : 1;
        // The lobby counts teams as 0 and 1, while playersInfo and the methods that search it use
        // 1 and 2.
        info.team = colour ? 1 : 2;
        info.playerID = index;
        info.carScript = car;
        info.carID = player->selectedCarIndex;
        info.percent = 50;
        // CollectFuel compares the collecting player's ID with this value, so the player with
        // input index 2 is found under 35.
        info.tagID = 33 + index;
    }
    playerCount = 0;
    MultiplayerData* data = mpData.Get();
    if (data) {
        // Clears the IDs left by an earlier match, so seats that stay empty now do not show its
        // players.
        for (MultiplayerData::PlayerInfo& p : data->players) {
            p.playerID = -1;
        }
    }
    for (size_t i = 0; i < playersInfo.size(); ++i) {
        const PlayerInfo& seat = playersInfo[i];
        Car* car = seat.carScript.Get();
        if (!car) {
            continue;
        }
        ++playerCount;
        if (data) {
            // The same index is used on both sides: entry i of the shared data describes seat i.
            // SetPlayerDisconnected and SetPlayerPercent write by that rule too, so the two arrays
            // must keep one order.
            MultiplayerData::PlayerInfo& p = data->players[i];
            p.playerID = seat.playerID;
            p.color = car->nicknameColor;
            p.carIndex = seat.carID;
            p.team = seat.team;
            p.skinIndex = -1;
        }
    }
    if (ITeamGameGui* hud = Hud()) {
        hud->InitKeyboardTutorial();
    }
}

// Adds a random number of police and roaming cars. The upper bounds are exclusive, as the prefab
// index below also relies on, so there are 0 to 2 police and 0 to 4 roaming cars.
void LocalMultiplayerController::SpawnCars() {
    const int police = engine::Random::Range(0, 3);
    const int roamers = engine::Random::Range(0, 5);
    if (police == 0 && roamers == 0) {
        return;
    }
    CollectableManager* collectables = CollectableManager::Instance();
    if (!collectables) {
        return;
    }
    // The loops below run over the positions returned, not over the numbers asked for, so a
    // shorter list simply means fewer cars.
    const std::vector<engine::Vector2> policeAt = collectables->GenerateCollectablePositions(police);
    const std::vector<engine::Vector2> roamersAt = collectables->GenerateCollectablePositions(roamers);
    if (!policePrefabs.empty()) {
        for (const engine::Vector2& p : policeAt) {
            const auto& prefab = policePrefabs[static_cast<size_t>(
                engine::Random::Range(0, static_cast<int32_t>(policePrefabs.size())))];
            engine::Object::Instantiate(prefab.name, engine::Vector3(p.x, 0, p.y),
                                        engine::Quaternion::identity);
        }
    } else if (!policeAt.empty()) {
        engine::Log::Error(
            "LocalMultiplayerController: scene \"{}\" has no police templates; no police drive",
            gameObject->scene().name());
    }
    // An even number is split in half between colour and grey. For an odd one a coin toss decides
    // who gets the extra car: 3 become 1 or 2 coloured, and the remaining cars are grey.
    int colourRoamers = roamers / 2;
    if (roamers == 1) {
        colourRoamers = engine::Random::Value() < 0.5f ? 1 : 0;
    } else if (roamers == 3) {
        colourRoamers = engine::Random::Value() < 0.5f ? 1 : 2;
    }
    if (kazisukPrefab.empty()) {
        return;
    }
    int made = 0;
    for (const engine::Vector2& p : roamersAt) {
        engine::GameObject* roamer = engine::Object::Instantiate(
            kazisukPrefab.name, engine::Vector3(p.x, 0, p.y), engine::Quaternion::identity);
        auto* roam = roamer ? roamer->GetComponent<PathfindingRandomRoam>() : nullptr;
        if (!roam) {
            continue;
        }
        // Only objects that really have the roaming component are counted, so a failed spawn does
        // not use up a coloured place. The coloured ones come first, the grey ones after them.
        if (made++ < colourRoamers) {
            roam->SetColorTeam();
        } else {
            roam->SetGrayTeam();
        }
    }
}

// Reached from the overlay's fade, from InitGame when there is no overlay, or by its registered
// name. It may come more than once: the overlay is looked up again each time and the countdown
// guards itself.
void LocalMultiplayerController::SetLocalPlayerReady() {
    ApplySoundOptions();
    DestroyOverlay();
    StartCountdownOnce();
}

void LocalMultiplayerController::StartCountdownOnce() {
    // The ride, the fade and a start event may all report; the match counts down and starts once,
    // so a late one neither counts again nor unpauses a paused match.
    if (countdownStarted) {
        return;
    }
    countdownStarted = true;
    StartCoroutine("IE_StartCountdown", IE_StartCountdown());
}

engine::Routine LocalMultiplayerController::IE_StartCountdown() {
    ITeamGameGui* hud = Hud();
    // Held as a Ref and looked up again after each wait, because the HUD's text can be destroyed
    // while the coroutine sleeps.
    engine::Ref<engine::ui::Text> countdown = hud ? hud->CountdownText() : nullptr;
    if (engine::ui::Text* text = countdown.Get()) {
        text->fontSize = kCountdownFontSize;
        ShowText(text, true);
    }
    // One pass per second: with countdownTime at 3 the text reads 3, 2, 1 and the match starts
    // after the third wait. A value of 0 or less starts it at once.
    for (float t = countdownTime; t > 0; t -= 1) {
        Play(MusicManager::SoundType::Mp321Counting);
        if (engine::ui::Text* text = countdown.Get()) {
            text->text = engine::FormatNumber(t, "#");
        }
        co_await engine::WaitForSeconds(1);
    }
    ShowText(countdown.Get(), false);
    Play(MusicManager::SoundType::MpGameStart);
    StartGame();
}

// Turns the prepared scene into a running match: cars drive, gamepads switch to steering, the
// camera zooms in and the state flags open Update.
void LocalMultiplayerController::StartGame() {
    // Searches the scene for cars instead of walking the seats, so every Car component found is
    // activated.
    for (Car* car : engine::Object::FindObjectsOfType<Car>()) {
        car->Activate();
        car->targetAccelerate = 1;
    }
    if (const LocalMultiplayerSettings* carrier = LocalMultiplayerSettings::Instance()) {
        for (const engine::Ref<LocalPlayer>& p : carrier->localPlayers) {
            // Both the player and its input can be gone by now, for example when a device was
            // removed, and such an entry is passed over.
            if (LocalPlayer* player = p.Get()) {
                if (engine::PlayerInput* input = player->PlayerInput()) {
                    input->SwitchCurrentActionMap("Steering");
                }
            }
        }
    }
    if (CarCamera* follow = carCamera.Get()) {
        follow->zoomBackIn = true;
    }
    GameStateManager::gamePaused = false;
    GameStateManager::gameStarted = true;
    for (const PlayerInfo& seat : playersInfo) {
        // Only team 1's cars go on updating the grid. The painted percentage is read as team 1's
        // share and team 2 gets what is left of 100.
        if (Car* car = seat.carScript.Get(); car && seat.team != 1) {
            car->SetGridUpdateState(false);
        }
    }
    ColliderSendMessage::SetUpAllForTeamMatch();
    if (ITeamGameGui* hud = Hud()) {
        hud->StartGame();
    }
}

// Does nothing unless the match is running. The fuel check and the clock come before RunEarlyEnd,
// so an early end that begins in this frame also counts its first step in it, and one overtaken by
// the clock hides its text.
void LocalMultiplayerController::Update() {
    if (!GameStateManager::IsRunning()) {
        return;
    }
    UpdateCameraCenter();
    UpdateTeamShares();
    GenerateScheduledCollectables();
    CheckOutOfFuel();
    RunMatchClock();
    if (endGameEarlyActive) {
        RunEarlyEnd();
    }
}

// Moves the followed point to the mean position of the seated cars and eases the zoom towards the
// worst overshoot past the safe zone. InitGame also calls it once before play, to give the camera
// a place to start from.
void LocalMultiplayerController::UpdateCameraCenter() {
    CarCamera* follow = carCamera.Get();
    const engine::Camera* camera = follow ? follow->MainCamera() : nullptr;
    if (!camera) {
        camera = engine::Camera::main();
    }
    float sumX = 0;
    float sumZ = 0;
    int count = 0;
    float ox = 0;
    float oy = 0;
    const float s = cameraSafeZone;
    for (const PlayerInfo& seat : playersInfo) {
        const Car* car = seat.carScript.Get();
        if (!car) {
            continue;
        }
        const engine::Vector3 p = car->transform->position();
        sumX += p.x;
        sumZ += p.z;
        ++count;
        if (!camera) {
            // Without a camera there is nothing to measure the overshoot with, but the car still
            // counts towards the centre.
            continue;
        }
        const engine::Vector3 v = camera->WorldToViewportPoint(p);
        // Each axis keeps its largest overshoot over all cars, so the car furthest out decides the
        // zoom and the ones well inside have no say.
        if (const float e = Overshoot(v.x, s); std::fabs(e) > std::fabs(ox)) {
            ox = e;
        }
        if (const float e = Overshoot(v.y, s); std::fabs(e) > std::fabs(oy)) {
            oy = e;
        }
    }
    // With no cars the mean would divide by zero; centre and zoom stay as they were.
    if (count == 0) {
        return;
    }
    if (engine::Transform* center = camCenter.Get()) {
        center->SetPosition(
            engine::Vector3(sumX / static_cast<float>(count), 0, sumZ / static_cast<float>(count)));
    }
    const float target = std::fabs(ox) > std::fabs(oy) ? ox : oy;
    // Covers 35 percent of the remaining gap on each call, whatever the frame time. From 0 towards
    // a target of 0.1 the offset goes to 0.035, then to about 0.058.
    currentZoomOffset += (target - currentZoomOffset) * 0.35f;
    if (follow) {
        follow->SetDynamicZoom(currentZoomOffset);
    }
    if (ITeamGameGui* hud = Hud()) {
        hud->SetNicknamesDynamicScaleOffset(currentZoomOffset);
    }
}

// How far a viewport coordinate lies outside the safe band, as a positive number on either side
// and 0 within it. With a margin of 0.1, both 0.05 and 0.95 give 0.05, and a car off the screen at
// -0.2 gives 0.3.
float LocalMultiplayerController::Overshoot(float at, float margin) {
    if (at < margin) {
        return margin - at;
    }
    if (at >= 1 - margin) {
        return at - (1 - margin);
    }
    return 0.0f;
}

void LocalMultiplayerController::SettleZoom() {
    CarCamera* follow = carCamera.Get();
    const engine::Camera* camera = follow ? follow->MainCamera() : nullptr;
    if (!camera) {
        camera = engine::Camera::main();
    }
    // Written as a negated comparison so that a size that is not a number is refused as well; the
    // size is used as a scale factor below.
    if (!follow || !camera || !(camera->orthographicSize > 0)) {
        return;
    }
    // Each car's place in the picture from its middle; an orthographic view scales it by 1 / size.
    std::array<engine::Vector2, 4> fromMiddle{};
    size_t count = 0;
    for (const PlayerInfo& seat : playersInfo) {
        if (const Car* car = seat.carScript.Get()) {
            const engine::Vector3 v = camera->WorldToViewportPoint(car->transform->position());
            // Filled without gaps, so count and not the seat number bounds the loops below. The
            // array has four slots, one for each seat.
            fromMiddle[count++] = engine::Vector2(v.x - 0.5f, v.y - 0.5f);
        }
    }
    const float size0 = camera->orthographicSize;
    // A negative multiplier would make the view smaller as the offset grows, and the search below
    // needs an overshoot that never rises with the offset.
    const float multiplier = std::max(follow->dynamicZoomMultiplier, 0.0f);
    // The overshoot the running rule would find at the size an offset gives.
    const auto target = [&](float offset) {
        // A larger view draws everything closer to the middle. If an offset makes the size 1.25
        // times size0, the scale is 0.8 and a car at 0.98 moves to 0.884, which is inside a margin
        // of 0.1.
        const float scale = size0 / (CarCamera::ORIGINAL_SIZE + offset * multiplier);
        float ox = 0;
        float oy = 0;
        for (size_t i = 0; i < count; ++i) {
            ox = std::max(ox, Overshoot(0.5f + fromMiddle[i].x * scale, cameraSafeZone));
            oy = std::max(oy, Overshoot(0.5f + fromMiddle[i].y * scale, cameraSafeZone));
        }
        return std::max(ox, oy);
    };
    // The overshoot falls as the offset grows: the offset equal to its own overshoot is where the
    // rule comes to rest.
    float low = 0;
    // The overshoot without any offset is the largest possible one, so the resting point lies
    // between 0 and this value. If all cars are already inside, it is 0 and the result stays 0.
    float high = target(0);
    if (!std::isfinite(high)) {
        return;
    }
    // Halves the range each time: where the overshoot is still greater than the offset, the
    // resting point lies higher, otherwise lower. Forty halvings take the range down to float
    // precision.
    for (int step = 0; step < 40; ++step) {
        const float mid = (low + high) / 2;
        (target(mid) > mid ? low : high) = mid;
    }
    // Stored in the field UpdateCameraCenter eases from, so the running rule starts at its own
    // resting point and the view does not jump when play begins.
    currentZoomOffset = high;
    follow->SetDynamicZoom(currentZoomOffset);
}

// Splits 100 between the teams and rounds both to whole numbers: 37.4 gives 37 and 63. Rounding
// halves to even keeps the sum at 100, since 62.5 and 37.5 become 62 and 38, while rounding both
// up would give 101.
std::pair<float, float> LocalMultiplayerController::TeamShares(float paintedPercent) {
    const float p = paintedPercent;
    const float q = 100 - p;
    const float s = p + q;
    const float team1 = p / s * 100;
    const float team2 = q / s * 100;
    return {static_cast<float>(static_cast<int>(engine::Mathf::RoundToEven(static_cast<double>(team1)))),
            static_cast<float>(static_cast<int>(engine::Mathf::RoundToEven(static_cast<double>(team2))))};
}

void LocalMultiplayerController::UpdateTeamShares() {
    // Sixteen calls only count and the next one measures, so the shares are read on every 17th
    // running frame.
    const int before = sendTotalPercentCounter++;
    if (before < 16) {
        return;
    }
    sendTotalPercentCounter = 0;
    const MaskCamera* mask = MaskCamera::Instance();
    if (!mask) {
        return;
    }
    const auto [t1, t2] = TeamShares(mask->PercentCompleted());
    // Whole-number shares often stay the same between two readings; the shared data is written
    // only when one of them changes.
    if (t1 == lastTeam1Percent && t2 == lastTeam2Percent) {
        return;
    }
    lastTeam1Percent = team1Percent = t1;
    lastTeam2Percent = team2Percent = t2;
    if (MultiplayerData* data = mpData.Get()) {
        data->Team1Percent(t1);
        data->Team2Percent(t2);
    }
}

// Spreads the wanted pick-ups evenly over the match, counting down with the timer. For 300 seconds
// and 5 wanted the interval is 300 / 6 = 50: the first is due as soon as the timer is below 300,
// the third below 200, the fifth below 100.
bool LocalMultiplayerController::CollectableDue(float timer, float gameTime, int wanted, int generated) {
    // Ends the schedule once enough are made. It also catches a wanted count of 0 or less before
    // the division.
    if (generated >= wanted) {
        return false;
    }
    const int interval = static_cast<int>(gameTime) / (wanted + 1);
    return timer < gameTime - static_cast<float>(generated * interval);
}

// The same rule with a fixed third of the match as the interval and at most two blueprints. In 300
// seconds a count of 0 is due at once and a count of 1 when the timer falls below 200, so a match
// preset to 1 gets its only blueprint then.
bool LocalMultiplayerController::BlueprintDue(float timer, float gameTime, int generated) {
    if (generated > 1) {
        return false;
    }
    const int interval = static_cast<int>(gameTime) / 3;
    return timer < gameTime - static_cast<float>(generated * interval);
}

void LocalMultiplayerController::GenerateScheduledCollectables() {
    CollectableManager* collectables = CollectableManager::Instance();
    if (!collectables) {
        return;
    }
    const LocalMultiplayerSettings* carrier = LocalMultiplayerSettings::Instance();
    const float total = carrier ? carrier->gameTime : 300.0f;
    const auto schedule = [&](int wanted, int& generated, Collectables type) {
        if (!CollectableDue(gameTimer, total, wanted, generated)) {
            return;
        }
        // One or two at a time, but not more than are still missing. A batch of two moves the
        // schedule on by two intervals, so the total stays on pace.
        const int batch = std::min(engine::Random::Range(1, 3), wanted - generated);
        const std::vector<engine::Vector2> positions = collectables->GenerateCollectablePositions(batch);
        // When no place is found the count does not move, so the pick-up remains due and is tried
        // again on the next frame.
        if (positions.empty()) {
            return;
        }
        generated += static_cast<int>(positions.size());
        RequestGenerateCollectables(type, positions);
    };
    schedule(level.coinsCount, collectables->generatedCoinCount, Collectables::coin);
    schedule(level.fuelCanistersCount, collectables->generatedFuelCount, Collectables::fuel);
    // A reference to the manager's own counter, which IE_Start preset; raising it here is what
    // brings the blueprints to an end.
    int& blueprints = collectables->generatedBlueprintCount;
    if (BlueprintDue(gameTimer, total, blueprints)) {
        const std::vector<engine::Vector2> positions = collectables->GenerateCollectablePositions(1);
        if (!positions.empty()) {
            ++blueprints;
            RequestGenerateCollectables(Collectables::blueprint, positions);
        }
    }
}

// Looks at the tanks on every 17th call and begins the early end when no seated car has fuel. A
// match without any seated car counts as dry too.
void LocalMultiplayerController::CheckOutOfFuel() {
    if (outOfFuelCheckCounter < 16) {
        ++outOfFuelCheckCounter;
        return;
    }
    outOfFuelCheckCounter = 0;
    bool anyFuel = false;
    for (const PlayerInfo& seat : playersInfo) {
        if (const Car* car = seat.carScript.Get(); car && car->CurrentFuel() > 0) {
            anyFuel = true;
        }
    }
    // The second condition keeps later checks from setting the running early-end timer back to its
    // full length.
    if (!anyFuel && !endGameEarlyActive) {
        endGameEarlyActive = true;
        endGameEarlyTimer = endGameEarlyTime;
        if (ITeamGameGui* hud = Hud()) {
            ShowText(hud->CountdownText(), true);
        }
        RequestEndGameEarly(true);
    }
}

// The timer is lowered only while above 0, so the step that crosses it is the only one to call
// StopGame from here. The HUD is shown whole seconds cut off, 59.9 as 59, and nothing below 0.
void LocalMultiplayerController::RunMatchClock() {
    if (gameTimer > 0) {
        gameTimer -= engine::Time::deltaTime;
        if (gameTimer <= 0) {
            StopGame(false);
        }
    }
    if (ITeamGameGui* hud = Hud()) {
        hud->ActualizeGameTimerText(static_cast<int>(std::max(gameTimer, 0.0f)));
    }
}

void LocalMultiplayerController::RunEarlyEnd() {
    ITeamGameGui* hud = Hud();
    engine::ui::Text* countdown = hud ? hud->CountdownText() : nullptr;
    // The clock or an event may already have stopped the match, possibly earlier in this frame;
    // the countdown must not stay over the closing view.
    if (alreadyStoppingGame) {
        ShowText(countdown, false);
    }
    endGameEarlyTimer -= engine::Time::deltaTime;
    if (countdown) {
        countdown->fontSize = kEarlyEndFontSize;
        // The clamp keeps the index inside the prepared texts: 2.5 seconds left reads as 3, and a
        // timer just below 0 reads as 0.
        const int n = std::clamp(WholeSeconds(endGameEarlyTimer), 0, endGameEarlyTime);
        countdown->text = earlyEndTexts[static_cast<size_t>(n)];
    }
    if (endGameEarlyTimer <= 0) {
        ShowText(countdown, false);
        StopGame(true);
    }
}

// Starts the early end or calls it off. The timer goes back to full length either way, so a later
// start does not go on from an old remainder.
void LocalMultiplayerController::RequestEndGameEarly(bool enable) {
    endGameEarlyActive = enable;
    endGameEarlyTimer = endGameEarlyTime;
    if (ITeamGameGui* hud = Hud()) {
        ShowText(hud->CountdownText(), enable);
    }
}

void LocalMultiplayerController::PauseGame() {
    // The game state is paused from Create until StartGame, so a pause asked for before play or
    // during the countdown has no effect.
    if (GameStateManager::gamePaused) {
        return;
    }
    GameStateManager::gamePaused = true;
    for (const PlayerInfo& seat : playersInfo) {
        if (Car* car = seat.carScript.Get()) {
            car->Deactivate();
        }
    }
}

void LocalMultiplayerController::ResumeGame() {
    // A match on its way out stays stopped.
    if (alreadyStoppingGame) {
        return;
    }
    GameStateManager::gamePaused = false;
    for (const PlayerInfo& seat : playersInfo) {
        if (Car* car = seat.carScript.Get()) {
            car->Activate();
        }
    }
}

// Ends the match whichever cause comes first. The time-is-up notice is asked for only when the
// clock ran out, that is when earlyGameEnd is false.
void LocalMultiplayerController::StopGame(bool earlyGameEnd) {
    if (alreadyStoppingGame) {
        return;
    }
    // Set before anything else happens, because the clock, the early end and an event can all
    // arrive here; a second pass would start a second SnapAndQuit.
    alreadyStoppingGame = true;
    ITeamGameGui* hud = Hud();
    if (hud) {
        hud->HideRevivePanel();
        hud->ShowTimeIsUp(!earlyGameEnd);
    }
    if (RouteController* traffic = RouteController::Instance()) {
        traffic->SlowlyStopAllTraffic();
    }
    // Each takes one cut of its speed, min(2 x frame time, 1).
    // From the cars' own lists: a walk through every component of the city took a quarter of a
    // millisecond of the match's last frame.
    for (PathfindingCarFollow* police : PathfindingCarFollow::AllActive()) {
        police->SlowDown(engine::Time::deltaTime);
    }
    for (PathfindingRandomRoam* roaming : PathfindingRandomRoam::AllActive()) {
        roaming->SlowDown(engine::Time::deltaTime);
    }
    QuitGame();
}

// Stores the collected totals before the coroutine leaves the scene, as the fields of this
// controller go with it.
void LocalMultiplayerController::QuitGame() {
    if (MultiplayerData* data = mpData.Get()) {
        data->coinsCollected = coinsCollected;
        data->blueprintsCollected = blueprintsCollected;
    }
    StartCoroutine("SnapAndQuit", SnapAndQuit());
}

engine::Routine LocalMultiplayerController::SnapAndQuit() {
    if (ITeamGameGui* hud = Hud()) {
        hud->RenderSnapshot(0);
    }
    // Gives the snapshot a frame to be drawn before the flags are cleared and the results screen
    // is loaded.
    co_await engine::NextFrame{};
    GameStateManager::gamePaused = false;
    GameStateManager::gameStarted = false;
    if (ISceneLoader* loader = SceneLoaderManager::Loader()) {
        loader->LoadMenu(Screens::MpAfter);
    } else {
        engine::Log::Error("LocalMultiplayerController: no scene loader; the match cannot open the results");
    }
}

// Maps a touch or button group to a seat, or to -1 if no car sits there. With two players the
// seats are taken to be 0 and 2, one per team, so group 0 gives 0, groups 1 and 2 give 2, and
// group 3 gives 4 and is refused. Otherwise group and seat are the same number.
int LocalMultiplayerController::SeatOfGroup(int group) const {
    const int seat = playerCount == 2 ? group + group % 2 : group;
    // The range is tested before the array is read; the order of the conditions matters.
    if (group < 0 || seat < 0 || seat > 3 || !playersInfo[static_cast<size_t>(seat)].carScript) {
        return -1;
    }
    return seat;
}

void LocalMultiplayerController::OnPlayerSteerLeft(int group) {
    const int seat = SeatOfGroup(group);
    if (Car* car = seat >= 0 ? playersInfo[static_cast<size_t>(seat)].carScript.Get() : nullptr) {
        car->Steer(-1);
        car->SetHoldingLeftSteer(true);
    }
}

void LocalMultiplayerController::OnPlayerSteerRight(int group) {
    const int seat = SeatOfGroup(group);
    if (Car* car = seat >= 0 ? playersInfo[static_cast<size_t>(seat)].carScript.Get() : nullptr) {
        car->Steer(1);
        car->SetHoldingRightSteer(true);
    }
}

// Releasing clears both holding flags, whichever side was pressed, and makes no Steer call of its
// own.
void LocalMultiplayerController::OnPlayerSteerUp(int group) {
    const int seat = SeatOfGroup(group);
    if (Car* car = seat >= 0 ? playersInfo[static_cast<size_t>(seat)].carScript.Get() : nullptr) {
        car->SetHoldingLeftSteer(false);
        car->SetHoldingRightSteer(false);
    }
}

void LocalMultiplayerController::OnGamepadLost() {
    if (!GameStateManager::IsRunning()) {
        return;
    }
    OnPauseWanted.Invoke();
    // The HUD's pause does nothing once the match is paused, so a HUD listening above is no second pause.
    if (ITeamGameGui* hud = Hud()) {
        hud->ExecutePauseButton();
    }
}

// Carries out match events by their code. RequestGenerateCollectables calls it directly, so a
// local request takes the same way as an event from elsewhere. Content that lacks a needed value
// leaves that event without effect, and unknown codes are ignored.
void LocalMultiplayerController::EventHandler(uint8_t eventCode, const EventTable& content, int senderID) {
    (void)senderID;
    const auto code = static_cast<EventCode>(eventCode);
    CollectableManager* collectables = CollectableManager::Instance();
    switch (code) {
    case EventCode::RequestStartGame:
        StartCountdownOnce();
        break;
    case EventCode::RequestGeneratePowerups:
        if (!collectables) {
            break;
        }
        // The two teams are read independently, so one event can carry power-ups for either team
        // or for both.
        if (const int* group = content.Find<int>("team1Group", code)) {
            if (const auto* at = content.Get<std::vector<engine::Vector2>>("positions1", code)) {
                collectables->GeneratePowerUpsForTeam(1, *group, *at);
            }
        }
        if (const int* group = content.Find<int>("team2Group", code)) {
            if (const auto* at = content.Get<std::vector<engine::Vector2>>("positions2", code)) {
                collectables->GeneratePowerUpsForTeam(2, *group, *at);
            }
        }
        break;
    case EventCode::RequestGenerateCoins:
    case EventCode::RequestGenerateFuels:
    case EventCode::RequestGenerateBlueprints: {
        const auto* at = content.Get<std::vector<engine::Vector2>>("positions", code);
        if (!at || !collectables) {
            break;
        }
        const Collectables type = code == EventCode::RequestGenerateCoins   ? Collectables::coin
                                  : code == EventCode::RequestGenerateFuels ? Collectables::fuel
                                                                            : Collectables::blueprint;
        collectables->GenerateMP(type, *at);
        break;
    }
    case EventCode::PlayerDisconnected: {
        const int* team = content.Get<int>("team", code);
        const int* lobbyID = content.Get<int>("lobbyID", code);
        // Both numbers are needed, because a lobbyID alone does not say which team it was meant
        // for.
        if (team && lobbyID) {
            SetPlayerDisconnected(*team, *lobbyID);
        }
        break;
    }
    case EventCode::RequestEndGameEarly:
        if (const bool* enable = content.Get<bool>("enable", code)) {
            RequestEndGameEarly(*enable);
        }
        break;
    case EventCode::RequestEndGame:
        // Passed as an early end, so the HUD is not asked for the time-is-up notice.
        StopGame(true);
        break;
    default:
        break;
    }
}

// Packs the positions into an event and handles it on the spot, so GenerateMP has been called by
// the time this returns. The key has to match the one EventHandler reads, and any type other than
// fuel or blueprint is sent as coins.
void LocalMultiplayerController::RequestGenerateCollectables(Collectables type,
                                                             const std::vector<engine::Vector2>& positions) {
    EventTable table;
    table.Set("positions", positions);
    const EventCode code = type == Collectables::fuel        ? EventCode::RequestGenerateFuels
                           : type == Collectables::blueprint ? EventCode::RequestGenerateBlueprints
                                                             : EventCode::RequestGenerateCoins;
    EventHandler(EventByte(code), table, 0);
}

// The team is 1 or 2 here, as in playersInfo. The first matching seat is marked, in the shared
// data under the same index, and a pair that matches no seat changes nothing.
void LocalMultiplayerController::SetPlayerDisconnected(int team, int lobbyID) {
    for (size_t i = 0; i < playersInfo.size(); ++i) {
        if (playersInfo[i].team == team && playersInfo[i].lobbyID == lobbyID) {
            playersInfo[i].disconnected = true;
            if (MultiplayerData* data = mpData.Get()) {
                data->players[i].disconnected = true;
            }
            return;
        }
    }
}

void LocalMultiplayerController::SetPlayerPercent(int lobbyID, float percent) {
    for (size_t i = 0; i < playersInfo.size(); ++i) {
        if (playersInfo[i].lobbyID == lobbyID) {
            playersInfo[i].percent = percent;
            if (MultiplayerData* data = mpData.Get()) {
                data->players[i].percent = percent;
            }
            return;
        }
    }
}

// Returns a copy, so changing it does not touch the seat. An id outside 0 to 3 is logged and gives
// a default entry.
LocalMultiplayerController::PlayerInfo LocalMultiplayerController::GetPlayerInfo(int id) const {
    if (id < 0 || id > 3) {
        engine::Log::Error("LocalMultiplayerController: there is no seat {}", id);
        return {};
    }
    return playersInfo[static_cast<size_t>(id)];
}

// Remembers the latest request IDs, dropping the oldest once there are more than
// kRegisteredRequestIDsMax. A repeated ID is stored again and takes up a further place, so callers
// ask IsRequestIDRegistered first if that matters.
void LocalMultiplayerController::ReqisterRequestID(int reqID) {
    registeredRequestIDs.push_back(reqID);
    if (static_cast<int>(registeredRequestIDs.size()) > kRegisteredRequestIDsMax) {
        registeredRequestIDs.pop_front();
    }
}

bool LocalMultiplayerController::IsRequestIDRegistered(int reqID) const {
    return std::find(registeredRequestIDs.begin(), registeredRequestIDs.end(), reqID) !=
           registeredRequestIDs.end();
}

// Only builds the table and hands it back; the match itself is not changed by it.
EventTable LocalMultiplayerController::SetOutOfFuelProperty(bool outOfFuel) const {
    EventTable table;
    table.Set(PlayerProperties::OutOfFuel, outOfFuel);
    return table;
}

void LocalMultiplayerController::ProcessKeyboardInputs() {
    using engine::Input;
    using engine::KeyCode;
    struct Keys {
        int seat;
        KeyCode left;
        KeyCode right;
    };
    const auto steer = [this](const Keys& k) {
        Car* car = playersInfo[static_cast<size_t>(k.seat)].carScript.Get();
        if (!car) {
            return;
        }
        // Steers on every call, so letting go of both keys sends 0 and straightens the car. Left
        // wins when both are held.
        car->Steer(Input::GetKey(k.left) ? -1.0f : Input::GetKey(k.right) ? 1.0f : 0.0f);
    };
    // Two players are taken to sit one per team, in seats 0 and 2. With any other number all four
    // key pairs are read, and steer passes over the empty seats.
    if (playerCount == 2) {
        steer({0, KeyCode::LeftArrow, KeyCode::RightArrow});
        steer({2, KeyCode::Q, KeyCode::W});
        return;
    }
    steer({0, KeyCode::LeftArrow, KeyCode::RightArrow});
    steer({1, KeyCode::O, KeyCode::P});
    steer({2, KeyCode::Q, KeyCode::W});
    steer({3, KeyCode::V, KeyCode::B});
}

// Waits for the camera's zoom-out before leaving. Without a follow camera it goes straight to
// QuitGame.
engine::Routine LocalMultiplayerController::IE_ZoomOut() {
    if (CarCamera* follow = carCamera.Get()) {
        co_await follow->ZoomOutOnMultiplayerEnd();
    }
    QuitGame();
}

void LocalMultiplayerController::CollectCoin(int value) {
    GameSettings* hub = GameSettings::Instance();
    const float factor = hub ? hub->GetCoinBonusPercentage() : 0.0f;
    // The bonus is rounded down, so small coins may earn none: a value of 5 with a factor of 0.25
    // adds 5 + 1, a value of 3 adds just 3.
    coinsCollected += value + static_cast<int>(std::floor(static_cast<float>(value) * factor));
    Play(MusicManager::SoundType::ClaimCoin);
}

// The ID is the seat's tagID, not its index or playerID. Fuel goes to the one seat that matches;
// if none does, nothing is counted and no sound is played.
void LocalMultiplayerController::CollectFuel(float value, int playerID) {
    for (const PlayerInfo& seat : playersInfo) {
        if (Car* car = seat.carScript.Get(); car && seat.tagID == playerID) {
            car->AddFuel(value);
            ++fuelCollected;
            Play(MusicManager::SoundType::ClaimGas);
            return;
        }
    }
}

void LocalMultiplayerController::CollectBlueprint(float value) {
    // The fraction is cut off, so 1.9 counts as 1.
    blueprintsCollected += static_cast<int>(value);
    Play(MusicManager::SoundType::RewardStar2);
}

// Only slows this one car and quiets its warning. Whether the match ends is left to
// CheckOutOfFuel, which looks at all seats.
void LocalMultiplayerController::OutOfFuel(Car* car) {
    if (car) {
        car->slowingDown = true;
    }
    if (ITeamGameGui* hud = Hud()) {
        hud->StopFuelWarningCheck();
    }
}

// Copies the seats of team 1 or 2 in seat order. Places not filled stay default entries without a
// car, so callers have to check carScript before use.
std::array<LocalMultiplayerController::PlayerInfo, 2>
LocalMultiplayerController::GetTeamPlayerInfo(int team) const {
    std::array<PlayerInfo, 2> found{};
    size_t n = 0;
    for (const PlayerInfo& seat : playersInfo) {
        if (seat.team == team && n < found.size()) {
            found[n++] = seat;
        }
    }
    return found;
}

// Leaves out entries without a living car, so the list may hold two, one or no cars and its index
// is not a seat number.
std::vector<Car*> LocalMultiplayerController::TeamCars(int team) const {
    std::vector<Car*> cars;
    for (const PlayerInfo& seat : GetTeamPlayerInfo(team)) {
        if (Car* car = seat.carScript.Get()) {
            cars.push_back(car);
        }
    }
    return cars;
}

void LocalMultiplayerController::UpdateCachedCollectables(const std::vector<Collectable*>& cached) {
    for (const PlayerInfo& seat : playersInfo) {
        if (Car* car = seat.carScript.Get()) {
            car->CacheAllCollectables(cached);
        }
    }
}

// Goes straight to the manager, without the event table that coins, fuel and blueprints pass
// through.
void LocalMultiplayerController::RequestGeneratePowerups(int team, int groupIndex,
                                                         const std::vector<engine::Vector2>& positions) {
    if (CollectableManager* manager = CollectableManager::Instance()) {
        manager->GeneratePowerUpsForTeam(team, groupIndex, positions);
    }
}

} // namespace quillory
