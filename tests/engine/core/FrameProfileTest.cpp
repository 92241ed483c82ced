// Where a frame's time is charged: to the section that was running, the innermost one when a
// system marks its own share inside a phase, and, with component timing on, to the component
// call that took longest. A busy wait makes one place slow beyond doubt, so the checks hold on a
// loaded machine; the split must also cost the frame no allocation.
#include "engine/core/FrameProfile.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/allocations/HeapAllocations.h"

#include <chrono>
#include <gtest/gtest.h>
#include <optional>

namespace {

using namespace engine;

// Matches the literal wait in Spin; the two must change together, because the tests use this value
// both as the least a slow place must show and as the limit its surroundings must stay under.
constexpr double kSpinMicros = 5000;

// Busy-waits on the monotonic clock, so a loaded machine can only lengthen the wait. That is why
// the checks on the slow place are lower bounds.
void Spin() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(5000);
    while (std::chrono::steady_clock::now() < until) {
    }
}

class Quick : public Component {
public:
    int calls = 0;
    void Update() override { ++calls; }
};

class SlowUpdate : public Component {
public:
    bool slow = false;
    void Update() override {
        if (slow) {
            Spin();
        }
    }
};

class SlowLate : public Component {
public:
    bool slow = false;
    void LateUpdate() override {
        if (slow) {
            Spin();
        }
    }
};

// The yield comes before the flag is read, so the wait falls in a resumed stretch of the routine
// and not in the Start call that launches it.
class SlowRoutine : public Component {
public:
    bool slow = false;
    void Start() override { StartCoroutine(Run()); }
    Routine Run() {
        for (;;) {
            co_yield nullptr;
            if (slow) {
                Spin();
            }
        }
    }
};

class FrameProfileTest : public testing_support::EngineFixture {
protected:
    // Component timing is switched through a static call and outlasts a test. Resetting it here
    // also covers a test that an ASSERT ends early, which would otherwise leave it on for the next
    // one.
    ~FrameProfileTest() override { FrameProfile::SetComponentTiming(false); }
};

TEST_F(FrameProfileTest, AnEngineHookIsChargedToItsPhaseOrToTheSectionItMarks) {
    struct Case {
        EnginePhase phase;
        // Empty means the hook spins directly in its phase; otherwise it opens a Scope for this
        // section first.
        std::optional<FrameSection> marks;
        FrameSection charged;
    };
    const Case cases[] = {
        {EnginePhase::Input, std::nullopt, FrameSection::Input},
        {EnginePhase::PhysicsStep, std::nullopt, FrameSection::PhysicsStep},
        {EnginePhase::Contacts, std::nullopt, FrameSection::Contacts},
        {EnginePhase::Animation, std::nullopt, FrameSection::Animation},
        {EnginePhase::Animation, FrameSection::Navigation, FrameSection::Navigation},
        {EnginePhase::Render, std::nullopt, FrameSection::Render},
        {EnginePhase::Render, FrameSection::UI, FrameSection::UI},
        {EnginePhase::Input, FrameSection::UI, FrameSection::UI},
        {EnginePhase::Audio, std::nullopt, FrameSection::Audio},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(FrameSectionName(c.charged));
        bool slow = false;
        // The hook holds a reference to this iteration's flag, so it has to be removed before the
        // iteration ends. The optional section is copied into the lambda.
        const int hook = Engine().AddHook(c.phase, [&slow, marks = c.marks] {
            if (!slow) {
                return;
            }
            if (marks) {
                FrameProfile::Scope scope(*marks);
                Spin();
            } else {
                Spin();
            }
        });
        // Two quick frames, then one slow one, so the measured frames are 3, 6, 9 and so on. A
        // PhysicsStep hook runs only in a frame with a fixed step, and these have one: frame 9 is
        // at 0.15 s, where the step for 0.14 s falls due.
        StepFrames(2);
        slow = true;
        StepFrames(1);
        const FrameSplit& split = FrameProfile::LastFrame();
        EXPECT_EQ(split.Largest(), c.charged);
        EXPECT_GE(split.micros[static_cast<size_t>(c.charged)], kSpinMicros);
        // The phase around a marked section keeps only its own time.
        if (c.marks) {
            // Maps the phase back to its own section. Only Animation, Render and Input appear with
            // a marked section in the table; a marked row for another phase needs its own branch,
            // or it would be checked against Input.
            const FrameSection around = c.phase == EnginePhase::Animation ? FrameSection::Animation
                                        : c.phase == EnginePhase::Render  ? FrameSection::Render
                                                                          : FrameSection::Input;
            // Fails if the marked time were counted twice: with the wait also left in Animation,
            // that section would reach 5000 as well.
            EXPECT_LT(split.micros[static_cast<size_t>(around)], kSpinMicros);
        }
        EXPECT_GE(split.Total(), kSpinMicros);
        Engine().RemoveHook(hook);
    }
}

