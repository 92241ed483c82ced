/*
 * Checks what happens to an event's listener list when listeners change it in the middle of a
 * raise. The listeners call back into the event that is calling them: they remove themselves and
 * others, add new ones, raise again and clear. A raise works on the listeners present at its
 * start, and changes to the list show once it has ended. A last test counts heap allocations over
 * repeated raises.
 */
#include "engine/core/Event.h"

#include "tests/support/allocations/HeapAllocations.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(Event, ARaiseReachesTheListenersThereWereWhenItBeganAndRemovalsFinishAfterIt) {
    engine::Event<int> event;
    std::vector<std::string> heard;
    int second = 0;
    int added = 0;
    const int first = event.Add([&](int value) {
        heard.push_back("first " + std::to_string(value));
        // Removes itself and the next one, and adds a third, all while the raise runs.
        event.Remove(first);
        // The listener has just removed itself yet still reads its captures here, so its callable
        // must outlive the removal until the call returns.
        event.Remove(second);
        added = event.Add([&](int v) { heard.push_back("added " + std::to_string(v)); });
    });
    second = event.Add([&](int value) { heard.push_back("second " + std::to_string(value)); });
    event.Invoke(1);
    EXPECT_EQ(heard, (std::vector<std::string>{"first 1", "second 1"}));
    EXPECT_EQ(event.Count(), 1u);
    heard.clear();
    event.Invoke(2);
    EXPECT_EQ(heard, (std::vector<std::string>{"added 2"}));
    event.Remove(added);
    EXPECT_TRUE(event.Empty());
}

TEST(Event, ANestedRaiseAndAClearDuringARaiseLeaveTheListCoherent) {
    engine::Event<> event;
    int calls = 0;
    bool nested = false;
    event.Add([&] {
        ++calls;
        if (!nested) {
            nested = true;
            event.Invoke();
            event.Clear();
        }
    });
    event.Add([&] { ++calls; });
    event.Invoke();
    // Outer raise: both; nested raise: both again; the clear waits for the outer raise to end.
    EXPECT_EQ(calls, 4);
    EXPECT_TRUE(event.Empty());
    event.Invoke();
    EXPECT_EQ(calls, 4);
}

TEST(Event, RaisingToSmallListenersAllocatesNothing) {
    engine::Event<float> event;
    float sum = 0;
    for (int i = 0; i < 8; ++i) {
        event.Add([&sum](float v) { sum += v; });
    }
    event.Invoke(0.5f);
    const uint64_t before = testing_support::HeapAllocations();
    for (int i = 0; i < 100; ++i) {
        event.Invoke(1.0f);
    }
    EXPECT_EQ(testing_support::HeapAllocations() - before, 0u);
    // 8 listeners times 0.5 from the first raise give 4, and 8 times 100 raises of 1.0 give 800.
    EXPECT_FLOAT_EQ(sum, 804.0f);
}

} // namespace
