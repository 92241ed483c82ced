/*
 * Checks when the engine calls component hooks, how activity and destruction spread through an
 * object tree, and how finders, clocks, quitting and restarts behave. Small test components write
 * a line to one shared journal from inside their hooks, and the tests compare that record, in
 * order, with the expected one. Tests drive the engine through Step, StepFrames or Run, or call
 * object methods directly where the effect must come at once. The journal outlives each engine, so
 * it is cleared before a test and often again after setup, to leave only the lines under test.
 * Many expected lists depend on the frame number, because frames run at 60 a second and fixed
 * steps at 50.
 */
#include "engine/core/Application.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "tests/engine/core/Journal.h"
#include "tests/support/EngineFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace engine;
using core_tests::Journal;
using core_tests::Note;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// Notes every hook with the object's name.
class Probe : public Component {
public:
    // Reads the name at the time of each call, so the owning object must still be reachable in
    // OnDisable and OnDestroy.
    std::string Tag() const { return gameObject->name; }
    void Awake() override { Note(Tag() + ".Awake"); }
    void OnEnable() override { Note(Tag() + ".OnEnable"); }
    void Start() override { Note(Tag() + ".Start"); }
    void FixedUpdate() override { Note(Tag() + ".FixedUpdate"); }
    void Update() override { Note(Tag() + ".Update"); }
    void LateUpdate() override { Note(Tag() + ".LateUpdate"); }
    void OnDisable() override { Note(Tag() + ".OnDisable"); }
    void OnDestroy() override { Note(Tag() + ".OnDestroy"); }
};

// Returns copies of the journal lines that end in the suffix, in journal order. "Update" would
// also match "A.LateUpdate" and "A.FixedUpdate", so a caller that wants the plain hook passes
// ".Update". The size test comes first because the subtraction would wrap round for a line shorter
// than the suffix, and compare would then throw.
std::vector<std::string> Only(const std::string& suffix) {
    std::vector<std::string> out;
    for (const auto& line : Journal()) {
        if (line.size() >= suffix.size() &&
            line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0) {
            out.push_back(line);
        }
    }
    return out;
}

class LifecycleTest : public testing_support::EngineFixture {
protected:
    // Runs after the base fixture is built, so lines left by an earlier test or written during
    // setup are gone before the body starts.
    LifecycleTest() { Journal().clear(); }
};

TEST_F(LifecycleTest, AddComponentOnActiveObjectAwakesAndEnablesAtOnceAndStartsBeforeFirstUpdate) {
    GameObject* go = GameObject::Create("A");
    go->AddComponent<Probe>();
    // Both calls happen inside AddComponent, before any frame has run.
    EXPECT_THAT(Journal(), ElementsAre("A.Awake", "A.OnEnable"));
    Journal().clear();
    // Frame 2 is at 0.033 s and has passed the 0.02 s mark, which gives the single FixedUpdate in
    // the list. Start appears once, in frame 1.
    Engine().Step();
    Engine().Step();
    // 60 fps against 50 fixed steps a second: the first frame has no fixed step.
    EXPECT_THAT(Journal(), ElementsAre("A.Start", "A.Update", "A.LateUpdate", "A.FixedUpdate", "A.Update",
                                       "A.LateUpdate"));
}

TEST_F(LifecycleTest, InactiveObjectAwakesOnFirstActivationOnly) {
    GameObject* go = GameObject::Create("A");
    go->SetActive(false);
    go->AddComponent<Probe>();
    // Besides showing that nothing is called while inactive, these frames move the clock on, so
    // the Step below is frame 3 and contains a fixed step.
    StepFrames(2);
    EXPECT_TRUE(Journal().empty());
    go->SetActive(true);
    EXPECT_THAT(Journal(), ElementsAre("A.Awake", "A.OnEnable"));
    // Switching off and on before any frame repeats OnDisable and OnEnable but not Awake. The
    // pending Start still comes just once, ahead of FixedUpdate as well as Update.
    go->SetActive(false);
    go->SetActive(true);
    Engine().Step();
    EXPECT_THAT(Journal(), ElementsAre("A.Awake", "A.OnEnable", "A.OnDisable", "A.OnEnable", "A.Start",
                                       "A.FixedUpdate", "A.Update", "A.LateUpdate"));
}

