#include "engine/core/Log.h"
#include "tests/engine/physics/PhysicsFixture.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using engine::ForceMode;
using engine::Physics;
using engine::RigidbodyConstraints;
using engine::Vector3;
using physics_testing::Body;

class BodiesTest : public physics_testing::PhysicsFixture {};

// Adds its push once, from Update, and notes the velocity at the time.
class Pusher : public engine::Component {
public:
    Vector3 push;
    Vector3 at;
    ForceMode mode = ForceMode::Force;
    bool atPoint = false;
    bool done = false;
    Vector3 velocityWhenPushed;
    void Update() override {
        if (done) {
            return;
        }
        done = true;
        auto* rb = GetComponent<engine::Rigidbody>();
        velocityWhenPushed = rb->velocity;
        if (atPoint) {
            rb->AddForceAtPosition(push, at, mode);
        } else {
            rb->AddForce(push, mode);
        }
    }
};

// A push from Update waits for the next step, which applies it by its mode (mass 2, step 0.02 s).
TEST_F(BodiesTest, ForcesFromUpdateAreAppliedByTheNextStep) {
    struct Case {
        ForceMode mode;
        float expectedVx;
    };
    const Case cases[] = {
        {ForceMode::Force, 10.0f / 2.0f * 0.02f},
        {ForceMode::Acceleration, 10.0f * 0.02f},
        {ForceMode::Impulse, 10.0f / 2.0f},
        {ForceMode::VelocityChange, 10.0f},
    };
    std::vector<std::pair<const Case*, engine::GameObject*>> bodies;
    float z = 0;
    for (const Case& c : cases) {
        engine::GameObject* go = Box("Body", {0, 0, z += 5}, Body::Dynamic);
        go->GetComponent<engine::Rigidbody>()->mass = 2.0f;
        go->GetComponent<engine::Rigidbody>()->angularDrag = 0.0f;
        auto* pusher = go->AddComponent<Pusher>();
        pusher->push = {10, 0, 0};
        pusher->mode = c.mode;
        bodies.emplace_back(&c, go);
    }
    StepFrames(1);
    for (auto& [c, go] : bodies) {
        // Pushed in this frame's Update, after its step: nothing moved yet.
        EXPECT_EQ(go->GetComponent<engine::Rigidbody>()->velocity.x, 0.0f);
    }
    StepFrames(1);
    for (auto& [c, go] : bodies) {
        SCOPED_TRACE(static_cast<int>(c->mode));
        EXPECT_NEAR(go->GetComponent<engine::Rigidbody>()->velocity.x, c->expectedVx, 1e-4f);
    }
    // Applied once: the next step keeps the velocity.
    StepFrames(1);
    for (auto& [c, go] : bodies) {
        EXPECT_NEAR(go->GetComponent<engine::Rigidbody>()->velocity.x, c->expectedVx, 1e-4f);
    }
}

TEST_F(BodiesTest, ForceAtAPointTurnsTheBody) {
    engine::GameObject* go = Box("Body", {0, 0, 0}, Body::Dynamic);
    auto* pusher = go->AddComponent<Pusher>();
    pusher->push = {0, 0, 5};
    pusher->at = {1, 0, 0};
    pusher->atPoint = true;
    pusher->mode = ForceMode::Impulse;
    StepFrames(2);
    auto* rb = go->GetComponent<engine::Rigidbody>();
    EXPECT_NEAR(rb->velocity.z, 5.0f, 1e-4f);
    // A push along +z at +x turns the body about -y.
    EXPECT_LT(rb->angularVelocity.y, -1.0f);
    EXPECT_NEAR(rb->angularVelocity.x, 0.0f, 1e-4f);

    // Mass-free turning ignores the inertia: the spin changes by what was asked, on any box.
    for (engine::Vector3 size : {Vector3(1, 1, 1), Vector3(4, 0.5f, 2)}) {
        engine::GameObject* spun = Box("Spun", {10, 0, size.x * 3}, Body::Dynamic, size);
        auto* spin = spun->GetComponent<engine::Rigidbody>();
        spin->angularDrag = 0.0f;
        spin->mass = 5.0f;
        spin->AddTorque({0, 3, 0}, ForceMode::VelocityChange);
        spin->AddTorque({0, 10, 0}, ForceMode::Acceleration);
        StepFrames(1);
        EXPECT_NEAR(spin->angularVelocity.y, 3.0f + 10.0f * 0.02f, 1e-3f);
    }
}

