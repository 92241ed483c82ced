#include "engine/core/Object.h"
#include "tests/engine/physics/PhysicsFixture.h"
#include "tests/support/allocations/HeapAllocations.h"

#include <gtest/gtest.h>

namespace {

using engine::Vector3;
using physics_testing::Body;
using physics_testing::ContactLog;

class ContactsTest : public physics_testing::PhysicsFixture {};

struct KindCase {
    const char* name;
    Body a;
    bool aTrigger;
    Body b;
    bool bTrigger;
    // What both sides hear: "Collision", "Trigger" or nothing.
    const char* heard;
};

// Overlapping boxes that nothing moves (dynamic ones are frozen in place): which pairs report
// what, and that each phase comes once per pair and step.
TEST_F(ContactsTest, PairsReportByBodyKindOncePerStep) {
    const KindCase cases[] = {
        {"dynamic-static", Body::Dynamic, false, Body::None, false, "Collision"},
        {"dynamic-dynamic", Body::Dynamic, false, Body::Dynamic, false, "Collision"},
        {"dynamic-kinematic", Body::Dynamic, false, Body::Kinematic, false, "Collision"},
        {"kinematic-kinematic", Body::Kinematic, false, Body::Kinematic, false, ""},
        {"kinematic-static", Body::Kinematic, false, Body::None, false, ""},
        {"static-static trigger", Body::None, true, Body::None, false, ""},
        {"kinematic trigger-static", Body::Kinematic, true, Body::None, false, "Trigger"},
        {"static trigger-dynamic", Body::None, true, Body::Dynamic, false, "Trigger"},
        {"kinematic-kinematic trigger", Body::Kinematic, false, Body::Kinematic, true, "Trigger"},
        {"dynamic trigger-dynamic trigger", Body::Dynamic, true, Body::Dynamic, true, "Trigger"},
    };
    float x = 0.0f;
    struct Pair {
        const KindCase* c;
        ContactLog* a;
        ContactLog* b;
        engine::GameObject* goB;
    };
    std::vector<Pair> pairs;
    for (const KindCase& c : cases) {
        engine::GameObject* a = Box(std::string("A ") + c.name, {x, 0, 0}, c.a, {1, 1, 1}, c.aTrigger);
        engine::GameObject* b = Box(std::string("B ") + c.name, {x + 0.9f, 0, 0}, c.b, {1, 1, 1}, c.bTrigger);
        for (engine::GameObject* go : {a, b}) {
            if (auto* rb = go->GetComponent<engine::Rigidbody>()) {
                rb->constraints = engine::RigidbodyConstraints::FreezeAll;
            }
        }
        pairs.push_back({&c, Listen(a), Listen(b), b});
        x += 10.0f;
    }
    StepFrames(4);
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.c->name);
        std::string heard = p.c->heard;
        std::string otherOfA = std::string("B ") + p.c->name;
        std::string otherOfB = std::string("A ") + p.c->name;
        if (heard.empty()) {
            EXPECT_TRUE(p.a->lines.empty()) << p.a->lines.front();
            EXPECT_TRUE(p.b->lines.empty()) << p.b->lines.front();
            continue;
        }
        EXPECT_EQ(p.a->Count(heard + "Enter " + otherOfA), 1);
        EXPECT_EQ(p.a->Count(heard + "Stay " + otherOfA), 3);
        EXPECT_EQ(p.b->Count(heard + "Enter " + otherOfB), 1);
        EXPECT_EQ(p.b->Count(heard + "Stay " + otherOfB), 3);
        EXPECT_EQ(static_cast<int>(p.a->lines.size()), 4);
    }
    // Parting ends each pair once, in the step after the move.
    for (const Pair& p : pairs) {
        p.goB->transform->SetPosition(p.goB->transform->position() + Vector3(0, 5, 0));
    }
    StepFrames(3);
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.c->name);
        std::string heard = p.c->heard;
        if (heard.empty()) {
            continue;
        }
        EXPECT_EQ(p.a->CountPrefix(heard + "Exit "), 1);
        EXPECT_EQ(p.b->CountPrefix(heard + "Exit "), 1);
        EXPECT_EQ(p.a->lines.back(), heard + "Exit B " + p.c->name);
    }
}

