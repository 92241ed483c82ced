// A steady frame must not touch the heap: with thousands of components a frame, per-frame
// allocations are what turn into stutter. Counts are not times, so this holds on any machine.
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/allocations/HeapAllocations.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <new>

namespace {

using namespace engine;

class Idle : public Component {};

class Busy : public Component {
public:
    float total = 0.0f;
    void FixedUpdate() override { total += Time::deltaTime; }
    void Update() override { total += Time::deltaTime; }
    void LateUpdate() override { total -= Time::deltaTime; }
};

// Keeps a routine of each common wait going, as game code does.
class Waiter : public Component {
public:
    int ticks = 0;
    void Start() override {
        StartCoroutine(EveryFrame());
        StartCoroutine(EverySecond());
        StartCoroutine(EndOfFrame());
        StartCoroutine(EveryFixedStep());
    }
    Routine EveryFrame() {
        for (;;) {
            co_yield nullptr;
            ++ticks;
        }
    }
    Routine EverySecond() {
        for (;;) {
            co_await WaitForSeconds{1.0f};
            ++ticks;
        }
    }
    Routine EndOfFrame() {
        for (;;) {
            co_await WaitForEndOfFrame{};
            ++ticks;
        }
    }
    Routine EveryFixedStep() {
        for (;;) {
            co_await WaitForFixedUpdate{};
            ++ticks;
        }
    }
};

class FrameAllocationTest : public testing_support::EngineFixture {};

TEST_F(FrameAllocationTest, ASteadyFrameAllocatesNothing) {
    int hookCalls = 0;
    for (EnginePhase phase :
         {EnginePhase::Input, EnginePhase::PhysicsStep, EnginePhase::Contacts, EnginePhase::Animation,
          EnginePhase::Render, EnginePhase::Audio, EnginePhase::FrameEnd}) {
        Engine().AddHook(phase, [&hookCalls] { ++hookCalls; });
    }
    for (int i = 0; i < 300; ++i) {
        GameObject* go = GameObject::Create("Thing");
        go->AddComponent<Idle>();
        if (i % 3 == 0) {
            go->AddComponent<Busy>();
        }
    }
    auto* waiter = GameObject::Create("Waiter")->AddComponent<Waiter>();
    // Past the first second, so every kind of wait has come round once and every list has grown.
    StepFrames(90);
    int ticksBefore = waiter->ticks;
    int hooksBefore = hookCalls;

    const uint64_t before = testing_support::HeapAllocations();
    StepFrames(120);
    EXPECT_EQ(testing_support::HeapAllocations() - before, 0u);
    // The frames did their work.
    EXPECT_GT(waiter->ticks, ticksBefore + 240);
    EXPECT_GT(hookCalls, hooksBefore + 120 * 4);
}

} // namespace
