/*
 * Drives route cars on small levels written as scene JSON and follows them through their life:
 * built, parked, placed on the road, driven, then parked again or crashed. Parked cars wait in the
 * static trafficLimbo, while each spawner lists its cars on the road in spawnedCars and its open
 * requests in spawnWaitingPool. A typical test loads a level, sets GameStateManager::gameStarted
 * and steps frames until a car appears. Because the pool and the game state are static, they
 * outlive a level, so tests that load several levels depend on both being reset.
 */
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "game/city/Waypoint.h"
#include "game/core/GameControllerManager.h"
#include "game/core/IGameController.h"
#include "game/traffic/RouteController.h"
#include "game/traffic/WaypointCarFollow.h"
#include "tests/game/traffic/TrafficFixture.h"
#include "tests/support/allocations/HeapAllocations.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {

using engine::Vector3;
using quillory::GameStateManager;
using quillory::RouteController;
using quillory::WaypointCarFollow;
using traffic_testing::RouteObject;
using traffic_testing::WaypointObject;

// Straight roads: each waypoint's handle halfway to its successor.
std::vector<std::string> Road(const std::vector<std::pair<std::string, Vector3>>& points, bool closed) {
    std::vector<std::string> objects;
    // On the open line A, B, C at x 0, 6 and 12, A gets B as successor with its handle at x 3, B
    // gets C with its handle at x 9, and C gets neither, which ends the road. When closed, the
    // last point takes the first as its successor instead.
    for (size_t i = 0; i < points.size(); ++i) {
        const bool last = i + 1 == points.size();
        if (last && !closed) {
            objects.push_back(WaypointObject(points[i].first, points[i].second, {}, {}));
            continue;
        }
        const auto& next = points[last ? 0 : i + 1];
        objects.push_back(WaypointObject(points[i].first, points[i].second, {next.first},
                                         {(points[i].second + next.second) * 0.5f}));
    }
    return objects;
}

// Two templates are listed, so a car's trafficID is 0 or 1, which later tests use as an index. The
// type can be replaced to get the team match spawner from the same settings.
std::string Spawner(int cars, int minDelay, int maxDelay, const std::string& type = "RouteController") {
    return R"({"type": ")" + type + R"(", "trafficPrefabs": ["Civil_Sedan", "Civil_Van"], "maximumCars": )" +
           std::to_string(cars) + R"(, "minDelay": )" + std::to_string(minDelay) + R"(, "maxDelay": )" +
           std::to_string(maxDelay) + "}";
}

// The round as civil cars see it: whether snapshots are allowed, and the HUD's snapshot requests.
class FakeRound : public engine::Component, public quillory::IGameController {
public:
    void CollectCoin(int) override {}
    void CollectFuel(float, int) override {}
    void CollectBlueprint(float) override {}
    void OutOfFuel(quillory::Car*) override {}
    quillory::Car* CarScript() override { return nullptr; }
    bool SnapshotsEnabled() override { return snapshots; }
    // One flag drives both answers: a round that allows snapshots is single player, and one that
    // refuses them is a team match.
    bool IsMultiplayer() override { return !snapshots; }
    bool snapshots = true;
};

// Counts the requests and ignores their argument, so a test can tell one snapshot from two.
class SnapshotGui : public paint_testing::FakeGui {
public:
    void RenderSnapshot(int) override { ++snapshots; }
    int snapshots = 0;
};

// Twelve units in two legs of six. At about 3 units a second a car finishes the open line in some
// four seconds, which the frame limits below rely on.
const std::vector<std::pair<std::string, Vector3>> kLine = {
    {"A", {0, 0, 0}}, {"B", {6, 0, 0}}, {"C", {12, 0, 0}}};

