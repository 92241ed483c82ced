/*
 * Runs the shipped testbed scene for ten seconds of game time and checks that its parts work
 * together: cars on the streets, shells, obstacles and paint. Log lines above Info level are
 * gathered during the run and fail the test.
 */
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/city/ObstacleRigidbodyController.h"
#include "game/traffic/RouteController.h"
#include "game/traffic/TankProjectile.h"
#include "game/traffic/WaypointCarFollow.h"
#include "tests/game/traffic/TrafficFixture.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

class TrafficTestbedTest : public traffic_testing::TrafficFixture {};

TEST_F(TrafficTestbedTest, TheTestbedFillsItsStreetsWithCarsShellsAndProps) {
    // The fixture's own copies name templates, shaders and materials, so the scene is fetched
    // here. copy_file does not create missing folders.
    std::filesystem::create_directories(AssetsDir() / "scenes");
    std::filesystem::copy_file(std::filesystem::path(QUILLORY_ASSETS_DIR) / "scenes" / "TrafficTestbed.json",
                               AssetsDir() / "scenes" / "TrafficTestbed.json");
    std::vector<std::string> problems;
    // Added before the load so that loading problems count too, and removed after the run because
    // it refers to a local vector.
    const int listener = engine::Log::AddListener([&](engine::Log::Level level, std::string_view line) {
        if (level != engine::Log::Level::Info) {
            problems.emplace_back(line);
        }
    });
    ASSERT_TRUE(LoadScene("TrafficTestbed"));
    StepFrames(60 * 10);
    engine::Log::RemoveListener(listener);
    // The message is evaluated only on failure, so front() is not called on an empty list.
    EXPECT_TRUE(problems.empty()) << problems.front();

    auto* spawner = engine::GameObject::Find("Route")->GetComponent<quillory::RouteController>();
    ASSERT_NE(spawner, nullptr);
    EXPECT_GE(spawner->spawnedCars.size(), 4u);
    int friendly = 0;
    for (const auto& car : spawner->spawnedCars) {
        friendly += car->particlesFriendly ? 1 : 0;
        EXPECT_LT(std::abs(car->transform->position().x), 24.0f) << "on the streets";
        EXPECT_LT(std::abs(car->transform->position().z), 24.0f);
    }
    EXPECT_GT(friendly, 0);
    EXPECT_FALSE(engine::Object::FindObjectsOfType<quillory::TankProjectile>().empty());
    EXPECT_EQ(engine::Object::FindObjectsOfType<quillory::ObstacleRigidbodyController>().size(), 12u);
    EXPECT_GT(quillory::MaskCamera::Instance()->CellsActiveCount(), 0);
}

} // namespace
