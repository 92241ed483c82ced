#include "engine/core/Engine.h"

#include "engine/core/Application.h"
#include "engine/core/EngineHooks.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/Log.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

#include <SDL.h>
#include <algorithm>
#include <chrono>
#include <exception>
#include <vector>

namespace engine {

namespace {

Engine* current = nullptr;
uint64_t generation = 0;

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
    bool quitDone = false;
    bool minimized = false;
    // The window counts as backgrounded while minimised or, on desktops, without focus.
    bool backgrounded = false;

    FrameClocks clocks;
    std::chrono::steady_clock::time_point lastFrame;
    std::chrono::steady_clock::time_point frameStart;

    SDL_Window* window = nullptr;
    bool sdlStarted = false;
    int appliedSleepTimeout = Screen::SystemSetting;

    EngineHooks hooks;
};

Engine::Engine(EngineOptions options) : impl(std::make_unique<Impl>()) {
    impl->options = options;
    current = this;
    ++generation;
    ResetStatics();
    impl->routines = std::make_unique<RoutineScheduler>();
    impl->world = std::make_unique<World>(*this);
    if (options.mode == EngineMode::Windowed) {
        // The black clear of a frame that nothing rendered fills the window's plain surface. Left to
        // itself SDL backs that surface with a GL renderer, loading the whole GL driver for a fill;
        // a renderer that draws with GL never asks for the surface.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            Log::Error("Engine: no video ({}); running without a window", SDL_GetError());
            impl->options.mode = EngineMode::Headless;
        } else {
            impl->sdlStarted = true;
            impl->window = SDL_CreateWindow(options.windowTitle.c_str(), SDL_WINDOWPOS_CENTERED,
                                            SDL_WINDOWPOS_CENTERED, options.windowWidth, options.windowHeight,
                                            SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | options.windowFlags);
            if (!impl->window) {
                Log::Error("Engine: no window ({}); running without one", SDL_GetError());
                impl->options.mode = EngineMode::Headless;
            }
        }
    }
    impl->lastFrame = std::chrono::steady_clock::now();
    Application::isPlaying = true;
}

Engine::~Engine() {
    // Callbacks during teardown act on this engine, whichever is current.
    Engine* previous = current;
    current = this;
    impl->world->Shutdown();
    impl->routines->Clear();
    impl->world.reset();
    impl->routines.reset();
    impl->hooks.Clear();
    if (impl->window) {
        SDL_DestroyWindow(impl->window);
    }
    if (impl->sdlStarted) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
    ResetStatics();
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

SDL_Window* Engine::Window() const {
    return impl->window;
}

bool Engine::IsRunning() const {
    return impl->running;
}

void Engine::SetFrameTime(double seconds) {
    impl->options.frameTime = std::max(0.0, seconds);
}

int Engine::AddHook(EnginePhase phase, std::function<void()> hook) {
    return impl->hooks.Add(phase, std::move(hook));
}

int Engine::AddEventHook(std::function<void(const SDL_Event&)> hook) {
    return impl->hooks.AddEvent(std::move(hook));
}

void Engine::RemoveHook(int id) {
    impl->hooks.Remove(id);
}

void Engine::DispatchEvent(const SDL_Event& event) {
    impl->hooks.RunEvent(event);
}

void Engine::Run(int64_t maxFrames) {
    for (int64_t n = 0; impl->running && (maxFrames < 0 || n < maxFrames); ++n) {
        Step();
    }
}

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
    Application::isFocused = focused;
    impl->world->SendToAll(
        "OnApplicationFocus", [focused](Component* c) { c->OnApplicationFocus(focused); }, true);
}

bool Engine::Step() {
    if (!impl->running) {
        return false;
    }
    World& world = *impl->world;

    world.inFrame = true;
    impl->frameStart = std::chrono::steady_clock::now();
    double raw = impl->options.frameTime;
    if (impl->window) {
        raw = std::chrono::duration<double>(impl->frameStart - impl->lastFrame).count();
    }
    impl->lastFrame = impl->frameStart;
    impl->clocks.BeginFrame(raw);

    // Platform events and input.
    if (impl->window) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            impl->hooks.RunEvent(event);
            switch (event.type) {
            case SDL_QUIT:
            case SDL_APP_TERMINATING:
                Quit();
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                SendApplicationPause(true);
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                SendApplicationPause(false);
                break;
            case SDL_WINDOWEVENT:
                switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    Quit();
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    if (!Application::isFocused) {
                        SendApplicationFocus(true);
                    }
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    if (Application::isFocused) {
                        SendApplicationFocus(false);
                    }
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    impl->minimized = true;
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                    impl->minimized = false;
                    break;
                default:
                    break;
                }
                break;
            default:
                break;
            }
        }
        // One pause per trip to the background, however many window events led there.
        const bool background =
            impl->minimized || (impl->options.pauseOnFocusLoss && !Application::isFocused);
        if (background != impl->backgrounded) {
            impl->backgrounded = background;
            SendApplicationPause(background);
        }
        if (Screen::sleepTimeout != impl->appliedSleepTimeout) {
            impl->appliedSleepTimeout = Screen::sleepTimeout;
            if (Screen::sleepTimeout == Screen::NeverSleep) {
                SDL_DisableScreenSaver();
            } else {
                SDL_EnableScreenSaver();
            }
        }
    }
    FrameLoop loop(world, *impl->routines, impl->hooks);
    bool rendered = loop.RunToRender(impl->clocks);
    if (!rendered && impl->window) {
        if (SDL_Surface* surface = SDL_GetWindowSurface(impl->window)) {
            SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
            SDL_UpdateWindowSurface(impl->window);
        }
    }
    loop.RunAfterRender();
    world.inFrame = false;

    if (impl->quitRequested) {
        Quit();
    }

    // Windowed: nothing else paces the loop unless a renderer waits for the display.
    if (impl->window && impl->running) {
        int fps = Application::targetFrameRate > 0 ? Application::targetFrameRate : (rendered ? 0 : 60);
        if (fps > 0) {
            auto budget = std::chrono::duration<double>(1.0 / fps);
            auto spent = std::chrono::steady_clock::now() - impl->frameStart;
            if (spent < budget) {
                SDL_Delay(
                    static_cast<Uint32>(std::chrono::duration<double, std::milli>(budget - spent).count()));
            }
        }
    }
    return impl->running;
}

} // namespace engine
