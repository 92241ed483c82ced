#include "engine/core/Engine.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/SdlPlatform.h"
#include "engine/core/Time.h"
#include "tests/engine/core/Journal.h"
#include "tests/support/EngineFixture.h"

#include <chrono>
#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace engine;
using core_tests::Journal;
using core_tests::Note;
using ::testing::ElementsAre;

namespace {

class AppListener : public Component {
public:
    void OnApplicationPause(bool paused) override { Note(paused ? "pause" : "resume"); }
    void OnApplicationFocus(bool focused) override { Note(focused ? "focus" : "blur"); }
    void OnApplicationQuit() override { Note("quit"); }
};

// The windowed loop on SDL's dummy video driver: a real window and event pump with no display.
class WindowedEngineTest : public testing_support::EngineFixture {
protected:
    WindowedEngineTest() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        EngineOptions options;
        options.mode = EngineMode::Windowed;
        options.windowWidth = 320;
        options.windowHeight = 200;
        RestartEngine(options);
        Journal().clear();
    }

    void Push(Uint8 windowEvent) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = windowEvent;
        e.window.windowID = SDL_GetWindowID(SdlPlatform::WindowOf(Engine()));
        SDL_PushEvent(&e);
    }
};

TEST_F(WindowedEngineTest, WindowEventsReachTheApplicationHooksAndClosingQuitsNormally) {
    ASSERT_NE(SdlPlatform::WindowOf(Engine()), nullptr);
    EXPECT_EQ(Screen::width(), 320);
    GameObject::Create("Listener")->AddComponent<AppListener>();
    // Whatever the driver said about the new window is not part of this test.
    Engine().Step();
    Journal().clear();
    Application::isFocused = true;

    int seen = 0;
    Engine().AddEventHook([&seen](const PlatformEvent& e) { seen += e.sdl.type == SDL_WINDOWEVENT ? 1 : 0; });
    Push(SDL_WINDOWEVENT_FOCUS_LOST);
    Push(SDL_WINDOWEVENT_MINIMIZED);
    Engine().Step();
    EXPECT_FALSE(Application::isFocused);
    Push(SDL_WINDOWEVENT_RESTORED);
    Push(SDL_WINDOWEVENT_FOCUS_GAINED);
    Engine().Step();
    EXPECT_EQ(seen, 4);
    // Losing the focus and minimising in one go is one trip to the background.
    EXPECT_THAT(Journal(), ElementsAre("blur", "pause", "focus", "resume"));

    // On a desktop the focus alone decides too.
    Journal().clear();
    Push(SDL_WINDOWEVENT_FOCUS_LOST);
    Engine().Step();
    Push(SDL_WINDOWEVENT_FOCUS_GAINED);
    Engine().Step();
    EXPECT_THAT(Journal(), ElementsAre("blur", "pause", "focus", "resume"));

    Journal().clear();
    Push(SDL_WINDOWEVENT_CLOSE);
    Engine().Run(50);
    EXPECT_FALSE(Engine().IsRunning());
    EXPECT_THAT(Journal(), ElementsAre("quit"));
}

// A window's loop sleeps to hold its frame rate; the sleep is told apart, so a frame's work can be
// measured without it.
TEST_F(WindowedEngineTest, TheSleepHoldingTheFrameRateIsReportedApart) {
    Application::targetFrameRate = 4;
    const auto t0 = std::chrono::steady_clock::now();
    Engine().Step();
    const double stepMicros =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    Application::targetFrameRate = -1;
    EXPECT_GT(Engine().LastPacingMicros(), 0.0) << "an empty frame is far inside a quarter second";
    EXPECT_LE(Engine().LastPacingMicros(), stepMicros);
    EXPECT_LE(Engine().LastPacingMicros(), 250000.0 + 20000.0) << "never more than the frame's budget";
}

TEST_F(WindowedEngineTest, QuitEventEndsRun) {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    Engine().Run(50);
    EXPECT_FALSE(Engine().IsRunning());
    EXPECT_LT(Time::frameCount, 50);
}

} // namespace