TEST_F(LifecycleTest, SetActiveCascadesOnlyToComponentsWhoseActivityChanges) {
    GameObject* root = GameObject::Create("Root");
    GameObject* child = GameObject::Create("Child");
    GameObject* grandchild = GameObject::Create("Grand");
    child->transform->SetParent(root->transform);
    grandchild->transform->SetParent(child->transform);
    root->AddComponent<Probe>();
    child->AddComponent<Probe>();
    grandchild->AddComponent<Probe>();
    // Inactive in its own right, so switching the root changes nothing for it and its probe must
    // stay silent in both directions.
    grandchild->SetActive(false);
    Journal().clear();

    root->SetActive(false);
    EXPECT_THAT(Journal(), ElementsAre("Root.OnDisable", "Child.OnDisable"));
    // activeInHierarchy takes the ancestors into account, while activeSelf keeps the object's own
    // setting; that setting is what lets the child come back with its root.
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());
    Journal().clear();

    root->SetActive(true);
    EXPECT_THAT(Journal(), ElementsAre("Root.OnEnable", "Child.OnEnable"));
    Journal().clear();
    // Only OnEnable follows, since the probe already had its Awake when it was added to a then
    // active object.
    grandchild->SetActive(true);
    EXPECT_THAT(Journal(), ElementsAre("Grand.OnEnable"));
}

TEST_F(LifecycleTest, DisabledComponentAwakesButGetsNoEnableStartOrUpdate) {
    GameObject* go = GameObject::Create("A");
    // Made inactive first so that the component can be disabled before its Awake; on an active
    // object AddComponent would already have called OnEnable.
    go->SetActive(false);
    auto* probe = go->AddComponent<Probe>();
    probe->enabled = false;
    go->SetActive(true);
    StepFrames(2);
    EXPECT_THAT(Journal(), ElementsAre("A.Awake"));
    Journal().clear();
    probe->enabled = true;
    // Assigning the value it already has must not call OnEnable a second time.
    probe->enabled = true;
    Engine().Step();
    EXPECT_THAT(Journal(), ElementsAre("A.OnEnable", "A.Start", "A.FixedUpdate", "A.Update", "A.LateUpdate"));
    EXPECT_TRUE(probe->enabled);
}

TEST_F(LifecycleTest, ComponentDisabledBeforeItsStartWaitsForTheNextEnable) {
    auto* probe = GameObject::Create("A")->AddComponent<Probe>();
    // OnDisable comes at once, and the Start that was due in the next frame is held back until the
    // component is enabled again.
    probe->enabled = false;
    StepFrames(2);
    EXPECT_THAT(Journal(), ElementsAre("A.Awake", "A.OnEnable", "A.OnDisable"));
    Journal().clear();
    probe->enabled = true;
    Engine().Step();
    EXPECT_THAT(Only("Start"), ElementsAre("A.Start"));
}

TEST_F(LifecycleTest, ReparentingUnderInactiveParentDisables) {
    GameObject* parent = GameObject::Create("P");
    parent->SetActive(false);
    GameObject* go = GameObject::Create("A");
    go->AddComponent<Probe>();
    Journal().clear();
    // Activity is worked out again inside SetParent, so the hook is called without a frame. The
    // object's own active setting is not touched, which is why detaching it below enables it
    // again.
    go->transform->SetParent(parent->transform);
    EXPECT_THAT(Journal(), ElementsAre("A.OnDisable"));
    go->transform->SetParent(nullptr);
    EXPECT_THAT(Journal(), ElementsAre("A.OnDisable", "A.OnEnable"));
}

// Spawns an object from its Update; the spawn must start next frame, not update this one.
class Spawner : public Component {
public:
    void Update() override {
        // Spawns once only; a new object every frame would add lines to the exact lists the test
        // compares.
        if (!spawned) {
            spawned = true;
            GameObject* go = GameObject::Create("Spawned");
            go->AddComponent<Probe>();
        }
    }
    bool spawned = false;
};

TEST_F(LifecycleTest, ObjectCreatedDuringUpdateAwakesAtOnceAndStartsBeforeItsFirstUpdate) {
    GameObject::Create("S")->AddComponent<Spawner>();
    Engine().Step();
    // The new object gets nothing more from the frame it was made in, not even LateUpdate,
    // although that phase comes after the Update that created it.
    EXPECT_THAT(Journal(), ElementsAre("Spawned.Awake", "Spawned.OnEnable"));
    Engine().Step();
    EXPECT_THAT(Only("Start"), ElementsAre("Spawned.Start"));
    std::vector<std::string> expected = {"Spawned.Awake",       "Spawned.OnEnable", "Spawned.Start",
                                         "Spawned.FixedUpdate", "Spawned.Update",   "Spawned.LateUpdate"};
    EXPECT_THAT(Journal(), ElementsAreArray(expected));
}

