/*
 * Gives input tests an engine without a window and an input system that reads a small set of
 * actions from JSON. The constructor parses the actions anew for each test and starts the system
 * on them. A test then hands a script to Play, steps the engine, and reads the outcome through
 * State or through players built on the same asset.
 */
#pragma once

#include "engine/input/InputActionAsset.h"
#include "engine/input/InputScript.h"
#include "engine/input/InputSystem.h"
#include "tests/support/EngineFixture.h"

#include <gtest/gtest.h>
#include <optional>

namespace input_test {

// Two shares of the keyboard and a pad layout, small enough to read beside the tests.
inline constexpr const char* kActions = R"({
  "deadZone": 0.1,
  "keyboardShares": ["Left", "Right"],
  "maps": [
    { "name": "Steering", "actions": [
      { "name": "SteerLeft", "bindings": ["Gamepad/dpad/left", "Gamepad/leftStick/left",
          { "path": "Keyboard/a", "shares": ["Left"] }, { "path": "Keyboard/leftArrow", "shares": ["Right"] }] },
      { "name": "Throttle", "type": "value", "bindings": ["Gamepad/rightTrigger",
          { "composite": "1DAxis", "negative": "Keyboard/s", "positive": "Keyboard/w", "shares": ["Left"] }] },
      { "name": "Move", "type": "vector2", "bindings": ["Gamepad/leftStick",
          { "composite": "2DVector", "up": "Keyboard/w", "down": "Keyboard/s", "left": "Keyboard/a",
            "right": "Keyboard/d", "shares": ["Left"] }] } ] },
    { "name": "Menu", "actions": [
      { "name": "Submit", "bindings": ["Gamepad/buttonSouth", "Keyboard/return"] } ] },
    { "name": "Blocked", "actions": [] }
  ]
})";

// A headless engine with an input system on the actions above; scripts play from the next frame.
class InputFixture : public testing_support::EngineFixture {
protected:
    InputFixture() {
        auto parsed = engine::InputActionAsset::Parse(kActions, "test actions");
        EXPECT_TRUE(parsed) << parsed.error();
        asset = parsed.value();
        engine::InputSystemOptions options;
        // The tests build their own players on this same asset, so names they look up match what
        // the system uses.
        options.actions = asset;
        options.simulateMouseAsTouch = true;
        system.emplace(Engine(), options);
    }
    // The system was built on Engine(), so it goes while the base class still has that engine.
    ~InputFixture() override { system.reset(); }

    engine::InputState& State() { return system->State(); }
    void Play(engine::InputScript script) { system->Play(std::move(script)); }

    std::shared_ptr<const engine::InputActionAsset> asset;
    // Optional, so that it can be built after the options are filled and ended at a chosen moment.
    std::optional<engine::InputSystem> system;
};

} // namespace input_test
