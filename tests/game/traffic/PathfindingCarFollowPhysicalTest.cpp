/*
 * Runs a pursuer assembled in code through engine frames and checks how it waits, steers round a
 * wall, replans, avoids heap use and times its damage window. Build lays out the scene,
 * gameStarted opens the round and StepFrames moves time on, after which the tests read the results
 * from the pursuer's fields, its rigidbody and its agent. The flag is set after Build, because
 * Build steps a frame of its own that should not belong to the round.
 */
#include "game/traffic/PathfindingCarFollowPhysical.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshObstacle.h"
#include "engine/navigation/NavMeshSurface.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "game/car/Car.h"
#include "game/core/GameStateManager.h"
#include "tests/game/traffic/TrafficFixture.h"
#include "tests/support/allocations/HeapAllocations.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

using engine::GameObject;
using engine::Vector3;
using quillory::PathfindingCarFollowPhysical;

// Height is left out, so cars whose origins sit at different heights still compare by ground
// distance: (3, 5, 0) and (0, 0, 4) are 5 apart.
float Flat(Vector3 a, Vector3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// A 40 x 40 floor, the player car standing at `target` and the pursuer at `from` facing +z.
class PathfindingCarFollowPhysicalTest : public traffic_testing::TrafficFixture {
protected:
    PathfindingCarFollowPhysicalTest() { navigation = std::make_unique<engine::NavigationSystem>(Engine()); }
    ~PathfindingCarFollowPhysicalTest() override { navigation.reset(); }

    void Build(Vector3 from, Vector3 target, bool wall) {
        auto* surface = GameObject::Create("Ground")->AddComponent<engine::NavMeshSurface>();
        surface->cellSize = 0.25f;
        // Centred half a metre down and one metre high, the box has its top at y = 0, where the
        // cars stand.
        surface->boxes.push_back({{0, -0.5f, 0}, {40, 1, 40}, engine::NavMeshAreas::Walkable});
        if (wall) {
            GameObject* go = GameObject::Create("Wall");
            // The wall covers x from -15 to 15 between the two cars, which leaves a gap of 5 at
            // each end of the floor.
            go->AddComponent<engine::NavMeshObstacle>()->size = {30, 2, 1};
        }
        GameObject* car = engine::Object::Instantiate("Carb_Petite_01", target, engine::Quaternion::identity);
        ASSERT_NE(car, nullptr);
        player = car->GetComponent<quillory::Car>();

        GameObject* go = GameObject::Create("Pursuer");
        go->transform->SetPosition(from);
        body = go->AddComponent<engine::Rigidbody>();
        body->useGravity = false;
        go->AddComponent<engine::BoxCollider>()->size = {1.6f, 1, 2.6f};
        agent = go->AddComponent<engine::NavMeshAgent>();
        // With a speed of zero the agent plans but does not carry the object, so the motion has to
        // come through the rigidbody.
        agent->speed = 0;
        pursuer = go->AddComponent<PathfindingCarFollowPhysical>();
        pursuer->maxSpeed = 6;
        pursuer->power = 20;
        StepFrames(1);
        // Assigned after the first frame, so nothing the pursuer does at its start can replace the
        // target.
        pursuer->playerCar = player;
    }

    std::unique_ptr<engine::NavigationSystem> navigation;
    quillory::Car* player = nullptr;
    engine::Rigidbody* body = nullptr;
    engine::NavMeshAgent* agent = nullptr;
    PathfindingCarFollowPhysical* pursuer = nullptr;
};

TEST_F(PathfindingCarFollowPhysicalTest, ItWaitsForTheRoundAndForItsBodyToSettle) {
    Build({0, 0, -10}, {0, 0, 10}, false);
    EXPECT_FLOAT_EQ(pursuer->targetAccelerate, 1.0f);
    StepFrames(10);
    EXPECT_EQ(Flat(pursuer->transform->position(), {0, 0, -10}), 0.0f) << "not before the round starts";
    quillory::GameStateManager::gameStarted = true;
    body->velocity = {0, -3, 0};
    StepFrames(1);
    EXPECT_FALSE(pursuer->hitGround) << "still falling";
    EXPECT_EQ(pursuer->currentAccelerate, 0.0f);
    body->velocity = Vector3::zero;
    StepFrames(2);
    EXPECT_TRUE(pursuer->hitGround);
    // Masking first means that other constraint bits may be set as well; just these three are
    // required.
    const int frozen = static_cast<int>(engine::RigidbodyConstraints::FreezePositionY) |
                       static_cast<int>(engine::RigidbodyConstraints::FreezeRotationX) |
                       static_cast<int>(engine::RigidbodyConstraints::FreezeRotationZ);
    EXPECT_EQ(static_cast<int>(body->constraints) & frozen, frozen);
    EXPECT_GT(pursuer->currentAccelerate, 0.0f);
}

TEST_F(PathfindingCarFollowPhysicalTest, ItSteersAtTheNextCornerAndReachesTheCar) {
    Build({0, 0, -10}, {0, 0, 10}, true);
    quillory::GameStateManager::gameStarted = true;
    StepFrames(3);
    // Car and pursuer share x = 0, so a straight course would leave this near 0; abs accepts
    // either end of the wall.
    EXPECT_GT(std::abs(pursuer->destination.x), 10.0f) << "it heads for the end of the wall, not through it";
    EXPECT_NE(pursuer->targetSteer, 0.0f);
    float closest = 1e9f;
    for (int frame = 0; frame < 60 * 12 && closest > 2.5f; ++frame) {
        StepFrames(1);
        closest = std::min(closest, Flat(pursuer->transform->position(), player->transform->position()));
        // std::min keeps the old value when the new distance is NaN, so a broken position would go
        // unnoticed without this check.
        ASSERT_TRUE(std::isfinite(pursuer->transform->position().x));
    }
    EXPECT_LE(closest, 2.5f);
    EXPECT_LE(body->velocity.magnitude(), pursuer->maxSpeed + 0.5f);
}

TEST_F(PathfindingCarFollowPhysicalTest, AFrameOfPursuitAllocatesNothing) {
    Build({0, 0, -10}, {0, 0, 10}, true);
    quillory::GameStateManager::gameStarted = true;
    StepFrames(30);
    const uint64_t before = testing_support::HeapAllocations();
    for (int frame = 0; frame < 30; ++frame) {
        // Calling Update directly keeps the engine's own per-frame work out of the count.
        pursuer->Update();
    }
    EXPECT_EQ(testing_support::HeapAllocations() - before, 0u) << "reading the path reuses its storage";
}

// The player car creeping about keeps the path it has; a metre or more away asks for a new one.
TEST_F(PathfindingCarFollowPhysicalTest, ItAsksForANewPathOnlyOnceTheCarHasMovedAMetre) {
    Build({0, 0, -10}, {0, 0, 10}, true);
    quillory::GameStateManager::gameStarted = true;
    StepFrames(5);
    const Vector3 planned = agent->destination();
    EXPECT_LT(Flat(planned, player->transform->position()), 0.5f);
    player->transform->SetPosition(player->transform->position() + Vector3(0.6f, 0, 0));
    StepFrames(2);
    EXPECT_EQ(agent->destination().x, planned.x) << "a small move keeps the path";
    // Together with the first move the car is now 2.1 from where the path was planned, well past
    // the metre.
    player->transform->SetPosition(player->transform->position() + Vector3(1.5f, 0, 0));
    StepFrames(2);
    EXPECT_LT(Flat(agent->destination(), player->transform->position()), 0.5f);
}

TEST_F(PathfindingCarFollowPhysicalTest, AnObstacleHitIsADamageWindowThatCloses) {
    Build({0, 0, -10}, {0, 0, 10}, false);
    GameObject* cone = GameObject::Create("Cone");
    cone->tag = "Obstacle";
    engine::Collision hit;
    hit.gameObject = cone;
    pursuer->OnCollisionEnter(hit);
    EXPECT_TRUE(pursuer->hitDamage);
    StepFrames(20);
    pursuer->OnCollisionEnter(hit);
    // The second hit comes at frame 20 and the window must close within 20 more, at most 40 frames
    // after the first hit.
    EXPECT_TRUE(StepUntil([&] { return !pursuer->hitDamage; }, 20)) << "a second hit does not extend it";
    EXPECT_FALSE(pursuer->hitObstacle);
}

} // namespace
