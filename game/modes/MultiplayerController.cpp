/*
 * Runs an online team match on one device, from waiting for the HUD to opening the results screen.
 * Start leads to InitGame, which takes seats from the room and then places the local car; a start
 * event from the room runs the countdown, and StartGame opens the per-frame half of Update. Paint
 * shares travel as room events and come back through EventHandler into playersInfo, the seat table
 * that team shares are computed from. The match ends once through StopGame, by the clock or by the
 * master's event, and QuitGame stores the result before the scene changes.
 */
#include "game/modes/MultiplayerController.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Mathf.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/LayerMask.h"
#include "engine/render/Camera.h"
#include "engine/text/Format.h"
#include "engine/text/Localization.h"
#include "engine/ui/Text.h"
#include "game/audio/MusicManager.h"
#include "game/car/Car.h"
#include "game/car/CarCamera.h"
#include "game/car/InputManager.h"
#include "game/core/GameStateManager.h"
#include "game/core/IOnlineGameGui.h"
#include "game/core/ISceneLoader.h"
#include "game/fx/MPLoading.h"
#include "game/modes/MultiplayerSettings.h"
#include "game/online/IRoomService.h"
#include "game/online/MultiplayerData.h"
#include "game/paint/ColorizeObject.h"
#include "game/paint/MaskCamera.h"
#include "game/pickups/Collectable.h"
#include "game/pickups/CollectableManager.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/GameSettings.h"
#include "game/traffic/PathfindingCarFollow.h"
#include "game/traffic/PathfindingRandomRoam.h"
#include "game/traffic/RouteController.h"
#include "game/utility/ColliderSendMessage.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillory {

ENGINE_COMPONENT(MultiplayerController);

namespace {

// Cadences counted in Update calls, not seconds: at 60 frames a second, 12 allows 5 reports a
// second and 17 about 3.5.
constexpr int kFramesPerPercent = 12;
constexpr int kFramesPerTotalPercent = 17;
constexpr int kWaitingFontSize = 50;
constexpr int kCountdownFontSize = 120;
constexpr int kGameEndsInFontSize = 90;
// Shares arrive as whole numbers; a sum off by more than this is no pair of shares.
constexpr float kShareSumTolerance = 0.01f;
// Tenths of a second of the early-end countdown, 5.0 s down to 0.0 s.
constexpr int kGameEndsInTenths = 50;

// Sound is optional: without a MusicManager the call does nothing, so callers need no check of
// their own.
void Play(MusicManager::SoundType sound) {
    if (MusicManager* music = MusicManager::Instance()) {
        music->PlaySound(sound);
    }
}

// Seat numbers index playersInfo after a cast to size_t, where -1 would become a huge index, so
// numbers from the room or from creation data pass through here first.
bool IsSeat(int seat) {
    return seat >= 0 && seat < 4;
}

} // namespace

void MultiplayerController::Awake() {
    instance = this;
    mpData = MultiplayerData::Instance();
    if (!mpData) {
        engine::Log::Error("MultiplayerController: no MultiplayerData in the open scenes; the match result "
                           "is kept nowhere");
    }
    if (const MultiplayerSettings* settings = MultiplayerSettings::Instance()) {
        level = settings->levelSettings;
    } else {
        engine::Log::Error("MultiplayerController: no MultiplayerSettings in the open scenes; the match runs "
                           "300 s with no coins or fuel cans");
    }
    // This flag is static and outlives a scene, so a pause left over from earlier play must not
    // carry into the match.
    GameStateManager::gamePaused = false;
    // The tables are members reused by later sends. Value types matter as much as keys:
    // EventHandler reads "percent" and the team shares as float and "id" and "reqID" as int, so a
    // default or a sender that switched type would no longer fit its reader.
    percentTable.Set("percent", 0.0f);
    percentTable.Set("id", 0);
    totalPercentTable.Set("team1Percent", 0.0f);
    totalPercentTable.Set("team2Percent", 0.0f);
    collectablesTable.Set("positions", std::vector<engine::Vector2>{});
    collectablesTable.Set("reqID", 0);
    propertiesTable.Set(PlayerProperties::OutOfFuel, false);
}

// Each handle has a fixed slot, 0 for events, 1 for departures and 2 for created objects, because
// OnDisable removes them by slot.
void MultiplayerController::OnEnable() {
    IRoomService& room = Room();
    subscriptions[0] = room.onEvent.Add(
        [this](uint8_t code, const EventTable& table, int sender) { EventHandler(code, table, sender); });
    subscriptions[1] = room.onPlayerLeft.Add([this](int player) { PlayerLeft(player); });
    subscriptions[2] =
        room.onInstantiated.Add([this](int owner, engine::GameObject* object, std::span<const int> data) {
            SeatCar(owner, object, data);
        });
    // The handles mean something only to the room that issued them, so that room is remembered
    // alongside them.
    subscribedRoom = &room;
}

// Comparing addresses does not touch the remembered room, so the test is valid even when that room
// no longer exists.
void MultiplayerController::OnDisable() {
    // A room that was replaced meanwhile may be gone; it holds nothing of ours any more.
    if (subscribedRoom == &Room()) {
        subscribedRoom->onEvent.Remove(subscriptions[0]);
        subscribedRoom->onPlayerLeft.Remove(subscriptions[1]);
        subscribedRoom->onInstantiated.Remove(subscriptions[2]);
    }
    subscribedRoom = nullptr;
}