// A falling ball lands on the ground: the contact normal points from the other collider into the
// receiver, the point lies between them, and relativeVelocity is the other's velocity minus ours.
TEST_F(ContactsTest, CollisionCarriesPointsNormalAndRelativeVelocity) {
    engine::GameObject* ground = Box("Ground", {0, -0.5f, 0}, Body::None, {20, 1, 20});
    engine::GameObject* ball = engine::GameObject::Create("Ball");
    ball->transform->SetPosition({0, 2, 0});
    ball->AddComponent<engine::Rigidbody>();
    ball->AddComponent<engine::SphereCollider>()->radius = 0.5f;
    ContactLog* ballLog = Listen(ball);
    ContactLog* groundLog = Listen(ground);
    ASSERT_TRUE(StepUntil([&] { return !ballLog->collisions.empty(); }, 200));
    const engine::Collision& hit = ballLog->collisions.front();
    EXPECT_EQ(ballLog->lines.front(), "CollisionEnter Ground");
    EXPECT_EQ(hit.gameObject, ground);
    EXPECT_EQ(hit.collider, ground->GetComponent<engine::BoxCollider>());
    EXPECT_EQ(hit.rigidbody, nullptr);
    ASSERT_GE(hit.contactCount(), 1);
    EXPECT_NEAR(hit.GetContact(0).normal.y, 1.0f, 1e-3f);
    EXPECT_NEAR(hit.GetContact(0).point.y, 0.0f, 0.05f);
    EXPECT_EQ(hit.GetContact(0).thisCollider, ball->GetComponent<engine::Collider>());
    EXPECT_EQ(hit.GetContact(0).otherCollider, ground->GetComponent<engine::Collider>());
    // The ground sees the ball coming down at it: the ball's velocity minus its own (zero).
    EXPECT_GT(hit.relativeVelocity.y, 1.0f);
    ASSERT_FALSE(groundLog->collisions.empty());
    const engine::Collision& seen = groundLog->collisions.front();
    EXPECT_EQ(seen.gameObject, ball);
    EXPECT_EQ(seen.rigidbody, ball->GetComponent<engine::Rigidbody>());
    EXPECT_NEAR(seen.GetContact(0).normal.y, -1.0f, 1e-3f);
    EXPECT_LT(seen.relativeVelocity.y, -1.0f);
    // The ball comes to rest on the ground.
    StepFrames(120);
    EXPECT_NEAR(ball->transform->position().y, 0.5f, 0.05f);
    EXPECT_EQ(ballLog->CountPrefix("CollisionExit"), 0);
}

