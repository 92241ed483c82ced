/*
 * Drives the input system with scripted events, with events dispatched straight to the engine, and
 * with SDL's own queue, then reads back keys, touches, mouse and pads. Most tests build a script,
 * hand it to Play and step the engine, so a script's frame numbers match the steps counted from
 * zero. State such as "down" or "moved" lasts one frame, so the tests either check between steps
 * or let a probe record each Update. The last fixture opens a window to cover the path from the
 * event pump.
 */
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/SdlPlatform.h"
#include "engine/input/Input.h"
#include "tests/engine/input/InputFixture.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <vector>

using namespace engine;

namespace {

// Reads the keys where game code reads them: in Update.
class KeyProbe : public Component {
public:
    struct Seen {
        bool held, down, up, any, anyDown;
    };
    // One entry is added per Update, so with the probe made before the first step the index is the
    // frame number.
    std::vector<Seen> a;
    std::vector<Seen> space;
    void Update() override {
        // The values are matched by position, so their order must stay that of the fields: held,
        // down, up, any, anyDown.
        a.push_back({Input::GetKey(KeyCode::A), Input::GetKeyDown(KeyCode::A), Input::GetKeyUp(KeyCode::A),
                     Input::anyKey(), Input::anyKeyDown()});
        space.push_back({Input::GetKey(KeyCode::Space), Input::GetKeyDown(KeyCode::Space),
                         Input::GetKeyUp(KeyCode::Space), Input::anyKey(), Input::anyKeyDown()});
    }
};
ENGINE_COMPONENT(KeyProbe);

class InputDevicesTest : public input_test::InputFixture {};

// Screen positions make a round trip through the platform's 0..1 touch coordinates.
void ExpectNear(Vector2 actual, Vector2 expected) {
    // The tolerance is a thousandth of a pixel, enough for the rounding of the float conversion.
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
}

TEST_F(InputDevicesTest, KeysArePressedHeldAndReleasedFrameByFrame) {
    auto* probe = GameObject::Create("Probe")->AddComponent<KeyProbe>();
    InputScript script;
    // Space goes down and up inside one frame: it still counts as pressed and released there.
    script.KeyDown(0, KeyCode::A).KeyUp(3, KeyCode::A).KeyDown(5, KeyCode::Space).KeyUp(5, KeyCode::Space);
    Play(script);
    StepFrames(7);
    struct Row {
        bool held, down, up, any, anyDown;
    };
    // Rows 0 to 3 follow A from press to release. Row 5 is the Space tap: it sets anyDown but not
    // any, because the key is already up again when the frame is read.
    const Row a[] = {
        {true, true, false, true, true},     {true, false, false, true, false},
        {true, false, false, true, false},   {false, false, true, false, false},
        {false, false, false, false, false}, {false, false, false, false, true},
        {false, false, false, false, false},
    };
    ASSERT_EQ(probe->a.size(), 7u);
    for (size_t f = 0; f < 7; ++f) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        EXPECT_EQ(probe->a[f].held, a[f].held);
        EXPECT_EQ(probe->a[f].down, a[f].down);
        EXPECT_EQ(probe->a[f].up, a[f].up);
        EXPECT_EQ(probe->a[f].any, a[f].any);
        EXPECT_EQ(probe->a[f].anyDown, a[f].anyDown);
    }
    EXPECT_FALSE(probe->space[5].held);
    EXPECT_TRUE(probe->space[5].down);
    EXPECT_TRUE(probe->space[5].up);
    EXPECT_FALSE(probe->space[6].down);
}

