#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "tests/engine/physics/PhysicsFixture.h"

#include <gtest/gtest.h>

namespace {

using engine::Physics;
using engine::Vector3;
using physics_testing::Body;

bool HitsAt(float x, int mask = Physics::DefaultRaycastLayers) {
    return Physics::Raycast({x, 10, 0}, Vector3::down, 20.0f, mask);
}

class SyncTest : public physics_testing::PhysicsFixture {
protected:
    engine::PhysicsSystem::SyncStatistics Stats() const { return physics->SyncStats(); }
};

// Game code moves a box of each kind: the next query sees it at once, and the next step makes its
// contacts where it is now (a frozen dynamic probe waits there).
TEST_F(SyncTest, MovedTransformsReachTheNextQueryAndStep) {
    for (Body kind : {Body::None, Body::Kinematic, Body::Dynamic}) {
        SCOPED_TRACE(static_cast<int>(kind));
        engine::GameObject* moved = Box("Moved", {0, 0, 0}, kind);
        engine::GameObject* probe = Box("Probe", {20, 0, 0}, Body::Dynamic);
        probe->GetComponent<engine::Rigidbody>()->constraints = engine::RigidbodyConstraints::FreezeAll;
        auto* log = Listen(probe);
        StepFrames(2);
        ASSERT_TRUE(HitsAt(0));
        moved->transform->SetPosition({20.5f, 0, 0});
        EXPECT_FALSE(HitsAt(0));
        engine::RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast({20.8f, 10, 0}, Vector3::down, hit, 20.0f));
        EXPECT_EQ(hit.collider->gameObject, moved);
        StepFrames(1);
        EXPECT_EQ(log->Count("CollisionEnter Moved"), 1);
        engine::Object::DestroyImmediate(moved);
        engine::Object::DestroyImmediate(probe);
    }
}

// A switched-off part of a moving object is not walked while it is off, and comes back where its
// parent has taken it meanwhile, both a plain collider and a body of its own.
TEST_F(SyncTest, APartSwitchedOffWhileItsParentMovesComesBackWhereTheParentIs) {
    for (Body kind : {Body::None, Body::Kinematic}) {
        SCOPED_TRACE(static_cast<int>(kind));
        engine::GameObject* root = engine::GameObject::Create("Root");
        engine::GameObject* spare = Box("Spare", {0, 0, 0}, kind);
        spare->transform->SetParent(root->transform, false);
        spare->transform->SetLocalPosition({2, 0, 0});
        StepFrames(1);
        ASSERT_TRUE(HitsAt(2));
        spare->SetActive(false);
        EXPECT_FALSE(HitsAt(2));
        root->transform->SetPosition({10, 0, 0});
        StepFrames(2);
        root->transform->SetPosition({20, 0, 0});
        StepFrames(1);
        spare->SetActive(true);
        EXPECT_TRUE(HitsAt(22));
        EXPECT_FALSE(HitsAt(2));
        EXPECT_FALSE(HitsAt(12));
        engine::Object::DestroyImmediate(root);
    }
}

