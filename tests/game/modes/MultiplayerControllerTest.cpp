/*
 * Runs a whole online match against a loopback room in one process and checks what the match
 * controller does with the clock, peers' events, cars, shares and the end of play. The fixture
 * loads a small scene, joins the room and steps frames of a fixed length. Peers' messages are
 * injected with PeerRaiseEvent and take effect in the frames stepped afterwards, so a step stands
 * between raising and checking. Results are read from the controller, the shared match data, the
 * room's list of sent events, and two recording components that replace the HUD and the scene
 * switcher. Order matters in the setup: managers first, then the room, the controller, and the HUD
 * last, since the HUD's start is what lets the match initialise.
 */
#include "game/modes/MultiplayerController.h"

#include "engine/audio/AudioPlayLog.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/text/Localization.h"
#include "engine/ui/Text.h"
#include "game/audio/MusicManager.h"
#include "game/car/Car.h"
#include "game/core/GameStateManager.h"
#include "game/core/IOnlineGameGui.h"
#include "game/core/ISceneLoader.h"
#include "game/modes/MPLevelSelection.h"
#include "game/online/IRoomService.h"
#include "game/online/LoopbackRoomService.h"
#include "game/online/MultiplayerData.h"
#include "game/pickups/Collectable.h"
#include "tests/game/GameFixture.h"
#include "tests/support/allocations/HeapAllocations.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

using quillory::EventCode;
using quillory::EventTable;
using quillory::GameStateManager;
using quillory::MultiplayerController;
using quillory::MultiplayerData;
using quillory::MusicManager;
using quillory::ReceiverGroup;

namespace {

// The online HUD as the controller sees it: it says it started, and keeps what it was told.
class RecordingOnlineGui : public engine::Component, public quillory::IOnlineGameGui {
public:
    std::vector<int> timerTexts;
    int startGameCalls = 0;
    int timeIsUpShown = 0;
    int revivePanelHides = 0;
    int snapshots = 0;
    int fuelWarningStops = 0;
    engine::Ref<engine::ui::Text> countdown;

    // Registers in Awake, so the GUI is already reachable by the time Start reports it to the
    // controller.
    void Awake() override {
        countdown = gameObject->AddComponent<engine::ui::Text>();
        quillory::GuiManager::SetGui(this);
    }
    // Reports only to a controller that already exists and does not try again, so a test must
    // create the controller before the HUD.
    void Start() override {
        if (MultiplayerController* controller = MultiplayerController::Instance()) {
            controller->SetGUIInitialized(true);
        }
    }
    // Clears the registration only while it still points here, so destroying an old HUD cannot
    // unregister one that has replaced it.
    void OnDestroy() override {
        if (quillory::GuiManager::Gui() == this) {
            quillory::GuiManager::SetGui(nullptr);
        }
    }

    void SetFuel(float, int) override {}
    void SetHealth(float, int) override {}
    void RenderSnapshot(int) override { ++snapshots; }
    void UpdateBattery() override {}
    bool OutOfGasActive() override { return false; }
    void SetOutOfGasState(bool) override {}
    bool LastSaveIsShowing() override { return false; }
    void UpdatePaint(float) override {}
    // Returned by reference, so the empty string has to be a member; a local or temporary would be
    // gone when the caller reads it.
    const std::string& GetStringValue(int) override { return none; }
    void UpdateWallet() override {}
    void StartGame() override { ++startGameCalls; }
    void StopFuelWarningCheck() override { ++fuelWarningStops; }

    void InitKeyboardTutorial() override {}
    void InitHealthAndFuel() override {}
    void ShowKeyboardTutorial() override {}
    void ActualizeGameTimerText(int time) override { timerTexts.push_back(time); }
    void SetNicknamesDynamicScaleOffset(float) override {}
    void ExecutePauseButton() override {}
    engine::ui::Text* CountdownText() override { return countdown.Get(); }
    // Counts requests to show only. A call with false leaves the count alone, so a test can expect
    // exactly one showing however often it is hidden.
    void ShowTimeIsUp(bool shown) override { timeIsUpShown += shown ? 1 : 0; }
    void HideRevivePanel() override { ++revivePanelHides; }
    // Makes no label, so matches in these tests run without any nickname object.
    engine::GameObject* SetNickname(engine::Transform*, const std::string&, float) override {
        return nullptr;
    }
    void StartFuelWarningCheck() override {}

private:
    std::string none;
};
ENGINE_COMPONENT(RecordingOnlineGui);

// The scene switcher as the match sees it: it writes down each menu asked for.
class RecordingSceneLoader : public engine::Component, public quillory::ISceneLoader {
public:
    // Not owned: it points at the fixture's list. While it is null, LoadMenu drops the request
    // instead of recording it.
    std::vector<quillory::Screens>* menus = nullptr;
    quillory::SceneType LoadedScene() const override { return quillory::SceneType::Game; }
    // Nothing is really loaded, so the match's objects stay in place and can still be inspected
    // after the results screen has been asked for.
    void LoadMenu(quillory::Screens screen) override {
        if (menus) {
            menus->push_back(screen);
        }
    }
};
ENGINE_COMPONENT(RecordingSceneLoader);

// Builds the music manager's component with one row per sound type, in enum order, since the row's
// index is the type's value. Each clip is named after its type, which is what lets Played find a
// sound in the play log by name.
std::string MusicTable() {
    nlohmann::json rows = nlohmann::json::array();
    for (int i = 0; i < MusicManager::SOUND_TYPE_COUNT; ++i) {
        rows.push_back(
            {{"audioClip", std::string(MusicManager::SoundTypeName(static_cast<MusicManager::SoundType>(i)))},
             {"volume", 1.0}});
    }
    return nlohmann::json(
               {{"type", "MusicManager"}, {"soundsCount", MusicManager::SOUND_TYPE_COUNT}, {"sounds", rows}})
        .dump();
}

// Counts matching plays since the log was last cleared. Tests that expect an exact number either
// clear the log first or compare the counts before and after a step.
int Played(MusicManager::SoundType type) {
    const std::string clip(MusicManager::SoundTypeName(type));
    const auto& entries = engine::AudioPlayLog::Entries();
    return static_cast<int>(std::count_if(entries.begin(), entries.end(),
                                          [&](const engine::AudioPlay& play) { return play.clip == clip; }));
}

// The literal's own type decides what the table holds: 60 goes in as an int, 60.0f as a float and
// "7" as text. The cases with wrongly typed values depend on this, so an f suffix must not be
// added or dropped casually.
EventTable Table(std::initializer_list<std::pair<const char*, quillory::EventValue>> entries) {
    EventTable table;
    for (const auto& [key, value] : entries) {
        table.Set(key, value);
    }
    return table;
}

// The start-up managers an online match reads (the result holder, its tuning, the sounds, the
// selected car) and the map's spawn for seat 0, with the loopback room installed and joined in
// seat 0 of the colour team. Frames are 0.02 s.
class MultiplayerControllerTest : public testing_support::GameFixture {
protected:
    static constexpr float kStep = 0.02f;

