/*
 * Checks roaming cars and pedestrians: when they stand, drive and pick goals, how a touch changes
 * a car's side, how a crash leads to its removal, and how their spawner and templates behave.
 * Build loads a level with an optional mesh, creates one roaming car and steps one frame; the
 * tests then set gameStarted or gamePaused, step on and read the car's state. Side changes and
 * crashes are mostly fed in by message or hand-made contact, while the sensor and invisibility
 * tests let real colliders meet. The last fixture plays a level whose controller slows, restores
 * and hides the traffic.
 */
#include "engine/audio/AudioSourceComponent.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshSurface.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "game/car/Car.h"
#include "game/core/GameStateManager.h"
#include "game/core/IGameGui.h"
#include "game/modes/GameController.h"
#include "game/traffic/PathfindingCarFollow.h"
#include "game/traffic/PathfindingRandomRoam.h"
#include "game/traffic/RoamingSpawner.h"
#include "game/traffic/SimplePedestrian.h"
#include "tests/game/modes/LevelFixture.h"
#include "tests/game/traffic/TrafficFixture.h"
#include "tests/support/allocations/HeapAllocations.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using engine::GameObject;
using engine::Vector3;
using quillory::GameStateManager;
using quillory::PathfindingRandomRoam;
using quillory::SimplePedestrian;