TEST_F(InputDevicesTest, TouchesGoThroughTheirPhasesWithMovesAndStableFingerIds) {
    InputScript script;
    script.TouchDown(0, 7, {100, 50})
        .TouchMove(2, 7, {120, 60})
        .TouchDown(2, 9, {1000, 300})
        .TouchUp(4, 7, {120, 60})
        .TouchDown(6, 11, {5, 5});
    Play(script);
    struct Row {
        int count;
        TouchPhase first;
        Vector2 position;
        Vector2 delta;
    };
    // Frame 2 moves from (100, 50) to (120, 60), hence the delta (20, 10). The lifted finger still
    // counts in frame 4 with phase Ended. In frame 5 it is gone, and index 0 then gives the other
    // finger, at (1000, 300).
    const Row rows[] = {
        {1, TouchPhase::Began, {100, 50}, {0, 0}},   {1, TouchPhase::Stationary, {100, 50}, {0, 0}},
        {2, TouchPhase::Moved, {120, 60}, {20, 10}}, {2, TouchPhase::Stationary, {120, 60}, {0, 0}},
        {2, TouchPhase::Ended, {120, 60}, {0, 0}},   {1, TouchPhase::Stationary, {1000, 300}, {0, 0}},
    };
    for (size_t f = 0; f < std::size(rows); ++f) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        // One step per row, since a touch's phase and delta describe the current frame alone.
        StepFrames(1);
        ASSERT_EQ(Input::touchCount(), rows[f].count);
        Touch t = Input::GetTouch(0);
        EXPECT_EQ(t.phase, rows[f].first);
        ExpectNear(t.position, rows[f].position);
        ExpectNear(t.deltaPosition, rows[f].delta);
    }
    // The second finger kept id 1 while the first lifted; a new finger takes the free id 0.
    EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
    StepFrames(1);
    ASSERT_EQ(Input::touchCount(), 2);
    // Index and finger id are different things: the new finger comes second in the list although
    // it has id 0.
    EXPECT_EQ(Input::GetTouch(1).fingerId, 0);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
}

TEST_F(InputDevicesTest, AFingerLiftedInTheFrameItTouchedShowsBeganThenEnded) {
    InputScript script;
    // The first finger goes down and up in frame 0, yet Began must be visible for a frame, so
    // Ended moves to frame 1. The second is cancelled one frame after it began, so its phases need
    // no such delay.
    script.TouchDown(0, 1, {10, 10})
        .TouchUp(0, 1, {10, 10})
        .TouchDown(2, 2, {10, 10})
        .TouchCancel(3, 2, {12, 10});
    Play(script);
    const TouchPhase phases[] = {TouchPhase::Began, TouchPhase::Ended, TouchPhase::Began,
                                 TouchPhase::Canceled};
    for (TouchPhase phase : phases) {
        StepFrames(1);
        ASSERT_EQ(Input::touchCount(), 1);
        EXPECT_EQ(Input::GetTouch(0).phase, phase);
    }
    // A cancelled touch is listed for one frame, just like an ended one, and then disappears.
    StepFrames(1);
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputDevicesTest, FingersBeyondWhatAScreenTracksAreIgnored) {
    InputScript script;
    for (int finger = 0; finger < 5000; ++finger) {
        // The remainder keeps x between 0 and 99, so the number of fingers is the one unusual
        // thing about this input.
        script.TouchDown(0, finger, {static_cast<float>(finger % 100), 10});
    }
    Play(script);
    StepFrames(1);
    ASSERT_EQ(Input::touchCount(), InputState::kMaxTouches);
    std::vector<bool> seen(InputState::kMaxTouches, false);
    for (int i = 0; i < Input::touchCount(); ++i) {
        const int id = Input::GetTouch(i).fingerId;
        // This must be an ASSERT: the id indexes the vector next, and an id out of range would
        // read outside it.
        ASSERT_TRUE(id >= 0 && id < InputState::kMaxTouches) << id;
        EXPECT_FALSE(seen[id]) << "finger id " << id << " given twice";
        seen[id] = true;
    }
}

TEST_F(InputDevicesTest, ScriptedPositionsFarOutsideAnyWindowStayFinite) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    InputScript script;
    // The script mixes NaN and infinities with finite values such as 3e9, which is beyond the
    // largest 32-bit int, 2147483647. Movement, press, scroll, release and touch each get a frame
    // of their own.
    script.MouseMove(0, {-3e9f, 1e20f})
        .MouseDown(1, 0, {nan, inf})
        .Scroll(2, {-inf, 5e9f})
        .MouseUp(3, 0, {3e9f, -3e9f})
        .TouchDown(4, 7, {inf, -3e9f});
    Play(script);
    auto finite = [](Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); };
    for (int frame = 0; frame < 5; ++frame) {
        StepFrames(1);
        EXPECT_TRUE(finite(Input::mousePosition())) << frame;
        EXPECT_TRUE(finite(Input::mouseScrollDelta())) << frame;
        // A press counts as a touch as well, so touch positions are checked in each frame and not
        // just in the one with the scripted finger.
        for (int i = 0; i < Input::touchCount(); ++i) {
            EXPECT_TRUE(finite(Input::GetTouch(i).position)) << frame;
        }
    }
}

