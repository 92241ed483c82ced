/*
 * Feeds trigger and collision calls straight to street props, and to the dropper that spawns them,
 * so no test waits for the physics to report a contact. Each test places props from their
 * templates, hands them colliders made by the fixture and reads the state the controller leaves
 * behind. Frames are stepped only where timed behaviour matters, namely the shrinking and the
 * repeated out-of-level check. SetUp has to load a level and make the player's collider first,
 * because the hit helper reads that collider.
 */
#include "engine/core/GameObject.h"
#include "engine/core/Quaternion.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "game/city/ObstacleRigidbodyController.h"
#include "tests/game/traffic/TrafficFixture.h"

#include <gtest/gtest.h>

namespace {

using engine::Vector3;
using quillory::ObstacleRigidbodyController;

class ObstacleTest : public traffic_testing::TrafficFixture {
protected:
    // Null stands for two failures, a template that gives no object and an object without the
    // controller on it, so a null result does not tell which one happened.
    ObstacleRigidbodyController* Place(const std::string& templateName, Vector3 at) {
        engine::GameObject* go = engine::Object::Instantiate(templateName, at, engine::Quaternion::identity);
        return go ? go->GetComponent<ObstacleRigidbodyController>() : nullptr;
    }
    // The player car's body striking the prop.
    void HitByPlayer(ObstacleRigidbodyController* prop) {
        // Only the other collider and its object are filled in. The rest of the collision keeps
        // its defaults, so the pushes expected below come from the prop's hitForce alone.
        engine::Collision hit;
        hit.collider = playerBody;
        hit.gameObject = playerBody->gameObject;
        prop->OnCollisionEnter(hit);
    }
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on without
        // its level.
        ASSERT_NE(LoadLevel({}), nullptr);
        playerBody = CarCollider("Player", false);
    }
    engine::Collider* playerBody = nullptr;
};

// Four props by four tags make sixteen rounds, each with a fresh prop: one already released by the
// first tag could not show that the second releases it too.
TEST_F(ObstacleTest, EveryPropIsHeldUntilACarsObjectColliderComesNear) {
    for (const char* name : {"Obstacle_Cone", "Obstacle_Barrier", "Obstacle_Bin", "Obstacle_Bench"}) {
        for (const char* tag :
             {"ObjectCollider", "EnemyObjectCollider", "EnemyTeamObjectCollider", "ObjectColliderCopTime"}) {
            SCOPED_TRACE(std::string(name) + " near " + tag);
            ObstacleRigidbodyController* prop = Place(name, {0, 0, 0});
            ASSERT_NE(prop, nullptr);
            EXPECT_NE(prop->gameObject->tag.find("Obstacle"), std::string::npos);
            EXPECT_NE(prop->gameObject->tag.find("Rigid"), std::string::npos) << "a loose object to the car";
            ASSERT_NE(prop->myRigidbody, nullptr);
            EXPECT_TRUE(prop->myRigidbody->isKinematic);
            // The wrong tag has to come first. Once the prop is released, an ignored contact and
            // an accepted one would look the same.
            prop->OnTriggerEnter(CarCollider("Pickup"));
            EXPECT_TRUE(prop->myRigidbody->isKinematic) << "only cars' object colliders release it";
            prop->OnTriggerEnter(CarCollider(tag));
            EXPECT_FALSE(prop->myRigidbody->isKinematic);
            engine::Object::Destroy(prop->gameObject);
        }
    }
    EXPECT_EQ(SoundsPlayed("HitDynamObject"), 0) << "being brushed is silent";
}

TEST_F(ObstacleTest, EachPlayerHitSoundsAndPushesButTheEffectIsReleasedOnce) {
    ObstacleRigidbodyController* prop = Place("Obstacle_Cone", {0, 0, 0});
    ASSERT_NE(prop, nullptr);
    auto* effect = engine::GameObject::Create("Sparks");
    effect->transform->SetParent(prop->transform, false);
    // The offset and the 45 degree turn make the release visible: the prop stands at the origin,
    // so the world position must stay (0, 1, 0), while the rotation must be reset to identity.
    effect->transform->SetLocalPosition({0, 1, 0});
    effect->transform->SetRotation(engine::Quaternion::Euler(0, 45, 0));
    effect->SetActive(false);
    prop->effectGO = effect;
    prop->hitForce = {0, 0, 4};

    HitByPlayer(prop);
    EXPECT_FALSE(prop->myRigidbody->isKinematic);
    EXPECT_EQ(prop->myRigidbody->pending.impulse, Vector3(0, 0, 4));
    EXPECT_TRUE(effect->activeSelf());
    EXPECT_EQ(effect->transform->parent(), nullptr) << "the effect stays where it was released";
    EXPECT_EQ(effect->transform->position(), Vector3(0, 1, 0));
    EXPECT_EQ(effect->transform->rotation(), engine::Quaternion::identity);
    EXPECT_EQ(prop->effectGO.Get(), nullptr);
    // Switched off by hand so that a second release would show as the effect becoming active
    // again.
    effect->SetActive(false);

    HitByPlayer(prop);
    // No frame is stepped between the hits, so the impulses add up in the pending sum: 4 + 4 = 8
    // along z.
    EXPECT_EQ(prop->myRigidbody->pending.impulse, Vector3(0, 0, 8));
    EXPECT_FALSE(effect->activeSelf());
    EXPECT_EQ(SoundsPlayed("HitDynamObject"), 2);

    ObstacleRigidbodyController* still = Place("Obstacle_Bin", {10, 0, 0});
    still->hitForce = Vector3::zero;
    HitByPlayer(still);
    EXPECT_EQ(still->myRigidbody->pending.impulse, Vector3::zero) << "no push is given";
}