float Flat(Vector3 a, Vector3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// A level with a navigation mesh over the square of `half` round `centre` (none when half is 0)
// and the shipped roaming car at `at`.
class RoamingTrafficTest : public traffic_testing::TrafficFixture {
protected:
    RoamingTrafficTest() { navigation = std::make_unique<engine::NavigationSystem>(Engine()); }
    ~RoamingTrafficTest() override { navigation.reset(); }

    // A half of 30 gives a box of 60 x 1 x 60 whose top lies at the height of centre. A test may
    // call this again later to add a second area while the car is running.
    void AddMesh(Vector3 centre, float half) {
        auto* surface = GameObject::Create("Ground")->AddComponent<engine::NavMeshSurface>();
        surface->cellSize = 0.25f;
        surface->boxes.push_back(
            {centre + Vector3(0, -0.5f, 0), {2 * half, 1, 2 * half}, engine::NavMeshAreas::Walkable});
    }

    // Loads the level anew on each call, so the tests with case tables can call it once per case.
    // It returns a value, which rules out the ASSERT macros here; a failed template is recorded
    // with EXPECT and comes back as null.
    PathfindingRandomRoam* Build(Vector3 at, float half = 30, Vector3 centre = Vector3::zero,
                                 const char* model = "Roaming_Sedan") {
        LoadLevel({});
        if (half > 0) {
            AddMesh(centre, half);
        }
        GameObject* go = engine::Object::Instantiate(model, at, engine::Quaternion::identity);
        EXPECT_NE(go, nullptr);
        PathfindingRandomRoam* car = go ? go->GetComponent<PathfindingRandomRoam>() : nullptr;
        EXPECT_NE(car, nullptr);
        StepFrames(1);
        return car;
    }

    // The contact names a collider with the given tag, and the other object is that collider's
    // owner. Passing the result to OnCollisionEnter tests the reaction to a tag without moving
    // bodies.
    engine::Collision ContactWith(const std::string& tag, Vector3 at) {
        engine::Collision c;
        c.collider = CarCollider(tag, false);
        c.gameObject = c.collider->gameObject;
        c.contacts.push_back({at, Vector3(1, 0, 0)});
        return c;
    }

    std::unique_ptr<engine::NavigationSystem> navigation;
};

TEST_F(RoamingTrafficTest, BeforeTheStartItStandsMutedThenDrivesToMeshPointsAndSleepsWhilePaused) {
    PathfindingRandomRoam* car = Build({5, 0, 5});
    StepFrames(60);
    EXPECT_LT(Flat(car->transform->position(), {5, 0, 5}), 0.05f) << "it waits for the round";
    EXPECT_TRUE(car->sleeping);
    EXPECT_TRUE(car->audioSource->isPlaying());
    EXPECT_TRUE(car->audioSource->mute);
    EXPECT_FLOAT_EQ(car->audioSource->volume, 0.0f);
    EXPECT_TRUE(car->BrushEmitting());

    quillory::MaskCamera* mask = quillory::MaskCamera::Instance();
    // Gives the grid a known stretch of cells, some of them already active. The enemy car must
    // have something to take away, as the count is later expected to fall below painted.
    mask->UpdateGrid({0, 0, 0}, {100, 100}, true);
    const int painted = mask->CellsActiveCount();
    StepFrames(5);
    EXPECT_EQ(mask->CellsActiveCount(), painted) << "asleep it stamps nothing";
    GameStateManager::gameStarted = true;
    StepFrames(2);
    EXPECT_FALSE(car->sleeping);
    EXPECT_FALSE(car->audioSource->mute);
    EXPECT_GT(car->audioSource->volume, 0.0f) << "the engine fades in";
    EXPECT_GT(Flat(car->finalPosition, {5, 0, 5}), 0.0f) << "the first running frame picks a target";

    // Each arrival draws a new target on the mesh inside the sphere round the origin; between
    // arrivals the agent keeps the path it has.
    std::set<std::pair<float, float>> targets;
    for (int pick = 0; pick < 12; ++pick) {
        // Moving the target onto the car fakes an arrival, so a new draw follows in the next frame
        // without a drive.
        car->finalPosition = car->transform->position();
        StepFrames(1);
        const Vector3 target = car->finalPosition;
        targets.insert({target.x, target.z});
        EXPECT_LE(std::abs(target.x), 30.01f);
        EXPECT_LE(std::abs(target.z), 30.01f);
        EXPECT_NEAR(target.y, 0.0f, 0.3f);
        EXPECT_LT(Flat(car->nmAgent->destination(), target), 0.3f);
        StepFrames(3);
        EXPECT_EQ(car->finalPosition, target);
    }
    // Twelve picks must give at least 11 different points, so one chance repeat is allowed while a
    // draw stuck on a point fails.
    EXPECT_GT(targets.size(), 10u);
    EXPECT_LT(mask->CellsActiveCount(), painted) << "an enemy greys the street under it";
    const int greyed = mask->CellsActiveCount();
    car->SetColorTeam();
    StepFrames(30);
    EXPECT_GT(mask->CellsActiveCount(), greyed) << "a friendly car paints";

    // Target and agent are set together: finalPosition is what the car measures its arrival
    // against, and the agent's destination is where it drives. The far corner gives it a long way
    // to go, so it is not left standing by an arrival while the pause is tested.
    car->finalPosition = Vector3(25, 0, -25);
    car->nmAgent->SetDestination(car->finalPosition);
    StepFrames(10);
    const Vector3 driving = car->transform->position();
    StepFrames(30);
    EXPECT_GT(Flat(driving, car->transform->position()), 0.5f) << "it drives";
    GameStateManager::gamePaused = true;
    StepFrames(30);
    EXPECT_TRUE(car->sleeping);
    EXPECT_TRUE(car->audioSource->mute);
    // Read after 30 paused frames, so the run-out after the pause is not taken for driving.
    const Vector3 held = car->transform->position();
    StepFrames(30);
    EXPECT_LT(Flat(car->transform->position(), held), 0.05f) << "asleep it stands";
    GameStateManager::gamePaused = false;
    StepFrames(30);
    EXPECT_GT(Flat(car->transform->position(), held), 0.5f) << "and drives on when the round runs again";
}

TEST_F(RoamingTrafficTest, ATargetDrawWithNoMeshNearKeepsTheOldTargetAndDrawsAgainNextFrame) {
    // The only mesh lies far from every point the draw can give.
    PathfindingRandomRoam* car = Build({100, 0, 100}, 6, {100, 0, 100});
    GameStateManager::gameStarted = true;
    const Vector3 start = car->finalPosition;
    for (int frame = 0; frame < 20; ++frame) {
        // A changed generator state proves that the frame drew a number, even though the failed
        // draw leaves the target as it was.
        const engine::Random::State before = engine::Random::GetState();
        StepFrames(1);
        const engine::Random::State after = engine::Random::GetState();
        EXPECT_NE(std::vector<uint32_t>(before.s, before.s + 4), std::vector<uint32_t>(after.s, after.s + 4))
            << "frame " << frame << " draws again";
        EXPECT_EQ(car->finalPosition, start);
        EXPECT_TRUE(car->retryTarget);
    }
    EXPECT_LT(Flat(car->transform->position(), {100, 0, 100}), 0.3f)
        << "it does not head off towards the origin";

    // Away from its target, a failed draw still tries again the next frame, not only on arrival.
    car->finalPosition = Vector3(104, 0, 104);
    // The target is now about 5.7 away, 4 on each axis, so an arrival cannot cause the next draw;
    // the retry flag has to. The new mesh reaches 20 from the origin and gives that draw a point
    // to land on.
    AddMesh(Vector3::zero, 20);
    StepFrames(1);
    EXPECT_FALSE(car->retryTarget);
    EXPECT_LE(std::abs(car->finalPosition.x), 20.01f);
    EXPECT_LE(std::abs(car->finalPosition.z), 20.01f);
}

// Side changes, by message and through the trigger forwarding's collider: only a collider tagged
// "ObjectCollider" (a player car, or police in cop time) befriends the car; any other greys it.
TEST_F(RoamingTrafficTest, SideChangesFollowTheSendersTag) {
    // One row sends one message. Without a playerSender value the row sends CollisionWithEnemy;
    // with one it sends CollisionWithPlayer. The two counts are the sounds expected from that
    // message alone.
    struct Case {
        const char* name;
        bool friendlyBefore;
        bool paused;
        std::optional<std::string> playerSender; // CollisionWithPlayer with this tag (empty: no sender)
        bool friendlyAfter;
        int colorize;
        int civilColorize;
    };
    // Two things are covered besides the plain changes: a touch that leaves the side as it was
    // plays no sound, and a change while paused takes effect but stays silent.
    const Case cases[] = {
        {"a player car's collider befriends", false, false, "ObjectCollider", true, 1, 0},
        {"no sender befriends (the colour team)", false, false, "", true, 1, 0},
        {"while paused silently", false, true, "ObjectCollider", true, 0, 0},
        {"a police car's collider greys", true, false, "EnemyObjectCollider", false, 0, 1},
        {"a grey-team car's collider greys", true, false, "EnemyTeamObjectCollider", false, 0, 1},
        {"a friendly car touched by a player again", true, false, "ObjectCollider", true, 0, 0},
        {"an enemy touched by an enemy", false, false, "EnemyObjectCollider", false, 0, 0},
        {"CollisionWithEnemy greys", true, false, std::nullopt, false, 0, 1},
        {"CollisionWithEnemy on an enemy", false, false, std::nullopt, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PathfindingRandomRoam* car = Build({0, 0, 0});
        if (c.friendlyBefore) {
            car->SetColorTeam();
        }
        // Cleared after the setup, because SetColorTeam above may already have played a sound that
        // the row should not count.
        engine::AudioPlayLog::Clear();
        GameStateManager::gamePaused = c.paused;
        if (!c.playerSender) {
            car->SendMessage("CollisionWithEnemy");
        } else if (c.playerSender->empty()) {
            car->SendMessage("CollisionWithPlayer");
        } else {
            car->SendMessage("CollisionWithPlayer", engine::MessageArg(CarCollider(*c.playerSender)));
        }
        GameStateManager::gamePaused = false;
        EXPECT_EQ(car->particlesFriendly, c.friendlyAfter);
        EXPECT_EQ(car->myObjectCollider->tag, c.friendlyAfter ? "ObjectCollider" : "EnemyTeamObjectCollider");
        EXPECT_EQ(car->brushParticles->main.startColor,
                  c.friendlyAfter ? engine::Color(1, 1, 1, 1) : engine::Color(0, 0, 0, 1));
        EXPECT_EQ(SoundsPlayed("Colorize"), c.colorize);
        EXPECT_EQ(SoundsPlayed("CivilColorize"), c.civilColorize);
    }
}

TEST_F(RoamingTrafficTest, AFreshCarTakesTheGreyTeamWithoutChangeAndBothTeamsShowOnItsBody) {
    PathfindingRandomRoam* car = Build({0, 0, 0});
    car->SetGrayTeam();
    StepFrames(1);
    // _Lerp runs from 0 for the car's own colour to 1 for grey. The later checks wait 30 frames,
    // so a gradual blend has time to reach its end.
    auto body = car->myCachedRenderers.front()->material();
    EXPECT_FLOAT_EQ(body->GetFloat("_Lerp"), 1.0f);
    EXPECT_EQ(car->myObjectCollider->tag, "EnemyTeamObjectCollider") << "the template's tag stays";
    EXPECT_EQ(SoundsPlayed("CivilColorize"), 0);

    car->SetColorTeam();
    StepFrames(30);
    EXPECT_FLOAT_EQ(body->GetFloat("_Lerp"), 0.0f) << "the body took its colour";
    car->SetGrayTeam();
    StepFrames(30);
    EXPECT_FLOAT_EQ(body->GetFloat("_Lerp"), 1.0f);
}

// The shipped template's sensor: a player car befriends the car, then a police car greys it.
TEST_F(RoamingTrafficTest, TheSensorForwardsPlayerAndPoliceTouches) {
    PathfindingRandomRoam* car = Build({0, 0, 0});
    GameObject* player =
        engine::Object::Instantiate("Carb_Petite_01", {1, 0.1f, 0}, engine::Quaternion::identity);
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(StepUntil([&] { return car->particlesFriendly; }, 10));
    // The player car is taken away first and two frames pass, so it cannot befriend the car again
    // while the police car's touch is being checked.
    engine::Object::Destroy(player);
    StepFrames(2);
    GameObject* police = engine::Object::Instantiate("Police_Car", {-1, 0, 0}, engine::Quaternion::identity);
    ASSERT_NE(police, nullptr);
    EXPECT_TRUE(StepUntil([&] { return !car->particlesFriendly; }, 10));
    EXPECT_EQ(car->myObjectCollider->tag, "EnemyTeamObjectCollider");
}

// An invisible car's body is on a layer the physics settings keep apart from the police and the
// traffic, so it drives through them: nothing crashes and nothing is rammed.
TEST_F(RoamingTrafficTest, AnInvisibleCarDrivesThroughTrafficAndPoliceAVisibleOneCrashesThem) {
    // The fixture's assets folder has no physics settings; take the shipped ones.
    auto shipped = engine::PhysicsSettings::Load(
        std::filesystem::path(QUILLORY_ASSETS_DIR) / "config" / "physics.json", "config/physics.json");
    ASSERT_TRUE(shipped) << shipped.error();
    for (int a = 0; a < 32; ++a) {
        for (int b = 0; b < 32; ++b) {
            // Row a of the matrix holds one bit per layer, and a set bit means the pair collides,
            // so a clear bit turns into ignore. A row of 5, binary 101, lets layer a meet layers 0
            // and 2 and pass through layer 1.
            engine::Physics::IgnoreLayerCollision(a, b,
                                                  ((shipped.value().collisionMatrix[a] >> b) & 1u) == 0);
        }
    }
    // First the settings are checked collider by collider, so a template whose child sits on a
    // wrong layer is named in the trace before the drive below is tried.
    for (const char* model : {"Roaming_Sedan", "Civil_Sedan", "Police_Car"}) {
        GameObject* go = engine::Object::Instantiate(model, {0, 0, 0}, engine::Quaternion::identity);
        ASSERT_NE(go, nullptr);
        for (engine::Collider* collider : go->GetComponentsInChildren<engine::Collider>()) {
            SCOPED_TRACE(std::string(model) + "/" + collider->gameObject->name);
            EXPECT_TRUE(engine::Physics::GetIgnoreLayerCollision(quillory::Car::INVISIBLE_LAYER,
                                                                 collider->gameObject->layer));
        }
        engine::Object::Destroy(go);
    }
    for (const bool invisible : {false, true}) {
        SCOPED_TRACE(invisible ? "invisible" : "visible");
        PathfindingRandomRoam* roaming = Build({0, 0, 0});
        GameStateManager::gameStarted = true;
        // The player starts 20 away so that invisibility is on before the bodies overlap; it is
        // then set down half a metre from the roaming car.
        GameObject* player =
            engine::Object::Instantiate("Carb_Petite_01", {20, 0.1f, 0}, engine::Quaternion::identity);
        ASSERT_NE(player, nullptr);
        StepFrames(2);
        if (invisible) {
            player->GetComponent<quillory::Car>()->ActivateInvisibility();
        }
        player->transform->SetPosition({0.5f, 0.1f, 0});
        StepFrames(10);
        EXPECT_EQ(roaming->Crashed(), !invisible);
    }
}

// A player, police or civil car crashes it; it starts to vanish no earlier than 1.5 s of running
// time after the crash (once at rest) and no later than the first frame after 3 s, and is gone 0.5 s
// later. Paused time does not count.
TEST_F(RoamingTrafficTest, ACrashedCarVanishesInItsWindowAndIsDestroyedHalfASecondLater) {
    // vanishFrom and vanishTo bound the running time, in seconds, at which shouldDie is first
    // seen. They mean nothing for a tag that does not crash the car, as that row stops early.
    struct Case {
        const char* tag;
        bool crashes;
        Vector3 tumble; // the velocity the wreck keeps
        bool pauseOnTheWay;
        float vanishFrom, vanishTo;
    };
    const float dt = 1.0f / 60;
    // A wreck at rest goes at 1.5 s and one kept moving at a speed of 2 goes at 3 s. Two frames of
    // slack put the upper limits at about 1.533 and 3.033. The paused row loses frames 30 to 89,
    // one second that must not bring the end closer.
    const Case cases[] = {
        {"Player", true, {0, 0, 0}, false, 1.5f, 1.5f + 2 * dt},
        {"Enemy", true, {2, 0, 0}, false, 3.0f, 3.0f + 2 * dt},
        {"Civil", true, {0, 0, 0}, true, 1.5f, 1.5f + 2 * dt},
        {"Obstacle", false, {}, false, 0, 0},
        {"Ground", false, {}, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        PathfindingRandomRoam* car = Build({0, 0, 0});
        GameStateManager::gameStarted = true;
        StepFrames(10);
        engine::Collision hit = ContactWith(c.tag, car->transform->position());
        car->OnCollisionEnter(hit);
        if (!c.crashes) {
            EXPECT_TRUE(car->runUpdate);
            EXPECT_TRUE(car->myRigidbody->isKinematic);
            continue;
        }
        EXPECT_TRUE(car->Crashed());
        EXPECT_FALSE(car->nmAgent->enabled);
        EXPECT_FALSE(car->BrushEmitting());
        EXPECT_TRUE(car->smokeParticles->emission.enabled);
        EXPECT_EQ(car->myRigidbody->constraints, engine::RigidbodyConstraints::None);
        // Held in the air at a known speed, so the window does not hang on how it lands.
        car->myRigidbody->useGravity = false;
        car->myRigidbody->drag = 0;
        car->myRigidbody->angularDrag = 0;
        car->myRigidbody->angularVelocity = Vector3::zero;
        car->transform->SetPosition({0, 3, 0});
        car->myRigidbody->velocity = c.tumble;
        engine::Ref<PathfindingRandomRoam> ref(car);
        const engine::Quaternion wheelBefore = car->wheelsRear->localRotation();
        float running = 0;
        std::optional<float> vanished;
        // Ends at the first frame with shouldDie set, or after 300 frames, well beyond the 3 s
        // limit; the paused row needs 60 frames more than its running time.
        for (int frame = 0; frame < 60 * 5 && ref && !vanished; ++frame) {
            const bool pause = c.pauseOnTheWay && frame >= 30 && frame < 90;
            GameStateManager::gamePaused = pause;
            // Written again in each frame, so the wreck starts every step at the speed its row
            // asks for, whatever the last step did to it.
            car->myRigidbody->velocity = c.tumble;
            StepFrames(1);
            if (!pause) {
                running += engine::Time::deltaTime;
            }
            if (car->shouldDie) {
                vanished = running;
            }
        }
        GameStateManager::gamePaused = false;
        ASSERT_TRUE(vanished.has_value());
        EXPECT_GE(*vanished, c.vanishFrom - 1e-4f);
        EXPECT_LE(*vanished, c.vanishTo + 1e-4f);
        if (c.tumble != Vector3::zero) {
            EXPECT_NE(car->wheelsRear->localRotation(), wheelBefore) << "the wheels turn while it tumbles";
        }
        EXPECT_FALSE(car->smokeParticles->transform->parent()) << "its smoke stays behind";
        // Fifteen frames are 0.25 s, half way through the shrinking, and 17 more make 32 frames or
        // 0.533 s, just past the half second.
        StepFrames(15);
        ASSERT_TRUE(ref.Get());
        EXPECT_LT(car->transform->localScale().x, 1.0f) << "it shrinks";
        StepFrames(17);
        EXPECT_FALSE(ref.Get()) << "gone half a second after it started to vanish";
    }
}

TEST_F(RoamingTrafficTest, TheOutOfFuelSlowStopEasesTheAgentAndARefuelRestoresItsSpeed) {
    PathfindingRandomRoam* car = Build({0, 0, 0});
    const float speed = car->nmAgent->speed;
    EXPECT_FLOAT_EQ(car->nmAgentOrigSpeed, speed);
    for (int i = 0; i < 30; ++i) {
        car->SlowDown(1.0f / 60);
    }
    // Each call scales the speed by 1 - 2 * dt, here 29/30; thirty calls leave about 0.36 of it.
    // The steps compound, so the speed falls quickly at first and approaches zero without passing
    // it.
    EXPECT_NEAR(car->nmAgent->speed, speed * std::pow(1 - 2.0f / 60, 30.0f), 1e-3f);
    car->RestoreSpeed();
    EXPECT_FLOAT_EQ(car->nmAgent->speed, speed);
}

TEST_F(RoamingTrafficTest, WithoutANavigationMeshItIsLoggedOnceAndParked) {
    // A half of 0 leaves the mesh out. The round does run, so the car stands for want of a mesh
    // and not because it is waiting.
    PathfindingRandomRoam* car = Build({3, 0, 3}, 0);
    GameStateManager::gameStarted = true;
    StepFrames(60);
    EXPECT_LT(Flat(car->transform->position(), {3, 0, 3}), 0.05f);
    EXPECT_EQ(std::count_if(logLines.begin(), logLines.end(),
                            [](const std::string& l) { return l.find("Roaming car") != std::string::npos; }),
              1);
}

TEST_F(RoamingTrafficTest, APedestrianHeadsForThePlayerCarAndKeepsItsGoalWhilePaused) {
    // Called for its level and mesh; the roaming car itself is not used. The round is not started
    // here, so the pedestrian is expected to walk even before it begins.
    Build({20, 0, 20});
    GameObject* player =
        engine::Object::Instantiate("Carb_Petite_01", {10, 0.1f, 0}, engine::Quaternion::identity);
    ASSERT_NE(player, nullptr);
    GameObject* go = engine::Object::Instantiate("Pedestrian_A", {-15, 0, -15}, engine::Quaternion::identity);
    ASSERT_NE(go, nullptr);
    auto* walker = go->GetComponent<SimplePedestrian>();
    ASSERT_NE(walker, nullptr);
    EXPECT_TRUE(StepUntil(
        [&] { return Flat(go->transform->position(), player->transform->position()) < 3.5f; }, 60 * 20));

    player->transform->SetPosition({-20, 0.1f, 20});
    StepFrames(2);
    // The agent's destination is compared, not the walker's position, so two frames are enough to
    // see the goal change.
    EXPECT_LT(Flat(walker->nmAgent->destination(), {-20, 0, 20}), 0.5f) << "it follows the car";

    GameStateManager::gamePaused = true;
    player->transform->SetPosition({20, 0.1f, -20});
    StepFrames(5);
    EXPECT_LT(Flat(walker->nmAgent->destination(), {-20, 0, 20}), 0.5f) << "paused it keeps its goal";
    GameStateManager::gamePaused = false;
    StepFrames(2);
    EXPECT_LT(Flat(walker->nmAgent->destination(), {20, 0, -20}), 0.5f);

    engine::Object::Destroy(player);
    // Reaching the end is the check: the frames have to run without a player car to look for.
    StepFrames(5);
    SUCCEED() << "without a player car it walks on to its last goal";
}

TEST_F(RoamingTrafficTest, AFrameOfRoamingAndWalkingAllocatesNothing) {
    PathfindingRandomRoam* car = Build({0, 0, 0});
    // Gives the pedestrian a car to head for, so its Update is measured with a goal to follow.
    ASSERT_NE(engine::Object::Instantiate("Carb_Petite_01", {10, 0.1f, 0}, engine::Quaternion::identity),
              nullptr);
    GameObject* go = engine::Object::Instantiate("Pedestrian_B", {-5, 0, -5}, engine::Quaternion::identity);
    auto* walker = go->GetComponent<SimplePedestrian>();
    GameStateManager::gameStarted = true;
    StepFrames(30);
    // Thirty frames have run before the count starts, so one-time allocations at the start do not
    // show; after that the two updates are called directly, without the rest of the engine's
    // frame.
    const uint64_t before = testing_support::HeapAllocations();
    for (int frame = 0; frame < 30; ++frame) {
        car->Update();
        walker->Update();
    }
    EXPECT_EQ(testing_support::HeapAllocations() - before, 0u);
}

// One roaming car or pedestrian on each point, from the templates of its kind; a level without a
// mesh gets none and one line saying so.
TEST_F(RoamingTrafficTest, TheSpawnerFillsItsPointsOrSaysWhyNone) {
    for (const bool mesh : {true, false}) {
        SCOPED_TRACE(mesh ? "with a mesh" : "without a mesh");
        logLines.clear();
        std::vector<std::string> objects;
        if (mesh) {
            objects.push_back(R"({"name": "Nav", "components": [{"type": "NavMeshSurface",
                "boxes": [{"center": [0, -0.5, 0], "size": [60, 1, 60], "area": 0}]}]})");
        }
        objects.push_back(R"({"name": "Roaming", "components": [{"type": "RoamingSpawner",
            "carPrefabs": ["Roaming_Sedan", "Roaming_Mini"], "pedestrianPrefabs": ["Pedestrian_A"],
            "carSpawns": [[-20, 0, 0], [0, 0, 20], [20, 0, 0]], "pedestrianSpawns": [[5, 0, -20], [-5, 0, -20]]}]})");
        LoadLevel(objects);
        StepFrames(1);
        const auto cars = engine::Object::FindObjectsOfType<PathfindingRandomRoam>();
        const auto walkers = engine::Object::FindObjectsOfType<SimplePedestrian>();
        // Three car points share two templates and two pedestrian points share one, so the spawner
        // has to use a template more than once.
        EXPECT_EQ(cars.size(), mesh ? 3u : 0u);
        EXPECT_EQ(walkers.size(), mesh ? 2u : 0u);
        for (const PathfindingRandomRoam* car : cars) {
            EXPECT_TRUE(car->nmAgent->isOnNavMesh());
        }
        EXPECT_EQ(std::count_if(logLines.begin(), logLines.end(),
                                [](const std::string& l) {
                                    return l.find("plays without roaming traffic") != std::string::npos;
                                }),
                  mesh ? 0 : 1);
    }
}