    MultiplayerControllerTest() {
        engine::Localization::LoadFile(std::filesystem::path(QUILLORY_ASSETS_DIR) / "text" / "terms.json");
        // Several tests compare the countdown's text with English wording, so the language is
        // fixed here.
        engine::Localization::SetCurrentLanguage("English");
        Engine().SetFrameTime(kStep);
        // Install hands back the room that was there before; it is kept so the destructor can
        // restore it.
        previousRoom = quillory::IRoomService::Install(&room);
        // These states are static and outlive a test, so a gameStarted left true by an earlier
        // match would make the wait in UpToRunning succeed at once. They are reset on the way in
        // and on the way out.
        GameStateManager::ResetStatesToDefault();
        engine::AudioPlayLog::Clear();
        WriteTemplate("OnlineCar",
                      R"({"objects": [{"name": "OnlineCar", "components": [{"type": "Car"}]}]})");
    }
    ~MultiplayerControllerTest() override {
        // Runs while the room member still exists: members are destroyed after this body, so the
        // service never points at a dead room.
        quillory::IRoomService::Install(previousRoom);
        GameStateManager::ResetStatesToDefault();
    }

    // carResource: the selected car's template; empty for a device with no car to place.
    // spawnTag: the map's spawn object, at (5, 0, 7); "MPSpawn0" is seat 0's.
    void LoadManagers(const std::string& carResource = "OnlineCar",
                      const std::string& spawnTag = "MPSpawn0") {
        // Both parameters are pasted into the JSON unescaped, so they must be plain names without
        // quotes or backslashes. An empty carResource still gives a valid scene, with a selected
        // car that has no template.
        const std::string scene = R"({"objects": [
            {"name": "Cars", "keepAlive": true, "components": [{"type": "CarPreferences", "carSettingsCount": 1,
              "order": [0], "carSettings": [{"name": "A", "resourceName": ")" +
                                  carResource + R"(", "coinPrice": 0, "skinSettings": [{}, {}]}]}]},
            {"name": "Music", "keepAlive": true, "components": [)" +
                                  MusicTable() + R"(]},
            {"name": "GameSettings", "tag": "GameSettings", "keepAlive": true,
             "components": [{"type": "GameSettings"}]},
            {"name": "MultiplayerData", "keepAlive": true, "components": [{"type": "MultiplayerData"}]},
            {"name": "MultiplayerSettings", "keepAlive": true, "components": [{"type": "MultiplayerSettings"}]},
            {"name": "Spawn", "tag": ")" +
                                  spawnTag + R"(", "transform": {"position": [5, 0, 7]}}
        ]})";
        auto loaded = LoadSceneJson("Loader", scene);
        // The captured log goes into the test's output before the assertion below leaves the
        // function, because the reason for a failed load may stand only there.
        if (!loaded.ok()) {
            for (const auto& line : log.Lines()) {
                ADD_FAILURE() << line.text;
            }
        }
        // A fatal assertion returns from the function it stands in, here this helper, and not from
        // the test that called it.
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        data = MultiplayerData::Instance();
        ASSERT_NE(data, nullptr);
        // The recorder is handed the fixture's list right away, before the frame is stepped, so no
        // menu request can be missed.
        engine::GameObject::Create("SceneLoader")->AddComponent<RecordingSceneLoader>()->menus = &menu;
        StepFrames(1);
    }

    // The controller on the map's "GameController" object, started.
    void CreateController() {
        engine::GameObject* holder = engine::GameObject::Create("GameController");
        holder->tag = "GameController";
        controller = holder->AddComponent<MultiplayerController>();
        StepFrames(1);
    }
    void CreateHud() { hud = engine::GameObject::Create("MPGameGUI")->AddComponent<RecordingOnlineGui>(); }

    // Managers, the room with peers in seats 1 (colour) and 2 (grey), the controller and its HUD,
    // stepped until the match has initialised.
    void UpToInit(const std::string& carResource = "OnlineCar") {
        // Does not join the room earlier, because tests without a room or with another spawn call
        // LoadManagers on its own.
        LoadManagers(carResource);
        ASSERT_TRUE(room.JoinRoom("match"));
        // AddPeer takes the seat and then the team, and returns the peer's number in the room.
        // Events and leaves are addressed by that number, while playersInfo is indexed by seat, so
        // the two must not be mixed up.
        mate = room.AddPeer(1, 1);
        rival = room.AddPeer(2, 2);
        CreateController();
        CreateHud();
        // The timer is 0 until the match initialises and 300 afterwards, so a positive value is
        // the sign to wait for. The limit of 30 frames is 0.6 s, three of the controller's 0.2 s
        // looks for the HUD.
        ASSERT_TRUE(StepUntil([&] { return controller->gameTimer > 0; }, 30));
    }
    // ... and until the countdown, which the master's start request begins, has started play.
    void UpToRunning(const std::string& carResource = "OnlineCar") {
        UpToInit(carResource);
        // No test has changed the master yet, so this device still is the room's master when the
        // request comes in. Tests that need the mate as master call SetMaster afterwards.
        room.PeerRaiseEvent(mate, EventCode::RequestStartGame, Table({{"reqID", 0}}));
        // 400 frames are 8 s, well over the 3.5 s countdown, which takes about 175 frames.
        ASSERT_TRUE(StepUntil([] { return GameStateManager::gameStarted; }, 400));
    }

    // Seat 0, team 1. Tests that restart the engine assign a new room to this same member, so the
    // installed pointer stays valid and only the room's contents are renewed.
    quillory::LoopbackRoomService room{0, 1};
    quillory::IRoomService* previousRoom = nullptr;
    MultiplayerData* data = nullptr;
    MultiplayerController* controller = nullptr;
    RecordingOnlineGui* hud = nullptr;
    int mate = 0;
    int rival = 0;
    std::vector<quillory::Screens> menu;
    engine::LogCapture log;
};

