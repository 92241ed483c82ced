/*
 * Pushes SDL events into a windowed engine and checks whether they count as pad input, touch input
 * or neither. A probe component stores the two answers during Update, and the test compares them
 * after each step. A second step without a pushed event must bring both back to false. A separate
 * test does the same reading on a default-built engine without the fixture.
 */
#include "engine/input/InputActivity.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "tests/support/EngineFixture.h"

#include <SDL.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

using namespace engine;

namespace {

// What game code sees of the frame's input, read where game code reads it: in Update.
class ActivityProbe : public Component {
public:
    // Both fields are overwritten on each Update, so they show the latest frame and do not
    // accumulate.
    bool pad = false;
    bool touch = false;
    void Update() override {
        pad = InputActivity::AnyPadInput();
        touch = InputActivity::AnyTouchInput();
    }
};

// A real window and event pump on SDL's dummy video driver.
class InputActivityTest : public testing_support::EngineFixture {
protected:
    InputActivityTest() {
        // The driver must be chosen before RestartEngine opens the window, because SDL reads this
        // variable when it starts video.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        EngineOptions options;
        options.mode = EngineMode::Windowed;
        options.windowWidth = 320;
        options.windowHeight = 200;
        RestartEngine(options);
        activity.emplace(Engine());
        probe = GameObject::Create("Probe")->AddComponent<ActivityProbe>();
        Engine().Step();
    }
    ~InputActivityTest() override { activity.reset(); }

    // Optional because members are built before the constructor body, while this one needs the
    // engine that RestartEngine sets up there.
    std::optional<InputActivity> activity;
    ActivityProbe* probe = nullptr;
};

TEST_F(InputActivityTest, EachKindOfInputCountsForItsFrameOnly) {
    struct Case {
        const char* what;
        SDL_Event event;
        bool pad;
        bool touch;
    };
    auto make = [](Uint32 type) {
        // Zeroing the whole event leaves the fields a case does not set at a known value.
        SDL_Event e{};
        e.type = type;
        return e;
    };
    SDL_Event button = make(SDL_CONTROLLERBUTTONDOWN);
    SDL_Event stickPushed = make(SDL_CONTROLLERAXISMOTION);
    // SDL axes reach 32767, so 30000 is about 92 percent of full travel and the 3000 below about 9
    // percent, which must not count as input.
    stickPushed.caxis.value = 30000;
    SDL_Event stickResting = make(SDL_CONTROLLERAXISMOTION);
    stickResting.caxis.value = 3000;
    SDL_Event finger = make(SDL_FINGERDOWN);
    SDL_Event leftClick = make(SDL_MOUSEBUTTONDOWN);
    leftClick.button.button = SDL_BUTTON_LEFT;
    SDL_Event rightClick = make(SDL_MOUSEBUTTONDOWN);
    rightClick.button.button = SDL_BUTTON_RIGHT;
    const Case cases[] = {
        {"pad button", button, true, false},           {"stick pushed", stickPushed, true, false},
        {"stick resting", stickResting, false, false}, {"finger", finger, false, true},
        {"left click", leftClick, false, true},        {"right click", rightClick, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SDL_PushEvent takes a pointer to a non-const event, so the const table entry is copied
        // first.
        SDL_Event event = c.event;
        SDL_PushEvent(&event);
        Engine().Step();
        EXPECT_EQ(probe->pad, c.pad);
        EXPECT_EQ(probe->touch, c.touch);
        // Nothing is pushed for this step, so a flag that outlived its frame would show here.
        Engine().Step();
        EXPECT_FALSE(probe->pad);
        EXPECT_FALSE(probe->touch);
    }
}

TEST(InputActivityHeadless, AHeadlessEngineReportsNoInput) {
    engine::Engine engine;
    InputActivity activity(engine);
    engine.Step();
    EXPECT_FALSE(InputActivity::AnyPadInput());
    EXPECT_FALSE(InputActivity::AnyTouchInput());
    EXPECT_EQ(InputActivity::PadCount(), 0);
}

} // namespace