// Game code destroys and resizes colliders from inside the handlers: later contacts of the same
// dispatch still arrive safely, the destroyed object goes at the end of the frame and its partner
// hears the exit.
TEST_F(ContactsTest, HandlersMayDestroyAndResizeDuringDispatch) {
    engine::GameObject* zone = Box("Zone", {0, 0, 0}, Body::None, {4, 1, 4}, true);
    engine::GameObject* doomed = Box("Doomed", {-1, 0, 0}, Body::Kinematic, {0.5f, 0.5f, 0.5f});
    engine::GameObject* grown = Box("Grown", {1, 0, 0}, Body::Kinematic, {0.5f, 0.5f, 0.5f});
    engine::GameObject* gone = Box("Gone", {0, 0, 1}, Body::Kinematic, {0.5f, 0.5f, 0.5f});
    ContactLog* zoneLog = Listen(zone);
    std::vector<std::string> doomedHeard;
    Listen(doomed)->onContact = [&](const std::string& hook, engine::Collider*) {
        doomedHeard.push_back(hook);
    };
    zoneLog->onContact = [&](const std::string& hook, engine::Collider* other) {
        if (hook != "TriggerEnter") {
            return;
        }
        if (other->gameObject == doomed) {
            engine::Object::Destroy(doomed);
        } else if (other->gameObject == grown) {
            // A zero size is clamped, never handed to Bullet as is.
            auto* box = grown->GetComponent<engine::BoxCollider>();
            box->size = {0, 6, 0};
            zone->GetComponent<engine::BoxCollider>()->size = {8, 1, 8};
        } else if (other->gameObject == gone) {
            engine::Object::DestroyImmediate(other);
        }
    };
    StepFrames(1);
    EXPECT_EQ(zoneLog->Count("TriggerEnter Doomed"), 1);
    EXPECT_EQ(zoneLog->Count("TriggerEnter Grown"), 1);
    EXPECT_EQ(zoneLog->Count("TriggerEnter Gone"), 1);
    // The doomed object still heard its own enter: its destroy waited for the end of the frame.
    EXPECT_EQ(doomedHeard, std::vector<std::string>{"TriggerEnter"});
    EXPECT_EQ(zoneLog->Count("TriggerExit Doomed"), 1);
    EXPECT_EQ(zoneLog->Count("TriggerExit Gone"), 1);
    EXPECT_EQ(engine::GameObject::Find("Doomed"), nullptr);
    StepFrames(2);
    EXPECT_EQ(zoneLog->Count("TriggerStay Grown"), 2);
    EXPECT_EQ(zoneLog->CountPrefix("TriggerStay Doomed"), 0);
    EXPECT_EQ(zoneLog->CountPrefix("TriggerStay Gone"), 0);
    // The resized shapes are what queries see: the zone is 8 wide now, the grown box 6 tall.
    EXPECT_TRUE(engine::Physics::Raycast({3.5f, 5, 0}, Vector3::down, 10.0f));
    engine::RaycastHit hit;
    ASSERT_TRUE(engine::Physics::Raycast({1, 5, 0}, Vector3::down, hit, 10.0f, engine::Physics::AllLayers,
                                         engine::QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider->gameObject, grown);
    EXPECT_NEAR(hit.point.y, 3.0f, 1e-3f);
}

// Disabling a collider, deactivating its object or removing its body ends its contacts at once.
TEST_F(ContactsTest, DisablingOrDeactivatingEndsContacts) {
    engine::GameObject* zone = Box("Zone", {0, 0, 0}, Body::None, {10, 1, 10}, true);
    engine::GameObject* a = Box("A", {-2, 0, 0}, Body::Kinematic);
    engine::GameObject* b = Box("B", {0, 0, 0}, Body::Kinematic);
    engine::GameObject* c = Box("C", {2, 0, 0}, Body::Kinematic);
    ContactLog* zoneLog = Listen(zone);
    StepFrames(2);
    ASSERT_EQ(zoneLog->CountPrefix("TriggerEnter"), 3);
    a->GetComponent<engine::BoxCollider>()->enabled = false;
    b->SetActive(false);
    engine::Object::DestroyImmediate(c->GetComponent<engine::Rigidbody>());
    EXPECT_EQ(zoneLog->Count("TriggerExit A"), 1);
    EXPECT_EQ(zoneLog->Count("TriggerExit B"), 1);
    // C's collider is static now; a static collider in a static trigger reports nothing.
    EXPECT_EQ(zoneLog->Count("TriggerExit C"), 1);
    zoneLog->lines.clear();
    StepFrames(2);
    EXPECT_TRUE(zoneLog->lines.empty());
    a->GetComponent<engine::BoxCollider>()->enabled = true;
    StepFrames(1);
    EXPECT_EQ(zoneLog->lines, std::vector<std::string>{"TriggerEnter A"});
}

// A trigger hears the tag and layer of the collider's own object (a child of the car), and the
// car's body object hears the contact too.
TEST_F(ContactsTest, TriggerSeesTheChildCollidersTagAndLayerAndTheBodyHearsIt) {
    engine::GameObject* pickup = Box("Pickup", {0, 0, 0}, Body::None, {1, 1, 1}, true);
    engine::GameObject* car = Box("Car", {-5, 0, 0}, Body::Dynamic);
    car->tag = "Player";
    engine::GameObject* sensor = engine::GameObject::Create("PickupCollider");
    sensor->transform->SetParent(car->transform, false);
    sensor->transform->SetLocalPosition({1, 0, 0});
    sensor->tag = "P2";
    sensor->layer = 9;
    auto* sensorBox = sensor->AddComponent<engine::BoxCollider>();
    sensorBox->isTrigger = true;
    std::vector<std::string> seen;
    ContactLog* pickupLog = Listen(pickup);
    pickupLog->onContact = [&](const std::string& hook, engine::Collider* other) {
        if (hook == "TriggerEnter") {
            seen.push_back(fmt::format("{} {} {}", other->gameObject->tag, other->gameObject->layer,
                                       other->attachedRigidbody() == car->GetComponent<engine::Rigidbody>()));
        }
    };
    ContactLog* carLog = Listen(car);
    ContactLog* sensorLog = Listen(sensor);
    car->GetComponent<engine::Rigidbody>()->velocity = {10, 0, 0};
    ASSERT_TRUE(StepUntil([&] { return !seen.empty(); }, 60));
    // The sensor sits ahead of the car's own box, so it arrives first.
    EXPECT_EQ(seen.front(), "P2 9 true");
    EXPECT_EQ(sensorLog->Count("TriggerEnter Pickup"), 1);
    EXPECT_EQ(carLog->Count("TriggerEnter Pickup"), 1);
    StepUntil([&] { return seen.size() == 2; }, 60);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], "Player 0 true");
    // Both the car's own box and its child sensor told the car's object.
    EXPECT_EQ(carLog->Count("TriggerEnter Pickup"), 2);
}