// The roaming cars wear the civil car models: bodies, brush, burst and smoke as the route cars have
// them, so a change to a civil model reaches both.
TEST_F(RoamingTrafficTest, RoamingTemplatesWearTheCivilModels) {
    const std::filesystem::path templates = std::filesystem::path(QUILLORY_ASSETS_DIR) / "templates";
    for (const char* model : {"Sedan", "Taxi", "Mini", "Pickup", "Van"}) {
        SCOPED_TRACE(model);
        const auto read = [&](const std::string& name) {
            std::ifstream in(templates / (name + ".json"));
            return nlohmann::json::parse(in)["objects"][0];
        };
        const nlohmann::json civil = read(std::string("Civil_") + model);
        const nlohmann::json roaming = read(std::string("Roaming_") + model);
        EXPECT_EQ(roaming["tag"], "Civil");
        for (const char* part : {"Graphics", "Brush", "Burst", "Smoke"}) {
            const auto find = [&](const nlohmann::json& car) {
                for (const auto& child : car["children"]) {
                    if (child["name"] == part) {
                        return child;
                    }
                }
                return nlohmann::json();
            };
            // Two missing parts would both come back as null and compare equal, so presence is
            // checked before equality.
            EXPECT_FALSE(find(civil).is_null()) << part;
            EXPECT_EQ(find(roaming), find(civil)) << part;
        }
    }
}

