/*
 * Drives the game frame by frame: each Step reads the clock, pumps platform events, hands the
 * world, routines and hooks to a FrameLoop, then finishes a requested quit and sleeps to hold the
 * frame rate. Run just repeats Step. Callbacks can ask to quit in the middle of a frame, so Quit
 * then only records the request and Step carries it out once the frame is over. The statics in
 * Time, Application, Screen and SceneManager are shared by the whole process, so they are reset
 * both when an engine is built and when it is destroyed.
 */
#include "engine/core/Engine.h"

#include "engine/core/Application.h"
#include "engine/core/FrameProfile.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SdlPlatform.h"
#include "engine/core/Time.h"
#include "engine/core/detail/EngineHooks.h"
#include "engine/core/detail/FrameLoop.h"
#include "engine/core/detail/RoutineScheduler.h"
#include "engine/core/detail/World.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>
#include <vector>

namespace engine {

namespace {

// Not owned. Null until an engine is built, and again once the current one is destroyed, even if
// an older one is still alive.
Engine* current = nullptr;
// Only goes up, so 0 means no engine has been built yet.
uint64_t generation = 0;

// Puts the shared settings back to their defaults and drops the scene listeners, so nothing set
// under one engine carries over to the next.
void ResetStatics() {
    Time::deltaTime = 0.0f;
    Time::unscaledDeltaTime = 0.0f;
    Time::smoothDeltaTime = 0.0f;
    Time::timeScale = 1.0f;
    Time::time = 0.0f;
    Time::timeAsDouble = 0.0;
    Time::unscaledTime = 0.0f;
    Time::realtimeSinceStartup = 0.0f;
    Time::realtimeSinceStartupAsDouble = 0.0;
    Time::fixedDeltaTime = 0.02f;
    Time::fixedTime = 0.0f;
    Time::maximumDeltaTime = 0.33333334f;
    Time::frameCount = 0;
    Time::inFixedTimeStep = false;
    Application::targetFrameRate = -1;
    Application::runInBackground = false;
    Application::isFocused = true;
    Application::isPlaying = false;
    Screen::sleepTimeout = Screen::SystemSetting;
    QualitySettings::vSyncCount = 1;
    SceneManager::sceneLoaded.Clear();
    SceneManager::sceneUnloaded.Clear();
    SceneManager::activeSceneChanged.Clear();
}

} // namespace

struct Engine::Impl {
    EngineOptions options;
    std::unique_ptr<RoutineScheduler> routines;
    std::unique_ptr<World> world;
    bool running = true;
    bool quitRequested = false;
    // Set before OnApplicationQuit goes out, so a callback that calls Quit again returns at once
    // instead of starting a second round.
    bool quitDone = false;
    bool minimized = false;
    // The window counts as backgrounded while minimised or, on desktops, without focus.
    bool backgrounded = false;

    FrameClocks clocks;
    // Start of the previous frame. The constructor sets it too, so the first windowed frame
    // measures from there.
    std::chrono::steady_clock::time_point lastFrame;
    std::chrono::steady_clock::time_point frameStart;
    double pacingMicros = 0;

    // Null when headless, and also when opening the window failed. Step tests this pointer, not
    // the mode, to choose its clock.
    std::unique_ptr<Platform> platform;
    std::string windowError;
    // The last value passed on to the platform. It starts equal to what ResetStatics sets, so the
    // platform is not called until the game changes the timeout.
    int appliedSleepTimeout = Screen::SystemSetting;

    EngineHooks hooks;

