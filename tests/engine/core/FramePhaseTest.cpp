// Which components the frame calls in each phase, in what order, and how changes made during a
// phase show: the frame keeps per-phase lists instead of walking every component.
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "tests/engine/core/Journal.h"
#include "tests/support/EngineFixture.h"

#include <algorithm>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace engine;
using core_tests::Journal;
using core_tests::Note;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

class Idle : public Component {};

class Updater : public Component {
public:
    void Update() override { Note(gameObject->name + ".Update"); }
};

// Inherits its Update from a game base class.
class DerivedUpdater : public Updater {};

// The override is private, which does not stop the virtual call made through Component. The hook
// check has to notice it although the member cannot be named from outside the class.
class PrivateLate : public Component {
    void LateUpdate() override { Note(gameObject->name + ".LateUpdate"); }
};

class ProtectedFixed : public Component {
protected:
    void FixedUpdate() override { Note(gameObject->name + ".FixedUpdate"); }
};

// Hides Update with an overload: the check cannot tell, so it must count as used.
class Overloaded : public Component {
public:
    void Update(int) {}
};

// The using-declaration names Component's own Update again without overriding it, so the type must
// count as using no hook.
class Reexported : public Component {
public:
    using Component::Update;
};

class Registered : public Component {
public:
    void Update() override { Note(gameObject->name + ".Update"); }
};
ENGINE_COMPONENT(Registered);

// A needless yes, as for Overloaded, costs a call to the inherited hook, while a wrong no would
// leave a real override uncalled; uncertain cases therefore have to count as used.
TEST(FrameHooksTest, ATypeUsesExactlyTheHooksItOrABaseOverrides) {
    using detail::FrameHooksOf;
    EXPECT_EQ(FrameHooksOf<Idle>(), 0);
    EXPECT_EQ(FrameHooksOf<Reexported>(), 0);
    EXPECT_EQ(FrameHooksOf<Updater>(), detail::kUpdateHook);
    EXPECT_EQ(FrameHooksOf<DerivedUpdater>(), detail::kUpdateHook);
    EXPECT_EQ(FrameHooksOf<PrivateLate>(), detail::kLateUpdateHook);
    EXPECT_EQ(FrameHooksOf<ProtectedFixed>(), detail::kFixedUpdateHook);
    EXPECT_EQ(FrameHooksOf<Overloaded>(), detail::kUpdateHook);
}

// Runs a test-given action from one of its hooks, once.
class Actor : public Component {
public:
    std::function<void()> onUpdate;
    std::function<void()> onLateUpdate;
    void Update() override {
        Note(gameObject->name + ".Update");
        // Emptied before it is called, so the action runs in one frame alone. The callable then
        // sits in a local variable, which keeps it alive even when the action destroys this very
        // component.
        if (auto act = std::exchange(onUpdate, nullptr)) {
            act();
        }
    }
    void LateUpdate() override {
        if (auto act = std::exchange(onLateUpdate, nullptr)) {
            act();
        }
    }
};

// Notes each hook it overrides under its object's name. Two probes on one object write the same
// text, so a repeated entry within a frame stands for a second component, not a second call.
class Probe : public Component {
public:
    void Awake() override { Note(gameObject->name + ".Awake"); }
    void OnEnable() override { Note(gameObject->name + ".OnEnable"); }
    void Start() override { Note(gameObject->name + ".Start"); }
    void Update() override { Note(gameObject->name + ".Update"); }
    void LateUpdate() override { Note(gameObject->name + ".LateUpdate"); }
    void OnDisable() override { Note(gameObject->name + ".OnDisable"); }
    void OnDestroy() override { Note(gameObject->name + ".OnDestroy"); }
};

class FramePhaseTest : public testing_support::EngineFixture {
protected:
    FramePhaseTest() { Journal().clear(); }

    // Started and quiet, so a test's journal holds only the frame it looks at.
    void Settle() {
        StepFrames(2);
        Journal().clear();
    }
};

// Hooks must be known whichever way a component comes about: added in code, read from scene JSON,
// or cloned from either. A way that lost them would show as an entry absent from the journal.
TEST_F(FramePhaseTest, EveryWayOfMakingAComponentKnowsItsHooks) {
    GameObject* added = GameObject::Create("Added");
    added->AddComponent<DerivedUpdater>();
    added->AddComponent<PrivateLate>();
    ASSERT_TRUE(LoadSceneJson("Authored", R"({"objects": [ {"name": "Authored", "components": [
        {"type": "Registered"} ]} ]})",
                              LoadSceneMode::Additive));
    Object::Instantiate(added);
    Object::Instantiate(GameObject::Find("Authored"));
    Settle();
    Engine().Step();
    EXPECT_THAT(Journal(),
                ElementsAre("Added.Update", "Authored.Update", "Added(Clone).Update",
                            "Authored(Clone).Update", "Added.LateUpdate", "Added(Clone).LateUpdate"));
}

