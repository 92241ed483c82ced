/*
 * Checks the engine's scalar maths, its quaternions and the transform hierarchy against values
 * worked out by hand. The maths tests run without an engine, while those that create game objects
 * derive from the engine fixture. Angles are in degrees and axes are left-handed, and the
 * hierarchy tests lean on the rotation conventions pinned down by the quaternion tests. In the
 * hierarchy tests the order of statements matters, because each step starts from the pose or
 * parent links left by the one before.
 */
#include "engine/core/Transform.h"

#include "engine/core/GameObject.h"
#include "engine/core/Mathf.h"
#include "engine/core/Quaternion.h"
#include "tests/support/EngineFixture.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Compares each component on its own with an absolute tolerance. Callers checking Euler angles
// pass a looser 1e-3, as degrees are larger numbers that have been through trigonometry.
void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(MathfTest, RoundToIntSendsHalvesToEven) {
    struct Case {
        float in;
        int out;
    };
    // Exact halves go to the even neighbour, so 1.5 and 2.5 both give 2, while 2.4999 and 2.5001
    // show that only a true tie is treated this way. Values beyond the int range stop at its
    // limits. The lowest int is written as a subtraction because 2147483648 does not fit an int
    // literal.
    for (Case c : {Case{0.5f, 0}, Case{1.5f, 2}, Case{2.5f, 2}, Case{3.5f, 4}, Case{-0.5f, 0},
                   Case{-1.5f, -2}, Case{-2.5f, -2}, Case{2.4999f, 2}, Case{2.5001f, 3}, Case{-2.7f, -3},
                   Case{1e12f, 2147483647}, Case{-1e12f, -2147483647 - 1}}) {
        EXPECT_EQ(Mathf::RoundToInt(c.in), c.out) << c.in;
    }
    // NaN has no nearest integer, and a bare cast of it to int is undefined in C++, so a defined
    // result of 0 is pinned here.
    EXPECT_EQ(Mathf::RoundToInt(std::nanf("")), 0);
    EXPECT_EQ(Mathf::RoundToEven(0.5), 0.0);
    EXPECT_EQ(Mathf::RoundToEven(4.5), 4.0);
    EXPECT_EQ(Mathf::RoundToEven(5.5), 6.0);
    EXPECT_FLOAT_EQ(Mathf::Round(6.5f), 6.0f);
    // Truncation would give 0 for both of these, so the floor line is the one that proves rounding
    // towards negative infinity.
    EXPECT_EQ(Mathf::FloorToInt(-0.5f), -1);
    EXPECT_EQ(Mathf::CeilToInt(-0.5f), 0);
}

TEST(MathfTest, ScalarHelpers) {
    struct Case {
        const char* what;
        float got;
        float want;
    };
    // The results are computed while the table is built, and the loop only compares them.
    // Repeat(-1, 3) is 2 because the result stays within 0 to 3, where fmod would give -1.
    // PingPong(4, 3) climbs to 3 and comes back 1, giving 2. DeltaAngle(350, 10) is -340 + 360 =
    // 20, so LerpAngle half way is 350 + 10 = 360, which is not wrapped to 0. InverseLerp with
    // equal ends gives 0 instead of dividing by zero.
    const Case cases[] = {
        {"Clamp low", Mathf::Clamp(-1.0f, 0.0f, 2.0f), 0.0f},
        {"Clamp high", Mathf::Clamp(3.0f, 0.0f, 2.0f), 2.0f},
        {"Clamp01", Mathf::Clamp01(1.5f), 1.0f},
        {"Lerp clamps", Mathf::Lerp(0.0f, 10.0f, 1.5f), 10.0f},
        {"LerpUnclamped", Mathf::LerpUnclamped(0.0f, 10.0f, 1.5f), 15.0f},
        {"InverseLerp", Mathf::InverseLerp(10.0f, 20.0f, 15.0f), 0.5f},
        {"InverseLerp equal ends", Mathf::InverseLerp(5.0f, 5.0f, 7.0f), 0.0f},
        {"MoveTowards", Mathf::MoveTowards(0.0f, 10.0f, 3.0f), 3.0f},
        {"MoveTowards arrives", Mathf::MoveTowards(9.0f, 10.0f, 3.0f), 10.0f},
        {"MoveTowards down", Mathf::MoveTowards(0.0f, -10.0f, 3.0f), -3.0f},
        {"Sign of zero", Mathf::Sign(0.0f), 1.0f},
        {"Sign negative", Mathf::Sign(-2.0f), -1.0f},
        {"Repeat", Mathf::Repeat(7.0f, 3.0f), 1.0f},
        {"Repeat negative", Mathf::Repeat(-1.0f, 3.0f), 2.0f},
        {"PingPong up", Mathf::PingPong(2.5f, 3.0f), 2.5f},
        {"PingPong back", Mathf::PingPong(4.0f, 3.0f), 2.0f},
        {"DeltaAngle wraps", Mathf::DeltaAngle(350.0f, 10.0f), 20.0f},
        {"DeltaAngle backwards", Mathf::DeltaAngle(10.0f, 350.0f), -20.0f},
        {"DeltaAngle half turn", Mathf::DeltaAngle(0.0f, 180.0f), 180.0f},
        {"LerpAngle short way", Mathf::LerpAngle(350.0f, 10.0f, 0.5f), 360.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.got, c.want, 1e-5f) << c.what;
    }
    // 1.0f + 1e-7f rounds to the very next float after 1, so the first check needs a tolerance and
    // the second bounds how wide it may be.
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.001f));
}