// A collider follows its parents however far up the move is made: moving, turning or scaling an
// ancestor, or putting the collider under another parent.
TEST_F(SyncTest, ChildCollidersMoveWithTheirParents) {
    engine::GameObject* root = engine::GameObject::Create("Root");
    engine::GameObject* arm = engine::GameObject::Create("Arm");
    arm->transform->SetParent(root->transform, false);
    engine::GameObject* hand = Box("Hand", {0, 0, 0});
    hand->transform->SetParent(arm->transform, false);
    hand->transform->SetLocalPosition({2, 0, 0});
    StepFrames(1);
    ASSERT_TRUE(HitsAt(2));
    root->transform->SetPosition({10, 0, 0});
    EXPECT_TRUE(HitsAt(12));
    EXPECT_FALSE(HitsAt(2));
    // Half a turn about y puts the hand on the other side of the root.
    root->transform->SetRotation(engine::Quaternion::Euler({0, 180, 0}));
    EXPECT_TRUE(HitsAt(8));
    EXPECT_FALSE(HitsAt(12));
    // A doubled arm doubles the hand's offset and its size.
    arm->transform->SetLocalScale({2, 2, 2});
    engine::RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({6, 10, 0}, Vector3::down, hit, 20.0f));
    EXPECT_NEAR(hit.point.y, 1.0f, 1e-3f);
    // Under a kinematic body, the hand is part of it and moves when the body moves.
    engine::GameObject* carrier = Box("Carrier", {-20, 0, 0}, Body::Kinematic);
    hand->transform->SetParent(carrier->transform, false);
    hand->transform->SetLocalPosition({0, 0, 3});
    EXPECT_EQ(hand->GetComponent<engine::Collider>()->attachedRigidbody(),
              carrier->GetComponent<engine::Rigidbody>());
    ASSERT_TRUE(Physics::Raycast({-20, 10, 3}, Vector3::down, hit, 20.0f));
    EXPECT_EQ(hit.collider->gameObject, hand);
    EXPECT_EQ(hit.rigidbody(), carrier->GetComponent<engine::Rigidbody>());
    carrier->GetComponent<engine::Rigidbody>()->MovePosition({-30, 0, 0});
    StepFrames(1);
    EXPECT_TRUE(Physics::Raycast({-30, 10, 3}, Vector3::down, 20.0f));
    EXPECT_FALSE(Physics::Raycast({-20, 10, 3}, Vector3::down, 20.0f));
}

// The walk from a moved parent passes objects with no collider or body; a collider added to one later,
// or added again after one was removed, is found by it.
TEST_F(SyncTest, CollidersAddedLaterUnderAMovingParentFollowIt) {
    engine::GameObject* root = engine::GameObject::Create("Root");
    engine::GameObject* part = engine::GameObject::Create("Part");
    part->transform->SetParent(root->transform, false);
    part->transform->SetLocalPosition({2, 0, 0});
    StepFrames(1);
    EXPECT_FALSE(part->HasLayerKind(engine::physics_detail::kColliderKind));
    part->AddComponent<engine::BoxCollider>();
    EXPECT_TRUE(part->HasLayerKind(engine::physics_detail::kColliderKind));
    root->transform->SetPosition({10, 0, 0});
    EXPECT_TRUE(HitsAt(12));
    engine::Object::DestroyImmediate(part->GetComponent<engine::BoxCollider>());
    EXPECT_FALSE(part->HasLayerKind(engine::physics_detail::kColliderKind));
    EXPECT_FALSE(HitsAt(12));
    root->transform->SetPosition({20, 0, 0});
    StepFrames(1);
    part->AddComponent<engine::BoxCollider>();
    StepFrames(1);
    root->transform->SetPosition({30, 0, 0});
    EXPECT_TRUE(HitsAt(32));
    EXPECT_FALSE(HitsAt(22));
}

// Changes a layer from FixedUpdate, just before the step.
class LayerSwitch : public engine::Component {
public:
    int layer = 0;
    bool armed = false;
    void FixedUpdate() override {
        if (armed) {
            gameObject->layer = layer;
            armed = false;
        }
    }
};

// Layers 8 and 9 pass through each other.
engine::PhysicsSystemOptions ApartLayers() {
    engine::PhysicsSettings settings;
    settings.collisionMatrix[8] &= ~(1u << 9);
    settings.collisionMatrix[9] &= ~(1u << 8);
    return {settings};
}

class SyncLayersTest : public physics_testing::PhysicsFixture {
protected:
    SyncLayersTest() : PhysicsFixture(ApartLayers()) {}
};