TEST_F(FrameProfileTest, TheSlowestComponentCallNamesItsTypeAndHook) {
    GameObject* go = GameObject::Create("Busy");
    // Twenty cheap components give the slow call rivals, so naming the right one takes a real
    // comparison.
    for (int i = 0; i < 20; ++i) {
        GameObject::Create("Quick")->AddComponent<Quick>();
    }
    auto* update = go->AddComponent<SlowUpdate>();
    auto* late = go->AddComponent<SlowLate>();
    auto* routine = go->AddComponent<SlowRoutine>();
    // Lets Start run and the routine reach its yield before any flag is set, so each measured
    // frame holds just the one slow call.
    StepFrames(2);
    FrameProfile::SetComponentTiming(true);

    struct Case {
        bool* slow;
        // A reference is enough, since typeid yields an object that lives until the program ends.
        const std::type_info& type;
        const char* hook;
    };
    const Case cases[] = {
        {&update->slow, typeid(SlowUpdate), "Update"},
        {&late->slow, typeid(SlowLate), "LateUpdate"},
        {&routine->slow, typeid(SlowRoutine), "routine"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hook);
        *c.slow = true;
        StepFrames(1);
        *c.slow = false;
        const FrameSplit& split = FrameProfile::LastFrame();
        // ASSERT rather than EXPECT, because the next check dereferences the pointer.
        ASSERT_NE(split.slowestType, nullptr);
        EXPECT_EQ(*split.slowestType, c.type);
        EXPECT_STREQ(split.slowestHook, c.hook);
        // LateUpdate and resumed routines are charged to the Update section too, so only
        // slowestHook tells the three cases apart.
        EXPECT_EQ(split.slowestSection, FrameSection::Update);
        EXPECT_GE(split.slowestMicros, kSpinMicros);
        EXPECT_EQ(split.Largest(), FrameSection::Update);
    }
    // The class sits in an unnamed namespace, yet the name comes back without any qualifier.
    EXPECT_EQ(FrameProfile::TypeName(typeid(SlowUpdate)), "SlowUpdate");

    // Off, the frame names no component.
    FrameProfile::SetComponentTiming(false);
    update->slow = true;
    StepFrames(1);
    EXPECT_EQ(FrameProfile::LastFrame().slowestType, nullptr);
    // Section times do not depend on component timing: the wait still shows up under Update.
    EXPECT_GE(FrameProfile::LastFrame().micros[static_cast<size_t>(FrameSection::Update)], kSpinMicros);
}

TEST_F(FrameProfileTest, TimingAFrameAllocatesNothing) {
    for (int i = 0; i < 100; ++i) {
        GameObject::Create("Quick")->AddComponent<Quick>();
    }
    // Its flag stays false, so it only yields and resumes, which brings routine resumption into
    // the measured frames.
    GameObject::Create("Routine")->AddComponent<SlowRoutine>();
    Engine().AddHook(EnginePhase::Animation,
                     [] { FrameProfile::Scope navigation(FrameSection::Navigation); });
    // Turned on so that the per-call timing is part of what must not allocate, along with the
    // nested Scope in the hook above.
    FrameProfile::SetComponentTiming(true);
    // Warm-up: one-off allocations, such as those for starting the routine, fall before the count
    // is taken.
    StepFrames(30);
    const uint64_t before = testing_support::HeapAllocations();
    StepFrames(60);
    EXPECT_EQ(testing_support::HeapAllocations() - before, 0u);
}

} // namespace