TEST(MathfTest, SmoothDampApproachesWithoutOvershooting) {
    // The velocity is state carried from one step to the next, so it starts at zero and is cleared
    // again before the separate speed-limit check.
    float velocity = 0.0f;
    float value = 0.0f;
    float previous = 0.0f;
    for (int i = 0; i < 300; ++i) {
        value = Mathf::SmoothDamp(value, 10.0f, velocity, 0.3f, Mathf::Infinity, 1.0f / 60.0f);
        // ASSERT ends the test at the first bad step, where EXPECT could report the same drift up
        // to 300 times. Together the two bounds demand that the value never passes the target and
        // never moves back.
        ASSERT_LE(value, 10.0f);
        ASSERT_GE(value, previous);
        previous = value;
    }
    EXPECT_NEAR(value, 10.0f, 1e-3f);
    float limited = 0.0f;
    velocity = 0.0f;
    // With a top speed of 2 per second and a step of 0.1 seconds, the value may move at most 0.2,
    // however far away the target is.
    limited = Mathf::SmoothDamp(limited, 100.0f, velocity, 1.0f, 2.0f, 0.1f);
    EXPECT_LE(limited, 0.2f + 1e-4f);
}

TEST(QuaternionTest, EulerAnglesComeBackNormalisedToZeroThrough360) {
    struct Case {
        Vector3 in;
        Vector3 out;
    };
    const Case cases[] = {
        {{0, 90, 0}, {0, 90, 0}},
        {{-90, 0, 0}, {270, 0, 0}},
        {{0, -45, 0}, {0, 315, 0}},
        {{370, 0, 0}, {10, 0, 0}},
        {{30, 60, 45}, {30, 60, 45}},
        {{-30, 200, -10}, {330, 200, 350}},
        // Pitch past straight up flips yaw and roll, as the angles have only one range for pitch.
        {{100, 0, 0}, {80, 180, 180}},
        {{0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Vector3 e = Quaternion::Euler(c.in).eulerAngles();
        ExpectNear(e, c.out, 1e-3f);
        // The tolerance above would let a slightly negative angle pass as 0, so the half-open
        // range from 0 up to but not including 360 is checked separately.
        EXPECT_TRUE(e.x >= 0 && e.x < 360 && e.y >= 0 && e.y < 360 && e.z >= 0 && e.z < 360);
        // Whatever the angles read, they are the same rotation.
        EXPECT_TRUE(Quaternion::Euler(e) == Quaternion::Euler(c.in));
    }
}

TEST(QuaternionTest, LeftHandedAxes) {
    // Yaw turns forward towards right, pitch down is positive x, roll turns up towards left.
    ExpectNear(Quaternion::Euler(0, 90, 0) * Vector3::forward, Vector3::right);
    ExpectNear(Quaternion::Euler(90, 0, 0) * Vector3::forward, Vector3::down);
    ExpectNear(Quaternion::Euler(0, 0, 90) * Vector3::up, Vector3::left);
    ExpectNear(Quaternion::AngleAxis(90, Vector3::up) * Vector3::forward, Vector3::right);
    // Euler applies z, then x, then y.
    Quaternion composed = Quaternion::AngleAxis(20, Vector3::up) * Quaternion::AngleAxis(30, Vector3::right) *
                          Quaternion::AngleAxis(40, Vector3::forward);
    // The rightmost factor of a product acts first, so composed rolls by 40, then pitches by 30,
    // then yaws by 20. Euler takes the same angles in x, y, z order, which is not the order they
    // are applied in.
    EXPECT_TRUE(composed == Quaternion::Euler(30, 20, 40));
    ExpectNear(Quaternion::LookRotation(Vector3::right) * Vector3::forward, Vector3::right);
    // Looking straight up runs along world up, which then cannot settle the roll, so only the
    // forward direction is checked.
    ExpectNear(Quaternion::LookRotation(Vector3::up) * Vector3::forward, Vector3::up);
    // A zero vector has no direction to look along, and the identity is the agreed answer.
    EXPECT_TRUE(Quaternion::LookRotation(Vector3::zero) == Quaternion::identity);
    // Opposite vectors have a zero cross product and so no unique turning axis. Any half turn that
    // lands on the target is accepted.
    ExpectNear(Quaternion::FromToRotation(Vector3::forward, Vector3::back) * Vector3::forward, Vector3::back);
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity, Quaternion::Euler(0, 90, 0)), 90.0f, 1e-3f);
    EXPECT_TRUE(Quaternion::Slerp(Quaternion::identity, Quaternion::Euler(0, 90, 0), 0.5f) ==
                Quaternion::Euler(0, 45, 0));
}

