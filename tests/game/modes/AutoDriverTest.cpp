#include "game/modes/AutoDriver.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "game/car/Car.h"
#include "game/paint/MaskCamera.h"
#include "game/pickups/Collectable.h"
#include "game/pickups/CollectableManager.h"
#include "tests/game/modes/LevelFixture.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

namespace round_tests {
namespace {

class AutoDriverTest : public LevelFixture {
protected:
    void StartDriving() {
        driver = controller->gameObject->AddComponent<quillory::AutoDriver>();
        driver->Tap();
        ASSERT_TRUE(StepUntil([] { return quillory::GameStateManager::gameStarted; }, 10));
    }
    // Steps the round with the driver at the wheel, as the benchmark does, and records where the
    // car is after each frame.
    std::vector<engine::Vector3> Drive(int frames) {
        std::vector<engine::Vector3> trail;
        for (int i = 0; i < frames; ++i) {
            StepFrames(1);
            driver->Steer(controller->CarScript());
            trail.push_back(car->transform->position());
        }
        return trail;
    }
    void WriteStreets(const std::string& text) {
        std::filesystem::create_directories(AssetsDir() / "scenes");
        std::ofstream(AssetsDir() / "scenes" / "Level_Test.streets.json") << text;
    }

    quillory::AutoDriver* driver = nullptr;
};

float Flat(engine::Vector3 a, engine::Vector3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

TEST_F(AutoDriverTest, ACarPinnedByWallsItCannotSeeIsNeverHeldForLong) {
    // A room round the spawn with its walls on the layer the driver's rays ignore, so only the car's
    // lack of progress can tell it that it is pinned.
    LevelOptions level;
    level.withCamera = true;
    level.levelHalfSize = 50;
    for (const char* wall :
         {R"("position": [19, 1, -3]}, "components": [{"type": "BoxCollider", "size": [1, 2, 30])",
          R"("position": [-9, 1, -3]}, "components": [{"type": "BoxCollider", "size": [1, 2, 30])",
          R"("position": [5, 1, 11]}, "components": [{"type": "BoxCollider", "size": [30, 2, 1])",
          R"("position": [5, 1, -17]}, "components": [{"type": "BoxCollider", "size": [30, 2, 1])"}) {
        level.extraObjects += std::string(R"({"name": "Unseen", "layer": 2, "transform": {)") + wall + "}]},";
    }
    EnterLevel(level);
    ASSERT_NE(car, nullptr);
    StartDriving();
    const std::vector<engine::Vector3> trail = Drive(60 * 20);
    EXPECT_GE(driver->Unpins(), 2) << "the walls never stopped the car, so this shows nothing";
    // However often it runs into a wall, within every three and a half seconds (a second to notice,
    // at most one and a half to turn away, a second more when the turn led into the next wall of a
    // corner) the car gets a car length away from where it was.
    constexpr size_t kWindow = 210;
    for (size_t i = 0; i + kWindow < trail.size(); i += 10) {
        float farthest = 0;
        for (size_t j = i; j <= i + kWindow; ++j) {
            farthest = std::max(farthest, Flat(trail[i], trail[j]));
        }
        ASSERT_GE(farthest, 3.0f) << "held from frame " << i;
    }
    for (const engine::Vector3& at : trail) {
        ASSERT_TRUE(at.x > -9 && at.x < 19 && at.z > -17 && at.z < 11)
            << "out of the room at " << at.x << ", " << at.z;
    }
}

TEST_F(AutoDriverTest, HeadsForTheUnpaintedStreetAtACrossing) {
    // The car waits at a crossing facing a painted street; the street to its left is unpainted.
    WriteStreets(R"({"nodes": [[5, -3], [45, -3], [5, 37], [-35, -3]], "edges": [[0, 1], [0, 2], [0, 3]]})");
    LevelOptions level;
    level.withCamera = true;
    level.levelHalfSize = 50;
    EnterLevel(level);
    ASSERT_NE(car, nullptr);
    quillory::MaskCamera* mask = quillory::MaskCamera::Instance();
    ASSERT_NE(mask, nullptr);
    mask->UpdateGrid({25, 0, -3}, {44, 12}, true);
    mask->UpdateGrid({-15, 0, -3}, {44, 12}, true);
    StartDriving();
    const std::vector<engine::Vector3> trail = Drive(60 * 3);
    EXPECT_TRUE(driver->FollowsStreets());
    const engine::Vector3 end = trail.back();
    EXPECT_GT(end.z, 15) << "still on the painted street at " << end.x << ", " << end.z;
    EXPECT_LT(std::fabs(end.x - 5), 6) << "off the street at " << end.x << ", " << end.z;
}

TEST_F(AutoDriverTest, TurnsAwayFromTheStreetWhereAPoliceCarWaits) {
    // The car waits at a crossing facing a painted street; the streets to its left and right are
    // both unpainted, and a police car waits on one of them. Whichever it is, the car takes the other.
    struct Case {
        float policeZ;
        float headsForZ;
    };
    for (const Case c : {Case{27, -1}, Case{-33, 1}}) {
        WriteStreets(
            R"({"nodes": [[5, -3], [45, -3], [5, 37], [5, -43]], "edges": [[0, 1], [0, 2], [0, 3]]})");
        LevelOptions level;
        level.withCamera = true;
        level.levelHalfSize = 50;
        level.extraObjects = R"({"name": "Police", "transform": {"position": [5, 0, )" +
                             std::to_string(c.policeZ) +
                             R"(]}, "components": [{"type": "PathfindingCarFollow"},
                                 {"type": "SphereCollider", "isTrigger": true, "radius": 8}]},)";
        EnterLevel(level);
        ASSERT_NE(car, nullptr);
        quillory::MaskCamera* mask = quillory::MaskCamera::Instance();
        ASSERT_NE(mask, nullptr);
        mask->UpdateGrid({25, 0, -3}, {44, 12}, true);
        StartDriving();
        const std::vector<engine::Vector3> trail = Drive(60 * 3);
        ASSERT_TRUE(driver->FollowsStreets());
        const engine::Vector3 end = trail.back();
        EXPECT_GT((end.z + 3) * c.headsForZ, 12)
            << "police at z " << c.policeZ << "; the car ended at " << end.x << ", " << end.z;
        EXPECT_LT(std::fabs(end.x - 5), 6) << "off the street at " << end.x << ", " << end.z;
        // The next case's driver starts with no steering key held.
        driver->Release();
        controller->SetGameOver(false);
        StepFrames(2);
    }
}

