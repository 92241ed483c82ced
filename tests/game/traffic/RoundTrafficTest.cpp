#include "engine/core/GameObject.h"
#include "game/traffic/RouteController.h"
#include "game/traffic/WaypointCarFollow.h"
#include "tests/game/round/LevelFixture.h"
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
    RoundTrafficTest() {
        const std::filesystem::path shipped(QUILLORY_ASSETS_DIR);
        for (const char* folder : {"templates", "materials", "shaders"}) {
            std::filesystem::copy(shipped / folder, AssetsDir() / folder,
                                  std::filesystem::copy_options::overwrite_existing |
                                      std::filesystem::copy_options::recursive);
        }
    }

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
    for (int i = 0; i < 60; ++i) {
        controller->OutOfFuel(controller->CarScript());
        StepFrames(1);
    }
    EXPECT_TRUE(spawner->internalPause);
    EXPECT_LT(car->carSpeed, speed * 0.5f);

    controller->EndCleanup();
    EXPECT_FALSE(car->gameObject->activeSelf());
}

} // namespace