// Shows that the HUD is the one thing initialisation cannot do without; a missing room costs only
// the car.
TEST_F(MultiplayerControllerTest, WithNoRoomAndNoHudTheMatchWaitsAndSaysWhatItWaitsFor) {
    quillory::IRoomService::Install(nullptr);
    LoadManagers();
    CreateController();
    // 12 s at 0.02 s a frame is 600 frames. The message has to appear within that time, and the
    // count below checks that it is not repeated every frame or every look.
    StepFrames(static_cast<int>(12.0f / kStep));
    EXPECT_EQ(controller->gameTimer, 0.0f) << "not initialised";
    EXPECT_EQ(controller->LocalCar(), nullptr);
    EXPECT_FALSE(GameStateManager::gameStarted);
    EXPECT_EQ(log.Count("(scene \"MPGameGUI\") has not started"), 1u);

    // The HUD arriving at last is enough, room or none; with no room no car is placed.
    CreateHud();
    ASSERT_TRUE(StepUntil([&] { return controller->gameTimer > 0; }, 30));
    EXPECT_TRUE(controller->guiInitSent);
    EXPECT_EQ(controller->LocalCar(), nullptr);
}

// Follows one initialisation from the HUD's start to the seats and the car, then checks that a
// second request changes nothing.
TEST_F(MultiplayerControllerTest, TheHudsStartInitialisesTheMatchOnceAndAsksTheRoomToInitToo) {
    LoadManagers();
    ASSERT_TRUE(room.JoinRoom("match"));
    mate = room.AddPeer(1, 1);
    CreateController();
    // 0.6 s pass with a room and a peer but no HUD; neither the clock nor an event to the room may
    // appear.
    StepFrames(30);
    EXPECT_EQ(controller->gameTimer, 0.0f);
    EXPECT_TRUE(room.SentEvents().empty());

    CreateHud();
    // The start looks every 0.2 s.
    ASSERT_TRUE(StepUntil([&] { return controller->gameTimer > 0; }, 12));
    EXPECT_FLOAT_EQ(controller->gameTimer, 300.0f);
    EXPECT_EQ(hud->timerTexts.front(), 300);
    EXPECT_EQ(hud->countdown->text, "WAITING FOR OTHER PLAYERS");
    EXPECT_EQ(hud->countdown->fontSize, 50);
    EXPECT_TRUE(controller->GUIInitDone);
    EXPECT_TRUE(controller->playerReady) << "no overlay to wait for";
    ASSERT_EQ(room.SentEvents().size(), 1u);
    const auto& init = room.SentEvents()[0];
    EXPECT_EQ(init.code, EventCode::RequestInitGame);
    EXPECT_EQ(init.receivers, ReceiverGroup::Others);
    // A non-null result means that the key is present and holds an int; the value itself is not
    // checked.
    EXPECT_NE(init.table.Get<int>("seed", init.code), nullptr);
    ASSERT_NE(init.table.Get<int>("reqID", init.code), nullptr);

    // The room's seats: the local device sits in seat 0 of team 1, its car at "MPSpawn0".
    EXPECT_EQ(controller->myLobbyID, 0);
    EXPECT_EQ(controller->myTeamID, 1);
    EXPECT_EQ(data->localTeam, 1);
    EXPECT_EQ(controller->playersInfo[1].networkPlayerID, mate);
    quillory::Car* car = controller->LocalCar();
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(controller->playersInfo[0].carScript.Get(), car);
    EXPECT_EQ(car->playerID, 0);
    EXPECT_TRUE(car->isLocal);
    EXPECT_FLOAT_EQ(car->transform->position().x, 5.0f);
    EXPECT_FLOAT_EQ(car->transform->position().z, 7.0f);

    // A peer's init request later neither restarts the clock nor places a second car.
    controller->gameTimer = 123;
    room.PeerRaiseEvent(mate, EventCode::RequestInitGame, Table({{"seed", 4}, {"reqID", 0}}));
    StepFrames(3);
    EXPECT_FLOAT_EQ(controller->gameTimer, 123.0f);
    EXPECT_EQ(controller->LocalCar(), car);
    EXPECT_EQ(room.SentEvents().size(), 1u) << "one init request per match";
}

