/*
 * Feeds scripted touches, keys and pad input to the steering readers and compares the resulting
 * targetSteer: -1 for left, 1 for right, 0 for none. No level is loaded; a bare car component
 * receives the result, and a preferences object switches gamepad reading on or off. The helpers
 * step a frame, clear the steer and then call the readers, so a value belongs to the frame just
 * stepped. The reader's zone latches are static and the input system remembers what is pressed, so
 * cases have to clear both.
 */
#include "game/car/InputManager.h"

#include "engine/core/GameObject.h"
#include "engine/input/InputScript.h"
#include "engine/input/InputSystem.h"
#include "game/car/Car.h"
#include "game/settings/BuildPreferences.h"
#include "tests/game/GameFixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using engine::GamepadAxis;
using engine::GamepadButton;
using engine::KeyCode;
using quillory::InputManager;

// The readers against a bare car, one frame at a time, on a 1280 x 720 screen.
class InputManagerTest : public testing_support::GameFixture {
protected:
    InputManagerTest() {
        InputManager::Reset();
        // Without a dead zone the stick values reach the reader as scripted, so the 0.2 threshold
        // tested below is the reader's own.
        input.State().deadZone = 0;
        car = engine::GameObject::Create("Car")->AddComponent<quillory::Car>();
        profile = engine::GameObject::Create("Profile")->AddComponent<quillory::BuildPreferences>();
        profile->autoswitchGamePad = false;
        profile->gamePad = true;
        profile->googleTV = false;
    }
    ~InputManagerTest() override { InputManager::Reset(); }

    // Steps the frames of the script, reading touch after each; the steer seen per frame (0 none).
    std::vector<float> TouchSteers(const engine::InputScript& script, int frames) {
        input.Play(script);
        std::vector<float> seen;
        for (int f = 0; f < frames; ++f) {
            StepFrames(1);
            // TouchController leaves targetSteer alone when nothing is touched, so without this a
            // released zone would seem to go on steering.
            car->targetSteer = 0;
            InputManager::TouchController(car);
            seen.push_back(car->targetSteer);
        }
        return seen;
    }

    // Calls the readers in the order touch, keyboard, pad on one frame. A later reader can
    // overwrite an earlier one, so the returned steer shows which input wins.
    float ReadAll(const engine::InputScript& script) {
        input.Play(script);
        StepFrames(1);
        car->targetSteer = 0;
        InputManager::TouchController(car);
        InputManager::KeyboardController(car);
        InputManager::PadController(car);
        return car->targetSteer;
    }

    engine::InputSystem input{Engine()};
    quillory::Car* car = nullptr;
    quillory::BuildPreferences* profile = nullptr;
};

// Both points lie below the top fifth of the screen, which begins at 720 x 4 / 5 = 576; the case
// at y = 600 is above that line and must not steer.
constexpr engine::Vector2 kLeft{100, 100};
constexpr engine::Vector2 kRight{1200, 100};

