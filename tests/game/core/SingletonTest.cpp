/*
 * Pins down how a manager found through Singleton becomes known and is forgotten again. Instance()
 * answers the known manager or searches the active objects, IsNull() searches at most once per
 * engine and afterwards reports, and IsCreated() reports without searching. These calls share
 * state held per manager type, so the order in which a test makes them is part of what it checks.
 * A known manager is dropped when it is destroyed or its scene goes, and a restarted engine begins
 * with nothing known.
 */
#include "game/core/Singleton.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "tests/support/EngineFixture.h"

#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace quillory {
namespace {

class ScoreBoard : public Singleton<ScoreBoard> {
public:
    int round = 0;
    static void Describe(engine::FieldList<ScoreBoard>& f) { f.Field("round", &ScoreBoard::round); }
};
// Makes the type available by name, which the scene and template JSON below need to build it and
// fill in its round. EagerManager is added from code alone and does without.
ENGINE_COMPONENT(ScoreBoard);

// Makes itself known in Awake, as some managers do.
class EagerManager : public Singleton<EagerManager> {
public:
    // Fills the shared instance before anybody asks, so Instance() has no search to make and
    // wasUsed stays false.
    void Awake() override { instance = this; }
};

class SingletonTest : public testing_support::EngineFixture {};

TEST_F(SingletonTest, InstanceSearchesUntilItFindsOneAndNeverCreates) {
    EXPECT_EQ(ScoreBoard::Instance(), nullptr);
    EXPECT_EQ(ScoreBoard::Instance(), nullptr);
    EXPECT_FALSE(ScoreBoard::wasUsed);
    // The argument takes in inactive objects too, so this shows that the two misses did not leave
    // even a hidden board behind.
    EXPECT_TRUE(engine::Object::FindObjectsOfType<ScoreBoard>(true).empty());

    auto* board = engine::GameObject::Create("Board")->AddComponent<ScoreBoard>();
    // Adding the component does not make it known. It takes the search in the next line, which
    // also sets wasUsed; the misses above left that flag false.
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
    // The board was there all along, so the miss above must not be kept just because no object was
    // created since.
    go->SetActive(true);
    EXPECT_NE(ScoreBoard::Instance(), nullptr);
}

TEST_F(SingletonTest, IsNullLooksUpOnceThenOnlyReportsWhatIsKnown) {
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
    // The first lookup in this engine is IsNull itself, so it searches, and what it finds is kept:
    // IsCreated is true without any call of Instance().
    EXPECT_FALSE(ScoreBoard::IsNull());
    EXPECT_TRUE(ScoreBoard::IsCreated());
}

TEST_F(SingletonTest, AfterASceneChangeInstanceFindsTheNewManager) {
    constexpr const char* scene = R"({"objects": [ {"name": "Managers", "components": [
        {"type": "ScoreBoard", "round": %d} ]} ]})";
    char first[256];
    char second[256];
    // Fills the one %d of the scene text. The round, 1 or 2, tells the managers of the two scenes
    // apart, so the old pointer need not be read after the second load.
    std::snprintf(first, sizeof first, scene, 1);
    std::snprintf(second, sizeof second, scene, 2);
    ASSERT_TRUE(LoadSceneJson("RoundOne", first));
    ScoreBoard* old = ScoreBoard::Instance();
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->round, 1);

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
    auto* manager = engine::GameObject::Create("M")->AddComponent<EagerManager>();
    EXPECT_TRUE(EagerManager::IsCreated());
    EXPECT_FALSE(EagerManager::IsNull());
    EXPECT_EQ(EagerManager::Instance(), manager);
    EXPECT_FALSE(EagerManager::wasUsed);
    // Destroys at once, with no frame in between, so the next three checks already see the manager
    // gone. Nothing else sets the instance, and the search finds no other.
    engine::Object::DestroyImmediate(manager->gameObject);
    EXPECT_FALSE(EagerManager::IsCreated());
    EXPECT_TRUE(EagerManager::IsNull());
    EXPECT_EQ(EagerManager::Instance(), nullptr);
}