// Looked up at each use instead of cached, so sends follow a replaced room at once. The
// subscriptions do not: they move only when the component is disabled and enabled again.
IRoomService& MultiplayerController::Room() const {
    return IRoomService::Current();
}

IOnlineGameGui* MultiplayerController::Gui() const {
    return IOnlineGameGui::Current();
}

// Null until SpawnLocalCar has succeeded, and for the whole match on a device that got no car, so
// callers have to test it.
Car* MultiplayerController::LocalCar() const {
    return localCar.Get();
}

void MultiplayerController::Start() {
    if (engine::Camera* camera = engine::Camera::main()) {
        const int uiLayer = engine::LayerMask::NameToLayer("UI");
        const int nicknamesLayer = engine::LayerMask::NameToLayer("Nicknames");
        // A negative layer number means the name is unknown, and shifting by a negative count is
        // undefined in C++. With layer 5 the shift gives 32, and the inverted mask clears that
        // single bit and leaves the other layers alone.
        if (uiLayer >= 0) {
            camera->cullingMask &= ~(1 << uiLayer);
        }
        if (nicknamesLayer >= 0) {
            camera->cullingMask |= 1 << nicknamesLayer;
        }
        // Kept for SpawnLocalCar, which ties the car and this camera together.
        carCamera = camera->GetComponent<CarCamera>();
    }
    StartCoroutine(IE_Start());
}

// Polls until guiInitialized is raised and only then sets up the match. The wait has no upper
// limit; the reported flag keeps the warning to a single line however long it lasts.
engine::Routine MultiplayerController::IE_Start() {
    const float startedAt = engine::Time::time;
    bool reported = false;
    while (!guiInitialized) {
        co_await engine::WaitForSeconds(kGuiPollSeconds);
        if (!reported && engine::Time::time - startedAt >= kGuiReportSeconds) {
            reported = true;
            engine::Log::Warning(
                "MultiplayerController: the online HUD (scene \"MPGameGUI\") has not started "
                "after {} s; the match waits for it",
                kGuiReportSeconds);
        }
    }
    InitGame();
}

void MultiplayerController::InitGame() {
    // Both the start and a room's init request lead here; the second would repaint the city and
    // reset the clock.
    if (gameInitialized) {
        return;
    }
    // Raised before the work below, so a call that leads back here while the setup is running also
    // returns at once.
    gameInitialized = true;
    if (MaskCamera* mask = MaskCamera::Instance()) {
        mask->InitMPGrid(0);
    } else {
        engine::Log::Error("MultiplayerController: scene \"{}\" has no MaskCamera; painting is not counted",
                           gameObject->scene().name());
    }
    for (ColorizeObject* building : engine::Object::FindObjectsOfType<ColorizeObject>()) {
        // Splits the city along x = 0, and the border belongs to the coloured half: buildings at
        // -3 and at 0 are coloured, one at 0.5 is not.
        if (building->transform->position().x <= 0) {
            building->Colorize();
        }
    }
    // Seats come first: SpawnLocalCar needs myLobbyID for the spawn tag, the creation data and the
    // car's player index.
    TakeSeatsFromRoom();
    SpawnLocalCar();
    // The 300 s fallback must match the one in GenerateCollectables, which measures elapsed time
    // as the distance between its total and gameTimer.
    gameTimer = MultiplayerSettings::Instance() ? MultiplayerSettings::Instance()->gameTime : 300.0f;
    const std::string gameEndsIn = engine::Localization::GetTranslation("GAME ENDS IN");
    // Builds every early-end text once, indexed by tenths of a second, so the countdown does not
    // format a string per frame. The loop includes the upper bound, giving 51 entries: index 0
    // holds 0.0, index 37 holds 3.7 and index 50 holds 5.0.
    gameEndsInTexts.clear();
    gameEndsInTexts.reserve(kGameEndsInTenths + 1);
    for (int tenths = 0; tenths <= kGameEndsInTenths; ++tenths) {
        gameEndsInTexts.push_back(engine::Format::Composite(
            gameEndsIn, engine::FormatNumber(static_cast<float>(tenths) / 10.0f, "0.0")));
    }
    if (IOnlineGameGui* gui = Gui()) {
        gui->ActualizeGameTimerText(static_cast<int>(gameTimer));
        if (engine::ui::Text* text = gui->CountdownText()) {
            text->fontSize = kWaitingFontSize;
            text->text = engine::Localization::GetTranslation("WAITING FOR OTHER PLAYERS");
        }
    }
    if (MPLoading* overlay = MPLoading::Instance()) {
        // The callback is set before the fade begins, so even a fade that finishes immediately
        // finds it and the player still becomes ready.
        overlay->onFadeOut = [this] { SetLocalPlayerReady(); };
        overlay->FadeOut();
    } else {
        engine::Log::Warning("MultiplayerController: no loading overlay (MPLoading) to fade out; the player "
                             "is ready at once");
        SetLocalPlayerReady();
    }
}

