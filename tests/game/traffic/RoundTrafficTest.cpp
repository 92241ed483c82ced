/*
 * Plays whole rounds on a level with a traffic route and checks what passes between the round
 * controller and its traffic. OutOfFuel, called frame after frame, must slow route cars and
 * police, added fuel must restore the police, and EndCleanup must deactivate both. In the other
 * direction, police contacts and new shells must reach the controller's Stats. The tests enter the
 * level first, create police if they need them, and only then start the round.
 */
#include "engine/core/GameObject.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collision.h"
#include "game/core/IGameGui.h"
#include "game/traffic/PathfindingCarFollow.h"
#include "game/traffic/RouteController.h"
#include "game/traffic/WaypointCarFollow.h"
#include "tests/game/modes/LevelFixture.h"
#include "tests/game/traffic/TrafficFixture.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using engine::Vector3;
using quillory::RouteController;
using quillory::WaypointCarFollow;

// A round whose level has a route with its spawner.
class RoundTrafficTest : public round_tests::LevelFixture {
protected:
    // The shipped folders go over the fixture's own assets, and overwrite_existing lets the
    // shipped file win where both hold the same name.
    RoundTrafficTest() {
        const std::filesystem::path shipped(QUILLORY_ASSETS_DIR);
        for (const char* folder : {"templates", "materials", "shaders"}) {
            std::filesystem::copy(shipped / folder, AssetsDir() / folder,
                                  std::filesystem::copy_options::overwrite_existing |
                                      std::filesystem::copy_options::recursive);
        }
    }

    // The road runs 60 units along z 20, from A at x -30 to B at x 30, with its handle at the
    // midpoint. B has no successor, so the road ends there.
    void EnterTrafficLevel() {
        EnterLevel();
        ASSERT_NE(controller, nullptr);
        UseRecorder();
        const std::string scene = R"({"objects": [)" +
                                  traffic_testing::WaypointObject("A", {-30, 0, 20}, {"B"}, {{0, 0, 20}}) +
                                  ", " + traffic_testing::WaypointObject("B", {30, 0, 20}, {}, {}) + ", " +
                                  traffic_testing::RouteObject("Route", {"A"}, R"({"type": "RouteController",
                                      "trafficPrefabs": ["Civil_Sedan"], "minDelay": 0, "maxDelay": 1})") +
                                  "]}";
        // Additive loading keeps the level entered above, so the controller and the player stay in
        // play beside the route.
        ASSERT_TRUE(LoadSceneJson("Traffic", scene, engine::LoadSceneMode::Additive));
        spawner = engine::GameObject::Find("Route")->GetComponent<RouteController>();
        ASSERT_NE(spawner, nullptr);
    }

    RouteController* spawner = nullptr;
};

TEST_F(RoundTrafficTest, RunningDrySlowsTheRouteTrafficAndTheEndHidesIt) {
    EnterTrafficLevel();
    StartRound();
    ASSERT_TRUE(StepUntil([&] { return !spawner->spawnedCars.empty(); }, 120));
    WaypointCarFollow* car = spawner->spawnedCars.front().Get();
    const float speed = car->carSpeed;

    controller->alreadyShowedLastSave = true;
    // The slowdown builds up over repeated calls, one per frame. After 60 of them the car must be
    // below half the speed recorded before the fuel ran out.
    for (int i = 0; i < 60; ++i) {
        controller->OutOfFuel(controller->CarScript());
        StepFrames(1);
    }
    EXPECT_TRUE(spawner->internalPause);
    EXPECT_LT(car->carSpeed, speed * 0.5f);

    controller->EndCleanup();
    EXPECT_FALSE(car->gameObject->activeSelf());
}

TEST_F(RoundTrafficTest, RunningDrySlowsThePoliceAFuelCanBringsTheirSpeedBackAndTheEndHidesThem) {
    EnterTrafficLevel();
    engine::GameObject* go =
        engine::Object::Instantiate("Police_Car", Vector3(20, 0, -20), engine::Quaternion::identity);
    ASSERT_NE(go, nullptr);
    auto* police = go->GetComponent<quillory::PathfindingCarFollow>();
    StartRound();
    StepFrames(2);
    const float speed = police->nmAgent->speed;
    // A baseline of zero would let the restored-speed check pass without proving anything.
    ASSERT_GT(speed, 0.0f);

    controller->alreadyShowedLastSave = true;
    for (int i = 0; i < 60; ++i) {
        controller->OutOfFuel(controller->CarScript());
        StepFrames(1);
    }
    EXPECT_LT(police->nmAgent->speed, speed * 0.5f);
    // The GUI is global, so the controller's own GUI is in place only while the fuel is added, and
    // the previous one is put back at once.
    quillory::IGameGui* previous = quillory::GuiManager::Gui();
    quillory::GuiManager::SetGui(controller->GuiGame());
    controller->CarScript()->AddFuel(10);
    quillory::GuiManager::SetGui(previous);
    // No frame is stepped after AddFuel, so the full speed has to be back within that call.
    EXPECT_FLOAT_EQ(police->nmAgent->speed, speed);

    controller->EndCleanup();
    EXPECT_FALSE(go->activeSelf());
}

// Rams and shells are the round's figures: traffic reports them to the round controller, and the
// next round counts from none.
TEST_F(RoundTrafficTest, PoliceRamsOnThePlayerAndShellsCountForTheRoundAndTheNextRoundCountsAfresh) {
    EnterTrafficLevel();
    engine::GameObject* go =
        engine::Object::Instantiate("Police_Car", Vector3(20, 0, -20), engine::Quaternion::identity);
    ASSERT_NE(go, nullptr);
    auto* police = go->GetComponent<quillory::PathfindingCarFollow>();
    StartRound();
    StepFrames(2);

    // The collisions are built by hand and handed straight to the handlers, so the count does not
    // depend on how physics would report a contact.
    engine::Collision ram;
    ram.gameObject = car->gameObject;
    ram.collider = car->GetComponentInChildren<engine::BoxCollider>();
    ram.contacts.push_back({police->transform->position(), Vector3(0, 0, 1)});
    engine::Collision wall;
    wall.gameObject = engine::GameObject::Find("Ground");
    wall.collider = wall.gameObject->GetComponent<engine::BoxCollider>();
    // Two contacts begin with the player here. The stay between them and the contact with the
    // ground must add nothing, which leaves two rams.
    police->OnCollisionEnter(ram);
    police->OnCollisionStay(ram);
    police->OnCollisionEnter(wall);
    police->OnCollisionEnter(ram);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(
            engine::Object::Instantiate("TankProjectile", Vector3(0, 5, 0), engine::Quaternion::identity),
            nullptr);
    }
    EXPECT_EQ(controller->Stats().policeRams, 2) << "contacts begun with the player, not pushes or walls";
    EXPECT_EQ(controller->Stats().shellsFired, 3);

    // Entering the level again sets up the next round, whose figures are read before it starts.
    EnterLevel();
    EXPECT_EQ(controller->Stats().policeRams, 0);
    EXPECT_EQ(controller->Stats().shellsFired, 0);
}

} // namespace