TEST_F(BodiesTest, ConstraintsFreezeTheirAxes) {
    struct Case {
        RigidbodyConstraints constraints;
        bool movesX, movesY, turns;
    };
    const Case cases[] = {
        {RigidbodyConstraints::None, true, true, true},
        {RigidbodyConstraints::FreezePositionY, true, false, true},
        {RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation, true, false, false},
        {RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezeRotationY, false, true, false},
        {RigidbodyConstraints::FreezeAll, false, false, false},
    };
    std::vector<engine::GameObject*> bodies;
    float z = 0;
    for (const Case& c : cases) {
        engine::GameObject* go = Box("Body", {0, 10, z += 5}, Body::Dynamic);
        auto* rb = go->GetComponent<engine::Rigidbody>();
        rb->useGravity = true;
        rb->constraints = c.constraints;
        rb->velocity = {3, 0, 0};
        rb->angularVelocity = {0, 2, 0};
        bodies.push_back(go);
    }
    StepFrames(10);
    for (size_t i = 0; i < bodies.size(); ++i) {
        SCOPED_TRACE(i);
        Vector3 p = bodies[i]->transform->position();
        EXPECT_EQ(std::abs(p.x) > 0.1f, cases[i].movesX);
        EXPECT_EQ(p.y < 9.9f, cases[i].movesY);
        EXPECT_EQ(engine::Quaternion::Angle(bodies[i]->transform->rotation(), engine::Quaternion::identity) >
                      1.0f,
                  cases[i].turns);
    }
    // Released at run time, a frozen body falls, with the velocity given along with the release.
    auto* released = bodies.back()->GetComponent<engine::Rigidbody>();
    released->constraints = RigidbodyConstraints::None;
    released->velocity = {0, 0, 4};
    StepFrames(10);
    EXPECT_LT(bodies.back()->transform->position().y, 9.9f);
    EXPECT_NEAR(released->velocity.z, 4.0f, 1e-3f);
    // Freezing an axis stops the motion along it.
    auto* frozen = bodies.front()->GetComponent<engine::Rigidbody>();
    ASSERT_GT(std::abs(frozen->velocity.x), 1.0f);
    frozen->constraints = RigidbodyConstraints::FreezePositionX;
    StepFrames(1);
    EXPECT_EQ(frozen->velocity.x, 0.0f);
}

// Kinematic bodies hold still until let go; a kinematic body moved with MovePosition pushes a
// dynamic one out of its way.
TEST_F(BodiesTest, KinematicBodiesHoldUntilReleasedAndPush) {
    engine::GameObject* held = Box("Held", {0, 10, 0}, Body::Kinematic);
    auto* rb = held->GetComponent<engine::Rigidbody>();
    rb->useGravity = true;
    StepFrames(10);
    EXPECT_EQ(held->transform->position().y, 10.0f);
    rb->isKinematic = false;
    rb->velocity = {2, 0, 0};
    StepFrames(10);
    EXPECT_LT(held->transform->position().y, 9.9f);
    EXPECT_LT(rb->velocity.y, -1.0f);
    // The velocity given together with the release took.
    EXPECT_NEAR(rb->velocity.x, 2.0f, 1e-3f);

    engine::GameObject* plough = Box("Plough", {-3, 0, 20}, Body::Kinematic);
    engine::GameObject* crate = Box("Crate", {0, 0, 20}, Body::Dynamic);
    auto* plow = plough->GetComponent<engine::Rigidbody>();
    for (int i = 1; i <= 50; ++i) {
        plow->MovePosition({-3.0f + 0.1f * static_cast<float>(i), 0, 20});
        StepFrames(1);
    }
    EXPECT_NEAR(plough->transform->position().x, 2.0f, 1e-4f);
    EXPECT_GT(crate->transform->position().x, 2.9f);
}

