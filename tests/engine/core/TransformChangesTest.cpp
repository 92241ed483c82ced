#include "engine/core/TransformChanges.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "tests/support/EngineFixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace engine;

class TransformChangesTest : public testing_support::EngineFixture {
protected:
    TransformChanges& Changes() { return TransformChanges::Of(Engine()); }

    std::vector<Transform*> Take() {
        std::vector<Transform*> out;
        Changes().Take(out);
        return out;
    }
};

// Every way game code moves, turns, scales or re-parents a transform lists it, once however often
// it changes, and its children stay off the list (the reader walks them).
TEST_F(TransformChangesTest, EverySetterListsTheTransformOnce) {
    GameObject* parent = GameObject::Create("Parent");
    GameObject* child = GameObject::Create("Child");
    child->transform->SetParent(parent->transform);
    GameObject* other = GameObject::Create("Other");
    Changes().SetReading(true);
    struct Case {
        const char* what;
        std::function<void(Transform*)> change;
    };
    const Case cases[] = {
        {"SetPosition",
         [](Transform* t) {
             t->SetPosition({1, 2, 3});
         }},
        {"SetLocalPosition",
         [](Transform* t) {
             t->SetLocalPosition({1, 0, 0});
         }},
        {"SetRotation",
         [](Transform* t) {
             t->SetRotation(Quaternion::Euler({0, 90, 0}));
         }},
        {"SetLocalRotation",
         [](Transform* t) {
             t->SetLocalRotation(Quaternion::Euler({90, 0, 0}));
         }},
        {"SetLocalScale",
         [](Transform* t) {
             t->SetLocalScale({2, 2, 2});
         }},
        {"SetLocalEulerAngles",
         [](Transform* t) {
             t->SetLocalEulerAngles({0, 0, 45});
         }},
        {"Rotate in self space", [](Transform* t) { t->Rotate(0, 10, 0); }},
        {"Rotate about an axis in self space", [](Transform* t) { t->Rotate(Vector3::up, 10, Space::Self); }},
        {"Translate",
         [](Transform* t) {
             t->Translate({0, 0, 1});
         }},
        {"LookAt", [](Transform* t) { t->LookAt(Vector3(5, 0, 5)); }},
        {"RotateAround", [](Transform* t) { t->RotateAround(Vector3(), Vector3::up, 30); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change(parent->transform);
        c.change(parent->transform);
        EXPECT_EQ(Changes().Count(), 1u);
        EXPECT_EQ(Take(), std::vector<Transform*>{parent->transform});
        EXPECT_TRUE(Take().empty());
    }
    // Moving under another parent is a change, with or without keeping the world pose.
    child->transform->SetParent(other->transform, false);
    other->transform->SetPosition({0, 1, 0});
    child->transform->SetParent(nullptr, true);
    EXPECT_EQ(Take(), (std::vector<Transform*>{child->transform, other->transform}));
    // So is a new layer, and only a new one.
    child->layer = 9;
    child->layer = 9;
    EXPECT_EQ(Take(), std::vector<Transform*>{child->transform});
    child->layer = 9;
    EXPECT_TRUE(Take().empty());
    // A copy of a layer is a number of its own.
    auto copy = child->layer;
    copy = 3;
    EXPECT_EQ(static_cast<int>(child->layer), 9);
    EXPECT_TRUE(Take().empty());
}

// A destroyed transform leaves the list; nothing is listed while nobody reads, nor for objects a
// loader has not handed to the world yet.
TEST_F(TransformChangesTest, DestroyedAndUnreadChangesAreNotListed) {
    GameObject* a = GameObject::Create("A");
    GameObject* b = GameObject::Create("B");
    GameObject* c = GameObject::Create("C");
    c->transform->SetParent(b->transform);
    a->transform->SetPosition({1, 0, 0});
    EXPECT_EQ(Changes().Count(), 0u);
    Changes().SetReading(true);
    a->transform->SetPosition({2, 0, 0});
    b->transform->SetPosition({2, 0, 0});
    c->transform->SetPosition({2, 0, 0});
    Object::DestroyImmediate(b);
    EXPECT_EQ(Changes().Count(), 1u);
    EXPECT_EQ(Take(), std::vector<Transform*>{a->transform});
    // A clone is built off the world, then joins it: it is new, not changed.
    GameObject* clone = Object::Instantiate(a, Vector3(5, 0, 0), Quaternion::identity);
    Take();
    clone->transform->SetPosition({6, 0, 0});
    EXPECT_EQ(Take(), std::vector<Transform*>{clone->transform});
    // Stopping drops what is listed.
    a->transform->SetPosition({3, 0, 0});
    Changes().SetReading(false);
    EXPECT_TRUE(Take().empty());
    a->transform->SetPosition({4, 0, 0});
    EXPECT_TRUE(Take().empty());
}

} // namespace