// Each case on a fresh match: who sends which table, and whether the controller took it.
struct EventCase {
    const char* name;
    bool fromMaster;
    EventCode code;
    EventTable table;
    std::function<bool(const MultiplayerController&, const MultiplayerData&)> taken;
    bool expectTaken;
};

TEST_F(MultiplayerControllerTest, MasterOnlyCodesComeFromTheMasterAndEveryTableIsChecked) {
    // Fresh shares are 0, so any other value means the table was stored. A stored NaN would be
    // noticed too, since NaN compares unequal to 0.
    auto shares = [](const MultiplayerController& c, const MultiplayerData& d) {
        return c.Team1Percent() != 0 || d.Team1Percent() != 0;
    };
    // Looks at seat 2 only. In the case that names seat 7, it shows that the bad index was not
    // turned into a mark on the rival's seat.
    auto seat2Gone = [](const MultiplayerController& c, const MultiplayerData& d) {
        return c.playersInfo[2].disconnected || d.players[2].disconnected;
    };
    auto early = [](const MultiplayerController& c, const MultiplayerData&) { return c.endGameEarlyActive; };
    auto stopped = [](const MultiplayerController& c, const MultiplayerData&) {
        return c.alreadyStoppingGame;
    };
    // Used with a sender in seat 2 and with one in seat 1, both reporting for seat 2: a player may
    // report only its own share, and being the master does not change that.
    auto rivalShare = [](const MultiplayerController& c, const MultiplayerData& d) {
        return c.playersInfo[2].percent != 0 || d.players[2].percent != 0;
    };
    // A refused case usually differs from an accepted one in a single respect, so it points at one
    // check. The shares -5 and 105 add up to 100 and can fail only on their range; 70 and 40 are
    // each in range and fail on their sum of 110; 60 and 40 as ints have good values and fail on
    // their type. The unused code carries the table of a valid leave, so only the code can make
    // the difference.
    const std::vector<EventCase> cases = {
        {"shares from the master", true, EventCode::RequestTotalPercentCompleted,
         Table({{"team1Percent", 60.0f}, {"team2Percent", 40.0f}}), shares, true},
        {"shares from another", false, EventCode::RequestTotalPercentCompleted,
         Table({{"team1Percent", 60.0f}, {"team2Percent", 40.0f}}), shares, false},
        {"shares summing to 110", true, EventCode::RequestTotalPercentCompleted,
         Table({{"team1Percent", 70.0f}, {"team2Percent", 40.0f}}), shares, false},
        {"a share below 0", true, EventCode::RequestTotalPercentCompleted,
         Table({{"team1Percent", -5.0f}, {"team2Percent", 105.0f}}), shares, false},
        {"a share that is no number", true, EventCode::RequestTotalPercentCompleted,
         Table({{"team1Percent", NAN}, {"team2Percent", 40.0f}}), shares, false},
        {"shares as ints", true, EventCode::RequestTotalPercentCompleted,
         Table({{"team1Percent", 60}, {"team2Percent", 40}}), shares, false},
        {"one share missing", true, EventCode::RequestTotalPercentCompleted,
         Table({{"team1Percent", 100.0f}}), shares, false},
        {"a leave from the master", true, EventCode::PlayerDisconnected, Table({{"team", 2}, {"lobbyID", 2}}),
         seat2Gone, true},
        {"a leave from another", false, EventCode::PlayerDisconnected, Table({{"team", 2}, {"lobbyID", 2}}),
         seat2Gone, false},
        {"a leave of seat 7", true, EventCode::PlayerDisconnected, Table({{"team", 2}, {"lobbyID", 7}}),
         seat2Gone, false},
        {"the early end from the master", true, EventCode::RequestEndGameEarly, Table({{"enable", true}}),
         early, true},
        {"the early end from another", false, EventCode::RequestEndGameEarly, Table({{"enable", true}}),
         early, false},
        {"the early end as an int", true, EventCode::RequestEndGameEarly, Table({{"enable", 1}}), early,
         false},
        {"the end from the master", true, EventCode::RequestEndGame, Table({}), stopped, true},
        {"the end from another", false, EventCode::RequestEndGame, Table({}), stopped, false},
        {"a player's own share", false, EventCode::RequestPercentCompleted,
         Table({{"id", 2}, {"percent", 12.0f}}), rivalShare, true},
        {"another seat's share", true, EventCode::RequestPercentCompleted,
         Table({{"id", 2}, {"percent", 12.0f}}), rivalShare, false},
        {"a share of 150", false, EventCode::RequestPercentCompleted, Table({{"id", 2}, {"percent", 150.0f}}),
         rivalShare, false},
        {"an unused code", true, EventCode::RequestBuyPowerup, Table({{"team", 2}, {"lobbyID", 2}}),
         seat2Gone, false},
    };
    bool first = true;
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's constructor ran once for the whole loop, so what it set up is repeated
        // here by hand: frame time, room and static states. Without this, a share or a leave taken
        // in one case would still be there in the next.
        if (!first) {
            RestartEngine();
            Engine().SetFrameTime(kStep);
            room = quillory::LoopbackRoomService{0, 1};
            GameStateManager::ResetStatesToDefault();
        }
        first = false;
        UpToInit();
        // The colour mate is the room's master; the grey rival is not.
        room.SetMaster(mate);
        // The flag also chooses the seat: the master is the mate in seat 1, and the other sender
        // is the rival in seat 2.
        room.PeerRaiseEvent(c.fromMaster ? mate : rival, c.code, c.table);
        StepFrames(2);
        EXPECT_EQ(c.taken(*controller, *data), c.expectTaken);
    }
}

