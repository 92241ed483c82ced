#pragma once

// The SDL window and event pump. This header includes SDL, which engine_core links privately: only
// the engine modules that link SDL themselves (render for the GL context and the swap, input for
// the devices) and their tests can include it, so game code never sees SDL.

#include "engine/core/Platform.h"

#include <SDL.h>
#include <memory>
#include <string>

namespace engine {

class Engine;
struct EngineOptions;

struct PlatformEvent {
    SDL_Event sdl;
};

class SdlPlatform final : public Platform {
public:
    // Starts SDL's video and opens the window the options ask for; nullptr, with the reason logged,
    // when either fails. windowError says why when video started but the window could not be made.
    static std::unique_ptr<SdlPlatform> Open(const EngineOptions& options, std::string& windowError);
    ~SdlPlatform() override;
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    // The engine's SDL window; nullptr when it runs on none (headless, or no video).
    static SDL_Window* WindowOf(const Engine& engine);

    void PumpEvents(const std::function<void(const PlatformEvent&)>& onEvent,
                    const std::function<void(PlatformNotice)>& onNotice) override;
    std::pair<int, int> WindowSize() const override;
    float DisplayDpi() const override;
    void AllowScreenSaver(bool allowed) override;
    void ShowBlackFrame() override;

    SDL_Window* Window() const { return window; }

private:
    explicit SdlPlatform(SDL_Window* window) : window(window) {}

    SDL_Window* window = nullptr;
};

} // namespace engine