class TransformTest : public testing_support::EngineFixture {};

TEST_F(TransformTest, WorldAndLocalRoundTripThroughAParentChain) {
    Transform* a = GameObject::Create("A")->transform;
    Transform* b = GameObject::Create("B")->transform;
    Transform* c = GameObject::Create("C")->transform;
    // The chain is linked before anything is moved, so the world poses read below must take in
    // changes made to a parent after its children were attached.
    b->SetParent(a, false);
    c->SetParent(b, false);
    a->SetPosition({1, 2, 3});
    a->SetRotation(Quaternion::Euler(0, 90, 0));
    a->SetLocalScale({2, 2, 2});
    b->SetLocalPosition({0, 0, 1});
    b->SetLocalRotation(Quaternion::Euler(0, 0, 90));
    c->SetLocalPosition({1, 0, 0});

    // A's forward is +x; B sits 2 units along it (scale 2).
    ExpectNear(b->position(), {3, 2, 3});
    // C is at B's local +x, which B's roll turns to up, and A scales by 2.
    ExpectNear(c->position(), {3, 4, 3});
    ExpectNear(c->lossyScale(), {2, 2, 2});

    c->SetPosition({10, -5, 7});
    ExpectNear(c->position(), {10, -5, 7});
    // Shows that the world position was stored as a local one: putting it back through the parent
    // must land on the same point.
    ExpectNear(b->TransformPoint(c->localPosition()), {10, -5, 7});
    ExpectNear(a->InverseTransformPoint(a->TransformPoint({0.5f, -1, 4})), {0.5f, -1, 4});

    Quaternion world = Quaternion::Euler(10, 20, 30);
    c->SetRotation(world);
    EXPECT_TRUE(c->rotation() == world);
    ExpectNear(c->eulerAngles(), {10, 20, 30}, 1e-3f);
    ExpectNear(c->forward(), world * Vector3::forward);

    // Directions are only rotated, so the result keeps length 1. TransformVector below also
    // applies the scale of 2, giving {2, 0, 0} for the same input.
    ExpectNear(a->TransformDirection(Vector3::forward), Vector3::right);
    ExpectNear(a->InverseTransformDirection(Vector3::right), Vector3::forward);
    ExpectNear(a->TransformVector(Vector3::forward), {2, 0, 0});
    ExpectNear(a->InverseTransformVector({2, 0, 0}), Vector3::forward);
}