class RouteTrafficTest : public traffic_testing::TrafficFixture {
protected:
    // The route starts at the waypoint named A, so the points passed in must include one. The
    // result is null if the level has no Route object or the object has no RouteController.
    RouteController* Level(const std::vector<std::pair<std::string, Vector3>>& points, bool closed,
                           const std::string& spawner, bool ground = true) {
        std::vector<std::string> objects = Road(points, closed);
        if (ground) {
            // The box is one unit high and centred at y -0.5, so its top lies at y 0, level with
            // the road points.
            objects.push_back(R"({"name": "Ground", "transform": {"position": [0, -0.5, 0]},
                              "components": [{"type": "BoxCollider", "size": [100, 1, 100]}]})");
        }
        objects.push_back(RouteObject("Route", {"A"}, spawner));
        LoadLevel(objects);
        engine::GameObject* route = engine::GameObject::Find("Route");
        return route ? route->GetComponent<RouteController>() : nullptr;
    }
    WaypointCarFollow* OnRoad(RouteController* spawner) {
        // An entry can outlive its car, because a crashed car is destroyed, so dead references are
        // skipped and the first live car is returned.
        for (const auto& car : spawner->spawnedCars) {
            if (car.Get()) {
                return car.Get();
            }
        }
        return nullptr;
    }
    // Both conditions are needed: a crashed car has runUpdate off too, and only the parking place
    // tells it from a pooled one.
    static bool Pooled(const WaypointCarFollow* car) {
        return car->transform->position() == RouteController::ParkingPlace(*car) && !car->runUpdate;
    }
};

TEST_F(RouteTrafficTest, TheSpawnerMakesEveryCarBeforeTheRoundAndPlacesTheFirstWithinItsGap) {
    RouteController* spawner = Level(kLine, false, Spawner(1, 5, 10));
    ASSERT_NE(spawner, nullptr);
    StepFrames(2);
    // One car is asked for, but two are built, since each template gets at least one.
    EXPECT_EQ(RouteController::trafficLimbo.size(), 2u) << "one parked car per template";
    for (const auto& car : RouteController::trafficLimbo) {
        EXPECT_TRUE(Pooled(car.Get()));
        EXPECT_EQ(car->transform->localScale(), Vector3(1, 1, 1));
        EXPECT_FALSE(car->BrushEmitting());
    }
    // Twelve seconds is longer than the largest authored delay of ten, so only the missing round
    // start can be holding the cars back.
    StepFrames(60 * 12);
    EXPECT_TRUE(spawner->spawnedCars.empty()) << "nothing enters before the round starts";

    GameStateManager::gameStarted = true;
    const float started = engine::Time::time;
    ASSERT_TRUE(StepUntil([&] { return OnRoad(spawner) != nullptr; }, 60 * 11));
    EXPECT_LE(engine::Time::time - started, 10.0f) << "the first gap is a whole number from 0 to 9";
    WaypointCarFollow* car = OnRoad(spawner);
    EXPECT_EQ(RouteController::trafficLimbo.size(), 1u) << "taken from the pool, not made";
    // The wait stops on the first frame with a car on the road. A frame's travel is about 0.05
    // units, so the car must still be close to A.
    EXPECT_LT(Vector3::Distance(car->transform->position(), {0, 0, 0}), 0.2f) << "it enters at the start";
    EXPECT_TRUE(car->BrushEmitting());
    EXPECT_FALSE(car->particlesFriendly) << "a civil car starts as an enemy";
}

TEST_F(RouteTrafficTest, AnAuthoredCarCountOutsideItsBoundIsBoundedWhenTheSpawnerWakes) {
    // The largest int must come down to the route's bound and -5 must come up to 0. The size check
    // allows two cars per request plus one for each template, so a bound of 0 still permits two
    // parked cars.
    for (auto [authored, used] :
         {std::pair{2147483647, RouteController::kMaxCarsPerRoute}, std::pair{-5, 0}}) {
        engine::LogCapture log;
        RouteController* spawner = Level(kLine, false, Spawner(authored, 5, 10));
        ASSERT_NE(spawner, nullptr);
        // Read before a frame is stepped, so the bound has to be applied while the level loads.
        EXPECT_EQ(spawner->maximumCars, used);
        EXPECT_TRUE(log.Contains("asks for maximumCars " + std::to_string(authored))) << authored;
        StepFrames(2);
        EXPECT_LE(RouteController::trafficLimbo.size(), static_cast<size_t>(2 * used + 2));
    }
}

