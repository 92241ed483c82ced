#include "engine/core/Application.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

#include <SDL.h>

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

int Screen::width() {
    Engine* engine = Engine::Current();
    if (!engine) {
        return 0;
    }
    if (SDL_Window* window = engine->Window()) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        return w;
    }
    return engine->Options().windowWidth;
}

int Screen::height() {
    Engine* engine = Engine::Current();
    if (!engine) {
        return 0;
    }
    if (SDL_Window* window = engine->Window()) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        return h;
    }
    return engine->Options().windowHeight;
}

} // namespace engine
