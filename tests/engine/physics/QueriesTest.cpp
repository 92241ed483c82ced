/*
 * Checks which colliders raycasts and overlap spheres find, and which pairs of layers make
 * contact. The tests place boxes through the shared fixture, with layers 8 and 9 set apart before
 * the physics system is built. Query results are compared by object name, and contacts by the
 * lines of a log. Queries must see a changed transform or layer at once, while contacts follow in
 * the next step.
 */
#include "engine/physics/LayerMask.h"
#include "tests/engine/physics/PhysicsFixture.h"

#include <gtest/gtest.h>

namespace {

using engine::Physics;
using engine::QueryTriggerInteraction;
using engine::Vector3;
using physics_testing::Body;

// Layers 8 and 9 pass through each other; the rest meet.
engine::PhysicsSystemOptions Settings() {
    engine::PhysicsSettings settings;
    settings.layerNames[8] = "Cars";
    settings.layerNames[9] = "Pickups";
    // The pair is cleared in both rows, bit 9 of row 8 and bit 8 of row 9, so the matrix stays
    // symmetric.
    settings.collisionMatrix[8] &= ~(1u << 9);
    settings.collisionMatrix[9] &= ~(1u << 8);
    return {settings};
}

class QueriesTest : public physics_testing::PhysicsFixture {
protected:
    QueriesTest() : PhysicsFixture(Settings()) {}

    // Down a column at x: a trigger at y 6, a box on layer 9 at y 4, a box on layer 2 at y 2 and
    // the ground (tagged "Ground") at y 0.
    void Column(float x) {
        // Each box is 1 high, so from the top they fill y 5.5 to 6.5, 3.5 to 4.5, 1.5 to 2.5 and
        // -0.5 to 0.5. The distances and radii in the tests below rely on these faces.
        Box("Trigger", {x, 6, 0}, Body::None, {1, 1, 1}, true);
        Box("Pickup", {x, 4, 0})->layer = 9;
        Box("Hidden", {x, 2, 0})->layer = 2;
        Box("Ground", {x, 0, 0})->tag = "Ground";
    }

    // Keeps the order of the hits, so comparing the string also checks that they come nearest
    // first. No hits give an empty string.
    static std::string Names(const std::vector<engine::RaycastHit>& hits) {
        std::string out;
        for (const auto& h : hits) {
            out += (out.empty() ? "" : ",") + h.collider->gameObject->name;
        }
        return out;
    }
};

TEST_F(QueriesTest, RaycastsKeepToTheirLayersAndTriggerChoice) {
    Column(0);
    struct Case {
        int mask;
        QueryTriggerInteraction triggers;
        const char* all;
    };
    // The default mask leaves out layer 2, so "Hidden" shows up only where a mask names that
    // layer. The mask 1 | (1 << 2) is 5, layers 0 and 2, which drops the pickup on 9. Nothing is
    // on layer 20, so that row covers the empty result.
    const Case cases[] = {
        {Physics::DefaultRaycastLayers, QueryTriggerInteraction::UseGlobal, "Trigger,Pickup,Ground"},
        {Physics::DefaultRaycastLayers, QueryTriggerInteraction::Ignore, "Pickup,Ground"},
        {Physics::AllLayers, QueryTriggerInteraction::Ignore, "Pickup,Hidden,Ground"},
        {1 << 9, QueryTriggerInteraction::Collide, "Pickup"},
        {1 | (1 << 2), QueryTriggerInteraction::Collide, "Trigger,Hidden,Ground"},
        {1 << 20, QueryTriggerInteraction::Collide, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.all);
        auto hits = Physics::RaycastAll({0, 10, 0}, Vector3::down, 20.0f, c.mask, c.triggers);
        EXPECT_EQ(Names(hits), c.all);
        engine::RaycastHit first;
        // The single ray must agree with the full list, both on whether it hits and on which
        // collider is nearest. The colliders are compared only after a hit, since front() needs a
        // list that is not empty.
        bool hit = Physics::Raycast({0, 10, 0}, Vector3::down, first, 20.0f, c.mask, c.triggers);
        EXPECT_EQ(hit, !hits.empty());
        if (hit) {
            EXPECT_EQ(first.collider, hits.front().collider);
        }
    }
    engine::RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, Vector3::down, hit, 20.0f, Physics::DefaultRaycastLayers,
                                 QueryTriggerInteraction::Ignore));
    // With the trigger ignored, the pickup is first: its top is at 4 + 0.5 = 4.5, which is 5.5
    // below the start at 10.
    EXPECT_NEAR(hit.distance, 5.5f, 1e-3f);
    EXPECT_NEAR(hit.point.y, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
    // Too short a ray reaches nothing; the global switch turns triggers off for UseGlobal.
    EXPECT_FALSE(Physics::Raycast({0, 10, 0}, Vector3::down, 3.0f));
    // The switch is shared by all queries, so it is put back below. A failing EXPECT carries on,
    // so the restoring line is still reached.
    Physics::queriesHitTriggers = false;
    EXPECT_EQ(Names(Physics::RaycastAll({0, 10, 0}, Vector3::down)), "Pickup,Ground");
    Physics::queriesHitTriggers = true;
}