TEST_F(InputDevicesTest, TheLeftMouseButtonIsATouchAndTheMouseReadsFromTheBottomLeft) {
    InputScript script;
    // Button 0 is pressed, dragged and released over three frames. Button 1 and the scroll then
    // share frame 3, so that frame shows both a click without a touch and a wheel movement.
    script.MouseDown(0, 0, {10, 20})
        .MouseMove(1, {15, 20})
        .MouseUp(2, 0, {15, 20})
        .MouseDown(3, 1, {30, 40})
        .Scroll(3, {0, 2});
    Play(script);
    StepFrames(1);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::mousePosition(), Vector2(10, 20));
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    StepFrames(1);
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    // The drag from x 10 to x 15 gives (5, 0).
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(5, 0));
    StepFrames(1);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    StepFrames(1);
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_EQ(Input::touchCount(), 0) << "only the left button touches";
    EXPECT_EQ(Input::mouseScrollDelta(), Vector2(0, 2));
    EXPECT_EQ(Input::mousePosition(), Vector2(30, 40));
    // Scrolling is an amount per frame, so a frame without a scroll event must read zero and not
    // keep the 2.
    StepFrames(1);
    EXPECT_EQ(Input::mouseScrollDelta(), Vector2(0, 0));
}

TEST_F(InputDevicesTest, ThePlatformsCopiesOfTouchesAndClicksDoNotDoubleThem) {
    // SDL sends a mouse click for a finger and may send a finger for a click; each is one touch.
    auto finger = [](Uint32 type, SDL_TouchID device) {
        // The event starts zeroed because only the fields set below matter to these cases.
        PlatformEvent event{};
        SDL_Event& e = event.sdl;
        e.type = type;
        e.tfinger.touchId = device;
        e.tfinger.fingerId = 1;
        e.tfinger.x = 0.5f;
        e.tfinger.y = 0.25f;
        return event;
    };
    auto click = [](Uint32 type, Uint32 which) {
        PlatformEvent event{};
        SDL_Event& e = event.sdl;
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.which = which;
        e.button.x = 640;
        e.button.y = 180;
        return event;
    };
    StepFrames(1);
    Engine().DispatchEvent(finger(SDL_FINGERDOWN, 3));
    // SDL_TOUCH_MOUSEID is SDL's mark for a mouse event it made from a touch. Such a click must
    // not add a second touch.
    Engine().DispatchEvent(click(SDL_MOUSEBUTTONDOWN, SDL_TOUCH_MOUSEID));
    StepFrames(1);
    ASSERT_EQ(Input::touchCount(), 1);
    // The finger's 0.5 and 0.25 are fractions measured from the top left. In a 1280 by 720 screen
    // that is x 640 and y 720 - 180 = 540, counted from the bottom. The click at (640, 180) lands
    // on the same point.
    ExpectNear(Input::GetTouch(0).position, Vector2(640, 540));
    EXPECT_TRUE(Input::GetMouseButton(0)) << "a finger still counts as the left button";
    Engine().DispatchEvent(finger(SDL_FINGERUP, 3));
    Engine().DispatchEvent(click(SDL_MOUSEBUTTONUP, SDL_TOUCH_MOUSEID));
    // The first step shows the touch as Ended and the second removes it, so the next half starts
    // with no touches.
    StepFrames(2);
    ASSERT_EQ(Input::touchCount(), 0);

    Engine().DispatchEvent(click(SDL_MOUSEBUTTONDOWN, 0));
    // The opposite case: SDL_MOUSE_TOUCHID marks a finger event that SDL made from the mouse.
    Engine().DispatchEvent(finger(SDL_FINGERDOWN, SDL_MOUSE_TOUCHID));
    StepFrames(1);
    ASSERT_EQ(Input::touchCount(), 1);
    ExpectNear(Input::GetTouch(0).position, Vector2(640, 540));
}