// Copies the room's seating into playersInfo, using the seat both as the index and as lobbyID.
// Outside a room nothing is changed, and a player with an invalid seat is skipped without stopping
// the others.
void MultiplayerController::TakeSeatsFromRoom() {
    IRoomService& room = Room();
    if (!room.InRoom()) {
        return;
    }
    for (int i = 0; i < room.PlayerCount(); ++i) {
        const int player = room.PlayerNumberAt(i);
        const int seat = room.SeatOf(player);
        if (!IsSeat(seat)) {
            engine::Log::Warning("MultiplayerController: the room gave player {} seat {}, not 0..3; "
                                 "the player has no seat",
                                 player, seat);
            continue;
        }
        PlayerInfo& info = playersInfo[static_cast<size_t>(seat)];
        info.team = room.TeamOf(player);
        info.lobbyID = seat;
        info.networkPlayerID = player;
        if (player == room.LocalPlayerNumber()) {
            // Finding the local player in the list is what gives this device its seat and team;
            // the code that spawns the car and compares teams builds on these two values.
            myLobbyID = seat;
            myTeamID = info.team;
            if (MultiplayerData* data = mpData.Get()) {
                // QuitGame reads this back to decide whose share counts as the local result.
                data->localTeam = myTeamID;
            }
        }
    }
}

// Places this device's car through the room, so that the other devices get it too. The spawn point
// is searched by seat, for example "MPSpawn2" for seat 2, then by the general "PlayerSpawn" tag,
// and failing both the origin is used. Each later failure returns early and leaves localCar unset,
// which the rest of the match tolerates.
void MultiplayerController::SpawnLocalCar() {
    const std::string spawnTag = "MPSpawn" + std::to_string(myLobbyID);
    engine::GameObject* spawn = engine::GameObject::FindWithTag(spawnTag);
    if (!spawn) {
        spawn = engine::GameObject::FindWithTag("PlayerSpawn");
        engine::Log::Warning(
            "MultiplayerController: scene \"{}\" has no object tagged \"{}\"; the car starts {}",
            gameObject->scene().name(), spawnTag, spawn ? "at \"PlayerSpawn\"" : "at the origin");
    }
    engine::Vector3 at(0, 0.1f, 0);
    float yaw = 0;
    if (spawn) {
        // Only x, z and the heading are taken from the spawn object; its height is replaced by 0.1
        // and any tilt is ignored.
        const engine::Vector3 p = spawn->transform->position();
        at = engine::Vector3(p.x, 0.1f, p.z);
        yaw = spawn->transform->eulerAngles().y;
    }
    // Stays empty when the settings, the car preferences or a valid selected index are missing, so
    // one test below covers all three cases.
    std::string resource;
    GameSettings* hub = GameSettings::Instance();
    if (hub && hub->carPreferences) {
        const CarPreferences& cars = *hub->carPreferences;
        const int index = cars.SelectedCarIndex();
        if (cars.IsCarIndex(index)) {
            resource = cars.carSettings[static_cast<size_t>(index)].resourceName;
        }
    }
    if (resource.empty()) {
        engine::Log::Warning("MultiplayerController: no selected car to place; this device has no car");
        return;
    }
    // The seat travels with the object: SeatCar reads element 0 of this data to know which seat an
    // arriving car belongs to.
    const std::array<int, 1> creationData{myLobbyID};
    engine::GameObject* object =
        Room().Instantiate(resource, at, engine::Quaternion::Euler(0, yaw, 0), creationData);
    if (!object) {
        // The room places the cars; with none, this device drives nothing.
        return;
    }
    Car* car = object->GetComponent<Car>();
    if (!car) {
        engine::Log::Error("MultiplayerController: the car template \"{}\" has no Car component", resource);
        return;
    }
    localCar = car;
    car->isLocal = true;
    car->isLocalTeam = true;
    car->SetPlayerIndex(myLobbyID);
    // Without a valid seat the car can still be driven, but it is missing from playersInfo, so
    // lookups by seat do not find it.
    if (IsSeat(myLobbyID)) {
        playersInfo[static_cast<size_t>(myLobbyID)].carScript = car;
    }
    // The link goes both ways: the camera follows the car's transform, and StartGame and
    // IE_StopGame reach the camera through the car.
    if (CarCamera* follow = carCamera.Get()) {
        follow->carTarget = object->transform;
        car->carCamera = follow;
    }
}

// Takes in a car that the room reports as created by a player and files it under the seat named in
// its creation data. Any refusal leaves playersInfo untouched; the object itself stays in the
// scene.
void MultiplayerController::SeatCar(int owner, engine::GameObject* object,
                                    std::span<const int> creationData) {
    Car* car = object ? object->GetComponent<Car>() : nullptr;
    if (!car) {
        return;
    }
    if (creationData.empty() || !IsSeat(creationData[0])) {
        engine::Log::Warning("MultiplayerController: player {}'s car names no seat 0..3; it is left unseated",
                             owner);
        return;
    }
    const int seat = creationData[0];
    PlayerInfo& info = playersInfo[static_cast<size_t>(seat)];
    // A network player number of 0 marks a seat nobody holds, which the first car may claim. If
    // seat 2 belongs to player 5, a car from player 7 that names seat 2 is refused, while a second
    // car from player 5 replaces the first.
    if (info.networkPlayerID != 0 && info.networkPlayerID != owner) {
        engine::Log::Warning("MultiplayerController: player {}'s car claims seat {}, which is player {}'s; "
                             "it is left unseated",
                             owner, seat, info.networkPlayerID);
        return;
    }
    info.networkPlayerID = owner;
    info.lobbyID = seat;
    info.carScript = car;
    car->isLocal = false;
    car->isLocalTeam = info.team == myTeamID;
    car->SetPlayerIndex(seat);
}