TEST_F(QueriesTest, OverlapSphereKeepsToItsLayersAndTriggerChoice) {
    Column(0);
    auto names = [](const std::vector<engine::Collider*>& found) {
        std::vector<std::string> out;
        for (engine::Collider* c : found) {
            out.push_back(c->gameObject->name);
        }
        // Sorted so that the test does not depend on the order in which the overlap finds
        // colliders.
        std::sort(out.begin(), out.end());
        return out;
    };
    using V = std::vector<std::string>;
    // The sphere spans y 3.8 to 6.2. The pickup's top and the trigger's bottom are each 0.5 from
    // its centre, while the hidden box's top is 2.5 away.
    EXPECT_EQ(names(Physics::OverlapSphere({0, 5, 0}, 1.2f)), (V{"Pickup", "Trigger"}));
    EXPECT_EQ(
        names(Physics::OverlapSphere({0, 5, 0}, 1.2f, Physics::AllLayers, QueryTriggerInteraction::Ignore)),
        (V{"Pickup"}));
    // The pick-up placement's mask: layers 0 and 9.
    EXPECT_EQ(names(Physics::OverlapSphere({0, 1, 0}, 2.5f, 513, QueryTriggerInteraction::Ignore)),
              (V{"Ground", "Pickup"}));
    EXPECT_TRUE(Physics::OverlapSphere({5, 1, 0}, 1.0f).empty());
}

// Transforms that game code writes reach the queries at once, with no step in between.
TEST_F(QueriesTest, QueriesSeeTransformsWrittenAMomentAgo) {
    engine::GameObject* box = Box("Box", {0, 0, 0}, Body::Kinematic);
    engine::GameObject* wall = Box("Wall", {0, 0, 0});
    StepFrames(1);
    box->transform->SetPosition({10, 0, 0});
    wall->transform->SetPosition({-10, 0, 0});
    // A box 1 high scaled by 8 reaches from -4 to 4, hence the hit at y 4 below.
    wall->transform->SetLocalScale({1, 8, 1});
    EXPECT_TRUE(Physics::Raycast({10, 5, 0}, Vector3::down, 10.0f));
    EXPECT_FALSE(Physics::Raycast({0, 5, 0}, Vector3::down, 10.0f));
    engine::RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({-10, 10, 0}, Vector3::down, hit, 10.0f));
    EXPECT_NEAR(hit.point.y, 4.0f, 1e-3f);
    // A layer change counts at once too.
    wall->layer = 9;
    EXPECT_FALSE(Physics::Raycast({-10, 10, 0}, Vector3::down, 10.0f, 1));
    EXPECT_TRUE(Physics::Raycast({-10, 10, 0}, Vector3::down, 10.0f, 1 << 9));
}

