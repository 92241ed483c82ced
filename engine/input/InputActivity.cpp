/*
 * Records from SDL events whether a gamepad or the screen was used this frame, and how many
 * gamepads are open. An event hook passes events to Impl::Handle, which updates one shared
 * Activity that the static queries read; a second hook clears the frame's flags. Because the
 * record is shared, creating or destroying an InputActivity resets it for all readers.
 */
#include "engine/input/InputActivity.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

#include <SDL.h>
#include <cstdlib>
#include <map>

namespace engine {

namespace {

// Half a stick's travel: a resting stick or a light touch of a trigger is no input.
constexpr int kDeadZone = 16384;

struct Activity {
    bool pad = false;
    bool touch = false;
    int pads = 0;
};

Activity& Current() {
    static Activity activity;
    return activity;
}

} // namespace

struct InputActivity::Impl {
    Engine& engine;
    bool sdlStarted = false;
    // Keyed by instance id, which SDL reports on removal. The open handles are owned here and
    // closed by Close or the destructor.
    std::map<SDL_JoystickID, SDL_GameController*> controllers;
    int eventHook = 0;
    int endHook = 0;

    explicit Impl(Engine& engine) : engine(engine) {}

    // SDL's added event carries a device index, not an instance id, so the id is asked for once
    // the pad is open.
    void Open(int deviceIndex) {
        if (!SDL_IsGameController(deviceIndex)) {
            return;
        }
        if (SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex)) {
            controllers[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
        } else {
            Log::Warning("Input: a gamepad could not be opened: {}", SDL_GetError());
        }
        Current().pads = static_cast<int>(controllers.size());
    }

    void Close(SDL_JoystickID id) {
        if (auto it = controllers.find(id); it != controllers.end()) {
            SDL_GameControllerClose(it->second);
            controllers.erase(it);
        }
        Current().pads = static_cast<int>(controllers.size());
    }

    void Handle(const SDL_Event& event) {
        Activity& activity = Current();
        switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED:
            Open(event.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            Close(event.cdevice.which);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
            activity.pad = true;
            break;
        case SDL_CONTROLLERAXISMOTION:
            // The || keeps a press seen earlier in the frame when a small motion follows. A value
            // of -20000 counts, 16384 itself does not.
            activity.pad = activity.pad || std::abs(static_cast<int>(event.caxis.value)) > kDeadZone;
            break;
        case SDL_FINGERDOWN:
            activity.touch = true;
            break;
        case SDL_MOUSEBUTTONDOWN:
            // Touches also arrive as mouse clicks; either way it is the screen being touched.
            activity.touch = activity.touch || event.button.button == SDL_BUTTON_LEFT;
            break;
        default:
            break;
        }
    }
};

InputActivity::InputActivity(Engine& engine) : impl(new Impl(engine)) {
    Current() = Activity{};
    // Without a window the controller subsystem is not started here, but both hooks are still
    // added.
    if (engine.Window()) {
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
            impl->sdlStarted = true;
        } else {
            Log::Warning("Input: gamepads are not available: {}", SDL_GetError());
        }
    }
    impl->eventHook = engine.AddEventHook([this](const SDL_Event& event) { impl->Handle(event); });
    // The frame's activity is read during the frame and forgotten at its end.
    impl->endHook = engine.AddHook(EnginePhase::Audio, [] {
        // The pad count stays, as it describes connected pads rather than this frame.
        Current().pad = false;
        Current().touch = false;
    });
}

InputActivity::~InputActivity() {
    // The event hook uses impl, so it must go before impl is deleted. The pads are closed before
    // the subsystem they belong to is shut down.
    impl->engine.RemoveHook(impl->eventHook);
    impl->engine.RemoveHook(impl->endHook);
    for (auto& [id, pad] : impl->controllers) {
        SDL_GameControllerClose(pad);
    }
    if (impl->sdlStarted) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    Current() = Activity{};
    delete impl;
}

bool InputActivity::AnyPadInput() {
    return Current().pad;
}

bool InputActivity::AnyTouchInput() {
    return Current().touch;
}

int InputActivity::PadCount() {
    return Current().pads;
}

} // namespace engine