TEST_F(RouteTrafficTest, ACarDrivesAtItsSpeedAndAtTheEndOfItsRoadIsParkedAndReplacedAtOnce) {
    RouteController* spawner = Level(kLine, false, Spawner(1, 1, 1));
    GameStateManager::gameStarted = true;
    ASSERT_TRUE(StepUntil([&] { return OnRoad(spawner) != nullptr; }, 120));
    WaypointCarFollow* car = OnRoad(spawner);
    const float speed = car->carSpeed;
    StepFrames(60);
    const Vector3 at = car->transform->position();
    // The car starts at x 0, so after 60 frames its x should equal its speed. The tolerance of
    // 0.15 covers about three frames of travel.
    EXPECT_NEAR(at.x, speed, 0.15f) << "carSpeed units a second along the road";
    EXPECT_NEAR(at.z, 0.0f, 1e-3f);
    EXPECT_GT(car->transform->forward().x, 0.9f) << "it faces the way it drives";

    ASSERT_TRUE(StepUntil([&] { return Pooled(car); }, 60 * 5));
    EXPECT_TRUE(spawner->spawnedCars.empty());
    ASSERT_EQ(spawner->spawnWaitingPool.size(), 1u);
    EXPECT_FALSE(spawner->spawnWaitingPool[0].waitForTimer) << "a replacement does not wait for the gap";
    // 32 frames are just over half a second, shorter than the one-second delay set above, so a
    // replacement that waited for the gap would miss this limit.
    EXPECT_TRUE(StepUntil([&] { return OnRoad(spawner) != nullptr; }, 32)) << "served at the next tick";
    EXPECT_TRUE(spawner->spawnWaitingPool.empty());
}