TEST_F(TransformTest, SetParentKeepsWorldPoseOrLocalPose) {
    Transform* parent = GameObject::Create("P")->transform;
    parent->SetPosition({5, 0, 0});
    parent->SetRotation(Quaternion::Euler(0, 90, 0));
    parent->SetLocalScale({2, 1, 1});
    Transform* child = GameObject::Create("C")->transform;
    child->SetPosition({5, 0, 3});
    child->SetRotation(Quaternion::Euler(0, 45, 0));

    // The parent is yawed by 90, so a world yaw of 45 becomes a local yaw of -45, read back as
    // 315. The parent's x scale of 2 must be cancelled for the world scale to stay at one.
    child->SetParent(parent, true);
    ExpectNear(child->position(), {5, 0, 3});
    ExpectNear(child->eulerAngles(), {0, 45, 0}, 1e-3f);
    ExpectNear(child->localEulerAngles(), {0, 315, 0}, 1e-3f);
    ExpectNear(child->lossyScale(), {1, 1, 1});

    child->SetParent(nullptr, true);
    ExpectNear(child->position(), {5, 0, 3});
    Vector3 localBefore = child->localPosition();

    // Now the local numbers stay and the world pose jumps. As a root the child had local {5, 0,
    // 3}; the parent's scale makes that {10, 0, 3}, its yaw {3, 0, -10}, and its position {8, 0,
    // -10}.
    child->SetParent(parent, false);
    ExpectNear(child->localPosition(), localBefore);
    ExpectNear(child->position(), parent->TransformPoint(localBefore));
}

TEST_F(TransformTest, LookAtPointsForwardAtTheTarget) {
    Transform* t = GameObject::Create("Eye")->transform;
    t->SetPosition({1, 1, 1});
    struct Case {
        Vector3 target;
    };
    // The last target is straight overhead, where world up cannot settle the roll, so the loop
    // checks forward alone.
    for (Case c : {Case{{1, 1, 5}}, Case{{-4, 1, 1}}, Case{{3, 7, -2}}, Case{{1, 5, 1}}}) {
        t->LookAt(c.target);
        ExpectNear(t->forward(), (c.target - Vector3(1, 1, 1)).normalized());
    }
    t->LookAt(Vector3(6, 1, 1));
    // Up stays as near world up as it can.
    ExpectNear(t->up(), Vector3::up);
    ExpectNear(t->eulerAngles(), {0, 90, 0}, 1e-3f);
}

TEST_F(TransformTest, RotateAndTranslateInSelfAndWorldSpace) {
    Transform* t = GameObject::Create("T")->transform;
    t->SetRotation(Quaternion::Euler(0, 90, 0));
    // Without a space argument the move follows the transform's own axes, and its yaw of 90 turns
    // forward into world +x.
    t->Translate(Vector3::forward);
    ExpectNear(t->position(), {1, 0, 0});
    t->Translate(Vector3::forward, Space::World);
    ExpectNear(t->position(), {1, 0, 1});
    t->Rotate(Vector3(90, 0, 0), Space::Self);
    // Pitching down about its own right axis (world -z) points forward down.
    ExpectNear(t->forward(), Vector3::down);
    t->SetRotation(Quaternion::identity);
    t->Rotate(Vector3::up, 180, Space::World);
    ExpectNear(t->forward(), Vector3::back);
    t->SetPosition({1, 0, 0});
    // A yaw of 90 carries right to back, so the point {1, 0, 0} swings around the origin to {0, 0,
    // -1}.
    t->RotateAround(Vector3::zero, Vector3::up, 90);
    ExpectNear(t->position(), {0, 0, -1});
}

