/*
 * Follows one component class from unknown to found, replaced and destroyed. Instance searches
 * when it knows of none and keeps what it finds, IsCreated only reports, and IsNull searches at
 * most once. What they know is static and belongs to the class, not to an object, so a destroyed
 * instance has to count as none.
 */
#include "game/utility/Singleton.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneManager.h"
#include "tests/support/EngineFixture.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace quillory {
namespace {

class ScoreBoard : public Singleton<ScoreBoard> {
public:
    // Tells the two scenes' boards apart after the change of scene.
    int round = 0;
    static void Describe(engine::FieldList<ScoreBoard>& f) { f.Field("round", &ScoreBoard::round); }
};
// Registration lets a scene create the component from its type name, and Describe lets it fill in
// round.
ENGINE_COMPONENT(ScoreBoard);

// Makes itself known in Awake, as some managers do.
class EagerManager : public Singleton<EagerManager> {
public:
    // Setting the instance directly makes the manager known without a search, so wasUsed stays
    // false.
    void Awake() override { instance = this; }
};

class SingletonTest : public testing_support::EngineFixture {};

TEST_F(SingletonTest, InstanceSearchesUntilItFindsOneAndNeverCreates) {
    EXPECT_EQ(ScoreBoard::Instance(), nullptr);
    // The second call shows that a failed search leaves Instance in working order.
    EXPECT_EQ(ScoreBoard::Instance(), nullptr);
    EXPECT_FALSE(ScoreBoard::wasUsed);
    EXPECT_TRUE(engine::Object::FindObjectsOfType<ScoreBoard>(true).empty());

    auto* board = engine::GameObject::Create("Board")->AddComponent<ScoreBoard>();
    // Adding the component is not enough to make it known: the class learns of it only through a
    // search.
    EXPECT_FALSE(ScoreBoard::IsCreated());
    EXPECT_EQ(ScoreBoard::Instance(), board);
    EXPECT_TRUE(ScoreBoard::wasUsed);
    EXPECT_TRUE(ScoreBoard::IsCreated());
    EXPECT_FALSE(ScoreBoard::IsNull());
}

TEST_F(SingletonTest, InactiveManagersAreNotFound) {
    engine::GameObject* go = engine::GameObject::Create("Board");
    go->AddComponent<ScoreBoard>();
    go->SetActive(false);
    EXPECT_EQ(ScoreBoard::Instance(), nullptr);
    go->SetActive(true);
    EXPECT_NE(ScoreBoard::Instance(), nullptr);
}

TEST_F(SingletonTest, IsNullLooksUpOnceThenOnlyReportsWhatIsKnown) {
    // This call uses up the one search IsNull may make, before there is anything to find.
    EXPECT_TRUE(ScoreBoard::IsNull());
    engine::GameObject::Create("Board")->AddComponent<ScoreBoard>();
    // Already looked up: IsNull does not search again, and IsCreated never does.
    EXPECT_TRUE(ScoreBoard::IsNull());
    EXPECT_FALSE(ScoreBoard::IsCreated());
    EXPECT_NE(ScoreBoard::Instance(), nullptr);
    EXPECT_FALSE(ScoreBoard::IsNull());
}

TEST_F(SingletonTest, FirstIsNullOfAFreshEngineSearches) {
    // The previous tests looked ScoreBoard up in their own engines; that memory does not carry over.
    engine::GameObject::Create("Board")->AddComponent<ScoreBoard>();
    EXPECT_FALSE(ScoreBoard::IsNull());
    EXPECT_TRUE(ScoreBoard::IsCreated());
}

TEST_F(SingletonTest, AfterASceneChangeInstanceFindsTheNewManager) {
    // The scene is a format string whose %d becomes the round, which gives two scenes that differ
    // in that number alone.
    constexpr const char* scene = R"({"objects": [ {"name": "Managers", "components": [
        {"type": "ScoreBoard", "round": %d} ]} ]})";
    char first[256];
    char second[256];
    std::snprintf(first, sizeof first, scene, 1);
    std::snprintf(second, sizeof second, scene, 2);
    ASSERT_TRUE(LoadSceneJson("RoundOne", first));
    ScoreBoard* old = ScoreBoard::Instance();
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->round, 1);

    // The old pointer must not be followed after this load, since its object went with the first
    // scene.
    ASSERT_TRUE(LoadSceneJson("RoundTwo", second));
    // The known instance went with its scene: it counts as none, and IsNull does not search.
    EXPECT_FALSE(ScoreBoard::IsCreated());
    EXPECT_TRUE(ScoreBoard::IsNull());
    ScoreBoard* fresh = ScoreBoard::Instance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->round, 2);
    EXPECT_TRUE(ScoreBoard::IsCreated());
    EXPECT_FALSE(ScoreBoard::IsNull());
}

TEST_F(SingletonTest, AManagerCanMakeItselfKnown) {
    // Awake runs while the component is being added to an active object, so the manager is known
    // before any frame is stepped.
    auto* manager = engine::GameObject::Create("M")->AddComponent<EagerManager>();
    EXPECT_TRUE(EagerManager::IsCreated());
    EXPECT_FALSE(EagerManager::IsNull());
    EXPECT_EQ(EagerManager::Instance(), manager);
    EXPECT_FALSE(EagerManager::wasUsed);
    // The immediate form destroys the object within the call, so the checks below need no frame in
    // between.
    engine::Object::DestroyImmediate(manager->gameObject);
    EXPECT_FALSE(EagerManager::IsCreated());
    EXPECT_TRUE(EagerManager::IsNull());
    EXPECT_EQ(EagerManager::Instance(), nullptr);
}

} // namespace
} // namespace quillory
