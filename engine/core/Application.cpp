/*
 * Answers questions about the platform, the version and the screen. Platform and version are
 * settled at compile time, while quitting and the screen queries look up Engine::Current() on each
 * call. Without an engine, Quit logs an error, the sizes are 0 and the dpi is 96.
 */
#include "engine/core/Application.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"

#include <utility>

namespace engine {

RuntimePlatform Application::platform() {
#if defined(__ANDROID__)
    return RuntimePlatform::Android;
#elif defined(__APPLE__)
    return RuntimePlatform::OSXPlayer;
#elif defined(_WIN32)
    return RuntimePlatform::WindowsPlayer;
#else
    return RuntimePlatform::LinuxPlayer;
#endif
}

bool Application::isMobilePlatform() {
    RuntimePlatform p = platform();
    return p == RuntimePlatform::Android || p == RuntimePlatform::IPhonePlayer;
}

std::string Application::version() {
#ifdef QUILLORY_VERSION
    return QUILLORY_VERSION;
#else
    return "0.1.0";
#endif
}

void Application::Quit() {
    if (Engine* engine = Engine::Current()) {
        engine->Quit();
    } else {
        Log::Error("Application::Quit: no engine is running");
    }
}

namespace {

// The window's size, or the size asked for when there is no window (headless).
std::pair<int, int> ScreenSize() {
    Engine* engine = Engine::Current();
    if (!engine) {
        return {0, 0};
    }
    // Headless engines have a null platform, so the size comes from the start-up options instead.
    if (Platform* platform = engine->platform()) {
        return platform->WindowSize();
    }
    return {engine->Options().windowWidth, engine->Options().windowHeight};
}

} // namespace

int Screen::width() {
    return ScreenSize().first;
}

int Screen::height() {
    return ScreenSize().second;
}

float Screen::dpi() {
    constexpr float nominal = 96.0f;
    Engine* engine = Engine::Current();
    Platform* platform = engine ? engine->platform() : nullptr;
    const float dpi = platform ? platform->DisplayDpi() : 0.0f;
    // Zero or a negative value counts as no answer, which keeps the result positive for callers
    // that divide by it.
    return dpi > 0.0f ? dpi : nominal;
}

} // namespace engine