// A static zone's layer, changed in FixedUpdate, counts in the step that follows it, and a static
// collider's layer changed between two queries counts in the second.
TEST_F(SyncLayersTest, LayerChangesOfStaticCollidersCountInTheSameStep) {
    engine::GameObject* car = Box("Car", {0, 0, 0}, Body::Kinematic);
    car->layer = 8;
    engine::GameObject* zone = Box("Zone", {0, 0, 0}, Body::None, {2, 2, 2}, true);
    zone->layer = 9;
    auto* log = Listen(zone);
    auto* change = zone->AddComponent<LayerSwitch>();
    StepFrames(2);
    EXPECT_TRUE(log->lines.empty());
    change->layer = 0;
    change->armed = true;
    StepFrames(1);
    EXPECT_EQ(log->lines, std::vector<std::string>{"TriggerEnter Car"});

    engine::GameObject* wall = Box("Wall", {10, 0, 0});
    EXPECT_TRUE(HitsAt(10, 1));
    wall->layer = 9;
    EXPECT_FALSE(HitsAt(10, 1));
    EXPECT_TRUE(HitsAt(10, 1 << 9));
}

// Field changes of colliders nobody moves reach the world: sizes, centres, the trigger switch, a
// capsule's axis, and the enabled flag.
TEST_F(SyncTest, FieldChangesOfStaticCollidersReachTheWorld) {
    engine::GameObject* wall = Box("Wall", {0, 0, 0});
    auto* box = wall->GetComponent<engine::BoxCollider>();
    engine::GameObject* post = engine::GameObject::Create("Post");
    post->transform->SetPosition({10, 0, 0});
    auto* capsule = post->AddComponent<engine::CapsuleCollider>();
    StepFrames(1);
    engine::RaycastHit hit;
    box->size = {1, 6, 1};
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, Vector3::down, hit, 20.0f));
    EXPECT_NEAR(hit.point.y, 3.0f, 1e-3f);
    EXPECT_EQ(box->size.y, 6.0f);
    // A copy is a value of its own: changing it leaves the collider alone.
    auto copy = box->size;
    copy = {9, 9, 9};
    EXPECT_EQ(box->size.y, 6.0f);
    EXPECT_EQ(copy.y, 9.0f);
    box->center = {0, 1, 0};
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, Vector3::down, hit, 20.0f));
    EXPECT_NEAR(hit.point.y, 4.0f, 1e-3f);
    box->isTrigger = true;
    EXPECT_FALSE(Physics::Raycast({0, 10, 0}, Vector3::down, 20.0f, Physics::AllLayers,
                                  engine::QueryTriggerInteraction::Ignore));
    // Lying along x, the 2 long capsule reaches x 11 at its axis' height.
    EXPECT_FALSE(HitsAt(10.8f));
    capsule->direction = 0;
    EXPECT_TRUE(HitsAt(10.8f));
    capsule->enabled = false;
    EXPECT_FALSE(HitsAt(10));
    capsule->enabled = true;
    EXPECT_TRUE(HitsAt(10));
}

// A body added above colliders takes them in; removing it leaves them static where they are.
TEST_F(SyncTest, BodiesTakeInTheCollidersBelowThemWhenTheyComeAndGo) {
    engine::GameObject* cart = engine::GameObject::Create("Cart");
    engine::GameObject* wheel = Box("Wheel", {0, 0, 0});
    wheel->transform->SetParent(cart->transform, false);
    wheel->transform->SetLocalPosition({0, 0, 2});
    StepFrames(1);
    auto* rb = cart->AddComponent<engine::Rigidbody>();
    rb->isKinematic = true;
    // A query right away already finds the wheel's shape on the new body.
    engine::RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 10, 2}, Vector3::down, hit, 20.0f));
    EXPECT_EQ(hit.rigidbody(), rb);
    const auto& link = wheel->GetComponent<engine::Collider>()->link;
    EXPECT_EQ(link.body, rb->link.body);
    EXPECT_EQ(physics->World().Kind(link.body), engine::PhysicsBodyKind::Kinematic);
    StepFrames(1);
    rb->MovePosition({5, 0, 0});
    StepFrames(1);
    EXPECT_TRUE(Physics::Raycast({5, 10, 2}, Vector3::down, 20.0f));
    // Switched off and on again between two queries, the body is back for the second.
    rb->enabled = false;
    ASSERT_TRUE(Physics::Raycast({5, 10, 2}, Vector3::down, hit, 20.0f));
    EXPECT_EQ(physics->World().Kind(link.body), engine::PhysicsBodyKind::Static);
    rb->enabled = true;
    ASSERT_TRUE(Physics::Raycast({5, 10, 2}, Vector3::down, hit, 20.0f));
    EXPECT_EQ(link.body, rb->link.body);
    EXPECT_EQ(physics->World().Kind(link.body), engine::PhysicsBodyKind::Kinematic);
    engine::Object::DestroyImmediate(rb);
    ASSERT_TRUE(Physics::Raycast({5, 10, 2}, Vector3::down, hit, 20.0f));
    EXPECT_EQ(hit.rigidbody(), nullptr);
    EXPECT_FALSE(Physics::Raycast({0, 10, 2}, Vector3::down, 20.0f));
}