// Received events are dispatched first, so a start or an end that came in already shapes this same
// frame. Until gameStarted is set only the init request can go out; everything after the early
// return belongs to the running match.
void MultiplayerController::Update() {
    Room().DispatchIncoming();
    if (!GameStateManager::gameStarted) {
        // Waits for the HUD and goes out a single time, since RequestInitGame raises guiInitSent.
        if (guiInitialized && !guiInitSent) {
            RequestInitGame();
        }
        startGameSent = true;
    }
    GUIInitDone = guiInitialized;
    if (!GameStateManager::gameStarted) {
        return;
    }
    if (Car* car = LocalCar()) {
        InputManager::TouchController(car);
        // The interface's gamepad mode, which only the HUD's floor can tell.
        IOnlineGameGui* gui = Gui();
        if (gui && gui->GamepadModeEnabled()) {
            InputManager::PadController(car);
        }
    }
    SendPercentCompleted();
    SendTotalPercentCompleted();
    GenerateCollectables();
    CheckAllPlayersOutOfFuel();
    // Runs before the early-end countdown, so if the clock stops the match in this frame
    // UpdateEndGameEarly already sees it and hides its text.
    UpdateGameTimer();
    if (endGameEarlyActive) {
        UpdateEndGameEarly();
    }
}

// Sent to the others only, because this device sets itself up through IE_Start. The reqID lets
// receivers drop a repeated delivery.
void MultiplayerController::RequestInitGame() {
    guiInitSent = true;
    EventTable table;
    table.Set("seed", engine::Random::Range(std::numeric_limits<int32_t>::min(),
                                            std::numeric_limits<int32_t>::max()));
    table.Set("reqID", ReqIDCounter());
    Room().RaiseEvent(EventCode::RequestInitGame, table, ReceiverGroup::Others);
}

// Reports this device's painted share on every 12th call, and only if it differs from the last one
// sent, so a car that paints nothing new causes no traffic. The exact float comparison is enough,
// as it only has to notice an unchanged value.
void MultiplayerController::SendPercentCompleted() {
    if (++sendPercentCounter < kFramesPerPercent) {
        return;
    }
    sendPercentCounter = 0;
    const MaskCamera* mask = MaskCamera::Instance();
    if (!mask) {
        return;
    }
    const float percent = mask->PercentCompleted();
    if (percent == lastPercentCompleted) {
        return;
    }
    lastPercentCompleted = percent;
    percentTable.Set("percent", percent);
    // Receivers accept the report only if this seat is the one the room gives the sender.
    percentTable.Set("id", myLobbyID);
    // Back here too: this device's seat takes its share by the same path as the others'.
    Room().RaiseEvent(EventCode::RequestPercentCompleted, percentTable, ReceiverGroup::All);
}

void MultiplayerController::SendTotalPercentCompleted() {
    if (++sendTotalPercentCounter < kFramesPerTotalPercent) {
        return;
    }
    sendTotalPercentCounter = 0;
    // The master's shares are the room's; anyone else's would be dropped.
    if (!Room().IsMasterClient()) {
        return;
    }
    const float team1 = GetTeamPercent(1);
    const float team2 = GetTeamPercent(2);
    // These remember what this device sent itself, not what it received, so a device that takes
    // over as master sends its first shares unless they happen to equal its own last ones.
    if (team1 == lastTeam1Percent && team2 == lastTeam2Percent) {
        return;
    }
    lastTeam1Percent = team1;
    lastTeam2Percent = team2;
    totalPercentTable.Set("team1Percent", team1);
    totalPercentTable.Set("team2Percent", team2);
    // Sent to all, so the master's own team1Percent and team2Percent are also set by EventHandler
    // and pass the same checks as everywhere else.
    Room().RaiseEvent(EventCode::RequestTotalPercentCompleted, totalPercentTable, ReceiverGroup::All);
}

// One table serves coins, fuel and blueprints; the event code tells them apart, and a newly drawn
// reqID keeps two batches from being taken for one repeated request.
void MultiplayerController::RequestGenerateCollectables(EventCode code,
                                                        const std::vector<engine::Vector2>& positions) {
    collectablesTable.Set("positions", positions);
    collectablesTable.Set("reqID", ReqIDCounter());
    Room().RaiseEvent(code, collectablesTable, ReceiverGroup::Others);
}

// Spreads the pick-ups over the match by comparing the remaining time with a threshold that falls
// as more are placed. The counts live in the CollectableManager, so without one nothing is
// scheduled.
void MultiplayerController::GenerateCollectables() {
    CollectableManager* manager = CollectableManager::Instance();
    if (!manager) {
        return;
    }
    const float total = MultiplayerSettings::Instance() ? MultiplayerSettings::Instance()->gameTime : 300.0f;
    const int totalSeconds = static_cast<int>(total);
    auto schedule = [&](int& placed, int wanted, EventCode code) {
        if (placed >= wanted) {
            return;
        }
        // Dividing by wanted + 1 keeps the last item well away from the end. With 300 s and 5
        // wanted the interval is 50 s: the first is due as soon as the clock drops below 300, the
        // next after one placed below 250, and the fifth after four placed below 100.
        const int interval = totalSeconds / (wanted + 1);
        if (!(gameTimer < total - static_cast<float>(placed * interval))) {
            return;
        }
        // Capped by what is still missing: with 4 of 5 placed the batch can only be 1.
        const int batch = std::min(engine::Random::Range(1, 3), wanted - placed);
        const std::vector<engine::Vector2> positions = manager->GenerateCollectablePositions(batch);
        // Finding no position leaves the count as it was, so the same batch is tried again in the
        // next frame.
        if (positions.empty()) {
            return;
        }
        // Counts the positions actually found, which need not equal the batch asked for.
        placed += static_cast<int>(positions.size());
        RequestGenerateCollectables(code, positions);
    };
    schedule(manager->generatedCoinCount, level.coinsCount, EventCode::RequestGenerateCoins);
    schedule(manager->generatedFuelCount, level.fuelCanistersCount, EventCode::RequestGenerateFuels);
    int& blueprints = manager->generatedBlueprintCount;
    // At most two blueprints per match, a third of the time apart: in a 300 s match the first is
    // due below 300 and the second below 200.
    if (blueprints <= 1 && gameTimer < total - static_cast<float>((totalSeconds / 3) * blueprints)) {
        const std::vector<engine::Vector2> positions = manager->GenerateCollectablePositions(1);
        if (!positions.empty()) {
            ++blueprints;
            RequestGenerateCollectables(EventCode::RequestGenerateBlueprints, positions);
        }
    }
}

