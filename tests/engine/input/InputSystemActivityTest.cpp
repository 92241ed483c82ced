/*
 * Checks which platform events count as pad or touch input and how long they count. A test pushes
 * an event into SDL's queue and steps the engine once; the probe copies the answers of the static
 * queries during Update and again at the end of the frame. Asking the queries directly after the
 * step tells what is left once the frame is over. Further tests weigh pad opens against closes and
 * run an engine without a window.
 */
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/SdlPlatform.h"
#include "engine/input/InputSystem.h"
#include "tests/support/EngineFixture.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

using namespace engine;

namespace {

// What game code sees of the frame's input, read where game code reads it: in Update, and last in
// the frame, in a routine waiting for its end.
class ActivityProbe : public Component {
public:
    bool pad = false;
    bool touch = false;
    bool padAtEnd = false;
    bool touchAtEnd = false;
    // Started once; the endless loop then serves every later frame.
    void Start() override { StartCoroutine(AtEndOfEachFrame()); }
    void Update() override {
        pad = InputSystem::AnyPadInput();
        touch = InputSystem::AnyTouchInput();
    }
    Routine AtEndOfEachFrame() {
        for (;;) {
            // Waiting comes before reading, so the first values copied are already those of a
            // frame's end.
            co_await WaitForEndOfFrame{};
            padAtEnd = InputSystem::AnyPadInput();
            touchAtEnd = InputSystem::AnyTouchInput();
        }
    }
};

// Fields a test does not set stay zero, so a stick event made here speaks of axis 0, the left
// stick's X.
SDL_Event Make(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

// A real window and event pump on SDL's dummy video driver.
class InputActivityTest : public testing_support::EngineFixture {
protected:
    InputActivityTest() {
        // SDL reads this variable when its video part starts, so it is set before the engine
        // restarts with a window.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        EngineOptions options;
        options.mode = EngineMode::Windowed;
        options.windowWidth = 320;
        options.windowHeight = 200;
        RestartEngine(options);
        system.emplace(Engine());
        probe = GameObject::Create("Probe")->AddComponent<ActivityProbe>();
        // Lets the probe start, so that its routine is already waiting when a test sends its first
        // event.
        Engine().Step();
    }
    ~InputActivityTest() override { system.reset(); }

    std::optional<InputSystem> system;
    ActivityProbe* probe = nullptr;
};

TEST_F(InputActivityTest, EachKindOfInputCountsForItsFrameOnly) {
    struct Case {
        const char* what;
        SDL_Event event;
        bool pad;
        bool touch;
    };
    SDL_Event button = Make(SDL_CONTROLLERBUTTONDOWN);
    SDL_Event stickPushed = Make(SDL_CONTROLLERAXISMOTION);
    // An axis runs to 32767, so 30000 is about 0.92 of full travel, while the resting value of
    // 3000 below is about 0.09 and must not count.
    stickPushed.caxis.value = 30000;
    SDL_Event stickResting = Make(SDL_CONTROLLERAXISMOTION);
    stickResting.caxis.value = 3000;
    SDL_Event finger = Make(SDL_FINGERDOWN);
    SDL_Event leftClick = Make(SDL_MOUSEBUTTONDOWN);
    leftClick.button.button = SDL_BUTTON_LEFT;
    SDL_Event rightClick = Make(SDL_MOUSEBUTTONDOWN);
    rightClick.button.button = SDL_BUTTON_RIGHT;
    const Case cases[] = {
        {"pad button", button, true, false},           {"stick pushed", stickPushed, true, false},
        {"stick resting", stickResting, false, false}, {"finger", finger, false, true},
        {"left click", leftClick, false, true},        {"right click", rightClick, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SDL_PushEvent wants a pointer to a mutable event, and the table is const.
        SDL_Event event = c.event;
        SDL_PushEvent(&event);
        Engine().Step();
        EXPECT_EQ(probe->pad, c.pad);
        EXPECT_EQ(probe->touch, c.touch);
        // A second step without new events shows that the activity does not carry over, and leaves
        // a clean start for the next row.
        Engine().Step();
        EXPECT_FALSE(probe->pad);
        EXPECT_FALSE(probe->touch);
    }
}

TEST_F(InputActivityTest, APadPressAndATouchLastToTheEndOfTheirFrameAndThenClear) {
    SDL_Event button = Make(SDL_CONTROLLERBUTTONDOWN);
    SDL_Event finger = Make(SDL_FINGERDOWN);
    SDL_PushEvent(&button);
    SDL_PushEvent(&finger);
    Engine().Step();
    EXPECT_TRUE(probe->padAtEnd) << "the routines at the frame's end still see the frame's press";
    EXPECT_TRUE(probe->touchAtEnd);
    EXPECT_FALSE(InputSystem::AnyPadInput()) << "the frame is over";
    EXPECT_FALSE(InputSystem::AnyTouchInput());
    Engine().Step();
    EXPECT_FALSE(probe->pad);
    EXPECT_FALSE(probe->touch);
    EXPECT_FALSE(probe->padAtEnd);
    EXPECT_FALSE(probe->touchAtEnd);
}

TEST_F(InputActivityTest, AConnectedPadIsOpenedOnce) {
    // The test's own hold on the pads, so that what the input system leaves open can be seen.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    // The return value is a device index, which may shift as devices come and go. The added event
    // asks for it, but the check after the system has gone needs the lasting instance id.
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                 SDL_CONTROLLER_BUTTON_MAX, 0);
    if (device < 0 || !SDL_IsGameController(device)) {
        // Skipping returns from the test, so the hold taken above is given back first.
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        GTEST_SKIP() << "no virtual gamepad on this machine: " << SDL_GetError();
    }
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device);
    // Attaching the pad queued SDL's own added event; this step delivers it.
    Engine().Step();
    EXPECT_EQ(InputSystem::PadCount(), 1);
    EXPECT_EQ(system->State().PadCount(), 1);
    // The platform may tell of a pad more than once (plugged in before the start, then announced).
    SDL_Event again = Make(SDL_CONTROLLERDEVICEADDED);
    again.cdevice.which = device;
    SDL_PushEvent(&again);
    Engine().Step();
    EXPECT_EQ(InputSystem::PadCount(), 1);
    EXPECT_EQ(system->State().PadCount(), 1);

    system.reset();
    EXPECT_EQ(InputSystem::PadCount(), 0);
    // SDL counts the opens of a controller. Had the second announcement opened it again, one close
    // would leave it open and this lookup would still find it.
    EXPECT_EQ(SDL_GameControllerFromInstanceID(id), nullptr) << "the pad was opened more often than closed";
    SDL_JoystickDetachVirtual(device);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

TEST(InputActivityHeadless, AHeadlessEngineReportsNoInput) {
    engine::Engine engine;
    InputSystem system(engine);
    engine.Step();
    EXPECT_FALSE(InputSystem::AnyPadInput());
    EXPECT_FALSE(InputSystem::AnyTouchInput());
    EXPECT_EQ(InputSystem::PadCount(), 0);
}

} // namespace