TEST_F(TransformTest, HierarchyFindSiblingsAndCycles) {
    Transform* canvas = GameObject::Create("Canvas")->transform;
    Transform* panel = GameObject::Create("Panel")->transform;
    Transform* a = GameObject::Create("A")->transform;
    Transform* b = GameObject::Create("B")->transform;
    panel->SetParent(canvas);
    a->SetParent(panel);
    b->SetParent(panel);
    b->gameObject->SetActive(false);

    EXPECT_EQ(canvas->Find("Panel/B"), b);
    EXPECT_EQ(canvas->Find("Panel"), panel);
    EXPECT_EQ(canvas->Find("Panel/Nope"), nullptr);
    EXPECT_EQ(GameObject::Find("Canvas/Panel/A"), a->gameObject);
    // Transform::Find sees inactive children; GameObject::Find does not.
    EXPECT_EQ(GameObject::Find("Canvas/Panel/B"), nullptr);
    EXPECT_EQ(GameObject::Find("A"), a->gameObject);

    EXPECT_EQ(panel->childCount(), 2);
    EXPECT_EQ(panel->GetChild(0), a);
    EXPECT_EQ(b->GetSiblingIndex(), 1);
    b->SetAsFirstSibling();
    EXPECT_EQ(panel->GetChild(0), b);
    EXPECT_EQ(a->GetSiblingIndex(), 1);
    EXPECT_EQ(a->root(), canvas);
    EXPECT_TRUE(a->IsChildOf(canvas));
    EXPECT_FALSE(canvas->IsChildOf(a));

    // The canvas is an ancestor of a, so this would close a loop. The call must leave both ends of
    // the hierarchy as they were.
    canvas->SetParent(a);
    EXPECT_EQ(canvas->parent(), nullptr);
    EXPECT_EQ(a->parent(), panel);

    panel->DetachChildren();
    EXPECT_EQ(panel->childCount(), 0);
    EXPECT_EQ(a->parent(), nullptr);
    // The roots are canvas, a and b. Panel is still under canvas, and b counts although it is
    // inactive. The number holds only if the scene has no other root objects.
    EXPECT_EQ(SceneManager::GetActiveScene().rootCount(), 3);
}

// A component of some engine layer's kind, as a collider or a body is to physics.
class Kinded : public engine::Component {
public:
    Kinded() { layerKind = 7; }
};
// A layer's mark outside the counted kinds.
class Uncounted : public engine::Component {
public:
    Uncounted() { layerKind = 0x80; }
};

// Every transform counts the kinded components on it and below it, through adding and destroying
// components, moving branches between parents and destroying a branch.
TEST_F(TransformTest, KindedCountsFollowComponentsAndBranches) {
    Transform* root = GameObject::Create("Root")->transform;
    Transform* arm = GameObject::Create("Arm")->transform;
    Transform* hand = GameObject::Create("Hand")->transform;
    Transform* other = GameObject::Create("Other")->transform;
    arm->SetParent(root);
    hand->SetParent(arm);
    Kinded* grip = hand->gameObject->AddComponent<Kinded>();
    arm->gameObject->AddComponent<Kinded>();
    EXPECT_TRUE(hand->gameObject->HasLayerKind(7));
    EXPECT_FALSE(root->gameObject->HasLayerKind(7));
    // Reads the live counts in the order root, arm, hand, other.
    auto counts = [&] {
        return std::vector<uint32_t>{root->LayerKindedBelow(), arm->LayerKindedBelow(),
                                     hand->LayerKindedBelow(), other->LayerKindedBelow()};
    };
    // Hand has its own one, arm adds its own to that, and root carries none itself but sees both
    // below it.
    EXPECT_EQ(counts(), (std::vector<uint32_t>{2, 2, 1, 0}));
    other->gameObject->AddComponent<Uncounted>();
    EXPECT_EQ(other->LayerKindedBelow(), 0u);
    // Moving hand takes its count of 1 off arm and root and adds it to other.
    hand->SetParent(other);
    EXPECT_EQ(counts(), (std::vector<uint32_t>{1, 1, 1, 1}));
    engine::Object::DestroyImmediate(grip);
    EXPECT_FALSE(hand->gameObject->HasLayerKind(7));
    EXPECT_EQ(counts(), (std::vector<uint32_t>{1, 1, 0, 0}));
    hand->gameObject->AddComponent<Kinded>();
    hand->SetParent(arm);
    EXPECT_EQ(counts(), (std::vector<uint32_t>{2, 2, 1, 0}));
    // Hand goes with arm, so both of their counts must leave root. Only root is read afterwards,
    // because counts() would go through the destroyed arm and hand.
    engine::Object::DestroyImmediate(arm->gameObject);
    EXPECT_EQ(root->LayerKindedBelow(), 0u);
}

} // namespace
