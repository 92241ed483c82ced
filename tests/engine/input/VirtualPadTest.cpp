// Pads made in software reach the game through the platform, as real ones do.
#include "engine/core/Log.h"
#include "engine/input/InputSystem.h"
#include "tests/support/EngineFixture.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

using namespace engine;

namespace {

// Plugs pads made in software into the platform and checks that the input state hears them as it
// would real ones. The fixture restarts the engine in a small window and only then builds the
// input system on it. Tests change a pad through static InputSystem calls, using the number
// AttachVirtualPad returned, then step a frame and read it back by slot. The last test uses no
// fixture, and there attaching is expected to fail.
class VirtualPadTest : public testing_support::EngineFixture {
protected:
    VirtualPadTest() {
        // SDL reads this variable when its video starts, so it has to be set before RestartEngine.
        // The dummy driver needs no display.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        EngineOptions options;
        options.mode = EngineMode::Windowed;
        options.windowWidth = 320;
        options.windowHeight = 200;
        RestartEngine(options);
        system.emplace(Engine());
    }
    ~VirtualPadTest() override { system.reset(); }
    const InputState& State() { return system->State(); }
    std::optional<InputSystem> system;
};

TEST_F(VirtualPadTest, PadsArePluggedInPressedPulledOutAndPluggedInAgain) {
    const int first = InputSystem::AttachVirtualPad();
    const int second = InputSystem::AttachVirtualPad();
    ASSERT_GE(first, 0) << "this machine's platform has no virtual pads";
    // Only the step from one number to the next is fixed; the first may be any number from 0 up.
    ASSERT_EQ(second, first + 1);
    StepFrames(1);
    EXPECT_EQ(InputSystem::PadCount(), 2);
    ASSERT_EQ(State().PadCount(), 2);

    EXPECT_TRUE(InputSystem::SetVirtualPadButton(second, GamepadButton::South, true));
    EXPECT_TRUE(InputSystem::SetVirtualPadAxis(first, GamepadAxis::LeftStickY, 1.0f));
    EXPECT_TRUE(InputSystem::SetVirtualPadAxis(first, GamepadAxis::RightTrigger, 1.0f));
    StepFrames(1);
    // The first pad attached reads as slot 0 and the second as slot 1, so the press must show in 1
    // and not in 0.
    EXPECT_TRUE(State().GetPadButtonDown(1, GamepadButton::South));
    EXPECT_FALSE(State().GetPadButton(0, GamepadButton::South));
    EXPECT_NEAR(State().GetPadAxis(0, GamepadAxis::LeftStickY), 1.0f, 1e-3f) << "y reads up";
    EXPECT_NEAR(State().GetPadAxis(0, GamepadAxis::RightTrigger), 1.0f, 1e-3f);
    EXPECT_EQ(State().GetPadAxis(0, GamepadAxis::LeftTrigger), 0.0f) << "a trigger rests released";

    EXPECT_TRUE(InputSystem::SetVirtualPadButton(second, GamepadButton::South, false));
    EXPECT_TRUE(InputSystem::SetVirtualPadAxis(first, GamepadAxis::RightTrigger, 0.0f));
    StepFrames(1);
    EXPECT_TRUE(State().GetPadButtonUp(1, GamepadButton::South));
    EXPECT_EQ(State().GetPadAxis(0, GamepadAxis::RightTrigger), 0.0f);

    EXPECT_TRUE(InputSystem::DetachVirtualPad(first));
    EXPECT_FALSE(InputSystem::DetachVirtualPad(first)) << "a pad is pulled out once";
    StepFrames(1);
    EXPECT_EQ(InputSystem::PadCount(), 1);
    // The number of a detached pad stays dead: a write to it fails instead of reaching the pad
    // that is left.
    EXPECT_FALSE(InputSystem::SetVirtualPadButton(first, GamepadButton::South, true));
    const int again = InputSystem::AttachVirtualPad();
    // If the first two numbers were 0 and 1, this one is 2, although 0 is free again.
    EXPECT_EQ(again, second + 1) << "numbers are not reused";
    StepFrames(1);
    EXPECT_EQ(InputSystem::PadCount(), 2);
    EXPECT_TRUE(InputSystem::SetVirtualPadButton(again, GamepadButton::East, true));
    StepFrames(1);
    bool pressedSomewhere = false;
    // A pad's number does not tell its slot, and the test leaves open which one the new pad takes,
    // so it searches them all.
    for (int slot = 0; slot < kMaxGamepads; ++slot) {
        pressedSomewhere |= State().GetPadButtonDown(slot, GamepadButton::East);
    }
    EXPECT_TRUE(pressedSomewhere) << "the pad plugged in again is heard";
}

TEST(VirtualPadHeadlessTest, NoPadWithoutThePlatform) {
    LogCapture log;
    // Failure is -1, which can't be mistaken for a pad, since pad numbers start at 0 or above.
    EXPECT_EQ(InputSystem::AttachVirtualPad(), -1);
    EXPECT_FALSE(InputSystem::SetVirtualPadButton(0, GamepadButton::South, true));
    EXPECT_FALSE(InputSystem::DetachVirtualPad(0));
    EXPECT_TRUE(log.Contains("no virtual pad"));
}

} // namespace