TEST_F(RouteTrafficTest, ACarNeverTakesAWaypointAmongItsLastFourReached) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, Vector3>> loop;
        bool endsTrip;
    };
    // In the loop of four, a car that has reached A, B, C and D finds A again as its next
    // waypoint, still among the last four, and its trip ends. In the loop of five, the last four
    // at E are B, C, D and E, so A is free again and the car keeps circling.
    const std::vector<Case> cases = {
        {"a loop of four", {{"A", {0, 0, 0}}, {"B", {5, 0, 0}}, {"C", {5, 0, 5}}, {"D", {0, 0, 5}}}, true},
        {"a loop of five",
         {{"A", {0, 0, 0}}, {"B", {5, 0, 0}}, {"C", {7, 0, 4}}, {"D", {3, 0, 7}}, {"E", {-1, 0, 4}}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous pass left gameStarted set, and the next level must load before its round
        // begins.
        GameStateManager::ResetStatesToDefault();
        RouteController* spawner = Level(c.loop, true, Spawner(1, 0, 1));
        GameStateManager::gameStarted = true;
        ASSERT_TRUE(StepUntil([&] { return OnRoad(spawner) != nullptr; }, 120));
        WaypointCarFollow* car = OnRoad(spawner);
        // Two laps of the longer loop take under 20 seconds.
        const bool pooled = StepUntil([&] { return Pooled(car); }, 60 * 20);
        EXPECT_EQ(pooled, c.endsTrip);
        if (!c.endsTrip) {
            EXPECT_LE(car->lastWaypointsList.size(), 4u);
        }
    }
}

TEST_F(RouteTrafficTest, ALongFrameThatSkipsTheArrivalWindowStillArrives) {
    RouteController* spawner = Level(kLine, false, Spawner(1, 0, 1));
    GameStateManager::gameStarted = true;
    ASSERT_TRUE(StepUntil([&] { return OnRoad(spawner) != nullptr; }, 120));
    WaypointCarFollow* car = OnRoad(spawner);
    // 3 units a second over 0.37 s frames: the steps along a 6-unit road straddle each waypoint.
    Engine().SetFrameTime(0.37);
    EXPECT_TRUE(StepUntil([&] { return Pooled(car); }, 20)) << "it reaches the end of its road";
    Engine().SetFrameTime(1.0 / 60.0);
}

TEST_F(RouteTrafficTest, TouchesChangeSidesOnceAndTheStampPaintsOrGreysWhereTheCarDrives) {
    const std::vector<std::pair<std::string, Vector3>> road = {{"A", {-30, 0, 0}}, {"B", {30, 0, 0}}};
    RouteController* spawner = Level(road, false, Spawner(1, 0, 1));
    quillory::MaskCamera* mask = quillory::MaskCamera::Instance();
    mask->UpdateGrid({0, 0, 0}, {100, 100}, true);
    GameStateManager::gameStarted = true;
    ASSERT_TRUE(StepUntil([&] { return OnRoad(spawner) != nullptr; }, 120));
    WaypointCarFollow* car = OnRoad(spawner);
    // Counted as the car enters, before it has driven, so the later drop comes from its own trail.
    const int full = mask->CellsActiveCount();
    StepFrames(60);
    EXPECT_LT(mask->CellsActiveCount(), full) << "an enemy greys the street under it";

    // The message is sent directly, so the change of side is tested without a real contact.
    car->SendMessage("CollisionWithPlayer");
    EXPECT_TRUE(car->particlesFriendly);
    EXPECT_EQ(car->brushParticles->main.startColor, engine::Color(1, 1, 1, 1));
    EXPECT_EQ(SoundsPlayed("CivilColorize"), 1);
    car->SendMessage("CollisionWithPlayer");
    EXPECT_EQ(SoundsPlayed("CivilColorize"), 1) << "already friendly: nothing";
    // Counted after the change of side, so a higher count can only come from the friendly car's
    // painting.
    const int greyed = mask->CellsActiveCount();
    StepFrames(30);
    EXPECT_GT(mask->CellsActiveCount(), greyed) << "a friendly car paints";
    auto body = car->myCachedRenderers.front()->material();
    EXPECT_FLOAT_EQ(body->GetFloat("_Lerp"), 0.0f) << "the body took its colour";

    car->SendMessage("CollisionWithEnemy");
    EXPECT_FALSE(car->particlesFriendly);
    EXPECT_EQ(car->brushParticles->main.startColor, engine::Color(0, 0, 0, 1));
    EXPECT_EQ(SoundsPlayed("CivilColorize"), 2);
    bool blinked = false;
    // The blink is a passing dip in the light value, so it is sampled on every frame. After three
    // seconds the value must be back at the original.
    for (int i = 0; i < 60 * 3; ++i) {
        StepFrames(1);
        blinked = blinked || body->GetFloat("_LightAtten") < 0.9f;
    }
    EXPECT_TRUE(blinked);
    EXPECT_FLOAT_EQ(body->GetFloat("_LightAtten"), car->originalLight);
    EXPECT_FLOAT_EQ(body->GetFloat("_Lerp"), 1.0f);
}

TEST_F(RouteTrafficTest, APlayerCarInTheRoadTurnsTheCarFriendlyAndCrashesIt) {
    const std::vector<std::pair<std::string, Vector3>> road = {{"A", {-10, 0, 0}}, {"B", {10, 0, 0}}};
    RouteController* spawner = Level(road, false, Spawner(1, 0, 1));
    // The player's car stands at x 2, turned to lie along the road. Traffic enters at x -10, 12
    // units away, and needs about four seconds to get there, within the five allowed below.
    ASSERT_NE(
        engine::Object::Instantiate("Carb_Petite_01", {2, 0.1f, 0}, engine::Quaternion::Euler(0, 90, 0)),
        nullptr);
    GameStateManager::gameStarted = true;
    ASSERT_TRUE(StepUntil([&] { return OnRoad(spawner) != nullptr; }, 120));
    WaypointCarFollow* car = OnRoad(spawner);
    ASSERT_TRUE(StepUntil([&] { return car->particlesFriendly; }, 60 * 5)) << "its sensor met the player";
    EXPECT_EQ(SoundsPlayed("CivilColorize"), 1);
    // The order matters: the sensor turns the car friendly first, and only the contact with the
    // body stops its driving. A body that is no longer kinematic is then moved by physics.
    EXPECT_TRUE(StepUntil([&] { return !car->runUpdate; }, 60 * 2)) << "then its body";
    EXPECT_FALSE(car->myRigidbody->isKinematic);
}

TEST_F(RouteTrafficTest, ACarThrownIntoTheAirAsksForOneSnapshotInASinglePlayerRoundOnly) {
    for (const bool singlePlayer : {true, false}) {
        SCOPED_TRACE(singlePlayer ? "single player" : "team match");
        GameStateManager::ResetStatesToDefault();
        // A new counter for each pass, so the single player request cannot show up in the team
        // match.
        SnapshotGui gui;
        RouteController* spawner = Level(
            kLine, false, R"({"type": "RouteController", "trafficPrefabs": ["Civil_Sedan"], "maxDelay": 1})");
        engine::GameObject* round = engine::GameObject::Create("Round");
        round->tag = "GameController";
        round->AddComponent<FakeRound>()->snapshots = singlePlayer;
        round->AddComponent<quillory::GameControllerManager>();
        GameStateManager::gameStarted = true;
        ASSERT_TRUE(StepUntil([&] { return OnRoad(spawner) != nullptr; }, 120));
        WaypointCarFollow* car = OnRoad(spawner);
        // The car is lifted one unit twice, and the second lift must not ask again, so a single
        // player round ends with one request rather than two.
        for (int jump = 0; jump < 2; ++jump) {
            car->transform->SetPosition(car->transform->position() + Vector3(0, 1, 0));
            StepFrames(2);
        }
        EXPECT_EQ(gui.snapshots, singlePlayer ? 1 : 0);
        // Parked and placed again, the car has had its snapshot.
        car->RemoveCar();
        // The car was parked by hand, so a request is queued to bring it back. The check that
        // follows insists on the same car, because the snapshot is remembered per car.
        spawner->PoolNewTraffic(false);
        ASSERT_TRUE(StepUntil([&] { return OnRoad(spawner) == car; }, 120));
        car->transform->SetPosition(car->transform->position() + Vector3(0, 1, 0));
        StepFrames(2);
        EXPECT_EQ(gui.snapshots, singlePlayer ? 1 : 0);
    }
}

TEST_F(RouteTrafficTest, ACrashedCarTumblesSettlesShrinksAwayAndIsNotReplaced) {
    RouteController* spawner = Level(kLine, false, Spawner(1, 0, 1));
    GameStateManager::gameStarted = true;
    ASSERT_TRUE(StepUntil([&] { return OnRoad(spawner) != nullptr; }, 120));
    WaypointCarFollow* car = OnRoad(spawner);
    // This reference turns null when the object is destroyed, while the plain car pointer would
    // dangle, so the wait further down watches the reference.
    engine::Ref<engine::GameObject> go = car->gameObject;
    engine::Collider* player = CarCollider("Player", false);
    engine::Collision hit;
    hit.collider = player;
    hit.gameObject = player->gameObject;
    // The contact lies 0.6 units above the car's position, and the handler is called directly with
    // the player's collider as the other side.
    hit.contacts.push_back({car->transform->position() + Vector3(0, 0.6f, 0), {0, 0, 1}, nullptr, player, 0});
    car->OnCollisionEnter(hit);
    EXPECT_FALSE(car->runUpdate);
    EXPECT_FALSE(car->myRigidbody->isKinematic);
    EXPECT_FALSE(car->BrushEmitting());
    EXPECT_TRUE(car->smokeParticles->emission.enabled);
    // One second is less than the shortest settling time of 1.5 seconds, so the car must not be
    // dying yet.
    StepFrames(60);
    EXPECT_FALSE(car->shouldDie) << "it settles for at least 1.5 s";
    ASSERT_TRUE(StepUntil([&] { return go.Get() == nullptr; }, 60 * 6));
    // One more second gives a replacement request time to appear if the crash had queued one.
    StepFrames(60);
    EXPECT_TRUE(spawner->spawnWaitingPool.empty());
    // The list may still hold the entry of the destroyed car, so either an empty list or a dead
    // reference passes.
    EXPECT_TRUE(spawner->spawnedCars.empty() || !spawner->spawnedCars.front().Get());
}

TEST_F(RouteTrafficTest, TheSlowStopHaltsTrafficAndEveryCarGetsItsSpeedBack) {
    // The road is 60 units long so that the car cannot reach its end and be parked while the test
    // slows it down.
    const std::vector<std::pair<std::string, Vector3>> road = {{"A", {-30, 0, 0}}, {"B", {30, 0, 0}}};
    RouteController* spawner = Level(road, false, Spawner(1, 0, 1));
    GameStateManager::gameStarted = true;
    ASSERT_TRUE(StepUntil([&] { return OnRoad(spawner) != nullptr; }, 120));
    WaypointCarFollow* car = OnRoad(spawner);
    const float speed = car->originalCarSpeed;
    // This request has to stay in the queue during the whole stop, which the size check after the
    // halt confirms.
    spawner->PoolNewTraffic(false);
    for (int i = 0; i < 60 * 4; ++i) {
        spawner->SlowlyStopAllTraffic();
        StepFrames(1);
    }
    EXPECT_LT(car->carSpeed, 0.01f);
    const Vector3 halted = car->transform->position();
    // One more call and one more frame show that the car really stands still and does not just
    // creep.
    spawner->SlowlyStopAllTraffic();
    StepFrames(1);
    EXPECT_LT(Vector3::Distance(car->transform->position(), halted), 0.01f);
    EXPECT_EQ(spawner->spawnWaitingPool.size(), 1u) << "nothing enters while the player is out of fuel";

    // Parked while slowed, the car is not among those the refuel restores.
    car->RemoveCar();
    spawner->RunAllTraffic();
    ASSERT_TRUE(StepUntil([&] { return OnRoad(spawner) != nullptr; }, 90));
    EXPECT_EQ(OnRoad(spawner), car) << "the parked car is reused";
    // The car was parked at almost no speed, so its original speed has to return when it enters
    // the road again.
    EXPECT_FLOAT_EQ(car->carSpeed, speed);
}

TEST_F(RouteTrafficTest, ThePoolKeepsNoCarOfAnUnloadedLevel) {
    Level(kLine, false, Spawner(1, 0, 1));
    StepFrames(2);
    EXPECT_EQ(RouteController::trafficLimbo.size(), 2u);
    // The pool is static and would otherwise keep references to cars that went away with their
    // level. This scene has no spawner that could refill it.
    ASSERT_TRUE(LoadSceneJson("Menu", R"({"objects": [{"name": "MenuRoot"}]})"));
    StepFrames(2);
    EXPECT_TRUE(RouteController::trafficLimbo.empty());
    RouteController* spawner = Level(kLine, false, Spawner(1, 0, 1));
    StepFrames(2);
    EXPECT_EQ(RouteController::trafficLimbo.size(), 2u);
    GameStateManager::gameStarted = true;
    // A car driving in the second level shows that the pool was refilled with live cars and not
    // merely to the right count.
    EXPECT_TRUE(StepUntil([&] { return OnRoad(spawner) != nullptr; }, 120));
}

TEST_F(RouteTrafficTest, ASpawnerWithoutAStartWaypointPlacesNothingAndSaysSo) {
    std::vector<std::string> objects = Road(kLine, false);
    // The route gets an empty list of start waypoints, although the road itself is complete.
    objects.push_back(RouteObject("Route", {}, Spawner(2, 0, 1)));
    // The level is named because the expected message quotes the scene.
    LoadLevel(objects, "Level_Empty");
    GameStateManager::gameStarted = true;
    // Two seconds, twice the longest delay, so a spawner able to place a car would have done so by
    // now.
    StepFrames(120);
    EXPECT_TRUE(Logged("Scene \"Level_Empty\": route spawner \"Route\" has no route with a start waypoint"));
    EXPECT_TRUE(engine::GameObject::Find("Route")->GetComponent<RouteController>()->spawnedCars.empty());
}

TEST_F(RouteTrafficTest, ATemplateThatMakesNoRouteCarIsReportedOnceAndTheOthersDrive) {
    // This template has a collider but no WaypointCarFollow, so an instance of it cannot drive a
    // route.
    WriteTemplate("Civil_Broken",
                  R"({"objects": [{"name": "Civil_Broken", "components": [{"type": "BoxCollider"}]}]})");
    RouteController* spawner = Level(
        kLine, false,
        R"({"type": "RouteController", "trafficPrefabs": ["Civil_Broken", "Civil_Sedan"], "maximumCars": 4,
            "minDelay": 0, "maxDelay": 1})");
    GameStateManager::gameStarted = true;
    EXPECT_TRUE(StepUntil([&] { return OnRoad(spawner) != nullptr; }, 60 * 4));
    // Four more seconds of spawning give the broken template time to be reported a second time.
    StepFrames(60 * 4);
    // The lines are counted rather than searched for, because a search would not notice a repeated
    // report.
    const auto reports = std::count_if(logLines.begin(), logLines.end(), [](const std::string& line) {
        return line.find("template \"Civil_Broken\" makes no route car") != std::string::npos;
    });
    EXPECT_EQ(reports, 1);
}

