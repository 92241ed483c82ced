#include "engine/core/SdlPlatform.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {

std::unique_ptr<SdlPlatform> SdlPlatform::Open(const EngineOptions& options, std::string& windowError) {
    // The black clear of a frame that nothing rendered fills the window's plain surface. Left to
    // itself SDL backs that surface with a GL renderer, loading the whole GL driver for a fill;
    // a renderer that draws with GL never asks for the surface.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log::Error("Engine: no video ({}); running without a window", SDL_GetError());
        return nullptr;
    }
    if (options.windowFlags & SDL_WINDOW_OPENGL) {
        // The renderer draws the frame straight into the window's buffers, which then need the
        // scene's depth (24 bits, as its own targets); without it the renderer draws into a frame
        // of its own and copies that over.
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    }
    const auto create = [&] {
        return SDL_CreateWindow(options.windowTitle.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                options.windowWidth, options.windowHeight,
                                SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | options.windowFlags);
    };
    SDL_Window* window = create();
    if (!window && (options.windowFlags & SDL_WINDOW_OPENGL)) {
        // A display without such a depth buffer still gets a window; the renderer then draws
        // through its own frame.
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        window = create();
    }
    if (!window) {
        windowError = SDL_GetError();
        Log::Error("Engine: no window ({}); running without one", windowError);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    return std::unique_ptr<SdlPlatform>(new SdlPlatform(window));
}

SdlPlatform::~SdlPlatform() {
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

SDL_Window* SdlPlatform::WindowOf(const Engine& engine) {
    auto* platform = dynamic_cast<SdlPlatform*>(engine.platform());
    return platform ? platform->window : nullptr;
}

void SdlPlatform::PumpEvents(const std::function<void(const PlatformEvent&)>& onEvent,
                             const std::function<void(PlatformNotice)>& onNotice) {
    PlatformEvent event{};
    while (SDL_PollEvent(&event.sdl)) {
        onEvent(event);
        const SDL_Event& e = event.sdl;
        switch (e.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            onNotice(PlatformNotice::Quit);
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            onNotice(PlatformNotice::EnterBackground);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            onNotice(PlatformNotice::EnterForeground);
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE:
                onNotice(PlatformNotice::Quit);
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                onNotice(PlatformNotice::FocusGained);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                onNotice(PlatformNotice::FocusLost);
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
                onNotice(PlatformNotice::Minimized);
                break;
            case SDL_WINDOWEVENT_RESTORED:
                onNotice(PlatformNotice::Restored);
                break;
            default:
                break;
            }
            break;
        default:
            break;
        }
    }
}

std::pair<int, int> SdlPlatform::WindowSize() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    return {w, h};
}

float SdlPlatform::DisplayDpi() const {
    float diagonal = 0.0f;
    const int display = SDL_GetWindowDisplayIndex(window);
    if (display < 0 || SDL_GetDisplayDPI(display, &diagonal, nullptr, nullptr) != 0 || !(diagonal > 0.0f)) {
        return 0.0f;
    }
    return diagonal;
}

void SdlPlatform::AllowScreenSaver(bool allowed) {
    if (allowed) {
        SDL_EnableScreenSaver();
    } else {
        SDL_DisableScreenSaver();
    }
}

void SdlPlatform::ShowBlackFrame() {
    if (SDL_Surface* surface = SDL_GetWindowSurface(window)) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        SDL_UpdateWindowSurface(window);
    }
}

} // namespace engine