void MultiplayerController::CheckAllPlayersOutOfFuel() {
    if (++outOfFuelCheckCounter < kFramesPerTotalPercent) {
        return;
    }
    outOfFuelCheckCounter = 0;
    if (endGameEarlyActive) {
        endGameEarlyActive = false;
        SetCountdownShown(false);
    }
}

// Only drives the text. Reaching zero here hides the countdown but does not end the match; that
// takes the master's RequestEndGame or the match clock.
void MultiplayerController::UpdateEndGameEarly() {
    if (alreadyStoppingGame) {
        SetCountdownShown(false);
    }
    endGameEarlyTimer -= engine::Time::deltaTime;
    IOnlineGameGui* gui = Gui();
    engine::ui::Text* text = gui ? gui->CountdownText() : nullptr;
    if (text && !gameEndsInTexts.empty()) {
        text->fontSize = kGameEndsInFontSize;
        // Turns the time left into an index of the prepared texts: 3.74 s becomes 37.4, rounds to
        // 37 and shows 3.7. The clamp catches the slightly negative value of the last frame and
        // any time above 5.0 s.
        const long tenths = std::lround(static_cast<double>(endGameEarlyTimer) * 10.0);
        text->text = gameEndsInTexts[static_cast<size_t>(std::clamp<long>(tenths, 0, kGameEndsInTenths))];
    }
    if (endGameEarlyTimer <= 0) {
        SetCountdownShown(false);
    }
}

void MultiplayerController::UpdateGameTimer() {
    // The outer test stops the clock once it has run out, so the crossing to zero, and with it
    // StopGame, happens in one frame only.
    if (gameTimer > 0) {
        gameTimer -= engine::Time::deltaTime;
        if (gameTimer <= 0) {
            StopGame(false);
        }
    }
    if (IOnlineGameGui* gui = Gui()) {
        // The cast cuts towards zero: 59.9 shows as 59, and a final value such as -0.01 shows as 0
        // rather than as a negative time.
        gui->ActualizeGameTimerText(static_cast<int>(gameTimer));
    }
}

// Switches only the visibility; the text and font size stay as the last writer left them.
void MultiplayerController::SetCountdownShown(bool shown) {
    IOnlineGameGui* gui = Gui();
    if (engine::ui::Text* text = gui ? gui->CountdownText() : nullptr) {
        text->enabled = shown;
    }
}

engine::Routine MultiplayerController::IE_Countdown() {
    float time = countdownTime;
    // The cues fall where the rounded time first equals 2, 1 and 0, which is at about 2.5, 1.5 and
    // 0.5 s left. Each cue lowers nextBeep, so the many frames that round to the same number play
    // it once, and below 0 no cue is left.
    int nextBeep = 2;
    IOnlineGameGui* gui = Gui();
    if (engine::ui::Text* text = gui ? gui->CountdownText() : nullptr) {
        text->fontSize = kCountdownFontSize;
    }
    while (time > 0) {
        // Fetched again on each pass, because the HUD may have changed while the coroutine was
        // suspended between frames.
        gui = Gui();
        if (engine::ui::Text* text = gui ? gui->CountdownText() : nullptr) {
            text->text = engine::FormatNumber(time, "#");
        }
        time -= engine::Time::deltaTime;
        // The frame that reaches zero plays only the start sound; the else keeps a counting beep
        // from sounding over it.
        if (time <= 0) {
            Play(MusicManager::SoundType::MpGameStart);
        } else if (nextBeep >= 0 && engine::Mathf::RoundToEven(time) == static_cast<double>(nextBeep)) {
            Play(MusicManager::SoundType::Mp321Counting);
            --nextBeep;
        }
        co_await engine::NextFrame{};
    }
    SetCountdownShown(false);
    StartGame();
}

void MultiplayerController::StartGame() {
    // The master can end the match while the countdown still runs; the countdown then finishes
    // into nothing instead of starting a stopped match.
    if (alreadyStoppingGame) {
        return;
    }
    // Goes over every car in the scene rather than over playersInfo, so a car that was left
    // unseated is activated as well.
    for (Car* car : engine::Object::FindObjectsOfType<Car>()) {
        car->Activate();
    }
    if (Car* car = LocalCar()) {
        car->targetAccelerate = 1;
        if (CarCamera* follow = car->carCamera.Get()) {
            follow->zoomBackIn = true;
        }
    }
    // Opens the second half of Update, so from the next frame on the clock runs, shares are sent
    // and input reaches the car.
    GameStateManager::gameStarted = true;
    for (const PlayerInfo& seat : playersInfo) {
        Car* car = seat.carScript.Get();
        // Grid updates are switched off for the opposing team's cars only; the local car and the
        // teammate's keep theirs, and seats without a car are passed over.
        if (car && seat.team != myTeamID) {
            car->SetGridUpdateState(false);
        }
    }
    ColliderSendMessage::SetUpAllForTeamMatch();
    if (IOnlineGameGui* gui = Gui()) {
        gui->StartGame();
    }
}