// Times each sound by comparing the play log before and after every single frame, which ties it to
// the frame that played it.
TEST_F(MultiplayerControllerTest, TheCountdownBeepsAsItPassesTwoAndAHalfOneAndAHalfAndAHalfThenStarts) {
    UpToInit();
    engine::AudioPlayLog::Clear();
    // The request carries a time of 10, yet the checks below expect the start after 3.5 s: the
    // value does not lengthen the countdown.
    room.PeerRaiseEvent(mate, EventCode::RequestStartGame, Table({{"reqID", 0}, {"time", 10.0f}}));
    // The same request again, and a second one: one countdown.
    room.PeerRaiseEvent(mate, EventCode::RequestStartGame, Table({{"reqID", 0}}));
    room.PeerRaiseEvent(mate, EventCode::RequestStartGame, Table({{"reqID", 1}}));
    StepFrames(1);
    ASSERT_EQ(hud->countdown->fontSize, 120);
    // The countdown's own clock runs from the frame the request arrived.
    std::vector<float> beeps;
    std::optional<float> go;
    // Starts at one frame and not at 0, because the step above has already used up the countdown's
    // first frame.
    float elapsed = kStep;
    // The loop ends when play starts, or after 250 frames (5 s), so a countdown that never
    // finishes fails the checks below instead of hanging.
    for (int frame = 0; frame < 250 && !GameStateManager::gameStarted; ++frame) {
        const int before = Played(MusicManager::SoundType::Mp321Counting);
        const bool goBefore = Played(MusicManager::SoundType::MpGameStart) > 0;
        StepFrames(1);
        elapsed += kStep;
        if (Played(MusicManager::SoundType::Mp321Counting) > before) {
            beeps.push_back(elapsed);
        }
        // Only the first start sound sets the time. At that moment gameStarted must still be
        // false, and the loop therefore runs one more frame before its condition ends it.
        if (!goBefore && Played(MusicManager::SoundType::MpGameStart) > 0) {
            go = elapsed;
            EXPECT_FALSE(GameStateManager::gameStarted) << "play starts on the next frame";
        }
    }
    ASSERT_EQ(beeps.size(), 3u);
    for (size_t i = 0; i < beeps.size(); ++i) {
        // 3.5 s minus the remaining 2.5, 1.5 and 0.5 s, within one frame.
        EXPECT_NEAR(beeps[i], 1.0f + static_cast<float>(i), kStep + 0.001f) << "beep " << i;
    }
    ASSERT_TRUE(go);
    EXPECT_NEAR(*go, 3.5f, kStep + 0.001f);
    EXPECT_EQ(Played(MusicManager::SoundType::MpGameStart), 1);
    EXPECT_TRUE(GameStateManager::gameStarted);
    EXPECT_FALSE(hud->countdown->enabled);
    EXPECT_EQ(hud->startGameCalls, 1);
    ASSERT_NE(controller->LocalCar(), nullptr);
    EXPECT_TRUE(controller->LocalCar()->isActive);
    EXPECT_FLOAT_EQ(controller->LocalCar()->targetAccelerate, 1.0f);
    // 200 frames are 4 s, longer than a whole countdown, so a second one begun by the repeated
    // requests would have played its start sound and called StartGame again by now.
    StepFrames(200);
    EXPECT_EQ(hud->startGameCalls, 1);
    EXPECT_EQ(Played(MusicManager::SoundType::MpGameStart), 1);
}

TEST_F(MultiplayerControllerTest, RequestIdsAreKeptPerSenderAndTheNewest200Remain) {
    UpToInit();
    // 1000 to 1200 are 201 ids, one more than are kept, so exactly the oldest of them, 1000, must
    // be gone while 1001 remains.
    for (int id = 1000; id < 1201; ++id) {
        // Without a sender argument the id counts as this device's own. That is a separate list
        // from the peers' ids, as the check on id 7 below shows.
        controller->ReqisterRequestID(id);
    }
    EXPECT_FALSE(controller->IsRequestIDRegistered(1000));
    EXPECT_TRUE(controller->IsRequestIDRegistered(1001));
    EXPECT_TRUE(controller->IsRequestIDRegistered(1200));

    // Two peers both count from 0: the same id from each is two requests.
    room.PeerRaiseEvent(mate, EventCode::RequestGenerateCoins, Table({{"reqID", 7}, {"positions", 0}}));
    StepFrames(2);
    EXPECT_TRUE(controller->IsRequestIDRegistered(mate, 7));
    EXPECT_FALSE(controller->IsRequestIDRegistered(rival, 7));
    EXPECT_FALSE(controller->IsRequestIDRegistered(7)) << "this device's own id 7 was never seen";
    room.PeerRaiseEvent(rival, EventCode::RequestGenerateFuels, Table({{"reqID", 7}}));
    // Here the id is text. The controller reports the wrong type in the log and does not convert
    // it; the rival's id 7 comes from the fuel request just above.
    room.PeerRaiseEvent(rival, EventCode::RequestGenerateBlueprints, Table({{"reqID", "7"}}));
    StepFrames(2);
    EXPECT_TRUE(controller->IsRequestIDRegistered(rival, 7));
    EXPECT_TRUE(log.Contains("\"reqID\" holds text, not int"));
}