// A body with a child box: one compound that lands on the child, reporting through the child
// collider to both objects.
TEST_F(ContactsTest, ChildCollidersMakeOneCompoundBody) {
    Box("Ground", {0, -0.5f, 0}, Body::None, {20, 1, 20});
    engine::GameObject* body = engine::GameObject::Create("Body");
    body->transform->SetPosition({0, 3, 0});
    auto* rb = body->AddComponent<engine::Rigidbody>();
    rb->constraints = engine::RigidbodyConstraints::FreezeRotation;
    engine::GameObject* foot = engine::GameObject::Create("Foot");
    foot->transform->SetParent(body->transform, false);
    foot->transform->SetLocalPosition({0, -1, 0});
    foot->AddComponent<engine::BoxCollider>()->size = {1, 0.5f, 1};
    ContactLog* bodyLog = Listen(body);
    ContactLog* footLog = Listen(foot);
    StepFrames(150);
    // The foot's bottom rests on the ground: the body's origin stands 1.25 above it.
    EXPECT_NEAR(body->transform->position().y, 1.25f, 0.03f);
    EXPECT_NEAR(foot->transform->position().y, 0.25f, 0.03f);
    EXPECT_EQ(bodyLog->Count("CollisionEnter Ground"), 1);
    EXPECT_EQ(footLog->Count("CollisionEnter Ground"), 1);
    ASSERT_FALSE(bodyLog->collisions.empty());
    EXPECT_EQ(bodyLog->collisions.front().GetContact(0).thisCollider, foot->GetComponent<engine::Collider>());
    // Rays find the child's shape within the compound, and its body.
    engine::RaycastHit hit;
    ASSERT_TRUE(engine::Physics::Raycast({0, 10, 0}, Vector3::down, hit));
    EXPECT_EQ(hit.collider, foot->GetComponent<engine::Collider>());
    EXPECT_EQ(hit.rigidbody(), rb);
    EXPECT_EQ(hit.transform(), body->transform);
    EXPECT_NEAR(hit.point.y, 0.5f, 0.03f);
    // Moving the child moves the body's shape: the body settles lower with a shorter leg.
    foot->transform->SetLocalPosition({0, -0.5f, 0});
    StepFrames(100);
    EXPECT_NEAR(body->transform->position().y, 0.75f, 0.03f);
}

} // namespace