// Order of adding is not enough: the probe on First is added after Second's updater, yet both of
// First's updating components run before those of later objects. Destroying Second must not let
// Fourth take its place ahead of Third.
TEST_F(FramePhaseTest, OrderIsObjectsInCreationOrderThenEachObjectsComponents) {
    GameObject* first = GameObject::Create("First");
    first->AddComponent<Updater>();
    GameObject* second = GameObject::Create("Second");
    second->AddComponent<Updater>();
    // Added last, but its object came first.
    first->AddComponent<Idle>();
    first->AddComponent<Probe>();
    GameObject* third = GameObject::Create("Third");
    third->AddComponent<Probe>();
    Object::DestroyImmediate(second);
    GameObject* fourth = GameObject::Create("Fourth");
    fourth->AddComponent<Updater>();
    Settle();
    Engine().Step();
    EXPECT_THAT(Journal(), ElementsAre("First.Update", "First.Update", "Third.Update", "Fourth.Update",
                                       "First.LateUpdate", "Third.LateUpdate"));
}

// Looks the object up at each call, since the cases below are built before their scene exists and
// the engine restarts between them. The object must exist: the result of Find is used unchecked.
Probe* Later() {
    return GameObject::Find("Later")->GetComponent<Probe>();
}
Probe* Earlier() {
    return GameObject::Find("Earlier")->GetComponent<Probe>();
}