TEST_F(BodiesTest, RestingBodiesFallAsleepAndWakeWhenPushed) {
    Box("Ground", {0, -0.5f, 0}, Body::None, {20, 1, 20});
    engine::GameObject* crate = Box("Crate", {0, 0.5f, 0}, Body::Dynamic);
    auto* rb = crate->GetComponent<engine::Rigidbody>();
    rb->useGravity = true;
    auto* log = Listen(crate);
    ASSERT_TRUE(StepUntil([&] { return rb->IsSleeping(); }, 400));
    // Asleep on the ground: still touching (no exit) but no more stays.
    int stays = log->Count("CollisionStay Ground");
    StepFrames(5);
    EXPECT_EQ(log->Count("CollisionStay Ground"), stays);
    EXPECT_EQ(log->CountPrefix("CollisionExit"), 0);
    rb->AddForce({0, 0, 200});
    StepFrames(1);
    EXPECT_FALSE(rb->IsSleeping());
    EXPECT_GT(rb->velocity.z, 0.5f);
    EXPECT_EQ(log->Count("CollisionStay Ground"), stays + 1);
    // Sliding along the ground is one unbroken contact.
    StepFrames(10);
    EXPECT_EQ(log->Count("CollisionStay Ground"), stays + 11);
    EXPECT_EQ(log->Count("CollisionEnter Ground"), 1);
    EXPECT_EQ(log->CountPrefix("CollisionExit"), 0);
    rb->Sleep();
    EXPECT_TRUE(rb->IsSleeping());
    StepFrames(1);
    EXPECT_TRUE(rb->IsSleeping());
    EXPECT_EQ(rb->velocity, Vector3());
}

TEST_F(BodiesTest, DragSlowsAndGravityIsPerBody) {
    engine::GameObject* floating = Box("Floating", {0, 0, 0}, Body::Dynamic);
    engine::GameObject* falling = Box("Falling", {5, 0, 0}, Body::Dynamic);
    falling->GetComponent<engine::Rigidbody>()->useGravity = true;
    auto* slowed = floating->GetComponent<engine::Rigidbody>();
    slowed->velocity = {10, 0, 0};
    slowed->drag = 1.0f;
    StepFrames(50); // one second
    EXPECT_EQ(floating->transform->position().y, 0.0f);
    // 1 / (1 + 0.02) per step, fifty times.
    EXPECT_NEAR(slowed->velocity.x, 10.0f * std::pow(1.0f / 1.02f, 50.0f), 0.05f);
    EXPECT_NEAR(falling->GetComponent<engine::Rigidbody>()->velocity.y, -9.81f, 0.05f);
}

// Values Bullet cannot take are clamped or ignored with one warning; nothing crashes.
TEST_F(BodiesTest, BadValuesAreClampedWithOneWarning) {
    engine::LogCapture log;
    engine::Log::SetQuiet(true);
    Box("Ground", {0, -0.5f, 0}, Body::None, {20, 1, 20});
    engine::GameObject* flat = Box("Flat", {0, 2, 0}, Body::Dynamic, {-1, 0, 1});
    engine::GameObject* wild = Box("Wild", {3, 2, 0}, Body::Dynamic);
    // Shrinking to nothing is a legitimate look, clamped without a word.
    Box("Vanishing", {-3, 2, 0}, Body::Dynamic)->transform->SetLocalScale({0, 0, 0});
    auto* rb = wild->GetComponent<engine::Rigidbody>();
    rb->useGravity = true;
    flat->GetComponent<engine::Rigidbody>()->useGravity = true;
    StepFrames(1);
    rb->velocity = {NAN, 0, 0};
    rb->mass = -3.0f;
    rb->AddForce({INFINITY, 0, 0});
    StepFrames(2);
    rb->velocity = {0, NAN, 0};
    rb->AddTorque({NAN, 0, 0});
    // Absurd but finite values go to Bullet as they are and must not break it either (Bullet takes
    // a body with an overflowing bounding box out of the simulation).
    engine::GameObject* huge = Box("Huge", {3.3e38f, 0, 0}, Body::Dynamic, {1e30f, 1e30f, 1e30f});
    huge->GetComponent<engine::Rigidbody>()->velocity = {3e38f, -3e38f, 0};
    StepFrames(60);
    Vector3 far = huge->transform->position();
    EXPECT_TRUE(std::isfinite(far.x) && std::isfinite(far.y) && std::isfinite(far.z));
    engine::Object::Destroy(huge);
    StepFrames(1);
    EXPECT_FALSE(Physics::Raycast({3, 10, 0}, Vector3::down, 1.0f));
    engine::Log::SetQuiet(false);
    Vector3 p = wild->transform->position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_NEAR(p.y, 0.5f, 0.05f);
    EXPECT_EQ(rb->mass, 1.0f);
    EXPECT_EQ(log.Count("Rigidbody of \"Wild\""), 1u);
    EXPECT_EQ(log.Count("\"Flat\": a size"), 1u);
    EXPECT_FALSE(log.Contains("Vanishing"));
    EXPECT_TRUE(std::isfinite(flat->transform->position().y));
}

} // namespace