namespace {

// Turning a collider into a trigger at run time ends its collision and begins an overlap.
TEST_F(ContactsTest, SwitchingToATriggerEndsTheCollision) {
    engine::GameObject* wall = Box("Wall", {0, 0, 0});
    engine::GameObject* crate = Box("Crate", {0.9f, 0, 0}, Body::Dynamic);
    crate->GetComponent<engine::Rigidbody>()->constraints = engine::RigidbodyConstraints::FreezeAll;
    ContactLog* log = Listen(wall);
    StepFrames(2);
    crate->GetComponent<engine::BoxCollider>()->isTrigger = true;
    StepFrames(2);
    EXPECT_EQ(log->lines,
              (std::vector<std::string>{"CollisionEnter Crate", "CollisionStay Crate", "CollisionExit Crate",
                                        "TriggerEnter Crate", "TriggerStay Crate"}));
}

// A kinematic body left where it is sleeps after two seconds, as a resting dynamic one does: its
// trigger stops hearing the static box it overlaps, a nudge wakes it, and moving off still ends
// the contact.
TEST_F(ContactsTest, AKinematicBodyLeftStillSleepsUntilItMoves) {
    Box("Wall", {0, 0, 0}, Body::None, {1, 1, 1});
    engine::GameObject* probe = Box("Probe", {0.9f, 0, 0}, Body::Kinematic, {1, 1, 1}, true);
    ContactLog* log = Listen(probe);
    StepFrames(50);
    EXPECT_EQ(log->Count("TriggerEnter Wall"), 1);
    EXPECT_GE(log->Count("TriggerStay Wall"), 48);
    StepFrames(100);
    const int stays = log->Count("TriggerStay Wall");
    EXPECT_LE(stays, 101);
    StepFrames(50);
    EXPECT_EQ(log->Count("TriggerStay Wall"), stays) << "a sleeping body reports no stays";
    probe->transform->SetPosition({0.8f, 0, 0});
    StepFrames(2);
    EXPECT_GT(log->Count("TriggerStay Wall"), stays);
    EXPECT_EQ(log->Count("TriggerExit Wall"), 0);
    probe->transform->SetPosition({5, 0, 0});
    StepFrames(2);
    EXPECT_EQ(log->Count("TriggerExit Wall"), 1);
}

// Crates resting on the ground fall asleep and go on touching it without a word, step after step;
// what ends a sleeping pair still ends it: the ground dropped from under one crate, another crate
// woken and lifted off, the last one's collider removed.
TEST_F(ContactsTest, SleepingPairsStayQuietUntilMovedWokenOrRemoved) {
    engine::GameObject* ground = Box("Ground", {0, -0.5f, 0}, Body::None, {20, 1, 20});
    engine::GameObject* pad = Box("Pad", {0, -0.5f, 12}, Body::None, {4, 1, 4});
    std::vector<engine::GameObject*> crates;
    std::vector<ContactLog*> logs;
    for (int i = 0; i < 3; ++i) {
        engine::GameObject* crate =
            Box("Crate", {static_cast<float>(i) * 3 - 3, 0.5f, 0}, Body::Dynamic, {1, 1, 1});
        crate->GetComponent<engine::Rigidbody>()->useGravity = true;
        crates.push_back(crate);
        logs.push_back(Listen(crate));
    }
    engine::GameObject* onPad = Box("Crate", {0, 0.5f, 12}, Body::Dynamic, {1, 1, 1});
    onPad->GetComponent<engine::Rigidbody>()->useGravity = true;
    ContactLog* padLog = Listen(onPad);
    // Well past the two seconds a resting body takes to sleep.
    StepFrames(200);
    for (ContactLog* log : logs) {
        EXPECT_EQ(log->Count("CollisionEnter Ground"), 1);
        EXPECT_EQ(log->Count("CollisionExit Ground"), 0);
    }
    const int stays = logs[0]->Count("CollisionStay Ground");
    StepFrames(100);
    for (ContactLog* log : logs) {
        EXPECT_EQ(log->Count("CollisionStay Ground"), stays) << "a sleeping pair reports no stays";
        EXPECT_EQ(log->Count("CollisionExit Ground"), 0);
    }
    EXPECT_EQ(padLog->Count("CollisionExit Pad"), 0);

    pad->transform->SetPosition({0, -3, 12});
    StepFrames(2);
    EXPECT_EQ(padLog->Count("CollisionExit Pad"), 1) << "the ground dropped from under a sleeping crate";

    auto* lifted = crates[1]->GetComponent<engine::Rigidbody>();
    lifted->WakeUp();
    lifted->useGravity = false;
    lifted->velocity = Vector3(0, 5, 0);
    StepFrames(10);
    EXPECT_EQ(logs[1]->Count("CollisionExit Ground"), 1) << "a woken crate lifted off";
    EXPECT_EQ(logs[0]->Count("CollisionExit Ground"), 0);

    ContactLog* groundLog = Listen(ground);
    engine::Object::DestroyImmediate(crates[2]->GetComponent<engine::BoxCollider>());
    StepFrames(2);
    EXPECT_EQ(groundLog->Count("CollisionExit Crate"), 1) << "a sleeping crate's collider removed";
    EXPECT_EQ(logs[0]->Count("CollisionExit Ground"), 0);
    EXPECT_EQ(logs[0]->Count("CollisionStay Ground"), stays);
}

// Listens through hooks its base class has.
class HeardByBase : public engine::Component {
public:
    int triggers = 0;
    int collisions = 0;
    void OnTriggerEnter(engine::Collider*) override { ++triggers; }
    void OnCollisionEnter(engine::Collision&) override { ++collisions; }
};
class DerivedListener : public HeardByBase {};

// Contacts go only to components whose type has contact hooks, including hooks it inherits.
TEST_F(ContactsTest, InheritedContactHooksAreHeard) {
    EXPECT_FALSE(Box("Plain", {50, 0, 0})->GetComponent<engine::BoxCollider>()->HasContactHooks(true));
    engine::GameObject* zone = Box("Zone", {0, 0, 0}, Body::None, {4, 1, 4}, true);
    engine::GameObject* crate = Box("Crate", {0, 0, 0}, Body::Dynamic, {1, 1, 1});
    Box("Wall", {0.9f, 0, 0}, Body::None, {1, 1, 1});
    auto* listener = crate->AddComponent<DerivedListener>();
    EXPECT_TRUE(listener->HasContactHooks(true));
    EXPECT_TRUE(listener->HasContactHooks(false));
    StepFrames(2);
    EXPECT_EQ(listener->triggers, 1);
    EXPECT_EQ(listener->collisions, 1);
    (void)zone;
}

// Counts what it hears, and keeps nothing.
class ContactCounter : public engine::Component {
public:
    int heard = 0;
    void OnTriggerStay(engine::Collider*) override { ++heard; }
    void OnCollisionStay(engine::Collision& c) override { heard += c.contactCount() > 0 ? 1 : 0; }
};

// Contacts that go on, solid and trigger, cost no heap once they run: the world's pair list, the
// dispatch queue and the collision handed to each handler keep their room from step to step.
TEST_F(ContactsTest, ContactsThatGoOnCostNoHeap) {
    Box("Ground", {0, -0.5f, 0}, Body::None, {20, 1, 20});
    std::vector<engine::GameObject*> movers;
    for (int i = 0; i < 6; ++i) {
        movers.push_back(
            Box("Crate", {(static_cast<float>(i) - 2.5f) * 3, 0.45f, 0}, Body::Dynamic, {1, 1, 1}));
        movers.push_back(
            Box("Sensor", {(static_cast<float>(i) - 2.5f) * 3, 0.45f, 2}, Body::Kinematic, {1, 1, 1}, true));
        Box("Post", {(static_cast<float>(i) - 2.5f) * 3, 0.5f, 2.8f}, Body::None, {1, 1, 1});
    }
    for (engine::GameObject* go : movers) {
        if (auto* rb = go->GetComponent<engine::Rigidbody>(); !rb->isKinematic) {
            rb->useGravity = true;
        }
    }
    std::vector<ContactCounter*> counters;
    for (engine::GameObject* go : movers) {
        counters.push_back(go->AddComponent<ContactCounter>());
    }
    // The sensors are nudged every frame, so they stay awake; the crates are kept from sleeping.
    auto frame = [&](int k) {
        for (engine::GameObject* go : movers) {
            if (auto* rb = go->GetComponent<engine::Rigidbody>(); rb && !rb->isKinematic) {
                rb->WakeUp();
            } else {
                const Vector3 at = go->transform->position();
                go->transform->SetPosition({at.x, at.y, 2 + 0.01f * static_cast<float>(k % 2)});
            }
        }
        StepFrames(1);
    };
    for (int k = 0; k < 30; ++k) {
        frame(k);
    }
    const uint64_t before = testing_support::HeapAllocations();
    for (int k = 0; k < 60; ++k) {
        frame(k);
    }
    EXPECT_EQ(testing_support::HeapAllocations() - before, 0u);
    for (const ContactCounter* c : counters) {
        EXPECT_GT(c->heard, 60) << c->gameObject->name;
    }
}

} // namespace