TEST_F(RouteTrafficTest, TheTeamMatchSpawnerPlacesTwiceTheCarsAllNeutral) {
    RouteController* spawner = Level(kLine, false, Spawner(2, 0, 1, "MultiplayerRouteController"));
    ASSERT_NE(spawner, nullptr);
    // Two cars are authored and four requests are queued, already before the round starts.
    EXPECT_EQ(spawner->spawnWaitingPool.size(), 4u);
    GameStateManager::gameStarted = true;
    ASSERT_TRUE(StepUntil([&] { return spawner->spawnedCars.size() == 2; }, 60 * 4));
    for (const auto& car : spawner->spawnedCars) {
        EXPECT_TRUE(car->isNeutral);
        EXPECT_FALSE(car->BrushEmitting()) << "neither paints nor greys";
    }
    WaypointCarFollow* car = spawner->spawnedCars.front().Get();
    // The first touch ends the neutral state: the car takes the player's side and its brush
    // starts.
    car->CollisionWithPlayer();
    EXPECT_TRUE(car->particlesFriendly);
    EXPECT_TRUE(car->BrushEmitting());
}

// A spawner with more cars than models builds them all before the round: every queued request
// finds a parked car of its model, and none is built while the round runs, even when a request's
// model has no car left parked.
TEST_F(RouteTrafficTest, EveryCarIsBuiltBeforeTheRoundAndARunningRoundBuildsNone) {
    // A loop, so no car leaves it and asks for a replacement.
    RouteController* spawner =
        Level({{"A", {0, 0, 0}}, {"B", {40, 0, 0}}, {"C", {40, 0, 40}}, {"D", {0, 0, 40}}}, true,
              Spawner(3, 0, 1, "MultiplayerRouteController"));
    ASSERT_NE(spawner, nullptr);
    // The cars are built within these two frames, before gameStarted is set, and the total counted
    // below is the reference for the rest of the test.
    StepFrames(2);
    ASSERT_EQ(spawner->spawnWaitingPool.size(), 6u);
    const size_t built = engine::Object::FindObjectsOfType<WaypointCarFollow>().size();
    for (int id = 0; id < 2; ++id) {
        SCOPED_TRACE(id);
        const auto queued = std::count_if(spawner->spawnWaitingPool.begin(), spawner->spawnWaitingPool.end(),
                                          [id](const auto& r) { return r.trafficID == id; });
        const auto parked =
            std::count_if(RouteController::trafficLimbo.begin(), RouteController::trafficLimbo.end(),
                          [id](const auto& c) { return c->trafficID == id; });
        // A model that no request drew must still have one car parked, hence the lower limit of
        // one.
        EXPECT_GE(parked, std::max<std::ptrdiff_t>(queued, 1));
    }
    GameStateManager::gameStarted = true;
    ASSERT_TRUE(StepUntil([&] { return spawner->spawnWaitingPool.empty(); }, 60 * 20));
    EXPECT_EQ(spawner->spawnedCars.size(), 6u);
    // An unchanged total means that all six requests were served from the pool, with no car
    // created or destroyed.
    EXPECT_EQ(engine::Object::FindObjectsOfType<WaypointCarFollow>().size(), built);

    // Asked for one model more often than it has parked cars, the pool hands out the others'.
    GameStateManager::gameStarted = false;
    // The loop runs over a copy, because RemoveCar takes the car out of spawnedCars and would
    // upset iteration over the list itself.
    for (const auto& car : std::vector<engine::Ref<WaypointCarFollow>>(spawner->spawnedCars)) {
        car->RemoveCar();
    }
    const size_t parked = RouteController::trafficLimbo.size();
    // The size is read beforehand, since each call takes a car out of the pool. Model 0 has fewer
    // cars than the pool holds, so the later calls must return cars of the other model.
    for (size_t n = 0; n < parked; ++n) {
        EXPECT_NE(spawner->GetFromTrafficLimbo(0), nullptr) << n;
    }
    EXPECT_TRUE(RouteController::trafficLimbo.empty());
    EXPECT_EQ(engine::Object::FindObjectsOfType<WaypointCarFollow>().size(), built);
}