// With a city of static colliders and falling bodies, queries and steps build nothing again until
// game code changes something, and then only what it changed.
TEST_F(SyncTest, NothingIsBuiltAgainUntilSomethingChanges) {
    std::vector<engine::GameObject*> blocks;
    for (int i = 0; i < 200; ++i) {
        blocks.push_back(Box("Block", {static_cast<float>(i % 20) * 3, 0, static_cast<float>(i / 20) * 3}));
    }
    engine::GameObject* street = engine::GameObject::Create("Street");
    for (int i = 0; i < 3; ++i) {
        Box("Lamp", {static_cast<float>(i), 0, -10})->transform->SetParent(street->transform);
    }
    for (int i = 0; i < 5; ++i) {
        Box("Crate", {static_cast<float>(i) * 3, 20, 40}, Body::Dynamic)
            ->GetComponent<engine::Rigidbody>()
            ->useGravity = true;
    }
    StepFrames(2);
    const auto before = Stats();
    for (int f = 0; f < 10; ++f) {
        StepFrames(1);
        Physics::Raycast({1, 10, 1}, Vector3::down, 20.0f);
        Physics::OverlapSphere({4, 0, 4}, 2.0f);
    }
    auto after = Stats();
    EXPECT_EQ(after.colliders, before.colliders);
    EXPECT_EQ(after.transforms, before.transforms);
    EXPECT_EQ(after.bodyPoses, before.bodyPoses);

    struct Case {
        const char* what;
        std::function<void()> change;
        long long colliders;
        long long transforms;
        long long bodyPoses;
    };
    auto* crate = engine::GameObject::Find("Crate");
    const Case cases[] = {
        {"a block moved",
         [&] {
             blocks[7]->transform->SetPosition({-5, 0, -5});
         },
         1, 1, 0},
        {"a block resized",
         [&] {
             blocks[8]->GetComponent<engine::BoxCollider>()->size = {2, 2, 2};
         },
         1, 0, 0},
        {"the same size again",
         [&] {
             blocks[8]->GetComponent<engine::BoxCollider>()->size = {2, 2, 2};
         },
         0, 0, 0},
        {"a block's layer", [&] { blocks[9]->layer = 2; }, 1, 1, 0},
        {"the street moved with its lamps",
         [&] {
             street->transform->SetPosition({0, 0, -2});
         },
         3, 1, 0},
        {"a crate moved",
         [&] {
             crate->transform->SetPosition({0, 30, 40});
         },
         1, 1, 1},
        {"a crate's velocity",
         [&] {
             crate->GetComponent<engine::Rigidbody>()->velocity = {1, 0, 0};
         },
         0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto start = Stats();
        c.change();
        Physics::Raycast({1, 10, 1}, Vector3::down, 20.0f);
        StepFrames(1);
        Physics::Raycast({1, 10, 1}, Vector3::down, 20.0f);
        auto end = Stats();
        EXPECT_EQ(end.colliders - start.colliders, c.colliders);
        EXPECT_EQ(end.transforms - start.transforms, c.transforms);
        EXPECT_EQ(end.bodyPoses - start.bodyPoses, c.bodyPoses);
    }
    // Moved and then destroyed before any sync: the list lets it go.
    blocks[10]->transform->SetPosition({0, 50, 0});
    engine::Object::DestroyImmediate(blocks[10]);
    EXPECT_FALSE(Physics::Raycast({0, 60, 0}, Vector3::down, 20.0f));
}

} // namespace