void MultiplayerController::CollectCoin(int value) {
    GameSettings* hub = GameSettings::Instance();
    const float factor = hub ? hub->GetCoinBonusPercentage() : 0.0f;
    // The bonus is rounded down for each pick-up, not on the total: a value of 10 at a factor of
    // 0.25 gives 10 + 2 = 12, while single coins at that factor earn no bonus at all.
    coinsCollected += value + static_cast<int>(std::floor(static_cast<float>(value) * factor));
    Play(MusicManager::SoundType::ClaimCoin);
}

void MultiplayerController::CollectFuel(float value, int ID) {
    Car* car = LocalCar();
    // Every device sees every car's pick-ups; only this device's car's own fill its tank.
    if (!car || ID != Collectable::FIRST_PLAYER_ID + car->playerID) {
        return;
    }
    car->AddFuel(value);
    Play(MusicManager::SoundType::ClaimGas);
}

void MultiplayerController::CollectBlueprint(float value) {
    // The fraction is cut off, so a value of 1.9 counts as one blueprint.
    blueprintsCollected += static_cast<int>(value);
    Play(MusicManager::SoundType::RewardStar2);
}

void MultiplayerController::OutOfFuel(Car* car) {
    (void)car;
    Car* local = LocalCar();
    if (!local) {
        return;
    }
    // The slowingDown flag doubles as a memory: the room is told on the first call only, and not
    // at all if StopGame has already slowed the car.
    if (!local->slowingDown) {
        SetOutOfFuelProperty(true);
    }
    local->slowingDown = true;
    if (IOnlineGameGui* gui = Gui()) {
        gui->StopFuelWarningCheck();
    }
}

void MultiplayerController::SetOutOfFuelProperty(bool outOfFuel) {
    propertiesTable.Set(PlayerProperties::OutOfFuel, outOfFuel);
    Room().SetLocalPlayerProperties(propertiesTable);
}

// Interpolates between the two prices by the time left, so reviving is dearest at the start. With
// prices from 10 to 40 and half the time left the result is 10 + 15 = 25; the cast drops
// fractions. A game time of zero or less returns 0 instead of dividing by it.
int MultiplayerController::reviveYourPrice() const {
    const MultiplayerSettings* settings = MultiplayerSettings::Instance();
    if (!settings || settings->gameTime <= 0) {
        return 0;
    }
    const int span = settings->reviveYourMaxPrice - settings->reviveYourMinPrice;
    return settings->reviveYourMinPrice +
           static_cast<int>(gameTimer / settings->gameTime * static_cast<float>(span));
}

// Follows the same falling line as reviveYourPrice, with its own pair of limits for a teammate.
int MultiplayerController::reviveFriendPrice() const {
    const MultiplayerSettings* settings = MultiplayerSettings::Instance();
    if (!settings || settings->gameTime <= 0) {
        return 0;
    }
    const int span = settings->reviveFriendMaxPrice - settings->reviveFriendMinPrice;
    return settings->reviveFriendMinPrice +
           static_cast<int>(gameTimer / settings->gameTime * static_cast<float>(span));
}

// Returns copies in seat order, so changes to them do not reach playersInfo. With fewer than two
// members the remaining entries are default ones, and a third seat of the same team is ignored.
std::array<MultiplayerController::PlayerInfo, 2> MultiplayerController::GetTeamPlayerInfo(int team) const {
    std::array<PlayerInfo, 2> found{};
    size_t n = 0;
    for (const PlayerInfo& seat : playersInfo) {
        if (seat.team == team && n < found.size()) {
            found[n++] = seat;
        }
    }
    return found;
}

// An id outside 0..3 yields a default entry, so callers get a valid object either way; like the
// team query it is a copy.
MultiplayerController::PlayerInfo MultiplayerController::GetPlayerInfo(int id) const {
    return IsSeat(id) ? playersInfo[static_cast<size_t>(id)] : PlayerInfo{};
}

// The short forms file an id under this device's own player number.
void MultiplayerController::ReqisterRequestID(int reqID) {
    ReqisterRequestID(Room().LocalPlayerNumber(), reqID);
}

bool MultiplayerController::IsRequestIDRegistered(int reqID) const {
    return IsRequestIDRegistered(Room().LocalPlayerNumber(), reqID);
}

// Ids are stored together with their sender, because two players may well use the same number. An
// id that has been pushed out counts as new if it arrives again.
void MultiplayerController::ReqisterRequestID(int sender, int reqID) {
    // A full ring drops its oldest id.
    registeredRequestIDs[registeredNext] = {sender, reqID};
    registeredNext = (registeredNext + 1) % kRegisteredRequestIDs;
    registeredCount = std::min(registeredCount + 1, kRegisteredRequestIDs);
}

// The ring fills from slot 0, so the first registeredCount slots are the used ones both before and
// after it wraps; their order does not matter for the search.
bool MultiplayerController::IsRequestIDRegistered(int sender, int reqID) const {
    const std::pair<int, int> wanted{sender, reqID};
    for (size_t i = 0; i < registeredCount; ++i) {
        if (registeredRequestIDs[i] == wanted) {
            return true;
        }
    }
    return false;
}