TEST_F(RouteTrafficTest, DrivingSpawningAndReplacingAllocateNothing) {
    // One car at a time, so no two cars touch (the engine's contact reports allocate).
    RouteController* spawner = Level(kLine, false, Spawner(1, 0, 1), false);
    GameStateManager::gameStarted = true;
    // Until both templates' cars have driven once, so their first-use growth is behind them.
    bool drove[2] = {false, false};
    // Which template comes next is not fixed, so the wait allows a full minute for both to have
    // driven.
    ASSERT_TRUE(StepUntil(
        [&] {
            if (WaypointCarFollow* car = OnRoad(spawner)) {
                drove[car->trafficID] = true;
            }
            return drove[0] && drove[1];
        },
        60 * 60));
    // Five more seconds let at least one further trip of about four seconds finish before counting
    // starts.
    StepFrames(60 * 5);
    const uint64_t before = testing_support::HeapAllocations();
    // Ten seconds hold at least one whole cycle of driving to the end, parking and entering again,
    // so each of those steps falls inside the measured span.
    StepFrames(60 * 10);
    EXPECT_EQ(testing_support::HeapAllocations() - before, 0u)
        << "ten seconds of a car driving, parking and re-entering";
    // The single car is either on the road or waiting as a request, so the two lists together hold
    // exactly one entry, and repeated replacement has neither lost nor added one.
    EXPECT_EQ(spawner->spawnedCars.size() + spawner->spawnWaitingPool.size(), 1u);
}

} // namespace