TEST_F(MultiplayerControllerTest, TeamSharesAreWholeNumbersOfThePaintedTotalWithHalvesToEven) {
    UpToInit();
    struct Case {
        // Seats in order, each with its team and its own painted percent. Team 0 stands for an
        // empty seat and adds to neither side.
        std::array<std::pair<int, float>, 4> seats; // team, percent
        float team1;
        float team2;
    };
    // In the first row team 1 has 30 of 40 painted, which is 75; in the second its two seats add
    // up to 30 of 40, again 75. The rows with halves total 100, so each percent already is the
    // share: 50.5 and 49.5 both go to 50, and 52.5 goes to 52 while 47.5 goes to 48. Rounding
    // halves upwards would give 51 and 50, a sum of 101, which the check on incoming shares
    // refuses.
    const std::vector<Case> cases = {
        {{{{1, 30}, {0, 0}, {2, 10}, {0, 0}}}, 75, 25},
        {{{{1, 20}, {1, 10}, {2, 5}, {2, 5}}}, 75, 25},
        {{{{1, 50.5f}, {0, 0}, {2, 49.5f}, {0, 0}}}, 50, 50},
        {{{{1, 52.5f}, {0, 0}, {2, 47.5f}, {0, 0}}}, 52, 48},
        {{{{1, 12.5f}, {0, 0}, {2, 87.5f}, {0, 0}}}, 12, 88},
        // Nothing painted yet: an even split, not 0 / 0.
        {{{{1, 0}, {1, 0}, {2, 0}, {2, 0}}}, 50, 50},
    };
    for (const Case& c : cases) {
        for (size_t i = 0; i < 4; ++i) {
            controller->playersInfo[i].team = c.seats[i].first;
            controller->playersInfo[i].percent = c.seats[i].second;
        }
        // Names the failing row by seat 0's percent, which differs from row to row.
        SCOPED_TRACE(c.seats[0].second);
        EXPECT_EQ(controller->GetTeamPercent(1), c.team1);
        EXPECT_EQ(controller->GetTeamPercent(2), c.team2);
    }
}

TEST_F(MultiplayerControllerTest, ThePlayersSharesReachEveryoneThroughTheMastersTotal) {
    UpToRunning();
    // Only the master sends the total, so the test has to run with this device in that role.
    ASSERT_TRUE(room.IsMasterClient());
    room.PeerRaiseEvent(mate, EventCode::RequestPercentCompleted, Table({{"id", 1}, {"percent", 30.0f}}));
    room.PeerRaiseEvent(rival, EventCode::RequestPercentCompleted, Table({{"id", 2}, {"percent", 10.0f}}));
    // Clears what the match sent while it was getting started. The peers' shares are not lost by
    // this, since the list holds only what this device sends.
    room.ClearSent();
    StepFrames(40);
    const auto& sent = room.SentEvents();
    auto total = std::find_if(sent.begin(), sent.end(), [](const auto& e) {
        // The parameter e has a deduced type, so the template keyword is needed for Find<float> to
        // parse. Totals of exactly 50 are skipped: one sent before the peers' shares had been
        // counted is the even split for nothing painted.
        const float* team1 = e.table.template Find<float>("team1Percent", e.code);
        return e.code == EventCode::RequestTotalPercentCompleted && team1 && *team1 != 50.0f;
    });
    ASSERT_NE(total, sent.end());
    EXPECT_EQ(total->receivers, ReceiverGroup::All);
    // This device has painted nothing, so the mate's 30 against the rival's 10 gives 30 / 40 = 75
    // and 25.
    EXPECT_EQ(*total->table.Get<float>("team1Percent", total->code), 75.0f);
    EXPECT_EQ(*total->table.Get<float>("team2Percent", total->code), 25.0f);
    EXPECT_EQ(controller->Team1Percent(), 75.0f);
    EXPECT_EQ(data->Team2Percent(), 25.0f);
    EXPECT_FLOAT_EQ(data->players[1].percent, 30.0f);
}

TEST_F(MultiplayerControllerTest, FuelFillsOnlyThisDevicesCarAndOnlyFromItsOwnPickUps) {
    UpToRunning();
    quillory::Car* mine = controller->LocalCar();
    ASSERT_NE(mine, nullptr);
    // The last argument travels with the new object and claims a seat, here seat 2. That claim is
    // how the controller knows whose car it is.
    engine::GameObject* theirs = room.PeerInstantiate(rival, "OnlineCar", engine::Vector3(1, 0.1f, 1),
                                                      engine::Quaternion::identity, {2});
    ASSERT_NE(theirs, nullptr);
    StepFrames(2);
    quillory::Car* rivalCar = theirs->GetComponent<quillory::Car>();
    EXPECT_EQ(controller->playersInfo[2].carScript.Get(), rivalCar);
    EXPECT_EQ(rivalCar->playerID, 2);
    EXPECT_FALSE(rivalCar->isLocal);
    EXPECT_FALSE(rivalCar->isLocalTeam);

    // Both cars start from the same low target, so there is room to fill and a fill that reaches
    // the wrong car shows up as a difference.
    for (quillory::Car* car : {mine, rivalCar}) {
        car->fuelCapacity = 10;
        car->currentFuel = 1;
        car->targetFuel = 0.2f;
    }
    engine::AudioPlayLog::Clear();
    // A collector's id is FIRST_PLAYER_ID plus the seat, so + 2 is the rival and + 0 is this
    // device. For the rival's pick-up neither the fuel nor the sound may change here.
    controller->CollectFuel(0.3f, quillory::Collectable::FIRST_PLAYER_ID + 2);
    EXPECT_FLOAT_EQ(mine->targetFuel, 0.2f) << "the rival's pick-up";
    EXPECT_EQ(Played(MusicManager::SoundType::ClaimGas), 0);
    controller->CollectFuel(0.3f, quillory::Collectable::FIRST_PLAYER_ID);
    // 0.2 + 0.3 = 0.5: the amount is added to the target and does not replace it.
    EXPECT_FLOAT_EQ(mine->targetFuel, 0.5f);
    EXPECT_FLOAT_EQ(rivalCar->targetFuel, 0.2f);
    EXPECT_EQ(Played(MusicManager::SoundType::ClaimGas), 1);

    // A car claiming a seat outside 0..3, or one already taken, takes none.
    room.PeerInstantiate(mate, "OnlineCar", engine::Vector3::zero, engine::Quaternion::identity, {9});
    room.PeerInstantiate(mate, "OnlineCar", engine::Vector3::zero, engine::Quaternion::identity, {2});
    StepFrames(2);
    EXPECT_EQ(controller->playersInfo[2].carScript.Get(), rivalCar);
    EXPECT_EQ(controller->playersInfo[1].carScript.Get(), nullptr);
}