TEST_F(AutoDriverTest, ADamagedStreetGraphIsNamedAndTheCarStillDrivesBySight) {
    struct Case {
        const char* text;
        const char* named;
    };
    const Case cases[] = {
        {R"({"nodes": [[0, 0]], "edges": [)", "Level_Test.streets.json"},
        {R"({"nodes": [[0, 0], [10, 0]], "edges": [[0, 5]]})", "Level_Test.streets.json: edges[0]"},
        {R"({"nodes": [[0, 0], [10, 0]], "edges": [[0, 1]], "halfSize": 1e999})", "Level_Test.streets.json"},
    };
    for (const Case& c : cases) {
        WriteStreets(c.text);
        logLines.clear();
        LevelOptions level;
        level.withCamera = true;
        EnterLevel(level);
        ASSERT_NE(car, nullptr) << c.text;
        StartDriving();
        const std::vector<engine::Vector3> trail = Drive(120);
        EXPECT_FALSE(driver->FollowsStreets()) << c.text;
        EXPECT_TRUE(Logged(c.named)) << c.text;
        EXPECT_GT(Flat(trail.front(), trail.back()), 10) << c.text;
        controller->SetGameOver(false);
        StepFrames(2);
    }
}

TEST_F(AutoDriverTest, GoesForAFuelCanOnlyWhenEnoughOfItFitsAndItIsWorthTheWay) {
    // The car waits at a crossing facing a painted street; the street to its left is unpainted, the
    // painted one to its right has a fuel can on it. It takes the can's street only when at least
    // half the can fits in its tank and the can holds a twentieth of a tank or more; otherwise the
    // unpainted street, which it would take with no can at all.
    struct Case {
        const char* what;
        float fuelShare;
        float canShare;
        bool forTheCan;
    };
    const Case cases[] = {
        {"low tank, big can", 0.3f, 0.5f, true},
        {"half a can fits", 0.74f, 0.5f, true},
        {"less than half fits", 0.8f, 0.5f, false},
        {"low tank, a can worth next to nothing", 0.3f, 0.01f, false},
        {"full tank", 1, 0.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteStreets(
            R"({"nodes": [[5, -3], [45, -3], [5, 37], [5, -43]], "edges": [[0, 1], [0, 2], [0, 3]]})");
        LevelOptions level;
        level.withCamera = true;
        level.levelHalfSize = 50;
        level.extraObjects = R"({"name": "Pickups", "components": [{"type": "CollectableManager"}]},
            {"name": "Can", "transform": {"position": [5, 0, -21]},
             "components": [{"type": "Collectable", "collectableType": "fuel"},
                            {"type": "SphereCollider", "isTrigger": true, "center": [0, 1, 0], "radius": 1.3}]},)";
        EnterLevel(level);
        ASSERT_NE(car, nullptr);
        quillory::MaskCamera* mask = quillory::MaskCamera::Instance();
        quillory::CollectableManager* pickUps = quillory::CollectableManager::Instance();
        engine::GameObject* can = engine::GameObject::Find("Can");
        ASSERT_TRUE(mask && pickUps && can);
        mask->UpdateGrid({25, 0, -3}, {44, 12}, true);
        mask->UpdateGrid({5, 0, -23}, {12, 40}, true);
        StartDriving();
        const float tank = car->fuelCapacity;
        ASSERT_GT(tank, 0);
        car->currentFuel = c.fuelShare * tank;
        auto* fuel = can->GetComponent<quillory::Collectable>();
        fuel->SetValue(c.canShare * tank);
        pickUps->fuelList.emplace_back(fuel);
        const float before = car->currentFuel;
        const std::vector<engine::Vector3> trail = Drive(60 * 3);
        const engine::Vector3 end = trail.back();
        if (c.forTheCan) {
            EXPECT_GT(car->currentFuel + car->targetFuel, before + 0.3f * c.canShare * tank)
                << "the can was not picked up; the car ended at " << end.x << ", " << end.z;
        } else {
            EXPECT_GT(end.z, 15) << "not on the unpainted street at " << end.x << ", " << end.z;
        }
        EXPECT_LT(std::fabs(end.x - 5), 6) << "off the streets at " << end.x << ", " << end.z;
        driver->Release();
        controller->SetGameOver(false);
        StepFrames(2);
    }
}

} // namespace
} // namespace round_tests