// What an Update that changes the world does to the rest of that frame's phases, and to the next.
// The scene is Earlier (a probe), Actor, then whatever the case adds.
TEST_F(FramePhaseTest, ChangesDuringUpdateShowAsTheyWouldWithASnapshotOfThePhase) {
    // frame is the journal of the frame in which act runs and next that of the frame after it, so
    // a case shows both the immediate and the lasting effect. A null setup or before is skipped.
    struct Case {
        const char* name;
        std::function<void()> setup;  // before the scene settles
        std::function<void()> before; // after it settled, before the frame
        std::function<void(Actor*)> act;
        std::vector<std::string> frame;
        std::vector<std::string> next;
    };
    auto makeLater = [] { GameObject::Create("Later")->AddComponent<Probe>(); };
    // Two rules explain the lists. Within a phase a started component is called if it is enabled
    // when its turn comes: Earlier, enabled by Actor, has missed its Update but still gets its
    // LateUpdate. Starts run at the beginning of a frame, so a Later that has not started gets
    // OnEnable at once, then neither Update nor LateUpdate until the next frame has noted
    // Later.Start.
    const std::vector<Case> cases = {
        {"enabling a later, started component updates it in this frame",
         makeLater,
         [] { Later()->enabled = false; },
         [](Actor*) { Later()->enabled = true; },
         {"Earlier.Update", "Actor.Update", "Later.OnEnable", "Later.Update", "Earlier.LateUpdate",
          "Later.LateUpdate"},
         {"Earlier.Update", "Actor.Update", "Later.Update", "Earlier.LateUpdate", "Later.LateUpdate"}},
        {"enabling a component that never started starts it in the next frame",
         [] { GameObject::Create("Later")->AddComponent<Probe>()->enabled = false; },
         nullptr,
         [](Actor*) { Later()->enabled = true; },
         {"Earlier.Update", "Actor.Update", "Later.OnEnable", "Earlier.LateUpdate"},
         {"Later.Start", "Earlier.Update", "Actor.Update", "Later.Update", "Earlier.LateUpdate",
          "Later.LateUpdate"}},
        {"enabling an earlier component waits for the next frame's Update",
         nullptr,
         [] { Earlier()->enabled = false; },
         [](Actor*) { Earlier()->enabled = true; },
         {"Actor.Update", "Earlier.OnEnable", "Earlier.LateUpdate"},
         {"Earlier.Update", "Actor.Update", "Earlier.LateUpdate"}},
        {"disabling a later component skips it at once",
         makeLater,
         nullptr,
         [](Actor*) { Later()->enabled = false; },
         {"Earlier.Update", "Actor.Update", "Later.OnDisable", "Earlier.LateUpdate"},
         {"Earlier.Update", "Actor.Update", "Earlier.LateUpdate"}},
        {"destroying a later component now skips it",
         makeLater,
         nullptr,
         [](Actor*) { Object::DestroyImmediate(Later()); },
         {"Earlier.Update", "Actor.Update", "Later.OnDisable", "Later.OnDestroy", "Earlier.LateUpdate"},
         {"Earlier.Update", "Actor.Update", "Earlier.LateUpdate"}},
        {"destroying an earlier object now takes it out of LateUpdate",
         nullptr,
         nullptr,
         [](Actor*) { Object::DestroyImmediate(GameObject::Find("Earlier")); },
         {"Earlier.Update", "Actor.Update", "Earlier.OnDisable", "Earlier.OnDestroy"},
         {"Actor.Update"}},
        {"destroying itself now lets the components after it run",
         makeLater,
         nullptr,
         [](Actor* actor) { Object::DestroyImmediate(actor); },
         {"Earlier.Update", "Actor.Update", "Later.Update", "Earlier.LateUpdate", "Later.LateUpdate"},
         {"Earlier.Update", "Later.Update", "Earlier.LateUpdate", "Later.LateUpdate"}},
        {"a component added to an earlier object starts in the next frame, in its object's place",
         nullptr,
         nullptr,
         [](Actor*) { GameObject::Find("Earlier")->AddComponent<Probe>(); },
         {"Earlier.Update", "Actor.Update", "Earlier.Awake", "Earlier.OnEnable", "Earlier.LateUpdate"},
         {"Earlier.Start", "Earlier.Update", "Earlier.Update", "Actor.Update", "Earlier.LateUpdate",
          "Earlier.LateUpdate"}},
        {"an object made and destroyed within one Update leaves no trace",
         nullptr,
         nullptr,
         [](Actor*) {
             // Creation, waking and destruction all happen inside Actor's Update, so Brief notes
             // four hooks but no Start or Update in either frame.
             GameObject* brief = GameObject::Create("Brief");
             brief->AddComponent<Probe>();
             Object::DestroyImmediate(brief);
         },
         {"Earlier.Update", "Actor.Update", "Brief.Awake", "Brief.OnEnable", "Brief.OnDisable",
          "Brief.OnDestroy", "Earlier.LateUpdate"},
         {"Earlier.Update", "Actor.Update", "Earlier.LateUpdate"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestartEngine();
        Journal().clear();
        GameObject::Create("Earlier")->AddComponent<Probe>();
        auto* actor = GameObject::Create("Actor")->AddComponent<Actor>();
        if (c.setup) {
            c.setup();
        }
        // A component disabled in setup has not started when these frames have run, while one
        // disabled in before has; the first two cases differ by just that.
        Settle();
        if (c.before) {
            c.before();
        }
        Journal().clear();
        actor->onUpdate = [act = c.act, actor] { act(actor); };
        Engine().Step();
        EXPECT_THAT(Journal(), ElementsAreArray(c.frame));
        Journal().clear();
        Engine().Step();
        EXPECT_THAT(Journal(), ElementsAreArray(c.next));
    }
}

// The new object wakes during the call, but has not started and so gets no LateUpdate in the phase
// that made it. In the next frame its Start precedes even Actor.Update, though its own Update
// follows it by creation order.
TEST_F(FramePhaseTest, ObjectCreatedDuringLateUpdateWakesAtOnceAndJoinsTheNextFrame) {
    auto* actor = GameObject::Create("Actor")->AddComponent<Actor>();
    Settle();
    actor->onLateUpdate = [] { GameObject::Create("Late")->AddComponent<Probe>(); };
    Engine().Step();
    EXPECT_THAT(Journal(), ElementsAre("Actor.Update", "Late.Awake", "Late.OnEnable"));
    Journal().clear();
    Engine().Step();
    EXPECT_THAT(Journal(), ElementsAre("Late.Start", "Actor.Update", "Late.Update", "Late.LateUpdate"));
}

class Thrower : public Component {
public:
    void FixedUpdate() override { throw std::runtime_error("fixed"); }
    // An int is no std::exception, so containing it takes a handler for other types, and it
    // carries no message to log.
    void Update() override { throw 42; }
    void LateUpdate() override { throw std::runtime_error("late"); }
};

// Bad is created before Good, so in each phase they share it throws ahead of Good's turn. The
// capture starts before Settle, so messages from those frames count too.
TEST_F(FramePhaseTest, AThrowingHookIsContainedInEveryPhase) {
    LogCapture log;
    GameObject::Create("Bad")->AddComponent<Thrower>();
    GameObject::Create("Good")->AddComponent<Probe>();
    Settle();
    StepFrames(3);
    EXPECT_TRUE(log.Contains("FixedUpdate of \"Bad\" threw: fixed"));
    EXPECT_TRUE(log.Contains("Update of \"Bad\" threw"));
    EXPECT_TRUE(log.Contains("LateUpdate of \"Bad\" threw: late"));
    // Settle emptied the journal, so 3 is one call for each of the three frames above; an
    // exception that ended the phase early would lose some.
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "Good.Update"), 3);
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "Good.LateUpdate"), 3);
}

TEST_F(FramePhaseTest, HooksAddedOrRemovedWhileTheirPhaseRunsTakeEffectSafely) {
    int later = 0;
    int self = 0;
    int added = 0;
    int laterId = 0;
    int selfId = 0;
    selfId = Engine().AddHook(EnginePhase::Render, [&] {
        ++self;
        // Removing the hook that is running, and one still to come in this pass.
        Engine().RemoveHook(selfId);
        // The running hook has already been removed here but still uses its captures, so the
        // engine has to keep the callable alive until it returns.
        Engine().RemoveHook(laterId);
        Engine().AddHook(EnginePhase::Render, [&] { ++added; });
    });
    laterId = Engine().AddHook(EnginePhase::Render, [&] { ++later; });
    Engine().Step();
    EXPECT_EQ(self, 1);
    EXPECT_EQ(later, 0);
    EXPECT_EQ(added, 0);
    StepFrames(2);
    EXPECT_EQ(self, 1);
    // The first hook ran once and so added one hook. That one sat out the frame it was added in
    // and ran in the two frames after, hence 2.
    EXPECT_EQ(added, 2);
}

} // namespace