TEST_F(MultiplayerControllerTest, WithoutALocalCarTheMatchStillRunsAndEndsOnTheResultsScreen) {
    // An empty template name leaves the seat without a car, yet the match still has to get through
    // its countdown into play.
    UpToRunning("");
    ASSERT_EQ(controller->LocalCar(), nullptr);
    EXPECT_EQ(controller->CarScript(), nullptr);
    // Each of these calls has to cope with there being no car. Coins and blueprints belong to the
    // player and not to the car, so they still count.
    controller->CollectFuel(1, quillory::Collectable::FIRST_PLAYER_ID);
    controller->OutOfFuel(nullptr);
    controller->CollectCoin(5);
    // The total is a whole number and the fraction is dropped: 1.5 is recorded as 1 below, where
    // rounding would have given 2.
    controller->CollectBlueprint(1.5f);
    StepFrames(30);
    // The end request counts only from the master, so the mate is given that role first.
    room.SetMaster(mate);
    room.PeerRaiseEvent(mate, EventCode::RequestEndGame, Table({}));
    ASSERT_TRUE(StepUntil([&] { return controller->alreadyStoppingGame; }, 5));
    EXPECT_EQ(hud->timeIsUpShown, 0) << "an early end shows no time-is-up";
    EXPECT_EQ(hud->revivePanelHides, 1);
    // The results screen does not come at once; up to 5 s (250 frames) are allowed between the
    // stop and the menu request.
    ASSERT_TRUE(StepUntil([&] { return !menu.empty(); }, static_cast<int>(5.0f / kStep)));
    EXPECT_EQ(menu, std::vector<quillory::Screens>{quillory::Screens::MpAfter});
    EXPECT_EQ(hud->snapshots, 1);
    EXPECT_FALSE(GameStateManager::gameStarted);
    EXPECT_EQ(data->coinsCollected, 5);
    EXPECT_EQ(data->blueprintsCollected, 1);
}

TEST_F(MultiplayerControllerTest, TheClockEndsTheMatchOnceWithTimeIsUp) {
    UpToRunning();
    // At 0.02 s a frame, 0.05 s run out on the third frame, and the fourth leaves a margin. The
    // last timer text must be 0 and not a negative number.
    controller->gameTimer = 0.05f;
    StepFrames(4);
    EXPECT_TRUE(controller->alreadyStoppingGame);
    EXPECT_EQ(hud->timeIsUpShown, 1);
    EXPECT_EQ(hud->timerTexts.back(), 0);
    EXPECT_TRUE(controller->LocalCar()->slowingDown);
    // Two more ways to stop, a direct call and the master's request, arrive while the match is
    // already stopping. Neither may show the message again or ask for a second menu.
    controller->StopGame(true);
    room.SetMaster(mate);
    room.PeerRaiseEvent(mate, EventCode::RequestEndGame, Table({}));
    ASSERT_TRUE(StepUntil([&] { return !menu.empty(); }, static_cast<int>(5.0f / kStep)));
    // Keeps going after the first menu request, so that a late second one would be recorded.
    StepFrames(10);
    EXPECT_EQ(menu.size(), 1u);
    EXPECT_EQ(hud->timeIsUpShown, 1);
}

TEST_F(MultiplayerControllerTest, TheEarlyEndCountsDownUntilTheNextWatchSwitchesItOff) {
    UpToRunning();
    room.SetMaster(mate);
    // Restarts the interval between two fuel watches, so the next one falls at a known distance.
    // Otherwise it might switch the early end off before the first check.
    controller->outOfFuelCheckCounter = 0;
    room.PeerRaiseEvent(mate, EventCode::RequestEndGameEarly, Table({{"enable", true}}));
    StepFrames(3);
    ASSERT_TRUE(controller->endGameEarlyActive);
    EXPECT_TRUE(hud->countdown->enabled);
    EXPECT_EQ(hud->countdown->fontSize, 90);
    // Searching backwards from position 0 can match only at the start, so this is a starts-with
    // test. After three frames less than 0.1 s of the 5 s is gone, and the digits behind 4.9 are
    // left open.
    EXPECT_EQ(hud->countdown->text.rfind("GAME ENDS IN 4.9", 0), 0u) << hud->countdown->text;
    ASSERT_TRUE(StepUntil([&] { return !controller->endGameEarlyActive; }, 17));
    EXPECT_FALSE(hud->countdown->enabled);
    EXPECT_FALSE(controller->alreadyStoppingGame) << "the early end alone stops nothing";

    // Switching off what is already off must change nothing and must not bring the text back.
    room.PeerRaiseEvent(mate, EventCode::RequestEndGameEarly, Table({{"enable", false}}));
    StepFrames(2);
    EXPECT_FALSE(controller->endGameEarlyActive);
    EXPECT_FALSE(hud->countdown->enabled);
}

TEST_F(MultiplayerControllerTest, ALeaveNoticeMarksTheLeaversSeatAndTheNewMasterIsHeard) {
    UpToRunning();
    room.SetMaster(0);
    const int master = room.AddPeer(3, 2);
    room.SetMaster(master);
    // The rival leaves while another peer is master. Its seat must be marked in the controller and
    // in the shared data alike, and the mate's seat must stay untouched.
    room.PeerLeaves(rival);
    StepFrames(2);
    EXPECT_TRUE(controller->playersInfo[2].disconnected);
    EXPECT_TRUE(data->players[2].disconnected);
    EXPECT_FALSE(controller->playersInfo[1].disconnected);

    // The master leaves: the room picks the lowest number left, this device, whose word counts.
    room.PeerLeaves(master);
    StepFrames(2);
    EXPECT_TRUE(room.IsMasterClient());
    // The same message from the mate ends the match in other tests, where the mate is master. Here
    // this device has taken over that role, so the message must be ignored.
    room.PeerRaiseEvent(mate, EventCode::RequestEndGame, Table({}));
    StepFrames(2);
    EXPECT_FALSE(controller->alreadyStoppingGame);
}

