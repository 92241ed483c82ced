/*
 * Parses controllers from JSON text and drives the state machine by hand, with no engine, scene or
 * game object around it. Parse returns a controller together with its errors, which must be empty
 * before the controller is given to a machine. A test then sets parameters, calls Update with a
 * step in seconds and checks which state the machine ended in.
 */
#include "engine/animation/AnimatorStateMachine.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using engine::AnimatorController;
using engine::AnimatorStateMachine;

// Rest goes to one state per comparison; each case sets one number and says where it leads.
const char* const Gauge = R"({
    "parameters": [{"name": "Damage", "type": "Int"}, {"name": "Fuel", "type": "Float", "default": 1}],
    "states": [
        {"name": "Rest", "transitions": [
            {"to": "Broken", "conditions": [{"parameter": "Damage", "mode": "Greater", "threshold": 2}]},
            {"to": "Exact", "conditions": [{"parameter": "Damage", "mode": "Equals", "threshold": 2}]},
            {"to": "Hurt", "conditions": [{"parameter": "Damage", "mode": "NotEqual", "threshold": 0},
                                          {"parameter": "Damage", "mode": "Less", "threshold": 2}]},
            {"to": "Empty", "conditions": [{"parameter": "Fuel", "mode": "Less", "threshold": 0.25}]},
            {"to": "Full", "conditions": [{"parameter": "Fuel", "mode": "Greater", "threshold": 1}]}]},
        {"name": "Broken"}, {"name": "Exact"}, {"name": "Hurt"}, {"name": "Empty"}, {"name": "Full"}
    ]})";

struct NumberCase {
    int damage;
    float fuel;
    const char* expected;
};

TEST(AnimatorStateMachineTest, IntAndFloatConditionsCompareWithTheirThresholds) {
    auto parsed = AnimatorController::Parse("Gauge", Gauge, "animations/controllers/Gauge.json", nullptr);
    ASSERT_TRUE(parsed.errors.empty()) << parsed.errors.front();
    // The numbers sit on or next to the thresholds. Damage 2 fails Greater 2 and takes Equals; -1
    // passes both NotEqual 0 and Less 2, while 0 passes just the second and stays. Fuel at exactly
    // 0.25 or 1 stays too, so Less and Greater are strict.
    const NumberCase cases[] = {
        {0, 1.0f, "Rest"},  {3, 1.0f, "Broken"}, {2, 1.0f, "Exact"}, {1, 1.0f, "Hurt"},
        {-1, 1.0f, "Hurt"}, {0, 0.2f, "Empty"},  {0, 0.25f, "Rest"}, {0, 1.5f, "Full"},
    };
    for (const NumberCase& c : cases) {
        // A fresh machine for each case: the states reached from Rest have no transitions, so a
        // reused one would be stuck there.
        AnimatorStateMachine machine;
        machine.SetController(parsed.controller);
        EXPECT_FLOAT_EQ(machine.GetFloat("Fuel"), 1.0f);
        ASSERT_TRUE(machine.SetInteger("Damage", c.damage));
        ASSERT_TRUE(machine.SetFloat("Fuel", c.fuel));
        std::vector<AnimatorStateMachine::Fired> events;
        machine.Update(0.1f, events);
        EXPECT_EQ(machine.currentState()->name, c.expected) << c.damage << " " << c.fuel;
    }
    AnimatorStateMachine machine;
    machine.SetController(parsed.controller);
    // A setter answers false when the parameter exists with another type.
    EXPECT_FALSE(machine.SetInteger("Fuel", 1));
    EXPECT_FALSE(machine.SetTrigger("Damage"));
    EXPECT_EQ(machine.GetInteger("Nothing"), 0);
}

TEST(AnimatorStateMachineTest, ALoopingStateReachesItsExitTimeOncePerLoop) {
    auto loop = std::make_shared<engine::AnimationClip>();
    loop->length = 1.0f;
    loop->wrapMode = engine::WrapMode::Loop;
    auto parsed = AnimatorController::Parse("Blink", R"({
        "parameters": [{"name": "Stop", "type": "Bool"}],
        "states": [{"name": "Blink", "clip": "Loop", "transitions": [
                       {"to": "Still", "conditions": [{"parameter": "Stop"}], "hasExitTime": true, "exitTime": 0.5}]},
                   {"name": "Still"}]})",
                                            "animations/controllers/Blink.json",
                                            [loop](std::string_view) { return loop; });
    ASSERT_TRUE(parsed.errors.empty()) << parsed.errors.front();
    AnimatorStateMachine machine;
    machine.SetController(parsed.controller);
    std::vector<AnimatorStateMachine::Fired> events;
    // Stop is still false at exit time 0.5, so the state plays on to 0.75.
    machine.Update(0.75f, events);
    // Past this loop's exit time when the bool comes: it waits for the next loop's.
    machine.SetBool("Stop", true);
    // 0.75 + 0.5 = 1.25, short of the next exit point at 1.5. The normalized time keeps counting
    // loops while the clip time wraps to 0.25.
    machine.Update(0.5f, events);
    EXPECT_EQ(machine.currentState()->name, "Blink");
    EXPECT_FLOAT_EQ(machine.normalizedTime(), 1.25f);
    EXPECT_FLOAT_EQ(machine.ClipTime(), 0.25f);
    machine.Update(0.25f, events);
    EXPECT_EQ(machine.currentState()->name, "Still");
}

} // namespace
