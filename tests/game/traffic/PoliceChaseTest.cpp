/*
 * Puts the police car template into a small level and checks its chase, freeze, cop time, ram,
 * fuel and speed behaviour, and then the spawner that places such cars. In the chase tests Build
 * creates the level, the mesh and both cars, Chase reports the player's collider and opens the
 * round, and StepFrames or StepUntil lets the result show. Build has to come first, as the helpers
 * use the pointers it fills. Collision and trigger handlers are called directly, so those checks
 * do not depend on two bodies meeting. The spawner test skips Build and loads its levels from JSON
 * text.
 */
#include "engine/audio/AudioSourceComponent.h"
#include "engine/core/GameObject.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshSurface.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/SpriteRenderer.h"
#include "game/car/Car.h"
#include "game/core/GameStateManager.h"
#include "game/paint/MaskCamera.h"
#include "game/settings/AchievementsPreferences.h"
#include "game/traffic/PathfindingCarFollow.h"
#include "game/traffic/PoliceSpawner.h"
#include "game/utility/InterleavedAlphaBlinking.h"
#include "tests/game/traffic/TrafficFixture.h"
#include "tests/support/allocations/HeapAllocations.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using engine::GameObject;
using engine::Vector3;
using quillory::PathfindingCarFollow;

float Flat(Vector3 a, Vector3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// A level over a 60 x 60 floor with a navigation mesh, the player car at `target` with a full
// tank and the shipped police car at `from`.
class PoliceChaseTest : public traffic_testing::TrafficFixture {
protected:
    PoliceChaseTest() { navigation = std::make_unique<engine::NavigationSystem>(Engine()); }
    ~PoliceChaseTest() override { navigation.reset(); }

    // The steps are in order: LoadLevel supplies the grid, and the achievement and the mesh are in
    // place before the police car is created, so they are there when it starts. The frame at the
    // end gives the new components a first step before a test touches them. A slowCops of 0 or
    // less adds no achievement.
    void Build(Vector3 from, Vector3 target, bool mesh = true, float slowCops = 0) {
        grid = LoadLevel({});
        if (slowCops > 0) {
            auto* chain = GameObject::Create("Chain")->AddComponent<quillory::AchievementsPreferences>();
            chain->cachedAchievements[static_cast<size_t>(quillory::AchievementType::slowCops)].value =
                slowCops;
        }
        if (mesh) {
            auto* surface = GameObject::Create("Ground")->AddComponent<engine::NavMeshSurface>();
            surface->cellSize = 0.25f;
            surface->boxes.push_back({{0, -0.5f, 0}, {60, 1, 60}, engine::NavMeshAreas::Walkable});
        }
        GameObject* car = engine::Object::Instantiate("Carb_Petite_01", target, engine::Quaternion::identity);
        ASSERT_NE(car, nullptr);
        player = car->GetComponent<quillory::Car>();
        player->currentFuel = 100;
        GameObject* go = engine::Object::Instantiate("Police_Car", from, engine::Quaternion::identity);
        ASSERT_NE(go, nullptr);
        police = go->GetComponent<PathfindingCarFollow>();
        ASSERT_NE(police, nullptr);
        StepFrames(1);
    }

    void Chase() {
        // The car is reported by its box collider. The round opens as a side effect here, so a
        // test that wants to hold the start has to clear gameStarted again.
        police->StartFollowing(player->GetComponent<engine::BoxCollider>());
        quillory::GameStateManager::gameStarted = true;
    }

    // Steps until the police car is within `distance` of the player car; false after `frames`.
    bool ReachesCar(float distance, int frames) {
        // The distance runs between the two transforms, not between the bodies, so the limit must
        // leave room for the cars' own lengths.
        return StepUntil(
            [&] { return Flat(police->transform->position(), player->transform->position()) < distance; },
            frames);
    }

    // The contact point is the police car's position at the moment of the call; a contact made
    // once keeps that point even if the car moves on.
    engine::Collision PlayerContact() {
        engine::Collision c;
        c.gameObject = player->gameObject;
        c.collider = player->GetComponent<engine::BoxCollider>();
        c.contacts.push_back({police->transform->position(), Vector3(0, 0, 1)});
        return c;
    }

    std::unique_ptr<engine::NavigationSystem> navigation;
    quillory::MaskCamera* grid = nullptr;
    // These point into the scene and are not cleared when an object goes, so a test in which the
    // police car is destroyed watches it through engine::Ref.
    quillory::Car* player = nullptr;
    PathfindingCarFollow* police = nullptr;
};

TEST_F(PoliceChaseTest, ItWaitsUntilTheCarIsReportedThenChasesItWithTheSirenOn) {
    Build({0, 0, -20}, {0, 0, 20});
    quillory::GameStateManager::gameStarted = true;
    StepFrames(30);
    EXPECT_LT(Flat(police->transform->position(), {0, 0, -20}), 0.1f) << "a waiting police car stands";
    EXPECT_FALSE(police->followPlayer);

    quillory::GameStateManager::gameStarted = false;
    Chase();
    // Chase has just opened the round; closing it before a frame runs leaves a reported car with
    // no round to chase it in.
    quillory::GameStateManager::gameStarted = false;
    StepFrames(30);
    EXPECT_FALSE(police->nmAgent->enabled) << "nothing moves before the round";
    EXPECT_LT(Flat(police->transform->position(), {0, 0, -20}), 0.1f);

    quillory::GameStateManager::gameStarted = true;
    // The cars start 40 apart, so 35.5 must be covered; at the base speed of 9 used below that
    // takes about 4 s, and the limit is 480 frames or 8 s.
    EXPECT_TRUE(ReachesCar(4.5f, 60 * 8));
    EXPECT_TRUE(police->followPlayer);
    EXPECT_TRUE(police->audioSource->isPlaying());
    EXPECT_GT(police->GetVelocity().magnitude(), 0.0f);
}

TEST_F(PoliceChaseTest, ItKeepsItsPathWhileTheCarStaysNearWhereItWasAndReplansWhenItMoves) {
    Build({0, 0, -20}, {0, 0, 20});
    Chase();
    StepFrames(5);
    const Vector3 planned = police->nmAgent->destination();
    player->transform->SetPosition(player->transform->position() + Vector3(0.5f, 0, 0));
    StepFrames(2);
    EXPECT_EQ(police->nmAgent->destination(), planned);
    player->transform->SetPosition(player->transform->position() + Vector3(3, 0, 0));
    StepFrames(2);
    // Both moves add up to 3.5, so a plan for the new place lies more than 3 from the old one.
    EXPECT_GT(Flat(police->nmAgent->destination(), planned), 3.0f);
}

TEST_F(PoliceChaseTest, FrozenItStandsAndAShellFreezesItForTwoSeconds) {
    Build({0, 0, -20}, {0, 0, 20});
    Chase();
    StepFrames(10);
    police->Freeze();
    StepFrames(20);
    const Vector3 held = police->transform->position();
    StepFrames(60);
    EXPECT_LT(Flat(police->transform->position(), held), 0.3f);
    police->Unfreeze();
    EXPECT_TRUE(ReachesCar(4.5f, 60 * 8));

    engine::Collider* shell = CarCollider("TankProjectile");
    police->OnTriggerEnter(shell);
    EXPECT_TRUE(police->IsFrozen());
    StepFrames(60);
    EXPECT_TRUE(police->IsFrozen());
    // The checks fall at 60 and 130 frames, about 1 s and 2.17 s after the hit, on either side of
    // the two seconds.
    StepFrames(70);
    EXPECT_FALSE(police->IsFrozen()) << "the freeze ends after two seconds";
}

TEST_F(PoliceChaseTest, CopTimeLooksCivilPaintsAndDoesNotChaseAndItsEndRestoresThePoliceCar) {
    Build({0, 0, -20}, {0, 0, 20});
    Chase();
    StepFrames(5);
    engine::BoxCollider* body = police->myCollider;
    const Vector3 size = body->size;
    police->ActivateCopTime();
    StepFrames(30);
    EXPECT_FALSE(police->followPlayer);
    EXPECT_EQ(police->myObjectCollider->tag, "ObjectCollider");
    EXPECT_FALSE(police->myGraphicsParent->activeSelf());
    EXPECT_TRUE(police->civilGraphicsParent->activeSelf());
    EXPECT_EQ(static_cast<Vector3>(body->size), Vector3(1.82f, 1, 3.53f));
    EXPECT_GT(grid->PercentCompleted(), 0.0f) << "it stamps the grid where it stands";

    // No frame is stepped after this call, so tag, graphics and collider size must all be restored
    // inside it.
    police->DeactivateCopTime();
    EXPECT_EQ(police->myObjectCollider->tag, "EnemyObjectCollider");
    EXPECT_TRUE(police->myGraphicsParent->activeSelf());
    EXPECT_FALSE(police->civilGraphicsParent->activeSelf());
    EXPECT_EQ(static_cast<Vector3>(body->size), size);
}

TEST_F(PoliceChaseTest, TheLightsThatTheEndOfCopTimeStartsStopWhenTheCarMayNotChase) {
    Build({0, 0, -20}, {0, 0, 20});
    Chase();
    StepFrames(5);
    police->ActivateCopTime();
    StepFrames(5);
    police->DeactivateCopTime();
    quillory::InterleavedAlphaBlinking* lights = police->flashLightsScript.Get();
    ASSERT_NE(lights, nullptr);
    // An empty list would let the loop at the end pass without checking a light.
    ASSERT_FALSE(lights->spriteData.empty());
    // Not chasing and silent: the car's per-frame stop must still turn the restarted lights off.
    ASSERT_FALSE(police->followPlayer);
    if (police->audioSource) {
        police->audioSource->Stop();
    }
    police->StopFollowing(nullptr);
    for (const auto& entry : lights->spriteData) {
        ASSERT_NE(entry.renderer.Get(), nullptr);
        EXPECT_FALSE(entry.renderer->enabled);
    }
}

TEST_F(PoliceChaseTest, ARamShovesItAndARamInCopTimeDestroysIt) {
    Build({0, 0, -20}, {0, 0, 20});
    Chase();
    StepFrames(5);
    engine::Collision ram = PlayerContact();
    police->OnCollisionEnter(ram);
    EXPECT_FALSE(police->myRigidbody->isKinematic);
    EXPECT_FALSE(police->nmAgent->enabled);
    EXPECT_TRUE(StepUntil([&] { return police->myRigidbody->isKinematic; }, 60 * 5))
        << "it drives on once slow";

    const uint64_t before = testing_support::HeapAllocations();
    police->OnCollisionStay(ram);
    EXPECT_EQ(testing_support::HeapAllocations() - before, 0u) << "pushing against it allocates nothing";

    // Put back by hand so that the second ram meets a driving car, whatever the contact above left
    // behind.
    police->myRigidbody->isKinematic = true;
    police->ActivateCopTime();
    police->OnCollisionEnter(ram);
    EXPECT_TRUE(police->shouldDeleteAfterCollision);
    police->DeactivateCopTime();
    EXPECT_TRUE(police->civilGraphicsParent->activeSelf()) << "a doomed car keeps its civil look";
    engine::Ref<PathfindingCarFollow> ref(police);
    // A doomed car is watched at three moments: after 180 frames (3 s) it still exists, after 228
    // (3.8 s) it is shrinking, and after 300 (5 s) it is gone.
    StepFrames(60 * 3);
    EXPECT_TRUE(ref.Get());
    StepFrames(48);
    ASSERT_TRUE(ref.Get());
    const float scale = police->civilGraphicsParent->transform->localScale().x;
    EXPECT_GT(scale, 0.0f);
    EXPECT_LT(scale, 0.9f) << "it shrinks away before it goes";
    StepFrames(60 * 2 - 48);
    EXPECT_FALSE(ref.Get());
}

TEST_F(PoliceChaseTest, ACarWithoutFuelIsGivenUpAndThePoliceCarVanishesOffScreen) {
    Build({0, 0, -20}, {0, 0, 20});
    Chase();
    StepFrames(5);
    engine::Ref<PathfindingCarFollow> ref(police);
    player->currentFuel = 0;
    StepFrames(2);
    // The car is destroyed here, so police no longer points at anything usable and the Ref is read
    // instead.
    EXPECT_FALSE(ref.Get()) << "no camera sees it";
}

TEST_F(PoliceChaseTest, ARefuelReturnsTheSpeedTheUpgradeLeft) {
    Build({0, 0, -20}, {0, 0, 20}, true, 0.2f);
    // An upgrade of 0.2 takes a fifth off the base speed: 9 * 0.8 = 7.2. RestoreSpeed must come
    // back to this 7.2 and not to 9.
    EXPECT_FLOAT_EQ(police->nmAgent->speed, 9.0f * 0.8f);
    for (int i = 0; i < 30; ++i) {
        police->SlowDown(1.0f / 60);
    }
    EXPECT_LT(police->nmAgent->speed, 9.0f * 0.5f);
    police->RestoreSpeed();
    EXPECT_FLOAT_EQ(police->nmAgent->speed, 9.0f * 0.8f);
}

TEST_F(PoliceChaseTest, WithoutANavigationMeshItIsLoggedOnceAndWaits) {
    Build({0, 0, -20}, {0, 0, 20}, false);
    Chase();
    StepFrames(60);
    EXPECT_LT(Flat(police->transform->position(), {0, 0, -20}), 0.1f);
    // Sixty frames have run, so a message written each frame would show up as a count far above 1.
    EXPECT_EQ(std::count_if(logLines.begin(), logLines.end(),
                            [](const std::string& l) {
                                return l.find("not on the navigation mesh") != std::string::npos;
                            }),
              1);
}

TEST_F(PoliceChaseTest, AFrameOfChaseOrRoamingAllocatesNothing) {
    Build({0, 0, -20}, {0, 0, 20});
    Chase();
    StepFrames(30);
    uint64_t before = testing_support::HeapAllocations();
    for (int frame = 0; frame < 30; ++frame) {
        police->Update();
    }
    EXPECT_EQ(testing_support::HeapAllocations() - before, 0u);

    // The second half repeats the measurement for a car without a target, with 30 frames for the
    // change of state to settle before the count begins.
    police->StopFollowing(nullptr);
    StepFrames(30);
    before = testing_support::HeapAllocations();
    for (int frame = 0; frame < 30; ++frame) {
        police->Update();
    }
    EXPECT_EQ(testing_support::HeapAllocations() - before, 0u);
}

// A spawner with three points: the count it asks for, never more than its points; a level without
// a mesh or points gets none and one line saying so.
TEST_F(PoliceChaseTest, TheSpawnerPlacesItsCountOnDistinctPointsOrSaysWhyNone) {
    struct Case {
        bool mesh;
        int points;
        int count;
        int expected;
        const char* why;
    };
    for (const Case& c :
         {Case{true, 3, 2, 2, nullptr}, Case{true, 2, 5, 2, nullptr},
          Case{false, 3, 2, 0, "no navigation mesh"}, Case{true, 0, 2, 0, "no police spawn points"}}) {
        logLines.clear();
        std::string points;
        for (int i = 0; i < c.points; ++i) {
            // Point i sits at x = 10 * i and a comma goes before all but the first, so i = 1 adds
            // a comma and then P1 at [10, 0, 0].
            points += std::string(i ? ", " : "") + R"({"name": "P)" + std::to_string(i) +
                      R"(", "transform": {"position": [)" + std::to_string(i * 10) + ", 0, 0]}}";
        }
        std::vector<std::string> objects;
        if (c.mesh) {
            objects.push_back(R"({"name": "Nav", "components": [{"type": "NavMeshSurface",
                "boxes": [{"center": [0, -0.5, 0], "size": [60, 1, 60], "area": 0}]}]})");
        }
        objects.push_back(R"({"name": "Police", "components": [{"type": "PoliceSpawner",
            "policePrefabs": ["Police_Car"], "count": )" +
                          std::to_string(c.count) + "}], \"children\": [" + points + "]}");
        LoadLevel(objects);
        StepFrames(1);
        const auto police = engine::Object::FindObjectsOfType<PathfindingCarFollow>();
        EXPECT_EQ(static_cast<int>(police.size()), c.expected);
        // The points differ in x alone, so the number of distinct x values is the number of points
        // in use; two cars on one point would make it smaller.
        std::set<float> xs;
        for (const PathfindingCarFollow* p : police) {
            xs.insert(p->transform->position().x);
        }
        EXPECT_EQ(static_cast<int>(xs.size()), c.expected) << "each on its own point";
        if (c.why) {
            EXPECT_EQ(std::count_if(logLines.begin(), logLines.end(),
                                    [&](const std::string& l) { return l.find(c.why) != std::string::npos; }),
                      1);
        }
    }
}

} // namespace