// The local team's share decides the trophies and whether a league score goes out; SendScore
// clears the common progress before it sends, which shows that it ran.
TEST_F(MultiplayerControllerTest, TheEndSendsALeagueScoreExceptAtFiftyFifty) {
    struct Case {
        float localShare;
        bool scoreSent;
        int localTrophys;
        int enemyTrophys;
    };
    // The winning side keeps its trophies and the other side's go to 0. From 3 and 4, a share of
    // 75 leaves 3 and 0, and a share of 25 leaves 0 and 4. At 50 both are cleared and no score is
    // sent.
    const std::vector<Case> cases = {{75, true, 3, 0}, {50, false, 0, 0}, {25, true, 0, 4}};
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.localShare);
        // QuitGame ends the match, so every further case needs a new engine, room and set of
        // states.
        if (!first) {
            RestartEngine();
            Engine().SetFrameTime(kStep);
            room = quillory::LoopbackRoomService{0, 1};
            GameStateManager::ResetStatesToDefault();
        }
        first = false;
        UpToInit();
        // The two percents add up to 100 and the mate's stays 0, so the team's share equals the
        // number given in the case.
        controller->playersInfo[0].percent = c.localShare;
        controller->playersInfo[2].percent = 100 - c.localShare;
        data->localTrophys = 3;
        data->enemyTrophys = 4;
        // Any value other than 0 would do as a marker: it is still 7 if no score was sent and 0 if
        // one was.
        data->leaderboardProgressCommon = 7;
        controller->QuitGame();
        EXPECT_EQ(data->leaderboardProgressCommon, c.scoreSent ? 0 : 7);
        EXPECT_EQ(data->localTrophys, c.localTrophys);
        EXPECT_EQ(data->enemyTrophys, c.enemyTrophys);
    }
}

TEST_F(MultiplayerControllerTest, ARunningFrameAllocatesNothingWithTheEarlyEndCountingDown) {
    UpToRunning();
    room.SetMaster(mate);
    // Lets the match run for 0.8 s before anything is measured, so the measured frames are
    // ordinary ones from the middle of play.
    StepFrames(40);
    // The watch that switches it off again is 17 frames away.
    controller->outOfFuelCheckCounter = 0;
    room.PeerRaiseEvent(mate, EventCode::RequestEndGameEarly, Table({{"enable", true}}));
    StepFrames(2);
    ASSERT_TRUE(controller->endGameEarlyActive);
    // The difference over ten frames is what counts, not the total. The countdown's text changes
    // during these frames, so rewriting it must make do with the memory it already has.
    const uint64_t before = testing_support::HeapAllocations();
    StepFrames(10);
    EXPECT_EQ(testing_support::HeapAllocations() - before, 0u);
    // Only 12 of the 17 frames have passed, so the early end was active for the whole measurement
    // and the zero covers the countdown's work.
    EXPECT_TRUE(controller->endGameEarlyActive);
    EXPECT_EQ(hud->countdown->text.rfind("GAME ENDS IN 4.8", 0), 0u) << hud->countdown->text;
}

TEST_F(MultiplayerControllerTest, AMapWithoutTheSeatsSpawnIsNamedAndTheCarStartsAtThePlayerSpawn) {
    // Puts the map's only spawn object under the general tag, so the lookup for seat 0 finds
    // nothing and has to fall back.
    LoadManagers("OnlineCar", "PlayerSpawn");
    ASSERT_TRUE(room.JoinRoom("match"));
    CreateController();
    CreateHud();
    ASSERT_TRUE(StepUntil([&] { return controller->gameTimer > 0; }, 30));
    EXPECT_TRUE(log.Contains("no object tagged \"MPSpawn0\"; the car starts at \"PlayerSpawn\""));
    ASSERT_NE(controller->LocalCar(), nullptr);
    // 5 is the x of the spawn object in the scene, which shows that the car was really placed
    // there and not left at the origin.
    EXPECT_FLOAT_EQ(controller->LocalCar()->transform->position().x, 5.0f);
}

TEST_F(MultiplayerControllerTest, TheOnlineMapListNamesAMapOnlyForAnIndexInIt) {
    quillory::MPLevelSelection& selection =
        *engine::GameObject::Create("Levels")->AddComponent<quillory::MPLevelSelection>();
    // An empty list gives -1, and GetMultiplayerLevel turns -1 into an empty name, so the result
    // can be passed on without a check in between.
    EXPECT_EQ(selection.GetRandomMultiplayerLevelIndex(), -1);
    EXPECT_EQ(selection.GetMultiplayerLevel(0), "");
    selection.multiplayerLevels = {"MP_A", "MP_B"};
    EXPECT_EQ(selection.GetMultiplayerLevel(1), "MP_B");
    EXPECT_EQ(selection.GetMultiplayerLevel(2), "");
    EXPECT_EQ(selection.GetMultiplayerLevel(-1), "");
    EXPECT_EQ(selection.GetSelectedMultiplayerLevel(), "");
    // The index is random, so no exact value can be expected; twenty draws check only that it
    // stays within the two entries.
    for (int i = 0; i < 20; ++i) {
        const int index = selection.GetRandomMultiplayerLevelIndex();
        EXPECT_TRUE(index == 0 || index == 1) << index;
    }
}

} // namespace
