#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/navigation/NavMeshAgent.h"
#include "game/car/Car.h"
#include "game/core/EventCode.h"
#include "game/core/GameStateManager.h"
#include "game/fx/MPLoading.h"
#include "game/modes/LocalMultiplayerController.h"
#include "game/traffic/PathfindingCarFollow.h"
#include "game/traffic/PathfindingRandomRoam.h"
#include "tests/game/modes/TeamMatchFixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using quillory::EventByte;
using quillory::EventCode;
using quillory::EventTable;
using quillory::LocalMultiplayerController;
using team_match::TeamMatchFixture;

class TeamMatchTest : public TeamMatchFixture {
protected:
    std::vector<quillory::Car*> SeatCars() const {
        std::vector<quillory::Car*> cars;
        for (const auto& seat : match->playersInfo) {
            if (quillory::Car* car = seat.carScript.Get()) {
                cars.push_back(car);
            }
        }
        return cars;
    }
    void EmptyEveryTank() {
        for (quillory::Car* car : SeatCars()) {
            car->currentFuel = 0;
        }
    }
    // Steps until the early end has begun (the tank check runs on every 17th frame).
    void UntilEarlyEnd() {
        ASSERT_TRUE(StepUntil([this] { return match->endGameEarlyActive; }, 20));
    }
};

