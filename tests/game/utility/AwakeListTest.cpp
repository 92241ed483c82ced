// An AwakeList stands in for a search of every object, so it must list exactly what the search
// finds, in the same order, through waking, deactivation, destruction and reuse of its slots.
#include "game/utility/AwakeList.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "tests/support/EngineFixture.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using engine::GameObject;

class Listed : public engine::Component {
public:
    static quillory::AwakeList<Listed>& List() {
        static quillory::AwakeList<Listed> list;
        return list;
    }
    void Awake() override { List().Add(this); }
};

class AwakeListTest : public testing_support::EngineFixture {
protected:
    void ExpectSameAsSearch(const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(Listed::List().Active(), engine::Object::FindObjectsOfType<Listed>());
    }
};

TEST_F(AwakeListTest, ListsWhatASearchOfEveryObjectFinds) {
    GameObject* parent = GameObject::Create("Parent");
    std::vector<GameObject*> made;
    for (int i = 0; i < 6; ++i) {
        GameObject* go = GameObject::Create("Listed");
        go->AddComponent<Listed>();
        made.push_back(go);
    }
    GameObject* sleeper = GameObject::Create("Sleeper");
    sleeper->SetActive(false);
    sleeper->AddComponent<Listed>();
    made[1]->transform->SetParent(parent->transform);
    StepFrames(1);
    ASSERT_EQ(Listed::List().Active().size(), 6u);
    ExpectSameAsSearch("all awake");

    parent->SetActive(false);
    made[3]->SetActive(false);
    engine::Object::Destroy(made[4]);
    StepFrames(1);
    ExpectSameAsSearch("a parent and an object deactivated, one destroyed");

    sleeper->SetActive(true);
    parent->SetActive(true);
    StepFrames(1);
    ExpectSameAsSearch("the never-woken woken, the parent back");

    // Enough coming and going that the list drops its dead to make room.
    for (int round = 0; round < 5; ++round) {
        std::vector<GameObject*> batch;
        for (int i = 0; i < 10; ++i) {
            GameObject* go = GameObject::Create("Passing");
            go->AddComponent<Listed>();
            batch.push_back(go);
        }
        StepFrames(1);
        for (size_t i = 0; i < batch.size(); i += 2) {
            engine::Object::Destroy(batch[i]);
        }
        StepFrames(1);
        ExpectSameAsSearch("after a batch came and half of it went");
    }
}

} // namespace
