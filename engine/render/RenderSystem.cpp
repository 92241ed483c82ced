/*
 * Runs the drawing of a windowed engine through two engine hooks, one for the Render phase and one
 * for window events. The constructor resets the render caches, opens the device and only then adds
 * the hooks; Shutdown undoes this and can be called again without effect. Everything lives in a
 * State shared with the hooks, whose running flag turns late calls into no-ops. The public queries
 * fall back to empty or default values when no device is open.
 */
#include "engine/render/RenderSystem.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SdlPlatform.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/render/detail/GlDevice.h"
#include "engine/render/detail/SceneRenderer.h"
#include "engine/render/detail/UiRenderer.h"
#include "engine/ui/UISystem.h"

namespace engine {

struct RenderSystem::State {
    Engine* engine = nullptr;
    // The engine run this state belongs to, compared at Shutdown before the engine is touched.
    uint64_t generation = 0;
    int hookId = 0;
    int eventHookId = 0;
    bool running = false;
    std::string error;
    std::unique_ptr<detail::GlDevice> device;
    int64_t frames = 0;

    // Draws one frame in a fixed order: the interface is laid out first, because the scene pass
    // takes its finished draw lists, and the frame is counted only once it has been presented.
    void Frame() {
        SDL_Window* window = SdlPlatform::WindowOf(*engine);
        if (!running || !device || !window) {
            return;
        }
        int w = 0, h = 0;
        // The size in pixels, which on a high-density display can exceed the window's size in
        // screen coordinates.
        SDL_GL_GetDrawableSize(window, &w, &h);
        device->BeginFrame(w, h);
        detail::UiFrame uiFrame;
        if (ui::UISystem* ui = ui::UISystem::Current()) {
            // The interface follows the window's drawable size, as the cameras do.
            ui->SetScreenSize({static_cast<float>(w), static_cast<float>(h)});
            ui->RebuildForFrame();
            uiFrame.lists = &ui->DrawLists();
        }
        detail::RenderFrame(*device, uiFrame);
        device->EndFrame();
        device->Present(window);
        ++frames;
    }

    void Event(const PlatformEvent& event) {
        const SDL_Event& e = event.sdl;
        // Key repeats are dropped, or holding F11 would flip the mode over and over.
        if (!running || e.type != SDL_KEYDOWN || e.key.repeat) {
            return;
        }
        const bool f11 = e.key.keysym.sym == SDLK_F11;
        const bool altEnter = (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) &&
                              (e.key.keysym.mod & KMOD_ALT);
        SDL_Window* window = SdlPlatform::WindowOf(*engine);
        if ((f11 || altEnter) && window) {
            // The desktop flag includes the plain full-screen bit, so either kind of full screen
            // counts and the key leads back to the window.
            const bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
            if (SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
                Log::Warning("Render: cannot switch the full screen: {}", SDL_GetError());
            }
        }
    }
};

uint32_t RenderSystem::WindowFlags() {
    return SDL_WINDOW_OPENGL;
}

RenderSystem::RenderSystem(Engine& engine, RenderSystemOptions options) : state(std::make_shared<State>()) {
    state->engine = &engine;
    state->generation = Engine::Generation();
    // A new run starts from the shipped files and no global values.
    Shader::ResetAll();
    Material::ResetCache();
    Texture::ResetCache();
    MeshFilter::ResetCache();
    RenderTexture::active = nullptr;
    detail::ProvideCameraViewports();
    SDL_Window* window = SdlPlatform::WindowOf(engine);
    if (!window) {
        // Video started but the OpenGL window could not be made: this machine cannot draw. (A
        // headless engine, or one without any video, draws nothing and needs nothing.)
        if ((engine.Options().windowFlags & SDL_WINDOW_OPENGL) && !engine.WindowError().empty()) {
            state->error = fmt::format("no OpenGL window: {}", engine.WindowError());
        }
        // Without an error set, ok() stays true here although HasDevice() is false.
        return;
    }
    auto device = detail::GlDevice::Open(window, options.vsync);
    if (!device) {
        state->error = device.error();
        return;
    }
    state->device = std::move(device.value());
    // The callback takes a raw pointer because the state owns the device; a shared one would form
    // a cycle and keep both alive. It reuses the draw lists as they are, without a rebuild, so the
    // redraw shows the same interface as the frame.
    state->device->SetScreenRedraw([s = state.get()] {
        detail::UiFrame uiFrame;
        if (ui::UISystem* ui = ui::UISystem::Current()) {
            uiFrame.lists = &ui->DrawLists();
        }
        detail::RedrawScreen(*s->device, uiFrame);
    });
    state->running = true;
    // The hooks hold the state, not this object, so they stay harmless if they outlive the system.
    state->hookId = engine.AddHook(EnginePhase::Render, [s = state] { s->Frame(); });
    state->eventHookId = engine.AddEventHook([s = state](const PlatformEvent& e) { s->Event(e); });
}

RenderSystem::~RenderSystem() {
    Shutdown();
}

void RenderSystem::Shutdown() {
    if (!state->running) {
        return;
    }
    // Cleared first, so that a hook still held elsewhere returns before it reaches the device.
    state->running = false;
    // The engine may already be gone, and a later one could sit at the same address, so both the
    // pointer and the generation must match before it is used.
    if (Engine::Current() == state->engine && Engine::Generation() == state->generation) {
        state->engine->RemoveHook(state->hookId);
        state->engine->RemoveHook(state->eventHookId);
    }
    RenderTexture::active = nullptr;
    // Frees the device now instead of when the last hook lets go of the state. The frame count and
    // the error text remain readable.
    state->device.reset();
}

bool RenderSystem::ok() const {
    return state->error.empty();
}

const std::string& RenderSystem::error() const {
    return state->error;
}

bool RenderSystem::HasDevice() const {
    return state->running && state->device != nullptr;
}

Image RenderSystem::ReadLastFrame() const {
    // A device that has not presented anything has no frame to read.
    if (!HasDevice() || state->frames == 0) {
        return {};
    }
    return state->device->Read(nullptr);
}

int64_t RenderSystem::FramesDrawn() const {
    return state->frames;
}

RenderPath RenderSystem::path() const {
    return HasDevice() ? state->device->path() : RenderPath{};
}

void RenderSystem::SetPath(const RenderPath& path) {
    if (HasDevice()) {
        state->device->SetPath(path);
    }
}

bool RenderSystem::DrawsToWindow() const {
    return HasDevice() && state->device->DrawsToWindow();
}

void RenderSystem::TimePasses(bool on, int every) {
    if (HasDevice()) {
        state->device->TimePasses(on, every);
    }
}

size_t RenderSystem::ProgramsBuilt() const {
    return HasDevice() ? state->device->ProgramsBuilt() : 0;
}

std::vector<RenderPassTimes> RenderSystem::TakePassTimes() {
    return HasDevice() ? state->device->TakePassTimes() : std::vector<RenderPassTimes>{};
}

} // namespace engine