// Layers from the settings keep pairs apart; changing an object's layer, or the matrix, counts
// from the very next step, for pairs already touching too.
TEST_F(QueriesTest, LayerChangesTakeEffectInTheNextStep) {
    EXPECT_EQ(engine::LayerMask::NameToLayer("Pickups"), 9);
    EXPECT_EQ(engine::LayerMask::GetMask({"Default", "Cars"}), 1 | (1 << 8));
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(8, 9));
    engine::GameObject* car = Box("Car", {0, 0, 0}, Body::Kinematic);
    engine::GameObject* zone = Box("Zone", {0, 0, 0}, Body::None, {2, 2, 2}, true);
    car->layer = 8;
    zone->layer = 9;
    auto* log = Listen(zone);
    StepFrames(2);
    // The two boxes overlap from the start, so only the layer rule keeps the log empty.
    EXPECT_TRUE(log->lines.empty());
    car->layer = 0;
    StepFrames(1);
    EXPECT_EQ(log->lines, std::vector<std::string>{"TriggerEnter Car"});
    // Nothing moves here: the pair still overlaps, and the exit comes from the layer change alone.
    car->layer = 8;
    StepFrames(1);
    EXPECT_EQ(log->lines.back(), "TriggerExit Car");
    // False means the pair is no longer ignored, so layers 8 and 9 now meet.
    Physics::IgnoreLayerCollision(8, 9, false);
    StepFrames(1);
    EXPECT_EQ(log->lines.back(), "TriggerEnter Car");
    Physics::IgnoreLayerCollision(8, 9, true);
    StepFrames(1);
    EXPECT_EQ(log->lines.back(), "TriggerExit Car");
    // Enter, exit, enter, exit. Each change is followed by a single step, so no Stay line gets in
    // between.
    EXPECT_EQ(log->lines.size(), 4u);
}

} // namespace

namespace {

// The shapes of one compound body keep their own layers: only the child whose layer meets the
// wall's touches it, and rays pick the children by layer.
TEST_F(QueriesTest, CompoundChildrenKeepTheirOwnLayers) {
    engine::GameObject* body = engine::GameObject::Create("Body");
    auto* rb = body->AddComponent<engine::Rigidbody>();
    rb->useGravity = false;
    // Frozen, the body stays where it is although its child overlaps a wall, so the contact lasts
    // through both steps.
    rb->constraints = engine::RigidbodyConstraints::FreezeAll;
    auto child = [&](const char* name, Vector3 at, int layer) {
        engine::GameObject* go = engine::GameObject::Create(name);
        go->transform->SetParent(body->transform, false);
        go->transform->SetLocalPosition(at);
        go->layer = layer;
        // The child gets no Rigidbody of its own, so its shape belongs to the body above it.
        go->AddComponent<engine::BoxCollider>();
        return go;
    };
    child("Plain", {-3, 0, 0}, 0);
    child("Car", {3, 0, 0}, 8);
    // The wall spans x -4.4 to -3.4 and "Plain" spans -3.5 to -2.5, an overlap of 0.1. The right
    // side mirrors this, so only the layers tell the two sides apart.
    engine::GameObject* left = Box("LeftWall", {-3.9f, 0, 0});
    engine::GameObject* right = Box("RightWall", {3.9f, 0, 0});
    // Both layers are set before the first step; on layer 0 the right wall would meet "Car" as
    // well.
    left->layer = 9;
    right->layer = 9;
    auto* leftLog = Listen(left);
    auto* rightLog = Listen(right);
    StepFrames(2);
    EXPECT_EQ(leftLog->lines, (std::vector<std::string>{"CollisionEnter Plain", "CollisionStay Plain"}));
    EXPECT_EQ(leftLog->collisions.front().gameObject, body);
    EXPECT_TRUE(rightLog->lines.empty());
    ASSERT_FALSE(leftLog->collisions.empty());
    // The contact point names the child that was touched, while the collision's gameObject is the
    // body that carries it.
    EXPECT_EQ(leftLog->collisions.front().GetContact(0).otherCollider->gameObject->name, "Plain");
    engine::RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({3, 5, 0}, Vector3::down, hit, 10.0f, 1 << 8));
    EXPECT_EQ(hit.collider->gameObject->name, "Car");
    // The same ray with only layer 0 in its mask misses "Car", even though "Plain" on the same
    // body is on layer 0.
    EXPECT_FALSE(Physics::Raycast({3, 5, 0}, Vector3::down, 10.0f, 1));
}

} // namespace