TEST_F(InputDevicesTest, PadsTakeSlotsAndReadButtonsSticksAndTriggersPastTheDeadZone) {
    std::vector<std::pair<int, int>> connected;
    std::vector<std::pair<int, int>> removed;
    // Both callbacks receive the slot first and the device id second, and the pairs keep that
    // order.
    State().padConnected.Add([&](int slot, int id) { connected.emplace_back(slot, id); });
    State().padRemoved.Add([&](int slot, int id) { removed.emplace_back(slot, id); });
    InputScript script;
    // Pads 5 and 8 take slots 0 and 1 in the order they connect. In frame 1 the stick's length is
    // the root of 0.05² + 0.06², about 0.078, and the trigger is at 0.08; both must read as zero.
    // The values of frame 2 lie well outside the dead zone.
    script.PadConnect(0, 5)
        .PadConnect(0, 8)
        .PadButtonDown(1, 8, GamepadButton::South)
        .PadAxis(1, 5, GamepadAxis::LeftStickX, 0.05f)
        .PadAxis(1, 5, GamepadAxis::LeftStickY, 0.06f)
        .PadAxis(1, 8, GamepadAxis::RightTrigger, 0.08f)
        .PadAxis(2, 5, GamepadAxis::LeftStickX, 0.5f)
        .PadAxis(2, 5, GamepadAxis::LeftStickY, -0.25f)
        .PadAxis(2, 8, GamepadAxis::RightTrigger, 0.75f);
    Play(script);
    StepFrames(1);
    ASSERT_EQ(State().PadCount(), 2);
    ASSERT_EQ(connected.size(), 2u);
    EXPECT_EQ(connected[0].first, 0);
    EXPECT_EQ(connected[1].first, 1);
    EXPECT_NE(connected[0].second, connected[1].second);
    // The script's numbers 5 and 8 are not expected as device ids. What must hold is that the id
    // in the slot equals the one the callback reported.
    EXPECT_EQ(State().GetPad(1).deviceId, connected[1].second);

    StepFrames(1);
    EXPECT_TRUE(State().GetPadButtonDown(1, GamepadButton::South));
    EXPECT_FALSE(State().GetPadButton(0, GamepadButton::South)) << "pads do not share buttons";
    // Inside the dead zone: the stick's length, not each axis, decides.
    EXPECT_EQ(State().GetPadStick(0, false), Vector2(0, 0));
    EXPECT_EQ(State().GetPadAxis(1, GamepadAxis::RightTrigger), 0.0f);

    StepFrames(1);
    EXPECT_TRUE(State().GetPadButton(1, GamepadButton::South));
    EXPECT_FALSE(State().GetPadButtonDown(1, GamepadButton::South));
    // Past the dead zone the value comes back as it was sent, 0.5 for 0.5, and is not rescaled
    // from the zone's edge.
    EXPECT_NEAR(State().GetPadAxis(0, GamepadAxis::LeftStickX), 0.5f, 1e-4f);
    EXPECT_NEAR(State().GetPadAxis(0, GamepadAxis::LeftStickY), -0.25f, 1e-4f)
        << "y is up, and keeps its sign";
    EXPECT_NEAR(State().GetPadAxis(1, GamepadAxis::RightTrigger), 0.75f, 1e-4f);
    EXPECT_TRUE(removed.empty());
}

TEST_F(InputDevicesTest, APadRemovedMidPressLeavesNothingHeldAndItsSlotToTheNextPad) {
    std::vector<std::pair<int, int>> removed;
    State().padRemoved.Add([&](int slot, int id) { removed.emplace_back(slot, id); });
    InputScript script;
    script.PadConnect(0, 0)
        .PadConnect(0, 1)
        .PadButtonDown(1, 0, GamepadButton::East)
        .PadAxis(1, 0, GamepadAxis::LeftStickX, 1.0f)
        .PadRemove(2, 0)
        .PadConnect(3, 2);
    Play(script);
    StepFrames(2);
    // Both ids are taken while the pads are connected, to be compared after the removal in frame 2
    // and the new connection in frame 3.
    int firstId = State().GetPad(0).deviceId;
    int secondId = State().GetPad(1).deviceId;
    ASSERT_TRUE(State().GetPadButton(0, GamepadButton::East));
    StepFrames(1);
    EXPECT_FALSE(State().GetPad(0).connected);
    // The script sends no button-up and no centred axis for this pad, so the removal itself has to
    // clear both.
    EXPECT_FALSE(State().GetPadButton(0, GamepadButton::East));
    EXPECT_EQ(State().GetPadAxis(0, GamepadAxis::LeftStickX), 0.0f);
    EXPECT_EQ(State().GetPad(1).deviceId, secondId) << "the other pad keeps its slot";
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0], std::make_pair(0, firstId));
    StepFrames(1);
    EXPECT_TRUE(State().GetPad(0).connected);
    EXPECT_NE(State().GetPad(0).deviceId, firstId) << "a new pad, a new id";
    // The new pad sits in the slot where East was held and must not inherit that press.
    EXPECT_FALSE(State().GetPadButton(0, GamepadButton::East));
}