TEST_F(ObstacleTest, APropOutOfTheLevelShrinksAwayAndOneInsideStays) {
    struct Case {
        const char* what;
        Vector3 at;
        bool removed;
    };
    // The level is the square from -50 to 50.
    const std::vector<Case> cases = {
        {"inside", {10, 0, -10}, false},
        {"on the far edge in x", {50, 0, 0}, true},
        {"beyond the near edge in x", {-51, 0, 0}, true},
        {"beyond the square in z only, on the ground", {0, 0, 60}, true},
        {"fallen far below the ground", {0, -60, 0}, true},
        {"a little below the ground", {0, -3, 0}, false},
    };
    // Refs rather than plain pointers, since some props are destroyed while frames are stepped and
    // Get() then has to answer null.
    std::vector<engine::Ref<engine::GameObject>> props;
    for (const Case& c : cases) {
        ObstacleRigidbodyController* prop = Place("Obstacle_Bin", {0, 0, 0});
        ASSERT_NE(prop, nullptr);
        // Held kinematic, so it stays where the test puts it.
        prop->transform->SetPosition(c.at);
        prop->OnTriggerExit(CarCollider("ObjectCollider"));
        // The first check runs inside OnTriggerExit itself, so the flag is settled before any
        // frame: still set for a prop found inside, already cleared for one found outside.
        EXPECT_EQ(prop->checkIsRunning, !c.removed) << c.what;
        props.emplace_back(prop->gameObject);
    }
    // Twenty frames fall in the middle of the shrinking: the prop must still exist, with a scale
    // below 1.
    StepFrames(20);
    for (size_t i = 0; i < cases.size(); ++i) {
        if (cases[i].removed) {
            ASSERT_NE(props[i].Get(), nullptr);
            EXPECT_LT(props[i]->transform->localScale().x, 1.0f) << cases[i].what << " shrinks";
        }
    }
    // Ninety frames in all, by which time the shrunken props must be gone and the others must have
    // survived.
    StepFrames(70);
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(props[i].Get() == nullptr, cases[i].removed) << cases[i].what;
    }
}

TEST_F(ObstacleTest, OnlyOneCheckRunsAndAGreyTeamCarLeavingStartsNone) {
    ObstacleRigidbodyController* prop = Place("Obstacle_Barrier", {0, 0, 0});
    ASSERT_NE(prop, nullptr);
    prop->OnTriggerExit(CarCollider("EnemyTeamObjectCollider"));
    EXPECT_FALSE(prop->checkIsRunning);
    prop->OnTriggerExit(CarCollider("EnemyObjectCollider"));
    EXPECT_TRUE(prop->checkIsRunning);
    // Taken while the prop is alive, as the last wait may not touch the prop once it is destroyed.
    engine::Ref<engine::GameObject> go = prop->gameObject;
    // Moved out between two tests of the running check, then a second car leaves.
    StepFrames(10);
    prop->transform->SetPosition({70, 0, 0});
    // At x = 70 the prop is outside, and a new check would look at once and set shouldDie. It must
    // stay unset until the running check makes its next test, within 70 frames.
    prop->OnTriggerExit(CarCollider("ObjectCollider"));
    EXPECT_FALSE(prop->shouldDie) << "no second check started to find it outside at once";
    ASSERT_TRUE(StepUntil([&] { return prop->shouldDie; }, 70));
    EXPECT_TRUE(StepUntil([&] { return go.Get() == nullptr; }, 40));
}

TEST_F(ObstacleTest, ADropperCopiesItsTemplatesAboveItselfOnEveryPlayerContact) {
    engine::GameObject* dropper = engine::GameObject::Create("Dropper");
    dropper->transform->SetPosition({4, 0, -2});
    auto* drop = dropper->AddComponent<quillory::InstantiateObject>();
    drop->templates = {{"Obstacle_Cone"}, {"Obstacle_Bin"}};
    // The count before the drops lets the test measure only what the dropper adds: two templates
    // on each of two player contacts give four. The loop at the end looks at every prop found, so
    // it also needs a level without props elsewhere.
    const size_t before = engine::Object::FindObjectsOfType<ObstacleRigidbodyController>().size();
    drop->OnTriggerEnter(CarCollider("ObjectCollider"));
    EXPECT_EQ(engine::Object::FindObjectsOfType<ObstacleRigidbodyController>().size(), before);
    drop->OnTriggerEnter(CarCollider("Player"));
    drop->OnTriggerEnter(CarCollider("Player"));
    const auto props = engine::Object::FindObjectsOfType<ObstacleRigidbodyController>();
    ASSERT_EQ(props.size(), before + 4);
    for (const ObstacleRigidbodyController* prop : props) {
        EXPECT_EQ(prop->transform->position(), Vector3(4, 1, -2));
        EXPECT_EQ(prop->transform->parent(), nullptr);
    }
}

} // namespace