// Records the frame phases, including the hooks other modules add.
class PhaseProbe : public Component {
public:
    void FixedUpdate() override { Note("FixedUpdate"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void Start() override { StartCoroutine(Waits()); }
    // Each note is written after the wait returns, so its place in the journal marks the point in
    // the frame where the engine resumes such routines. The two probes below work the same way for
    // their own kinds of wait.
    Routine Waits() {
        for (;;) {
            co_await WaitForEndOfFrame{};
            Note("EndOfFrame");
        }
    }
};

class NextFrameProbe : public Component {
public:
    void Start() override { StartCoroutine(Loop()); }
    Routine Loop() {
        for (;;) {
            co_yield nullptr;
            Note("NextFrame");
        }
    }
};

class FixedProbe : public Component {
public:
    void Start() override { StartCoroutine(Loop()); }
    Routine Loop() {
        for (;;) {
            co_await WaitForFixedUpdate{};
            Note("WaitForFixedUpdate");
        }
    }
};

class DestroyProbe : public Component {
public:
    void OnDestroy() override { Note("OnDestroy"); }
};

TEST_F(LifecycleTest, FramePhasesRunInOrder) {
    Engine().AddHook(EnginePhase::Input, [] { Note("Input"); });
    Engine().AddHook(EnginePhase::PhysicsStep, [] { Note("PhysicsStep"); });
    Engine().AddHook(EnginePhase::Contacts, [] { Note("Contacts"); });
    Engine().AddHook(EnginePhase::Animation, [] { Note("Animation"); });
    Engine().AddHook(EnginePhase::Render, [] { Note("Render"); });
    Engine().AddHook(EnginePhase::Audio, [] { Note("Audio"); });
    Engine().AddHook(EnginePhase::FrameEnd, [] { Note("FrameEnd"); });
    GameObject* go = GameObject::Create("A");
    go->AddComponent<PhaseProbe>();
    go->AddComponent<NextFrameProbe>();
    go->AddComponent<FixedProbe>();
    // Two frames let the routines start and settle into their waits, so that the recorded frame
    // shows each of them resuming once.
    StepFrames(2);
    // Created and marked for destruction just before the recorded frame, so that its OnDestroy
    // shows where in the frame pending destroys are carried out.
    GameObject::Create("Doomed")->AddComponent<DestroyProbe>();
    Object::Destroy(GameObject::Find("Doomed"));
    // Frame 3 at 60 fps is at 0.05 s: the fixed clock (0.02) steps once to catch up.
    Journal().clear();
    Engine().Step();
    // Fixed-step work comes before Update. Routines waiting for the next frame resume between
    // Update and Animation, and LateUpdate follows Animation, so it sees the animated result.
    // Pending destroys run after the end-of-frame routines and before the FrameEnd hooks.
    EXPECT_THAT(Journal(), ElementsAre("Input", "FixedUpdate", "PhysicsStep", "Contacts",
                                       "WaitForFixedUpdate", "Update", "NextFrame", "Animation", "LateUpdate",
                                       "Render", "Audio", "EndOfFrame", "OnDestroy", "FrameEnd"));
}

TEST_F(LifecycleTest, FixedStepsFollowTheScaledClock) {
    struct Case {
        float timeScale;
        int frames;
        int fixedSteps;
    };
    // 60 frames at 1/60 s: one second; 50 fixed steps of 0.02 s, fewer when time runs slower.
    for (Case c : {Case{1.0f, 60, 50}, Case{0.5f, 60, 25}, Case{0.0f, 60, 0}, Case{2.0f, 30, 50}}) {
        // Each case needs clocks and a frame count that begin at zero. The restart also puts
        // timeScale back to 1, so the scale has to be set after it.
        RestartEngine();
        Time::timeScale = c.timeScale;
        int steps = 0;
        Engine().AddHook(EnginePhase::PhysicsStep, [&steps] { ++steps; });
        StepFrames(c.frames);
        // At scale 0.5, 60 frames cover 0.5 scaled seconds, and 0.5 / 0.02 gives 25 steps. At
        // scale 2, 30 frames already cover a full second, hence 50. At scale 0 the scaled clock
        // stands still and no step falls due.
        EXPECT_EQ(steps, c.fixedSteps) << "timeScale " << c.timeScale;
        // The real and unscaled clocks count frames alone, so they agree in every case, while
        // Time::time is multiplied by the scale.
        EXPECT_NEAR(Time::realtimeSinceStartup, c.frames / 60.0f, 1e-4f);
        EXPECT_NEAR(Time::unscaledTime, c.frames / 60.0f, 1e-4f);
        EXPECT_NEAR(Time::time, c.frames / 60.0f * c.timeScale, 1e-4f);
        EXPECT_EQ(Time::frameCount, c.frames);
    }
}

class FixedDeltaReader : public Component {
public:
    // Keeps the value from inside the fixed step apart from the one Update reads, as the same
    // static yields both.
    void FixedUpdate() override { seen = Time::deltaTime; }
    void Update() override { inUpdate = Time::deltaTime; }
    float seen = 0.0f;
    float inUpdate = 0.0f;
};

TEST_F(LifecycleTest, DeltaTimeReadsTheFixedStepInsideFixedUpdate) {
    auto* reader = GameObject::Create("A")->AddComponent<FixedDeltaReader>();
    Time::timeScale = 0.5f;
    // Ten frames at half speed make about 0.083 scaled seconds, enough for four fixed steps, so
    // the fixed reading has been taken.
    StepFrames(10);
    // The scale changes how often fixed steps come, not their length: 0.02 here, against 0.5 / 60,
    // about 0.0083, in Update.
    EXPECT_FLOAT_EQ(reader->seen, 0.02f);
    EXPECT_NEAR(reader->inUpdate, 0.5f / 60.0f, 1e-6f);
}

class Thrower : public Component {
public:
    void Update() override { throw std::runtime_error("boom"); }
};

TEST_F(LifecycleTest, ExceptionInAHookIsLoggedAndTheFrameGoesOn) {
    // Has to exist before the frame runs in order to catch the message.
    LogCapture log;
    GameObject::Create("Bad")->AddComponent<Thrower>();
    GameObject::Create("Good")->AddComponent<Probe>();
    Journal().clear();
    Engine().Step();
    EXPECT_TRUE(log.Contains("Update of \"Bad\" threw: boom"));
    // The dot keeps "Good.LateUpdate" out of the result. The other object's Update still ran in
    // the same frame as the throw.
    EXPECT_THAT(Only(".Update"), ElementsAre("Good.Update"));
}

// --- Handles and destroys ---

TEST_F(LifecycleTest, DestroyTakesEffectAtTheEndOfTheFrame) {
    GameObject* go = GameObject::Create("A");
    auto* probe = go->AddComponent<Probe>();
    // A Ref turns null once its object is gone; the raw pointers go and probe must not be used
    // after the Step below.
    Ref<GameObject> ref = go;
    Ref<Probe> probeRef = probe;
    Journal().clear();
    Object::Destroy(go);
    // Marked: no longer found, but alive until the frame ends.
    EXPECT_EQ(GameObject::Find("A"), nullptr);
    EXPECT_EQ(Object::FindObjectOfType<Probe>(), nullptr);
    EXPECT_TRUE(ref);
    Engine().Step();
    EXPECT_EQ(ref, nullptr);
    EXPECT_FALSE(probeRef);
    EXPECT_EQ(probeRef.Get(), nullptr);
    // A marked object still lives through its last frame: its first Start, Update and LateUpdate
    // are called before OnDisable and OnDestroy. There is no FixedUpdate because this is frame 1.
    EXPECT_THAT(Journal(), ElementsAre("A.Start", "A.Update", "A.LateUpdate", "A.OnDisable", "A.OnDestroy"));
}

TEST_F(LifecycleTest, DestroyImmediateTakesChildrenAndComponentsAtOnce) {
    GameObject* root = GameObject::Create("Root");
    GameObject* child = GameObject::Create("Child");
    child->transform->SetParent(root->transform);
    root->AddComponent<Probe>();
    child->AddComponent<Probe>();
    Ref<GameObject> childRef = child;
    Ref<Transform> rootTransform = root->transform;
    Journal().clear();
    Object::DestroyImmediate(root);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(rootTransform);
    // The whole tree is disabled before anything in it is destroyed, parent first in both passes,
    // so no OnDestroy runs while another probe of the tree is still enabled.
    EXPECT_THAT(Journal(),
                ElementsAre("Root.OnDisable", "Child.OnDisable", "Root.OnDestroy", "Child.OnDestroy"));
    EXPECT_TRUE(Object::FindObjectsOfType<Probe>(true).empty());
    // Shows that the scene's list of roots has let go of the object too.
    EXPECT_EQ(SceneManager::GetActiveScene().rootCount(), 0);
}

TEST_F(LifecycleTest, DestroyingAComponentLeavesItsObject) {
    GameObject* go = GameObject::Create("A");
    auto* probe = go->AddComponent<Probe>();
    Ref<Probe> ref = probe;
    Journal().clear();
    Object::Destroy(probe);
    // The mark hides the component from finders at once, though it exists until the end of the
    // frame.
    EXPECT_EQ(Object::FindObjectOfType<Probe>(), nullptr);
    Engine().Step();
    EXPECT_FALSE(ref);
    EXPECT_EQ(go->GetComponent<Probe>(), nullptr);
    EXPECT_EQ(GameObject::Find("A"), go);
    EXPECT_THAT(Only("OnDestroy"), ElementsAre("A.OnDestroy"));
}

TEST_F(LifecycleTest, DelayedDestroyWaitsForScaledSeconds) {
    GameObject* go = GameObject::Create("A");
    Ref<GameObject> ref = go;
    Object::Destroy(go, 0.5f);
    // 29 frames come to 0.483 s, just short of the delay, and the 30th reaches 0.5 s. Until then
    // the object is not marked, so Find still returns it, unlike after a Destroy without delay.
    StepFrames(29);
    EXPECT_TRUE(ref);
    EXPECT_EQ(GameObject::Find("A"), go);
    StepFrames(1);
    EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, DestroyingTheTransformIsRefused) {
    LogCapture log;
    GameObject* go = GameObject::Create("A");
    // The request is logged and dropped; the object stays with its transform and can still be
    // found.
    Object::DestroyImmediate(go->transform);
    EXPECT_TRUE(log.Contains("not allowed"));
    EXPECT_EQ(GameObject::Find("A"), go);
}

class SelfDestroyer : public Component {
public:
    void Update() override {
        // The component goes together with its object while its own Update is on the stack, so the
        // engine has to keep its memory until the hook returns.
        DestroyImmediate(gameObject);
        // Still safe to touch our own members after the object went.
        ++updates;
        Note(std::to_string(updates));
    }
    int updates = 0;
};

TEST_F(LifecycleTest, DestroyImmediateOfOwnObjectInsideUpdateIsSafe) {
    Ref<GameObject> ref = GameObject::Create("A");
    ref->AddComponent<SelfDestroyer>();
    Engine().Step();
    // A second frame proves that the destroyed component is not called again: the journal still
    // holds only "1".
    Engine().Step();
    EXPECT_FALSE(ref);
    EXPECT_THAT(Journal(), ElementsAre("1"));
}

TEST_F(LifecycleTest, FindersSkipInactiveUnlessAskedAndFollowTags) {
    GameObject* a = GameObject::Create("A");
    GameObject* b = GameObject::Create("B");
    a->tag = "Player";
    b->tag = "Player";
    a->AddComponent<Probe>();
    b->AddComponent<Probe>();
    a->SetActive(false);
    // Both probes exist, but a's object is inactive, so the plain search passes over it and gives
    // b. With inactive ones included, a comes back, which was created first.
    EXPECT_EQ(Object::FindObjectOfType<Probe>()->gameObject, b);
    EXPECT_EQ(Object::FindObjectOfType<Probe>(true)->gameObject, a);
    EXPECT_EQ(Object::FindObjectsOfType<Probe>().size(), 1u);
    EXPECT_EQ(Object::FindObjectsOfType<Probe>(true).size(), 2u);
    // Tag searches have no such switch here and leave out the inactive object, although both carry
    // the tag.
    EXPECT_EQ(GameObject::FindWithTag("Player"), b);
    EXPECT_THAT(GameObject::FindGameObjectsWithTag("Player"), ElementsAre(b));
    EXPECT_EQ(GameObject::Find("A"), nullptr);
    EXPECT_TRUE(b->CompareTag("Player"));
    EXPECT_EQ(a->tag == "Player", true);
}

TEST_F(LifecycleTest, GetComponentFamilyWalksTheHierarchy) {
    GameObject* root = GameObject::Create("Root");
    GameObject* mid = GameObject::Create("Mid");
    GameObject* leaf = GameObject::Create("Leaf");
    mid->transform->SetParent(root->transform);
    leaf->transform->SetParent(mid->transform);
    auto* leafProbe = leaf->AddComponent<Probe>();
    auto* rootProbe = root->AddComponent<Probe>();
    // The search begins with the object itself, so the root's own probe wins over the one on the
    // leaf. Mid has none and gets its descendant's.
    EXPECT_EQ(root->GetComponentInChildren<Probe>(), rootProbe);
    EXPECT_EQ(mid->GetComponentInChildren<Probe>(), leafProbe);
    // The upward search also begins with the object itself, then goes on to its ancestors.
    EXPECT_EQ(leaf->GetComponentInParent<Probe>(), leafProbe);
    EXPECT_EQ(mid->GetComponentInParent<Probe>(), rootProbe);
    EXPECT_EQ(root->GetComponentsInChildren<Probe>().size(), 2u);
    // Each object has a Transform, and the starting one counts: root, mid and leaf make 3.
    EXPECT_EQ(root->GetComponentsInChildren<Transform>().size(), 3u);
    mid->SetActive(false);
    // Turning mid off hides the leaf below it as well, which leaves only the root's probe.
    EXPECT_EQ(root->GetComponentsInChildren<Probe>().size(), 1u);
    EXPECT_EQ(root->GetComponentsInChildren<Probe>(true).size(), 2u);
    EXPECT_EQ(mid->GetComponentInChildren<Probe>(), nullptr);
    EXPECT_EQ(mid->GetComponentInChildren<Probe>(true), leafProbe);
    EXPECT_EQ(leaf->GetComponent<Transform>(), leaf->transform);
}

TEST_F(LifecycleTest, QuitCallsOnApplicationQuitThenStopsTheLoop) {
    class Quitter : public Component {
    public:
        void Update() override {
            // Quit returns to its caller and does not cut the frame short: the line after it runs,
            // and so does LateUpdate of frame 3, before OnApplicationQuit is called.
            if (Time::frameCount == 3) {
                Application::Quit();
                Note("after Quit");
            }
        }
        void OnApplicationQuit() override { Note("OnApplicationQuit"); }
        void LateUpdate() override { Note("LateUpdate " + std::to_string(Time::frameCount)); }
    };
    GameObject::Create("Q")->AddComponent<Quitter>();
    // The argument is far above the three frames needed, so the loop ends because of Quit;
    // frameCount below confirms it.
    Engine().Run(100);
    EXPECT_FALSE(Engine().IsRunning());
    // Once the engine has quit, Step returns false and runs no frame, so frameCount stays at 3.
    EXPECT_FALSE(Engine().Step());
    EXPECT_EQ(Time::frameCount, 3);
    EXPECT_THAT(Journal(), ElementsAre("LateUpdate 1", "LateUpdate 2", "after Quit", "LateUpdate 3",
                                       "OnApplicationQuit"));
}

TEST_F(LifecycleTest, PauseAndFocusReachActiveComponents) {
    class Listener : public Component {
    public:
        void OnApplicationPause(bool paused) override {
            Note(gameObject->name + (paused ? " paused" : " resumed"));
        }
        void OnApplicationFocus(bool focused) override {
            Note(gameObject->name + (focused ? " focus" : " blur"));
        }
    };
    GameObject::Create("On")->AddComponent<Listener>();
    GameObject* off = GameObject::Create("Off");
    off->AddComponent<Listener>();
    off->SetActive(false);
    // No frame is stepped in this test: the calls reach the components directly, in the order they
    // are sent, and the inactive object hears none of them.
    Engine().SendApplicationPause(true);
    Engine().SendApplicationFocus(false);
    EXPECT_FALSE(Application::isFocused);
    Engine().SendApplicationFocus(true);
    Engine().SendApplicationPause(false);
    EXPECT_THAT(Journal(), ElementsAre("On paused", "On blur", "On focus", "On resumed"));
}

TEST_F(LifecycleTest, EnginesOneAfterAnotherStartClean) {
    GameObject::Create("Old")->AddComponent<Probe>();
    // These settings are static and could leak into the next engine, so they are moved off their
    // starting values to show that a restart resets them.
    Time::timeScale = 0.25f;
    Application::targetFrameRate = 30;
    StepFrames(5);
    Journal().clear();
    RestartEngine();
    // The old engine's objects were destroyed through the normal path.
    EXPECT_THAT(Journal(), ElementsAre("Old.OnDisable", "Old.OnDestroy"));
    EXPECT_EQ(GameObject::Find("Old"), nullptr);
    EXPECT_EQ(Time::frameCount, 0);
    EXPECT_FLOAT_EQ(Time::timeScale, 1.0f);
    EXPECT_EQ(Application::targetFrameRate, -1);
    // The current engine must be the new one, not a pointer left over from the engine just torn
    // down.
    EXPECT_EQ(Engine::Current(), &Engine());
}

} // namespace
