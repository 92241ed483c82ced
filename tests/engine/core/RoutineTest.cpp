/*
 * Exercises routines, the engine's coroutines, by stepping real frames: when they start, on which
 * frame each kind of wait lets them go on, how they nest or await one another, and what stops
 * them. The fixture creates a Host and steps one frame, so a routine started straight from a test
 * begins in frame 1 and the expected frame numbers count from there. Routines and components
 * report through Note into a shared journal or through the host's counter, which the tests compare
 * after stepping.
 */
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/detail/RoutineScheduler.h"
#include "tests/engine/core/Journal.h"
#include "tests/support/EngineFixture.h"

#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace engine;
using core_tests::Journal;
using core_tests::Note;
using ::testing::ElementsAre;

namespace {

// A component whose routines are written by the tests: free routines that take it as a parameter.
class Host : public Component {
public:
    int counter = 0;
    bool flag = false;
    // Holds the handle of a routine started from inside another, so that the starter can await or
    // stop it in a later step.
    Coroutine other;
};

// Has no end of its own, so it notes one line per frame until something stops it. The label is
// taken by value because parameters are copied into the coroutine's frame; a reference to the
// caller's temporary string would dangle after the first wait.
Routine CountFrames(Host* host, std::string label) {
    for (;;) {
        Note(label + " " + std::to_string(Time::frameCount));
        ++host->counter;
        co_yield nullptr;
    }
}

class RoutineTest : public testing_support::EngineFixture {
protected:
    RoutineTest() {
        Journal().clear();
        host = GameObject::Create("Host")->AddComponent<Host>();
        // Brings Time::frameCount to 1. A test that starts a routine and then calls StepFrames(2)
        // therefore ends in frame 3.
        StepFrames(1);
    }
    Host* host = nullptr;
};

TEST_F(RoutineTest, StartingRunsAtOnceUpToTheFirstWait) {
    host->StartCoroutine(CountFrames(host, "tick"));
    EXPECT_THAT(Journal(), ElementsAre("tick 1"));
    StepFrames(2);
    EXPECT_THAT(Journal(), ElementsAre("tick 1", "tick 2", "tick 3"));
}

class StartsInUpdate : public Component {
public:
    void Update() override {
        // Update runs once per frame; without the guard a new Run would start each time and add
        // its own notes.
        if (!started) {
            started = true;
            StartCoroutine(Run());
        }
    }
    Routine Run() {
        Note("begin " + std::to_string(Time::frameCount));
        co_yield nullptr;
        Note("next " + std::to_string(Time::frameCount));
        // The condition already holds, so this wait does not suspend. The routine reaches the
        // zero-second wait still in frame 3, and that one does cost a frame, which gives the 4.
        co_await WaitUntil([] { return true; });
        co_await WaitForSeconds(0.0f);
        Note("after zero seconds " + std::to_string(Time::frameCount));
    }
    bool started = false;
};

TEST_F(RoutineTest, WaitsStartedDuringUpdateResumeInALaterFrame) {
    GameObject::Create("U")->AddComponent<StartsInUpdate>();
    StepFrames(4);
    EXPECT_THAT(Journal(), ElementsAre("begin 2", "next 3", "after zero seconds 4"));
}

TEST_F(RoutineTest, RoutineWithoutWaitsFinishesInsideStart) {
    // Captures nothing and takes the host as a parameter: captures live in the lambda object, not
    // in the coroutine's frame, so a capturing lambda would have to outlive its routine.
    auto body = [](Host* h) -> Routine {
        h->counter = 7;
        co_return;
    };
    Coroutine c = host->StartCoroutine(body(host));
    // A handle stays valid after its routine has ended. A refused start gives a false one, as on
    // an inactive object.
    EXPECT_TRUE(c);
    EXPECT_FALSE(c.IsRunning());
    EXPECT_EQ(host->counter, 7);
}

struct WaitCase {
    const char* name;
    // A factory rather than a finished routine, because the host exists only once the fixture has
    // been built, after the cases are listed.
    std::function<Routine(Host*)> make;
    // Frame on which the routine gets past its wait (it starts during frame 1).
    int resumesOnFrame;
    float timeScale = 1.0f;
};

// Does a single wait and then records the frame in counter. The seconds matter only to the two
// timed kinds. A kind without a case here waits for nothing, so counter gets the frame the routine
// started in.
Routine AfterWait(Host* host, RoutineWait::Kind kind, float seconds) {
    switch (kind) {
    case RoutineWait::Kind::Seconds:
        co_await WaitForSeconds(seconds);
        break;
    case RoutineWait::Kind::SecondsRealtime:
        co_await WaitForSecondsRealtime(seconds);
        break;
    case RoutineWait::Kind::NextFrame:
        co_await NextFrame{};
        break;
    case RoutineWait::Kind::EndOfFrame:
        co_await WaitForEndOfFrame{};
        break;
    case RoutineWait::Kind::FixedUpdate:
        co_await WaitForFixedUpdate{};
        break;
    default:
        break;
    }
    host->counter = Time::frameCount;
}

class RoutineWaitTest : public RoutineTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(RoutineWaitTest, ResumesOnTheExpectedFrame) {
    const WaitCase& c = GetParam();
    Time::timeScale = c.timeScale;
    // No frame has the number -1, so it marks a routine still waiting. The limit of 400 frames
    // leaves room for the longest case, which ends on 121, and keeps a wait that never ends from
    // hanging the test.
    host->counter = -1;
    host->StartCoroutine(c.make(host));
    StepUntil([&] { return host->counter != -1; }, 400);
    EXPECT_EQ(host->counter, c.resumesOnFrame);
}

// One second takes 60 frames at normal speed, so 1 + 60 = 61; at half speed it takes 120, so 1 +
// 120 = 121. The realtime case has a scale of 0 and still ends on 61.
INSTANTIATE_TEST_SUITE_P(
    Waits, RoutineWaitTest,
    ::testing::Values(
        WaitCase{"NextFrame", [](Host* h) { return AfterWait(h, RoutineWait::Kind::NextFrame, 0); }, 2},
        // Started during frame 1, the end of frame 2 is the next one it sees (it began between frames).
        WaitCase{"EndOfFrame", [](Host* h) { return AfterWait(h, RoutineWait::Kind::EndOfFrame, 0); }, 2},
        // Frame 2 (0.033 s) has the first fixed step (0.02 s).
        WaitCase{"FixedUpdate", [](Host* h) { return AfterWait(h, RoutineWait::Kind::FixedUpdate, 0); }, 2},
        // From 1/60 s, one second later is frame 61.
        WaitCase{"Seconds", [](Host* h) { return AfterWait(h, RoutineWait::Kind::Seconds, 1.0f); }, 61},
        WaitCase{"ZeroSecondsStillWaitsAFrame",
                 [](Host* h) { return AfterWait(h, RoutineWait::Kind::Seconds, 0.0f); }, 2},
        WaitCase{"SecondsAtHalfSpeed", [](Host* h) { return AfterWait(h, RoutineWait::Kind::Seconds, 1.0f); },
                 121, 0.5f},
        WaitCase{"RealtimeIgnoresTimeScale",
                 [](Host* h) { return AfterWait(h, RoutineWait::Kind::SecondsRealtime, 1.0f); }, 61, 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoutineTest, ScaledWaitNeverEndsWhileTimeIsStopped) {
    host->counter = -1;
    host->StartCoroutine(AfterWait(host, RoutineWait::Kind::Seconds, 0.1f));
    // Time stops after the wait has begun, so the next 100 frames use up none of its 0.1 s.
    Time::timeScale = 0.0f;
    StepFrames(100);
    EXPECT_EQ(host->counter, -1);
    Time::timeScale = 1.0f;
    // The wait ends on the last of these steps: 1 + 100 + 7 = 108.
    StepFrames(7);
    EXPECT_EQ(host->counter, 108);
}

TEST_F(RoutineTest, WaitUntilAndWaitWhileCheckAfterUpdateAndSkipWhenAlreadyTrue) {
    auto until = [](Host* h) -> Routine {
        co_await WaitUntil([h] { return h->flag; });
        Note("until " + std::to_string(Time::frameCount));
        co_await WaitWhile([h] { return !h->flag; });
        Note("while " + std::to_string(Time::frameCount));
    };
    host->StartCoroutine(until(host));
    // Frames 2 to 4 find the flag false. It is set between frames, so frame 5 is the first to see
    // it.
    StepFrames(3);
    EXPECT_TRUE(Journal().empty());
    host->flag = true;
    Engine().Step();
    // The second wait already holds, so it goes straight on in the same frame.
    EXPECT_THAT(Journal(), ElementsAre("until 5", "while 5"));
}

// Waits once per count and adds 100 when it runs off the end. With a count of 0 it never suspends,
// so awaiting it costs no frame.
Routine Child(Host* host, int frames) {
    for (int i = 0; i < frames; ++i) {
        Note("child " + std::to_string(Time::frameCount));
        co_yield nullptr;
    }
    host->counter += 100;
}

TEST_F(RoutineTest, NestedRoutineRunsInsideItsParent) {
    auto parent = [](Host* h) -> Routine {
        Note("parent in");
        // The child starts at once, in the parent's own frame. It notes frames 1 and 2, ends in
        // frame 3, and the parent goes on in that same frame with counter at 100.
        co_await Child(h, 2);
        Note("parent out " + std::to_string(Time::frameCount) + " " + std::to_string(h->counter));
        co_await Child(h, 0);
        Note("parent end");
    };
    Coroutine c = host->StartCoroutine(parent(host));
    StepFrames(3);
    EXPECT_THAT(Journal(), ElementsAre("parent in", "child 1", "child 2", "parent out 3 100", "parent end"));
    EXPECT_FALSE(c.IsRunning());
}

TEST_F(RoutineTest, AwaitingAStartedRoutineResumesWhenItEnds) {
    auto waiter = [](Host* h) -> Routine {
        // Started this way the child is a routine of its own with its own handle. It notes frames
        // 1 to 3 and ends in frame 4, where the waiter resumes too.
        h->other = h->StartCoroutine(Child(h, 3));
        co_await h->other;
        Note("waited " + std::to_string(Time::frameCount));
        // A finished routine does not wait at all.
        co_await h->other;
        Note("again " + std::to_string(Time::frameCount));
    };
    host->StartCoroutine(waiter(host));
    StepFrames(4);
    EXPECT_THAT(Journal(), ElementsAre("child 1", "child 2", "child 3", "waited 4", "again 4"));
}

TEST_F(RoutineTest, StopByHandleByNameAndAll) {
    Coroutine a = host->StartCoroutine(CountFrames(host, "a"));
    host->StartCoroutine("IE_B", CountFrames(host, "b"));
    host->StartCoroutine("IE_B", CountFrames(host, "b2"));
    host->StartCoroutine("IE_C", CountFrames(host, "c"));
    host->StopCoroutine(a);
    EXPECT_FALSE(a.IsRunning());
    // Two routines were started under this name, and one call must end both.
    host->StopCoroutine("IE_B");
    Journal().clear();
    Engine().Step();
    EXPECT_THAT(Journal(), ElementsAre("c 2"));
    host->StopAllCoroutines();
    Journal().clear();
    StepFrames(2);
    EXPECT_TRUE(Journal().empty());
    EXPECT_EQ(Engine().routines().RunningCount(), 0u);
}

TEST_F(RoutineTest, StoppedNestedRoutineTakesItsChildWithIt) {
    auto parent = [](Host* h) -> Routine {
        co_await Child(h, 10);
        Note("never");
    };
    Coroutine c = host->StartCoroutine(parent(host));
    StepFrames(2);
    host->StopCoroutine(c);
    StepFrames(3);
    EXPECT_THAT(Journal(), ElementsAre("child 1", "child 2", "child 3"));
}

TEST_F(RoutineTest, RoutineMayStopItselfAndOthersStartOthersAndDestroyObjects) {
    GameObject* victim = GameObject::Create("Victim");
    // A raw pointer cannot tell that its object is gone, while the Ref tests false after the
    // destroy.
    Ref<GameObject> victimRef = victim;
    auto wild = [](Host* h, GameObject* target) -> Routine {
        h->other = h->StartCoroutine(CountFrames(h, "other"));
        co_yield nullptr;
        h->StopCoroutine(h->other);
        Object::DestroyImmediate(target);
        h->StopAllCoroutines();
        // Stopping itself takes effect at the next wait.
        Note("still running");
        co_yield nullptr;
        Note("never");
    };
    host->StartCoroutine(wild(host, victim));
    StepFrames(3);
    // The stopper runs first in frame 2 (it started first), so the other never sees frame 2.
    EXPECT_THAT(Journal(), ElementsAre("other 1", "still running"));
    EXPECT_FALSE(victimRef);
    EXPECT_EQ(Engine().routines().RunningCount(), 0u);
}

class SelfDestructing : public Component {
public:
    void Start() override { StartCoroutine(Run()); }
    Routine Run() {
        co_yield nullptr;
        DestroyImmediate(gameObject);
        // The component's memory stays valid until the engine leaves this phase.
        ++steps;
        Note("after destroy " + std::to_string(steps));
        co_yield nullptr;
        Note("never");
    }
    int steps = 0;
};

TEST_F(RoutineTest, RoutineThatDestroysItsOwnObjectEndsCleanly) {
    Ref<GameObject> go = GameObject::Create("S");
    go->AddComponent<SelfDestructing>();
    // Enough frames for Start, for the step that destroys the object, and for one more in which a
    // surviving routine would note "never".
    StepFrames(4);
    EXPECT_FALSE(go);
    EXPECT_THAT(Journal(), ElementsAre("after destroy 1"));
}

TEST_F(RoutineTest, RoutinesDieWithDeactivationAndDestroyButNotWithDisable) {
    struct Case {
        const char* name;
        std::function<void(Host*)> act;
        bool keepsRunning;
    };
    std::vector<Case> cases = {
        {"disable component", [](Host* h) { h->enabled = false; }, true},
        {"deactivate object", [](Host* h) { h->gameObject->SetActive(false); }, false},
        {"deactivate parent",
         [](Host* h) {
             GameObject* parent = GameObject::Create("Parent");
             h->transform->SetParent(parent->transform);
             parent->SetActive(false);
         },
         false},
        {"destroy component", [](Host* h) { Object::DestroyImmediate(h); }, false},
        {"destroy object", [](Host* h) { Object::Destroy(h->gameObject); }, false},
    };
    for (const Case& c : cases) {
        // Some of the actions destroy the host, so each case gets a fresh engine and a host of its
        // own.
        RestartEngine();
        Journal().clear();
        Host* h = GameObject::Create("H")->AddComponent<Host>();
        h->StartCoroutine(CountFrames(h, "r"));
        c.act(h);
        // A deferred destroy lands at the end of this frame.
        Engine().Step();
        // Drops the notes from the start and from the frame in which a deferred destroy was still
        // pending, so the two steps that follow decide the case.
        Journal().clear();
        StepFrames(2);
        EXPECT_EQ(!Journal().empty(), c.keepsRunning) << c.name;
    }
}

TEST_F(RoutineTest, NoRoutineStartsOnAnInactiveObject) {
    LogCapture log;
    host->gameObject->SetActive(false);
    // Calling CountFrames only builds the routine. Its body runs when StartCoroutine resumes it,
    // so a refused start leaves the journal empty.
    Coroutine c = host->StartCoroutine(CountFrames(host, "x"));
    EXPECT_FALSE(c);
    EXPECT_TRUE(Journal().empty());
    EXPECT_TRUE(log.Contains("inactive"));
}

TEST_F(RoutineTest, ExceptionInARoutineStopsOnlyThatRoutine) {
    LogCapture log;
    auto bad = [](Host*) -> Routine {
        co_yield nullptr;
        throw std::runtime_error("broken");
    };
    // Started ahead of "good" and under a name: the log can say which routine failed, and "good 2"
    // shows that the same frame went on after the throw.
    Coroutine c = host->StartCoroutine("IE_Bad", bad(host));
    host->StartCoroutine(CountFrames(host, "good"));
    StepFrames(2);
    EXPECT_FALSE(c.IsRunning());
    EXPECT_TRUE(log.Contains("IE_Bad"));
    EXPECT_THAT(Journal(), ElementsAre("good 1", "good 2", "good 3"));
}

TEST_F(RoutineTest, EngineShutdownWithSuspendedRoutinesIsClean) {
    host->StartCoroutine(CountFrames(host, "r"));
    auto nested = [](Host* h) -> Routine { co_await Child(h, 100); };
    host->StartCoroutine(nested(host));
    StepFrames(2);
    // Tears the engine down while one routine waits for a frame and the other waits on a child
    // that does.
    RestartEngine();
    EXPECT_EQ(Engine().routines().RunningCount(), 0u);
}

} // namespace