TEST_F(InputDevicesTest, AFifthPadWaitsForAFreeSlot) {
    InputScript script;
    for (int pad = 0; pad < 5; ++pad) {
        script.PadConnect(0, pad);
    }
    // Pad 4 presses North while all four slots are taken. The press must be remembered without
    // showing in any slot, and appear in slot 1 once pad 1 leaves in frame 2.
    script.PadButtonDown(1, 4, GamepadButton::North).PadRemove(2, 1);
    Play(script);
    StepFrames(2);
    EXPECT_EQ(State().PadCount(), 4);
    for (int slot = 0; slot < 4; ++slot) {
        EXPECT_FALSE(State().GetPadButton(slot, GamepadButton::North));
    }
    StepFrames(1);
    EXPECT_EQ(State().PadCount(), 4);
    EXPECT_TRUE(State().GetPadButton(1, GamepadButton::North)) << "the waiting pad took the freed slot";
}

TEST_F(InputDevicesTest, ScriptedEventsReachEveryEventHookLikeThePlatformsDo) {
    // The touch/gamepad switch listens to the events itself; scripted runs must move it too.
    bool pad = false;
    bool touch = false;
    Engine().AddHook(EnginePhase::Animation, [&] {
        // Each answer holds for its own frame, so the hook ORs them together and the test can
        // check once after three steps.
        pad = pad || InputSystem::AnyPadInput();
        touch = touch || InputSystem::AnyTouchInput();
    });
    InputScript script;
    script.PadConnect(0, 0).PadButtonDown(1, 0, GamepadButton::South).TouchDown(2, 0, {5, 5});
    Play(script);
    StepFrames(3);
    EXPECT_TRUE(pad);
    EXPECT_TRUE(touch);
}

// The platform's own event pump, on SDL's dummy video driver.
class WindowedInputTest : public testing_support::EngineFixture {
protected:
    WindowedInputTest() {
        // Set before RestartEngine, since SDL picks its video driver when video starts.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        EngineOptions options;
        options.mode = EngineMode::Windowed;
        options.windowWidth = 320;
        options.windowHeight = 200;
        RestartEngine(options);
        // The input system is built on the restarted engine, so this line has to follow
        // RestartEngine.
        system.emplace(Engine());
    }
    ~WindowedInputTest() override { system.reset(); }
    std::optional<InputSystem> system;
};

TEST_F(WindowedInputTest, PumpedKeysAndClicksReadAsTheirKeysAndScreenPoints) {
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_LEFT;
    // Copied from the first press, so the two events differ in the repeat flag alone.
    SDL_Event repeat = key;
    repeat.key.repeat = 1;
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.button = SDL_BUTTON_RIGHT;
    click.button.x = 30;
    click.button.y = 50;
    SDL_PushEvent(&key);
    SDL_PushEvent(&click);
    Engine().Step();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::LeftArrow));
    // SDL numbers the right button 3, while Input calls it button 1.
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    // The window is 200 high and SDL counts y from the top, so 200 - 50 = 150.
    EXPECT_EQ(Input::mousePosition(), Vector2(30, 150)) << "y counts up from the bottom of the window";
    SDL_PushEvent(&repeat);
    Engine().Step();
    // No key-up was pushed in between, so the key must still be held in the second frame.
    EXPECT_TRUE(Input::GetKey(KeyCode::LeftArrow));
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::LeftArrow)) << "a held key's repeats are not presses";
}

} // namespace