// A miss is remembered only while nothing could have brought a manager: every way one can turn
// up after a search found none is seen by the next Instance().
TEST_F(SingletonTest, AfterAMissInstanceSeesEveryWayAManagerCanAppear) {
    WriteTemplate("BoardTemplate", R"({"objects": [ {"name": "Board", "components": [
        {"type": "ScoreBoard", "round": 3} ]} ]})");
    // The template and the scene are written once, before the loop, and stay usable after each
    // case restarts the engine.
    WriteScene("Extra", R"({"objects": [ {"name": "Managers", "components": [ {"type": "ScoreBoard"} ]} ]})");
    struct Case {
        const char* name;
        std::function<void()> prepare; // before the miss
        std::function<void()> appear;  // after it
    };
    // Each case sets up a world in which the search must miss, then changes it in one way. The two
    // steps share no pointers, so the second looks its objects up again, with true where they are
    // inactive.
    const std::vector<Case> cases = {
        {"created", nullptr, [] { engine::GameObject::Create("Board")->AddComponent<ScoreBoard>(); }},
        {"added to an existing object", [] { engine::GameObject::Create("Board"); },
         [] { engine::GameObject::Find("Board")->AddComponent<ScoreBoard>(); }},
        {"its object activated",
         [] {
             auto* go = engine::GameObject::Create("Board");
             go->AddComponent<ScoreBoard>();
             go->SetActive(false);
         },
         [] {
             for (auto* board : engine::Object::FindObjectsOfType<ScoreBoard>(true)) {
                 board->gameObject->SetActive(true);
             }
         }},
        {"moved out from under an inactive parent",
         [] {
             // The board's own active flag stays set here; the inactive parent alone hides it, and
             // taking it out from under that parent is enough to bring it back.
             auto* parent = engine::GameObject::Create("Hidden");
             parent->SetActive(false);
             auto* go = engine::GameObject::Create("Board");
             go->AddComponent<ScoreBoard>();
             go->transform->SetParent(parent->transform);
         },
         [] {
             for (auto* board : engine::Object::FindObjectsOfType<ScoreBoard>(true)) {
                 board->transform->SetParent(nullptr);
             }
         }},
        {"instantiated from a template", nullptr, [] { engine::Object::Instantiate("BoardTemplate"); }},
        {"cloned from an inactive original",
         [] {
             auto* go = engine::GameObject::Create("Original");
             go->AddComponent<ScoreBoard>();
             go->SetActive(false);
         },
         [] {
             // The copy is switched on by hand, while the original stays inactive. The search must
             // therefore answer the copy, which the activeInHierarchy check in the loop confirms.
             auto* copy =
                 engine::Object::Instantiate(engine::Object::FindObjectOfType<ScoreBoard>(true)->gameObject);
             copy->SetActive(true);
         }},
        {"loaded with an additive scene", nullptr,
         [] { ASSERT_TRUE(engine::SceneManager::LoadScene("Extra", engine::LoadSceneMode::Additive)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestartEngine();
        if (c.prepare) {
            c.prepare();
        }
        // Asked twice so that the second call meets the remembered miss. No frame runs between the
        // change and the next Instance(), so the miss has to be dropped by the change itself.
        ASSERT_EQ(ScoreBoard::Instance(), nullptr);
        ASSERT_EQ(ScoreBoard::Instance(), nullptr);
        c.appear();
        ScoreBoard* found = ScoreBoard::Instance();
        ASSERT_NE(found, nullptr);
        EXPECT_TRUE(found->gameObject->activeInHierarchy());
        EXPECT_TRUE(ScoreBoard::wasUsed);
    }
}

TEST_F(SingletonTest, AKnownManagerStaysKnownUntilDestroyedAndThenTheNextOneIsFound) {
    auto* first = engine::GameObject::Create("First")->AddComponent<ScoreBoard>();
    auto* second = engine::GameObject::Create("Second")->AddComponent<ScoreBoard>();
    // With two live boards the search settles on the first one created, and the checks below rely
    // on that.
    ASSERT_EQ(ScoreBoard::Instance(), first);
    // A live manager stays the known one while its object is inactive.
    first->gameObject->SetActive(false);
    EXPECT_EQ(ScoreBoard::Instance(), first);
    // Gone: the search finds the other one, although nothing new appeared since.
    engine::Object::DestroyImmediate(first->gameObject);
    EXPECT_EQ(ScoreBoard::Instance(), second);
    engine::Object::DestroyImmediate(second->gameObject);
    EXPECT_EQ(ScoreBoard::Instance(), nullptr);
    EXPECT_TRUE(ScoreBoard::IsNull());
}

// Here the engine restarts in the middle of the test, with a miss fresh in memory: the board made
// afterwards must still be found.
TEST_F(SingletonTest, AMissInOneEngineIsNotKeptByTheNext) {
    ASSERT_EQ(ScoreBoard::Instance(), nullptr);
    RestartEngine();
    engine::GameObject::Create("Board")->AddComponent<ScoreBoard>();
    EXPECT_NE(ScoreBoard::Instance(), nullptr);
}

} // namespace
} // namespace quillory