// Who sits where: the first listed player of a team takes its lower seat and start, the tag id
// follows the input index whatever the list order, and the result holder lines up with the seats.
TEST_F(TeamMatchTest, SeatsStartsAndTagIdsFollowTeamsListOrderAndInputIndex) {
    struct Case {
        const char* what;
        std::vector<int> teams;        // by input index
        std::vector<int> listed;       // input indices in list order
        std::array<int, 4> seatPlayer; // -1 empty
        std::array<float, 4> seatX;
        int count;
    };
    const Case cases[] = {
        {"two, one each", {0, 1}, {0, 1}, {0, -1, 1, -1}, {10, 0, -10, 0}, 2},
        {"four", {0, 1, 0, 1}, {0, 1, 2, 3}, {0, 2, 1, 3}, {10, 20, -10, -20}, 4},
        {"three, two against one", {1, 0, 1}, {0, 1, 2}, {1, -1, 0, 2}, {10, 0, -10, -20}, 3},
        {"rejoined: listed after a later index",
         {0, 0, 1, 1},
         {1, 3, 0, 2},
         {1, 0, 3, 2},
         {10, 20, -10, -20},
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto players = MakePlayers(c.teams);
        std::vector<quillory::LocalPlayer*> listed;
        for (const int i : c.listed) {
            listed.push_back(players[static_cast<size_t>(i)]);
        }
        Seat(listed);
        EnterMap("MP_03", SmallMap());
        match->SetGUIInitialized(true);
        quillory::GuiManager::SetGui(&hud);
        ASSERT_TRUE(StepUntil([this] { return match->PlayerCount() > 0; }, 60));
        EXPECT_EQ(match->PlayerCount(), c.count);
        EXPECT_EQ(hud.keyboardTutorials, 1);
        for (size_t s = 0; s < 4; ++s) {
            SCOPED_TRACE(s);
            const auto& seat = match->playersInfo[s];
            const int index = c.seatPlayer[s];
            EXPECT_EQ(data->players[s].playerID, index);
            if (index < 0) {
                EXPECT_EQ(seat.carScript.Get(), nullptr);
                continue;
            }
            quillory::Car* car = seat.carScript.Get();
            ASSERT_NE(car, nullptr);
            EXPECT_EQ(seat.playerID, index);
            EXPECT_EQ(seat.tagID, 33 + index);
            EXPECT_EQ(seat.team, s < 2 ? 1 : 2);
            EXPECT_EQ(seat.lobbyID, s < 2 ? 0 : 1);
            EXPECT_EQ(seat.percent, 50);
            EXPECT_EQ(car->nickname, "P" + std::to_string(index + 1));
            EXPECT_EQ(car->isLocalTeam, s < 2);
            EXPECT_EQ(car->transform->position().x, c.seatX[s]);
            EXPECT_EQ(players[static_cast<size_t>(index)]->CarScript(), car);
            EXPECT_EQ(data->players[s].team, seat.team);
            EXPECT_EQ(data->players[s].skinIndex, -1);
        }
        // The small map lacks the overlay and the cameras; nothing about the seats is wrong.
        for (const std::string& e : errors) {
            EXPECT_EQ(e.find("entry"), std::string::npos) << e;
            EXPECT_EQ(e.find("MPSpawn"), std::string::npos) << e;
            EXPECT_EQ(e.find("car"), std::string::npos) << e;
        }
        errors.clear();
        for (quillory::LocalPlayer* p : players) {
            engine::Object::DestroyImmediate(p->gameObject);
        }
        quillory::GuiManager::SetGui(nullptr);
        hud.keyboardTutorials = 0;
    }
}

// A fuel can reports the tag id of the car that drove over it: the fuel goes to that car alone.
TEST_F(TeamMatchTest, FuelGoesToTheCarWhoseTagIdThePickUpReports) {
    const auto players = MakePlayers({0, 1, 0});
    Seat(players);
    EnterMap("MP_03", SmallMap());
    PlayUntilRunning();
    // The grey team's only player sits in seat 2 with input index 1: tag P2, id 34.
    const auto& seat = match->playersInfo[2];
    ASSERT_EQ(seat.playerID, 1);
    ASSERT_EQ(seat.tagID, 34);
    for (const auto& s : match->playersInfo) {
        if (s.carScript) {
            s.carScript->currentFuel = 10;
        }
    }
    match->CollectFuel(5, 34);
    match->CollectFuel(5, 37); // no such car: dropped
    StepFrames(1);
    for (size_t i = 0; i < 4; ++i) {
        if (quillory::Car* car = match->playersInfo[i].carScript.Get()) {
            if (i == 2) {
                EXPECT_GT(car->CurrentFuel(), 10) << i;
            } else {
                EXPECT_LE(car->CurrentFuel(), 10) << i;
            }
        }
    }
}

// Bad lobby data never stops the match: an empty entry and an index beyond the HUD's four are
// named and left out, a map without team starts puts the cars on its "PlayerSpawn".
TEST_F(TeamMatchTest, BadPlayerEntriesAndAMapWithoutStartsAreNamedAndTheMatchStillRuns) {
    const auto players = MakePlayers({0, 1, 0, 1, 0});
    std::vector<engine::Ref<quillory::LocalPlayer>> listed = {players[0], nullptr, players[1], players[4]};
    carrier->SetLocalPlayers(listed);
    EnterMap("MP_04", SmallMap(false));
    PlayUntilRunning();
    EXPECT_EQ(match->PlayerCount(), 2);
    EXPECT_TRUE(Logged("entry 1")) << "the empty entry";
    EXPECT_TRUE(Logged("input index 4")) << "the fifth player";
    EXPECT_TRUE(Logged("\"MPSpawn1\"") && Logged("\"MPSpawn3\""));
    for (quillory::Car* car : SeatCars()) {
        EXPECT_NEAR(car->transform->position().x, 3, 0.5f);
    }
    EXPECT_EQ(players[4]->CarScript(), nullptr);
}

// A HUD that never reports leaves nobody waiting behind the overlay: the match names it and the
// players go back to the lobby.
TEST_F(TeamMatchTest, AHudThatNeverStartsSendsThePlayersBackToTheLobby) {
    const auto players = MakePlayers({0, 1});
    Seat(players);
    EnterMap("MP_02", SmallMap());
    const int frames = static_cast<int>((LocalMultiplayerController::kHudWaitLimit + 2) * 60);
    ASSERT_TRUE(StepUntil([this] { return loader->lobbies > 0; }, frames));
    EXPECT_EQ(loader->lobbies, 1);
    EXPECT_TRUE(Logged("MPLocalGameGUI"));
    EXPECT_FALSE(quillory::GameStateManager::gameStarted);
    EXPECT_EQ(match->PlayerCount(), 0);
}

// The shares are written 50/50 as the match is made, so a match quit at once is not judged by
// the last one's; then the update publishes the rounded shares on every 17th running frame.
TEST_F(TeamMatchTest, SharesStartEvenAndArePublishedOnEvery17thRunningFrame) {
    data->Team1Percent(80);
    data->Team2Percent(20);
    const auto players = MakePlayers({0, 1});
    Seat(players);
    EnterMap("MP_01", SmallMap());
    EXPECT_EQ(data->Team1Percent(), 50);
    EXPECT_EQ(data->Team2Percent(), 50);
    PlayUntilRunning();
    // Without a paint camera nothing is counted: the even start stands.
    StepFrames(40);
    EXPECT_EQ(data->Team1Percent(), 50);
    EXPECT_EQ(match->Team1Percent(), 0) << "no update changed them";
}

TEST(TeamMatchRules, SharesRoundHalvesToEven) {
    struct Case {
        float painted;
        float team1;
        float team2;
    };
    for (const Case& c : {Case{50.5f, 50, 50}, Case{52.5f, 52, 48}, Case{49.5f, 50, 50}, Case{0, 0, 100},
                          Case{100, 100, 0}, Case{33.4f, 33, 67}, Case{99.6f, 100, 0}}) {
        SCOPED_TRACE(c.painted);
        const auto [t1, t2] = LocalMultiplayerController::TeamShares(c.painted);
        EXPECT_EQ(t1, c.team1);
        EXPECT_EQ(t2, c.team2);
    }
}

TEST(TeamMatchRules, BlueprintPresetFromTheTwoDraws) {
    struct Case {
        float r1;
        float r2;
        int preset;
    };
    for (const Case& c : {Case{0.0f, 0.0f, 0}, Case{0.49f, 0.149f, 0}, Case{0.49f, 0.15f, 1},
                          Case{0.2f, 0.99f, 1}, Case{0.5f, 0.0f, 2}, Case{0.99f, 0.0f, 2}}) {
        SCOPED_TRACE(c.r1);
        EXPECT_EQ(LocalMultiplayerController::BlueprintPreset(c.r1, c.r2), c.preset);
    }
}

// One item per T_int / (C + 1) seconds, the interval in whole seconds by integer division.
TEST(TeamMatchRules, CollectableScheduleSpreadsItemsOverTheMatch) {
    struct Case {
        const char* what;
        float timer;
        float gameTime;
        int wanted;
        int generated;
        bool due;
    };
    const Case cases[] = {
        {"first running frame", 300, 300, 9, 0, false},
        {"second running frame", 299.98f, 300, 9, 0, true},
        {"second item early", 270.5f, 300, 9, 1, false},
        {"second item due", 269.9f, 300, 9, 1, true},
        {"tenth never", 1, 300, 9, 9, false},
        {"no coins at all", 10, 300, 0, 0, false},
        {"whole-second interval 33, not 33.3", 66.9f, 100, 2, 1, true},
        {"a batch of two moves two intervals on", 250, 300, 9, 2, false},
        {"fraction of the match time dropped", 270.2f, 300.9f, 9, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LocalMultiplayerController::CollectableDue(c.timer, c.gameTime, c.wanted, c.generated),
                  c.due);
    }
}

// The blueprint schedule counts the preset: 0 brings one at once and one below 200 s, 1 only the
// one below 200 s, 2 none.
TEST(TeamMatchRules, BlueprintsComeByThirdsAfterThePreset) {
    struct Case {
        float timer;
        int generated;
        bool due;
    };
    for (const Case& c :
         {Case{300, 0, false}, Case{299.9f, 0, true}, Case{250, 1, false}, Case{200, 1, false},
          Case{199.9f, 1, true}, Case{100, 2, false}, Case{1, 2, false}}) {
        SCOPED_TRACE(testing::Message() << c.timer << " s left, " << c.generated << " brought");
        EXPECT_EQ(LocalMultiplayerController::BlueprintDue(c.timer, 300, c.generated), c.due);
    }
}

// 3-2-1 at size 120, one number a second with its beep, then the match runs with every car driving.
TEST_F(TeamMatchTest, TheCountdownCountsThreeTwoOneThenTheCarsDrive) {
    const auto players = MakePlayers({0, 1, 0, 1});
    Seat(players);
    EnterMap("MP_02", SmallMap());
    HudStarts();
    ASSERT_TRUE(StepUntil([this] { return hud.CountdownShown(); }, 60));
    EXPECT_EQ(hud.countdown->fontSize, 120);
    // A late second report (a ride tapped as the fade ends) starts no second count.
    match->SetLocalPlayerReady();
    std::vector<std::string> shown;
    while (!quillory::GameStateManager::IsRunning() && shown.size() < 10) {
        if (hud.CountdownShown() && (shown.empty() || shown.back() != hud.countdown->text)) {
            shown.push_back(hud.countdown->text);
        }
        StepFrames(1);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"3", "2", "1"}));
    EXPECT_FALSE(hud.CountdownShown());
    EXPECT_EQ(hud.started, 1);
    for (quillory::Car* car : SeatCars()) {
        EXPECT_TRUE(car->isActive);
        EXPECT_EQ(car->targetAccelerate, 1);
    }
    for (quillory::LocalPlayer* p : players) {
        EXPECT_EQ(p->PlayerInput()->currentActionMap(), "Steering");
    }
    EXPECT_EQ(hud.timerTexts.front(), 300) << "the clock shows the match time at set-up";
}