// Finds the seat by lobbyID and mirrors the value to MultiplayerData at the same index, so both
// arrays have to keep the same seat order. An unknown lobbyID changes nothing.
void MultiplayerController::SetPlayerPercent(int lobbyID, float percent) {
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

// Both team and lobbyID must match, otherwise nothing happens. Only the flag is set: the seat
// keeps its percent, so paint by a player who left still counts in GetTeamPercent.
void MultiplayerController::SetPlayerDisconnected(int team, int lobbyID) {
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

// Gives a team's part of all paint reported by players, not of the whole map: 30 against 10 gives
// 75 and 25. Anything other than 1 is treated as team 2, both for the seats and for the argument.
float MultiplayerController::GetTeamPercent(int team) const {
    float s1 = 0;
    float s2 = 0;
    for (const PlayerInfo& seat : playersInfo) {
        (seat.team == 1 ? s1 : s2) += seat.percent;
    }
    const float sum = s1 + s2;
    // Before anyone painted, an even split rather than 0 / 0.
    if (!(sum > 0)) {
        return 50.0f;
    }
    const float share = (team == 1 ? s1 : s2) / sum * 100.0f;
    // Rounding halves to even keeps the two shares at a sum of 100: 62.5 and 37.5 become 62 and
    // 38. Rounding both halves up would give 63 and 38, and the receivers would drop a sum of 101.
    return static_cast<float>(engine::Mathf::RoundToEven(static_cast<double>(share)));
}

void MultiplayerController::PlayerLeft(int player) {
    for (const PlayerInfo& seat : playersInfo) {
        // Seats nobody holds carry the number 0, so a departure reported for player 0 must not
        // match one of them.
        if (seat.networkPlayerID == player && player != 0) {
            SetPlayerDisconnected(seat.team, seat.lobbyID);
            return;
        }
    }
}

// A master number of 0 means the room has none; the event is then refused even if the sender's
// number is 0 too.
bool MultiplayerController::FromMaster(uint8_t eventCode, int senderID) const {
    const int master = Room().MasterPlayerNumber();
    if (master != 0 && senderID == master) {
        return true;
    }
    engine::Log::Warning("team match event {} from player {}, who is not the room's master ({}); dropped",
                         eventCode, senderID, master);
    return false;
}

// Accepts each request of a sender once: a missing reqID or one already on record is refused.
// Accepting also records the id, so asking twice about the same event would refuse it the second
// time.
bool MultiplayerController::TakeRequest(const EventTable& content, EventCode code, int senderID) {
    const int* reqID = content.Get<int>("reqID", code);
    if (!reqID || IsRequestIDRegistered(senderID, *reqID)) {
        return false;
    }
    ReqisterRequestID(senderID, *reqID);
    return true;
}

void MultiplayerController::EventHandler(uint8_t eventCode, const EventTable& content, int senderID) {
    // Tested before the cast, so bytes above the last match code never become an EventCode; they
    // are ignored without a log line.
    if (eventCode > EventByte(EventCode::RequestCarAnimation)) {
        return;
    }
    const EventCode code = static_cast<EventCode>(eventCode);
    switch (code) {
    case EventCode::RequestInitGame:
        if (TakeRequest(content, code, senderID)) {
            // Another player's request can get here before this device's own HUD wait is over.
            // Whichever of the two comes first does the setup, and the other finds gameInitialized
            // set.
            InitGame();
        }
        break;
    case EventCode::RequestPercentCompleted: {
        const int* id = content.Get<int>("id", code);
        const float* percent = content.Get<float>("percent", code);
        if (!id || !percent) {
            break;
        }
        // A player reports its own seat's paint, and paint is a share of the map.
        if (!IsSeat(*id) || !(*percent >= 0 && *percent <= 100) || Room().SeatOf(senderID) != *id) {
            engine::Log::Warning(
                "team match event 2 from player {}: seat {} with {}% is not its own share; dropped", senderID,
                *id, *percent);
            break;
        }
        // The range test above is a negated "inside 0..100" rather than two "outside" tests, so
        // NaN, which fails every comparison, is refused too instead of spoiling the team sums.
        SetPlayerPercent(*id, *percent);
        break;
    }
    case EventCode::RequestTotalPercentCompleted: {
        if (!FromMaster(eventCode, senderID)) {
            break;
        }
        const float* team1 = content.Get<float>("team1Percent", code);
        const float* team2 = content.Get<float>("team2Percent", code);
        if (!team1 || !team2) {
            break;
        }
        // NaN makes these comparisons false, so it is caught here and does not reach the sum test,
        // where it would pass.
        const bool inRange = *team1 >= 0 && *team1 <= 100 && *team2 >= 0 && *team2 <= 100;
        if (!inRange || std::fabs(*team1 + *team2 - 100.0f) > kShareSumTolerance) {
            engine::Log::Warning("team match event 3: shares {} and {} are not two parts of 100; dropped",
                                 *team1, *team2);
            break;
        }
        // Both shares are stored together after all checks, so a refused message never leaves one
        // new and one old value.
        team1Percent = *team1;
        team2Percent = *team2;
        if (MultiplayerData* data = mpData.Get()) {
            data->Team1Percent(*team1);
            data->Team2Percent(*team2);
        }
        break;
    }
    case EventCode::RequestStartGame:
        if (TakeRequest(content, code, senderID) && !countdownStarted) {
            // One countdown per match, whatever new ids arrive.
            countdownStarted = true;
            StartCoroutine(IE_Countdown());
        }
        break;
    case EventCode::RequestGeneratePowerups:
        if (TakeRequest(content, code, senderID)) {
            (void)content.Find<int>("team1Group", code);
            (void)content.Find<int>("team2Group", code);
        }
        break;
    case EventCode::RequestGenerateCoins:
    case EventCode::RequestGenerateFuels:
    case EventCode::RequestGenerateBlueprints:
        (void)TakeRequest(content, code, senderID);
        break;
    case EventCode::PlayerDisconnected: {
        if (!FromMaster(eventCode, senderID)) {
            break;
        }
        const int* team = content.Get<int>("team", code);
        const int* lobbyID = content.Get<int>("lobbyID", code);
        if (!team || !lobbyID) {
            break;
        }
        if (!IsSeat(*lobbyID)) {
            engine::Log::Warning("team match event 25: seat {} is not 0..3; dropped", *lobbyID);
            break;
        }
        SetPlayerDisconnected(*team, *lobbyID);
        break;
    }
    case EventCode::RequestEndGameEarly: {
        if (!FromMaster(eventCode, senderID)) {
            break;
        }
        const bool* enable = content.Get<bool>("enable", code);
        if (!enable) {
            break;
        }
        endGameEarlyActive = *enable;
        // Every accepted message restarts the countdown from its full length, also one that
        // switches it off, so the next one never resumes a half-spent time.
        endGameEarlyTimer = endGameEarlyTime;
        SetCountdownShown(*enable);
        break;
    }
    case EventCode::RequestEndGame:
        if (FromMaster(eventCode, senderID)) {
            // True marks an end by order of the master, which leaves out the "time is up" display.
            StopGame(true);
        }
        break;
    default:
        break;
    }
}

// The clock and the master's event can both ask for the end. The first one wins and raises
// alreadyStoppingGame, so the wait, the stored result and the scene change happen once.
void MultiplayerController::StopGame(bool earlyGameEnd) {
    if (alreadyStoppingGame) {
        return;
    }
    alreadyStoppingGame = true;
    if (Car* car = LocalCar()) {
        car->slowingDown = true;
    }
    if (IOnlineGameGui* gui = Gui()) {
        gui->HideRevivePanel();
        if (!earlyGameEnd) {
            gui->ShowTimeIsUp(true);
        }
    }
    if (RouteController* traffic = engine::Object::FindObjectOfType<RouteController>()) {
        traffic->SlowlyStopAllTraffic();
    }
    const float dt = engine::Time::deltaTime;
    for (PathfindingCarFollow* police : PathfindingCarFollow::AllActive()) {
        police->SlowDown(dt);
    }
    for (PathfindingRandomRoam* roaming : PathfindingRandomRoam::AllActive()) {
        roaming->SlowDown(dt);
    }
    StartCoroutine(IE_StopGame());
}

// Lets the scene slow down in view for kStopToQuitSeconds before the result is settled. The camera
// is reached through the local car, so without a car there is no zoom.
engine::Routine MultiplayerController::IE_StopGame() {
    Car* car = LocalCar();
    if (CarCamera* follow = car ? car->carCamera.Get() : nullptr) {
        follow->ZoomOutOnMultiplayerEnd();
    }
    co_await engine::WaitForSeconds(kStopToQuitSeconds);
    QuitGame();
}

// Settles trophies and score in MultiplayerData, then leaves the scene. Without that data the
// result is skipped, but the way to the results screen is still taken.
void MultiplayerController::QuitGame() {
    MultiplayerData* data = mpData.Get();
    if (data) {
        data->coinsCollected = coinsCollected;
        data->blueprintsCollected = blueprintsCollected;
        // The share is already rounded, so a narrow lead can be a draw: 50.4 becomes 50, while
        // 50.6 becomes 51 and wins. A win clears the enemy's trophies, a loss the local ones and a
        // draw both, so what remains is what was won.
        const int share = static_cast<int>(GetTeamPercent(data->localTeam));
        if (share > 50) {
            data->enemyTrophys = 0;
        } else if (share == 50) {
            data->localTrophys = 0;
            data->enemyTrophys = 0;
        } else {
            data->localTrophys = 0;
        }
        // A draw sends no score at all, which differs from a loss, where a score of 0 is sent.
        if (share != 50) {
            // These defaults go out when there are no car preferences; with preferences but an
            // invalid index, the index is sent as it is and the skin stays -1.
            int carIndex = 0;
            int skinIndex = -1;
            GameSettings* hub = GameSettings::Instance();
            if (hub && hub->carPreferences) {
                const CarPreferences& cars = *hub->carPreferences;
                carIndex = cars.SelectedCarIndex();
                if (cars.IsCarIndex(carIndex)) {
                    skinIndex = cars.carSettings[static_cast<size_t>(carIndex)].selectedSkin;
                }
            }
            // A win scores the team's share of the city; a loss scores nothing.
            data->SendScore(share > 50 ? share : 0, carIndex, skinIndex);
        }
    }
    StartCoroutine(IE_SnapAndQuit());
}

engine::Routine MultiplayerController::IE_SnapAndQuit() {
    if (IOnlineGameGui* gui = Gui()) {
        gui->RenderSnapshot(0);
    }
    // The snapshot gets one frame while the match scene is still there; the state reset and the
    // menu load follow only after it.
    co_await engine::NextFrame{};
    GameStateManager::ResetStatesToDefault();
    if (ISceneLoader* loader = SceneLoaderManager::Loader()) {
        loader->LoadMenu(Screens::MpAfter);
    } else {
        engine::Log::Error("MultiplayerController: no scene loader; the match cannot open the results");
    }
}

} // namespace quillory