    // Focus notices that repeat the current state are dropped, so components hear only of changes.
    // Minimising just sets a flag, which Step weighs together with the focus after the pump.
    void Notice(Engine& engine, PlatformNotice notice) {
        switch (notice) {
        case PlatformNotice::Quit:
            engine.Quit();
            break;
        case PlatformNotice::EnterBackground:
            engine.SendApplicationPause(true);
            break;
        case PlatformNotice::EnterForeground:
            engine.SendApplicationPause(false);
            break;
        case PlatformNotice::FocusGained:
            if (!Application::isFocused) {
                engine.SendApplicationFocus(true);
            }
            break;
        case PlatformNotice::FocusLost:
            if (Application::isFocused) {
                engine.SendApplicationFocus(false);
            }
            break;
        case PlatformNotice::Minimized:
            minimized = true;
            break;
        case PlatformNotice::Restored:
            minimized = false;
            break;
        }
    }
};

Engine::Engine(EngineOptions options) : impl(std::make_unique<Impl>()) {
    impl->options = options;
    // Set before the world is built, so code running during its construction already finds this
    // engine as the current one.
    current = this;
    ++generation;
    ResetStatics();
    impl->routines = std::make_unique<RoutineScheduler>();
    impl->world = std::make_unique<World>(*this);
    if (options.mode == EngineMode::Windowed) {
        impl->platform = SdlPlatform::Open(options, impl->windowError);
        if (!impl->platform) {
            // The engine carries on without a window: Options() then reports headless, and
            // frameTime drives the clock.
            impl->options.mode = EngineMode::Headless;
        }
    }
    impl->lastFrame = std::chrono::steady_clock::now();
    Application::isPlaying = true;
}

Engine::~Engine() {
    // Callbacks during teardown act on this engine, whichever is current.
    Engine* previous = current;
    current = this;
    // The world shuts down while the routines, hooks and platform still exist, as its teardown
    // callbacks may reach them through the engine.
    impl->world->Shutdown();
    impl->routines->Clear();
    impl->world.reset();
    impl->routines.reset();
    impl->hooks.Clear();
    impl->platform.reset();
    ResetStatics();
    // With A built first and B second, destroying A leaves B current, while destroying B leaves
    // none.
    current = previous == this ? nullptr : previous;
}

Engine* Engine::Current() {
    return current;
}

uint64_t Engine::Generation() {
    return generation;
}

World& Engine::world() {
    return *impl->world;
}

RoutineScheduler& Engine::routines() {
    return *impl->routines;
}

const EngineOptions& Engine::Options() const {
    return impl->options;
}

Platform* Engine::platform() const {
    return impl->platform.get();
}

const std::string& Engine::WindowError() const {
    return impl->windowError;
}

double Engine::LastPacingMicros() const {
    return impl->pacingMicros;
}

bool Engine::IsRunning() const {
    return impl->running;
}

void Engine::SetFrameTime(double seconds) {
    // A negative step becomes 0, so the manual clock can stand still but not run backwards.
    impl->options.frameTime = std::max(0.0, seconds);
}

int Engine::AddHook(EnginePhase phase, std::function<void()> hook) {
    return impl->hooks.Add(phase, std::move(hook));
}

int Engine::AddEventHook(std::function<void(const PlatformEvent&)> hook) {
    return impl->hooks.AddEvent(std::move(hook));
}

void Engine::RemoveHook(int id) {
    impl->hooks.Remove(id);
}

void Engine::DispatchEvent(const PlatformEvent& event) {
    impl->hooks.RunEvent(event);
}

void Engine::Run(int64_t maxFrames) {
    for (int64_t n = 0; impl->running && (maxFrames < 0 || n < maxFrames); ++n) {
        Step();
    }
}

// Within a frame this only records the request; Step calls it again after clearing inFrame, and
// that second call sends OnApplicationQuit. IsRunning stays true until those callbacks have
// returned.
void Engine::Quit() {
    if (!impl->running || impl->quitDone) {
        return;
    }
    impl->quitRequested = true;
    if (!impl->world->inFrame) {
        impl->quitDone = true;
        impl->world->SendToAll(
            "OnApplicationQuit", [](Component* c) { c->OnApplicationQuit(); }, false);
        impl->running = false;
        Application::isPlaying = false;
    }
}

void Engine::SendApplicationPause(bool paused) {
    impl->world->SendToAll(
        "OnApplicationPause", [paused](Component* c) { c->OnApplicationPause(paused); }, true);
}

void Engine::SendApplicationFocus(bool focused) {
    // Updated before the callbacks, so they read the new state.
    Application::isFocused = focused;
    impl->world->SendToAll(
        "OnApplicationFocus", [focused](Component* c) { c->OnApplicationFocus(focused); }, true);
}

bool Engine::Step() {
    if (!impl->running) {
        return false;
    }
    World& world = *impl->world;

    // From here on Quit is deferred, including one that comes from the event pump below.
    world.inFrame = true;
    impl->pacingMicros = 0;
    impl->frameStart = std::chrono::steady_clock::now();
    double raw = impl->options.frameTime;
    if (impl->platform) {
        raw = std::chrono::duration<double>(impl->frameStart - impl->lastFrame).count();
    }
    impl->lastFrame = impl->frameStart;
    impl->clocks.BeginFrame(raw);
    FrameProfile::BeginFrame(Time::frameCount);

    // Platform events and input.
    if (Platform* platform = impl->platform.get()) {
        FrameProfile::Scope input(FrameSection::Input);
        platform->PumpEvents([this](const PlatformEvent& event) { impl->hooks.RunEvent(event); },
                             [this](PlatformNotice notice) { impl->Notice(*this, notice); });
        // One pause per trip to the background, however many window events led there.
        const bool background =
            impl->minimized || (impl->options.pauseOnFocusLoss && !Application::isFocused);
        // Compared after the whole pump: losing the focus and being minimised in the same frame
        // change this once, so they send one pause. With pauseOnFocusLoss, a restored window stays
        // in the background until it has the focus as well.
        if (background != impl->backgrounded) {
            impl->backgrounded = background;
            SendApplicationPause(background);
        }
        if (Screen::sleepTimeout != impl->appliedSleepTimeout) {
            impl->appliedSleepTimeout = Screen::sleepTimeout;
            platform->AllowScreenSaver(Screen::sleepTimeout != Screen::NeverSleep);
        }
    }
    FrameLoop loop(world, *impl->routines, impl->hooks);
    bool rendered = loop.RunToRender(impl->clocks);
    if (!rendered && impl->platform) {
        impl->platform->ShowBlackFrame();
    }
    loop.RunAfterRender();
    // Must come before the Quit call below, which would otherwise only record the request again.
    world.inFrame = false;
    FrameProfile::EndFrame();

    if (impl->quitRequested) {
        Quit();
    }

    // Windowed: nothing else paces the loop unless a renderer waits for the display.
    if (impl->platform && impl->running) {
        // A positive target wins. Without one, a frame that rendered is not slept on at all, and
        // one that did not is held to 60 per second so the loop does not spin.
        int fps = Application::targetFrameRate > 0 ? Application::targetFrameRate : (rendered ? 0 : 60);
        if (fps > 0) {
            auto budget = std::chrono::duration<double>(1.0 / fps);
            auto spent = std::chrono::steady_clock::now() - impl->frameStart;
            if (spent < budget) {
                const auto sleepStart = std::chrono::steady_clock::now();
                // Cut down to whole milliseconds: at 50 fps the budget is 20 ms, so a frame that
                // took 8.4 ms asks for 11 ms, not 11.6. The time recorded afterwards is what the
                // sleep really took.
                std::this_thread::sleep_for(std::chrono::milliseconds(
                    static_cast<int64_t>(std::chrono::duration<double, std::milli>(budget - spent).count())));
                impl->pacingMicros =
                    std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - sleepStart)
                        .count();
            }
        }
    }
    return impl->running;
}

} // namespace engine