// Both start paths behind the lobby's overlay: pads count down as soon as the overlay has faded,
// keyboard players see the tutorial and wait for its ride; the overlay goes once the count starts.
TEST_F(TeamMatchTest, PadsStartAfterTheFadeAndKeyboardPlayersAfterTheRide) {
    struct Case {
        quillory::ControllerMode mode;
        int tutorials;
        bool waitsForRide;
    };
    for (const Case& c : {Case{quillory::ControllerMode::Gamepad, 0, false},
                          Case{quillory::ControllerMode::Keyboard, 1, true}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        carrier->SetControllerMode(c.mode);
        hud.tutorialsShown = 0;
        const auto players = MakePlayers({0, 1});
        Seat(players);
        engine::GameObject::Create("Overlay")->AddComponent<quillory::MPLoading>();
        EnterMap("MP_02", SmallMap());
        HudStarts();
        // Set-up, the half second hold and the second of fading.
        StepFrames(150);
        EXPECT_EQ(hud.tutorialsShown, c.tutorials);
        EXPECT_EQ(hud.CountdownShown(), !c.waitsForRide);
        EXPECT_EQ(quillory::MPLoading::Instance() != nullptr, c.waitsForRide);
        if (c.waitsForRide) {
            StepFrames(300);
            EXPECT_FALSE(quillory::GameStateManager::gameStarted);
            match->SetLocalPlayerReady();
            StepFrames(1);
            EXPECT_EQ(quillory::MPLoading::Instance(), nullptr);
        }
        ASSERT_TRUE(StepUntil([] { return quillory::GameStateManager::IsRunning(); }, 240));
        for (quillory::LocalPlayer* p : players) {
            engine::Object::DestroyImmediate(p->gameObject);
        }
    }
}

// Every tank empty: five seconds of "GAME ENDS IN" at size 90, then one stop with the time-is-up
// sign hidden and the results screen asked for once; the clock runs on meanwhile.
TEST_F(TeamMatchTest, EmptyTanksEndTheMatchEarlyAfterFiveSecondsAndStopOnce) {
    const auto players = MakePlayers({0, 1});
    Seat(players);
    EnterMap("MP_02", SmallMap());
    PlayUntilRunning();
    EmptyEveryTank();
    UntilEarlyEnd();
    EXPECT_TRUE(hud.CountdownShown());
    const float clockAtStart = match->gameTimer;
    StepFrames(2);
    EXPECT_EQ(hud.countdown->fontSize, 90);
    EXPECT_EQ(hud.countdown->text, "GAME ENDS IN 5");
    // Fuel picked up now changes nothing.
    for (quillory::Car* car : SeatCars()) {
        car->AddFuel(50);
    }
    ASSERT_TRUE(StepUntil([this] { return !loader->menus.empty(); }, 400));
    EXPECT_NEAR(clockAtStart - match->gameTimer, 5, 0.1f);
    EXPECT_EQ(hud.timeIsUp, std::vector<bool>{false});
    EXPECT_FALSE(hud.CountdownShown());
    EXPECT_EQ(hud.snapshots.size(), 1u);
    match->StopGame(false);
    StepFrames(3);
    EXPECT_EQ(loader->menus, std::vector<quillory::Screens>{quillory::Screens::MpAfter});
    EXPECT_EQ(hud.timeIsUp.size(), 1u) << "a second stop is ignored";
    EXPECT_FALSE(quillory::GameStateManager::gameStarted);
}

// The stop takes one cut of the speed of every police and roaming car on an active object, once;
// cars put away keep theirs.
TEST_F(TeamMatchTest, TheStopSlowsEveryActivePoliceAndRoamingCarOnce) {
    const auto players = MakePlayers({0, 1});
    Seat(players);
    EnterMap("MP_02", SmallMap());
    PlayUntilRunning();
    struct Chaser {
        engine::NavMeshAgent* agent;
        bool active;
    };
    std::vector<Chaser> chasers;
    for (const bool police : {true, false}) {
        for (const bool active : {true, false, true}) {
            engine::GameObject* go = engine::GameObject::Create(police ? "Police" : "Roaming");
            auto* agent = go->AddComponent<engine::NavMeshAgent>();
            agent->speed = 10;
            if (police) {
                go->AddComponent<quillory::PathfindingCarFollow>();
            } else {
                go->AddComponent<quillory::PathfindingRandomRoam>();
            }
            go->SetActive(active);
            chasers.push_back({agent, active});
        }
    }
    const float cut = 1 - std::min(2 * engine::Time::deltaTime, 1.0f);
    match->StopGame(false);
    match->StopGame(false);
    for (size_t i = 0; i < chasers.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(chasers[i].agent->speed, chasers[i].active ? 10 * cut : 10.0f);
    }
}

// The clock and the early end meet: whichever reaches 0 first stops the match, once.
TEST_F(TeamMatchTest, TheClockAndTheEarlyEndOverlap) {
    struct Case {
        const char* what;
        float clockLeft; // when the early end begins
        bool timeIsUp;
        const char* text; // the countdown text the frame after (the HUD's clock writes first)
    };
    const Case cases[] = {
        {"clock at 0 first: the clock stops it", 2, true, "GAME ENDS IN 5"},
        {"early end inside the clock's last seconds", 5.5f, false, "GAME ENDS IN 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto players = MakePlayers({0, 1});
        Seat(players);
        EnterMap("MP_02", SmallMap());
        hud.timeIsUp.clear();
        PlayUntilRunning();
        EmptyEveryTank();
        UntilEarlyEnd();
        match->gameTimer = c.clockLeft;
        StepFrames(1);
        EXPECT_EQ(hud.countdown->text, c.text);
        ASSERT_TRUE(StepUntil([this] { return !loader->menus.empty(); }, 600));
        EXPECT_EQ(hud.timeIsUp, std::vector<bool>{c.timeIsUp});
        EXPECT_FALSE(hud.CountdownShown());
        loader->menus.clear();
        for (quillory::LocalPlayer* p : players) {
            engine::Object::DestroyImmediate(p->gameObject);
        }
    }
}

// A pause holds the early-end countdown and the clock; the resume lets them run on.
TEST_F(TeamMatchTest, APauseHoldsTheEarlyEndAndTheClock) {
    const auto players = MakePlayers({0, 1});
    Seat(players);
    EnterMap("MP_02", SmallMap());
    PlayUntilRunning();
    EmptyEveryTank();
    UntilEarlyEnd();
    match->PauseGame();
    const float early = match->endGameEarlyTimer;
    const float clock = match->gameTimer;
    StepFrames(600);
    EXPECT_EQ(match->endGameEarlyTimer, early);
    EXPECT_EQ(match->gameTimer, clock);
    EXPECT_TRUE(loader->menus.empty());
    for (quillory::Car* car : SeatCars()) {
        EXPECT_FALSE(car->isActive);
    }
    match->ResumeGame();
    ASSERT_TRUE(StepUntil([this] { return !loader->menus.empty(); }, 400));
}

// The handler acts on the codes the local match uses and drops the rest; a malformed table is
// named in the log and changes nothing.
TEST_F(TeamMatchTest, EventCodesActOrAreIgnoredAndMalformedTablesAreDropped) {
    const auto players = MakePlayers({0, 1});
    Seat(players);
    EnterMap("MP_02", SmallMap());
    PlayUntilRunning();

    EventTable enable;
    enable.Set("enable", true);
    match->EventHandler(EventByte(EventCode::RequestEndGameEarly), enable, 0);
    EXPECT_TRUE(match->endGameEarlyActive);
    EXPECT_TRUE(hud.CountdownShown());
    EventTable disable;
    disable.Set("enable", false);
    match->EventHandler(EventByte(EventCode::RequestEndGameEarly), disable, 0);
    EXPECT_FALSE(match->endGameEarlyActive);
    EXPECT_FALSE(hud.CountdownShown());

    struct Bad {
        const char* what;
        EventCode code;
        const char* key;
        quillory::EventValue value;
    };
    const Bad bad[] = {
        {"enable as an int", EventCode::RequestEndGameEarly, "enable", 1},
        {"enable missing", EventCode::RequestEndGameEarly, "enabled", true},
        {"positions as ints", EventCode::RequestGenerateCoins, "positions", std::vector<int>{1, 2}},
        {"lobbyID missing", EventCode::PlayerDisconnected, "team", 1},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        warnings.clear();
        EventTable table;
        table.Set(b.key, b.value);
        match->EventHandler(EventByte(b.code), table, 0);
        EXPECT_FALSE(match->endGameEarlyActive);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(std::to_string(static_cast<int>(b.code))), std::string::npos)
            << warnings[0];
    }
    for (const auto& seat : match->playersInfo) {
        EXPECT_FALSE(seat.disconnected);
    }

    // Codes the local match has no use for.
    EventTable anything;
    anything.Set("enable", true);
    anything.Set("team", 1);
    anything.Set("lobbyID", 0);
    std::vector<uint8_t> ignored = {0, 1, 2, 3, 4, 7, 28};
    for (uint8_t code = 12; code <= 24; ++code) {
        ignored.push_back(code);
    }
    for (const uint8_t code : ignored) {
        SCOPED_TRACE(static_cast<int>(code));
        match->EventHandler(code, anything, 0);
        EXPECT_FALSE(match->endGameEarlyActive);
        EXPECT_FALSE(match->alreadyStoppingGame);
        EXPECT_FALSE(match->playersInfo[0].disconnected);
    }

    match->EventHandler(EventByte(EventCode::PlayerDisconnected), anything, 0);
    EXPECT_TRUE(match->playersInfo[0].disconnected);
    EXPECT_TRUE(data->players[0].disconnected);
    EXPECT_FALSE(match->playersInfo[2].disconnected);

    // A start request once the match has started counts nothing down again and, in a pause,
    // leaves the match paused.
    match->PauseGame();
    match->EventHandler(EventByte(EventCode::RequestStartGame), EventTable(), 0);
    StepFrames(60 * 4);
    EXPECT_TRUE(quillory::GameStateManager::gamePaused);
    EXPECT_EQ(hud.started, 1);
    match->ResumeGame();

    match->EventHandler(EventByte(EventCode::RequestEndGame), EventTable(), 0);
    EXPECT_TRUE(match->alreadyStoppingGame);
    EXPECT_EQ(hud.timeIsUp, std::vector<bool>{false});
}

TEST_F(TeamMatchTest, RequestIdsKeepTheLatest200) {
    const auto players = MakePlayers({0, 1});
    Seat(players);
    EnterMap("MP_02", SmallMap());
    for (int id = 1000; id < 1201; ++id) {
        match->ReqisterRequestID(id);
    }
    EXPECT_EQ(match->registeredRequestIDs.size(), 200u);
    EXPECT_FALSE(match->IsRequestIDRegistered(1000));
    EXPECT_TRUE(match->IsRequestIDRegistered(1001));
    EXPECT_TRUE(match->IsRequestIDRegistered(1200));
    const EventTable oof = match->SetOutOfFuelProperty(true);
    ASSERT_NE(oof.Get<bool>("oof", EventCode::RequestEndGameEarly), nullptr);
    EXPECT_TRUE(*oof.Get<bool>("oof", EventCode::RequestEndGameEarly));
}

// Touch groups pick seats; a group that would point past the seats or at an empty one steers
// nothing (two players on input indices 0 and 3 make group 3 point at seat 4).
TEST_F(TeamMatchTest, TouchGroupsSteerTheirSeatAndStrayGroupsNothing) {
    const auto players = MakePlayers({0, 1});
    Seat(players);
    EnterMap("MP_02", SmallMap());
    PlayUntilRunning();
    quillory::Car* colour = match->playersInfo[0].carScript.Get();
    quillory::Car* grey = match->playersInfo[2].carScript.Get();
    ASSERT_TRUE(colour && grey);
    for (const int stray : {-1, 3, 4, 17}) {
        match->OnPlayerSteerLeft(stray);
        match->OnPlayerSteerRight(stray);
        match->OnPlayerSteerUp(stray);
    }
    EXPECT_EQ(colour->targetSteer, 0);
    EXPECT_EQ(grey->targetSteer, 0);
    match->OnPlayerSteerLeft(0);
    match->OnPlayerSteerRight(1);
    // Held, the steer outlasts the car's end-of-frame reset.
    StepFrames(3);
    EXPECT_EQ(colour->targetSteer, -1);
    EXPECT_EQ(grey->targetSteer, 1);
    match->OnPlayerSteerUp(0);
    match->OnPlayerSteerUp(1);
    EXPECT_FALSE(grey->holdingLeftSteer || grey->holdingRightSteer);
    StepFrames(2);
    EXPECT_EQ(colour->targetSteer, 0);
    EXPECT_EQ(grey->targetSteer, 0);
}

} // namespace