TEST_F(InputManagerTest, TouchZonesSteerByTheFingerThatHoldsThem) {
    struct Case {
        const char* name;
        engine::InputScript script;
        // One expected steer per frame, lined up with the frame numbers in the script. The length
        // of the list also decides how many frames are run.
        std::vector<float> steers;
    };
    std::vector<Case> cases;
    cases.push_back({"middle band", engine::InputScript().TouchDown(0, 1, {640, 100}), {0, 0}});
    cases.push_back({"top fifth", engine::InputScript().TouchDown(0, 1, {100, 600}), {0, 0}});
    // Finger 2 takes over at frame 2; when it lifts at frame 4, finger 1 is still down on the
    // left, so the steer goes back to -1.
    cases.push_back(
        {"both zones: the last touched wins, its lift hands back",
         engine::InputScript().TouchDown(0, 1, kLeft).TouchDown(2, 2, kRight).TouchUp(4, 2, kRight),
         {-1, -1, 1, 1, -1, -1}});
    cases.push_back(
        {"the first zone lifted while the second is held",
         engine::InputScript().TouchDown(0, 1, kLeft).TouchDown(1, 2, kRight).TouchUp(2, 1, kLeft),
         {-1, 1, 1, 1}});
    // The zone is fixed by where the finger came down, so it still steers left on frames 2 and 3
    // although it is now on the right. Frames 4 and 5 show nothing left latched.
    cases.push_back({"a finger that slides across keeps its zone and lets go of everything when it lifts",
                     engine::InputScript()
                         .TouchDown(0, 1, kLeft)
                         .TouchMove(1, 1, {640, 100})
                         .TouchMove(2, 1, kRight)
                         .TouchUp(4, 1, kRight)
                         .TouchDown(6, 2, kLeft),
                     {-1, -1, -1, -1, 0, 0, -1}});
    cases.push_back(
        {"a cancelled touch lets go",
         engine::InputScript().TouchDown(0, 1, kRight).TouchCancel(2, 1, kRight).TouchDown(4, 2, kLeft),
         {1, 1, 0, 0, -1}});
    // Finger 2 is still down in the left zone when finger 1 lifts at frame 2, so the zone stays
    // held.
    cases.push_back({"a second finger in a held zone changes nothing",
                     engine::InputScript().TouchDown(0, 1, kLeft).TouchDown(1, 2, kLeft).TouchUp(2, 1, kLeft),
                     {-1, -1, -1, -1}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputManager::Reset();
        EXPECT_EQ(TouchSteers(c.script, static_cast<int>(c.steers.size())), c.steers);
        // Reset clears the reader but not the input system, so the fingers are lifted there too.
        // The second frame gives the lifts time to pass before the next case.
        TouchSteers(engine::InputScript().TouchUp(0, 1, kLeft).TouchUp(0, 2, kLeft).TouchUp(0, 5, kLeft), 2);
    }
}

TEST_F(InputManagerTest, AFingerLiftedWhileNobodyReadLetsGoOfItsZone) {
    EXPECT_EQ(TouchSteers(engine::InputScript().TouchDown(0, 1, kLeft), 1), std::vector<float>{-1});
    // The round ends and the finger lifts unseen; the next round's first finger gets the same id.
    input.Play(engine::InputScript().TouchUp(0, 1, kLeft));
    // These frames run without a reader, so TouchController never sees the lift and has to notice,
    // once it is called again, that the finger is gone.
    StepFrames(3);
    EXPECT_EQ(TouchSteers(engine::InputScript().TouchDown(0, 2, kRight), 2), (std::vector<float>{1, 1}));
}

TEST_F(InputManagerTest, KeysAndPadsSteerInReadingOrder) {
    struct Case {
        const char* name;
        bool gamePad;
        engine::InputScript script;
        float steer;
    };
    // Returns a new script on each call, so cases do not share events. The pad connects on frame 0
    // along with the other events, since ReadAll steps a single frame.
    auto pad = [] { return engine::InputScript().PadConnect(0, 0); };
    std::vector<Case> cases;
    // The two keys pull opposite ways, so the result shows that left is given precedence over
    // right.
    cases.push_back({"A with the right arrow steers left", true,
                     engine::InputScript().KeyDown(0, KeyCode::A).KeyDown(0, KeyCode::RightArrow), -1});
    cases.push_back({"D", true, engine::InputScript().KeyDown(0, KeyCode::D), 1});
    cases.push_back({"a stick at exactly 0.2 does not steer", true,
                     pad().PadAxis(0, 0, GamepadAxis::LeftStickX, 0.2f), 0});
    cases.push_back({"a stick past 0.2", true, pad().PadAxis(0, 0, GamepadAxis::LeftStickX, 0.25f), 1});
    cases.push_back({"right stick left", true, pad().PadAxis(0, 0, GamepadAxis::RightStickX, -0.5f), -1});
    cases.push_back({"left trigger", true, pad().PadAxis(0, 0, GamepadAxis::LeftTrigger, 0.5f), -1});
    cases.push_back({"right trigger", true, pad().PadAxis(0, 0, GamepadAxis::RightTrigger, 0.5f), 1});
    cases.push_back({"D-pad left", true, pad().PadButtonDown(0, 0, GamepadButton::DpadLeft), -1});
    cases.push_back(
        {"stick right beats D-pad left", true,
         pad().PadAxis(0, 0, GamepadAxis::LeftStickX, 0.8f).PadButtonDown(0, 0, GamepadButton::DpadLeft), 1});
    cases.push_back({"a pad pushing right overrides the keyboard", true,
                     pad().KeyDown(0, KeyCode::LeftArrow).PadButtonDown(0, 0, GamepadButton::DpadRight), 1});
    cases.push_back({"a pad beats a touch zone", true,
                     pad().TouchDown(0, 1, kLeft).PadAxis(0, 0, GamepadAxis::LeftStickX, 0.9f), 1});
    // The key and the pad push opposite ways on purpose: if the pad were read, the result would be
    // 1 instead of -1.
    cases.push_back({"without gamepad mode the pad is not read", false,
                     pad().KeyDown(0, KeyCode::LeftArrow).PadButtonDown(0, 0, GamepadButton::DpadRight), -1});
    cases.push_back({"without gamepad mode touch still steers", false,
                     pad().TouchDown(0, 1, kRight).PadAxis(0, 0, GamepadAxis::LeftStickX, -0.9f), 1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputManager::Reset();
        profile->gamePad = c.gamePad;
        // An exact comparison works because steering is all or nothing: a stick at 0.25 gives a
        // full 1, not a share of it.
        EXPECT_EQ(ReadAll(c.script), c.steer);
        // Everything let go again.
        input.Play(engine::InputScript()
                       .KeyUp(0, KeyCode::A)
                       .KeyUp(0, KeyCode::D)
                       .KeyUp(0, KeyCode::LeftArrow)
                       .KeyUp(0, KeyCode::RightArrow)
                       .TouchUp(0, 1, kLeft)
                       .PadRemove(0, 0));
        // Lets the releases and the pad's removal go through before the next case connects pad 0
        // again.
        StepFrames(2);
    }
}

// Covers two quiet paths: a null car must be turned away while input is held, and a real car must
// be left untouched when nothing is pressed.
TEST_F(InputManagerTest, NoCarOrNoTouchReadsNothing) {
    input.Play(engine::InputScript().TouchDown(0, 1, kLeft).KeyDown(0, KeyCode::A));
    StepFrames(1);
    EXPECT_FALSE(InputManager::TouchController(nullptr));
    EXPECT_FALSE(InputManager::KeyboardController(nullptr));
    // There is no result to compare here; the call simply has to return with a null car.
    InputManager::PadController(nullptr);
    EXPECT_FALSE(InputManager::rightTouchLatched);
    input.Play(engine::InputScript().TouchUp(0, 1, kLeft).KeyUp(0, KeyCode::A));
    StepFrames(2);
    // A value the readers do not produce in these tests, so finding it unchanged proves that
    // neither of them wrote to the car, not even a 0.
    car->targetSteer = 0.5f;
    EXPECT_FALSE(InputManager::TouchController(car));
    EXPECT_FALSE(InputManager::KeyboardController(car));
    EXPECT_EQ(car->targetSteer, 0.5f);
}

} // namespace