// A round with a roaming car and a pedestrian in its level.
class RoamingRoundTest : public round_tests::LevelFixture {
protected:
    // The level fixture works in its own assets folder, so the shipped templates, and the
    // materials and shaders, are copied there before a test body runs. Overwriting keeps the copy
    // from failing on a file that already exists.
    RoamingRoundTest() {
        const std::filesystem::path shipped(QUILLORY_ASSETS_DIR);
        for (const char* folder : {"templates", "materials", "shaders"}) {
            std::filesystem::copy(shipped / folder, AssetsDir() / folder,
                                  std::filesystem::copy_options::overwrite_existing |
                                      std::filesystem::copy_options::recursive);
        }
    }
};

TEST_F(RoamingRoundTest, RunningDrySlowsTheRoamingCarsAFuelCanBringsTheirSpeedBackAndTheEndHidesThem) {
    EnterLevel();
    ASSERT_NE(controller, nullptr);
    UseRecorder();
    GameObject* go =
        engine::Object::Instantiate("Roaming_Taxi", Vector3(20, 0, -20), engine::Quaternion::identity);
    GameObject* walker =
        engine::Object::Instantiate("Pedestrian_A", Vector3(-20, 0, 20), engine::Quaternion::identity);
    ASSERT_NE(go, nullptr);
    ASSERT_NE(walker, nullptr);
    auto* car = go->GetComponent<PathfindingRandomRoam>();
    StartRound();
    StepFrames(2);
    const float speed = car->nmAgent->speed;
    ASSERT_GT(speed, 0.0f);

    controller->alreadyShowedLastSave = true;
    // OutOfFuel is called once per frame, since the slowing builds up in small steps; 60 frames
    // must bring the speed below half.
    for (int i = 0; i < 60; ++i) {
        controller->OutOfFuel(controller->CarScript());
        StepFrames(1);
    }
    EXPECT_LT(car->nmAgent->speed, speed * 0.5f);
    quillory::IGameGui* previous = quillory::GuiManager::Gui();
    // The controller's own GUI is installed just for AddFuel, and the one before is put back at
    // once so the rest of the test runs as it began.
    quillory::GuiManager::SetGui(controller->GuiGame());
    controller->CarScript()->AddFuel(10);
    quillory::GuiManager::SetGui(previous);
    EXPECT_FLOAT_EQ(car->nmAgent->speed, speed);

    controller->EndCleanup();
    // Both objects are still read after the cleanup, so they have to be switched off and not
    // destroyed.
    EXPECT_FALSE(go->activeSelf());
    EXPECT_FALSE(walker->activeSelf());
}

} // namespace
