#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine {

class Platform;
class World;
class RoutineScheduler;
struct PlatformEvent;

enum class EngineMode { Headless, Windowed };

struct EngineOptions {
    EngineMode mode = EngineMode::Headless;
    // Headless: the manual clock's step, seconds of real time per frame.
    double frameTime = 1.0 / 60.0;
    std::string windowTitle = "Quillory";
    int windowWidth = 1280;
    int windowHeight = 720;
    // Windowed: losing the focus sends the game to the background like minimising does, as a
    // phone does when another app comes to the front.
    bool pauseOnFocusLoss = true;
    // Extra flags for the platform's window (the renderer asks for an OpenGL window).
    uint32_t windowFlags = 0;
};

// Where other engine modules plug into the frame, in frame order.
enum class EnginePhase {
    Input,       // after platform events, before the fixed steps
    PhysicsStep, // in each fixed step, after FixedUpdate
    Contacts,    // in each fixed step, after the physics step: its buffered contact callbacks
    Animation,   // after Update and the routines it wakes, before LateUpdate
    Render,      // after LateUpdate
    Audio,       // after Render
    FrameEnd,    // last: after the routines waiting for the end of the frame and the deferred destroys
};

// Owns the world (objects, scenes, routines, clocks) and runs the frame:
//   platform events, Input hooks, async scene steps
//   fixed steps: FixedUpdate, PhysicsStep hooks, Contacts hooks, routines waiting for fixed update
//   Update, routines waiting for a frame / time / a condition, Animation hooks, LateUpdate,
//   Render hooks (windowed with none: a black clear), Audio hooks,
//   routines waiting for the end of the frame, deferred destroys, scene switches asked for this frame,
//   FrameEnd hooks.
// Windowed, the engine runs on a platform (a window and its event pump); headless on none.
// The engine built last is the current one, which the static helpers (Object, GameObject, Time,
// SceneManager, Application) act on; its destruction destroys every object and clears the statics.
class Engine {
public:
    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine* Current();
    // Counts engines built in this process; lets find-only caches notice a new engine.
    static uint64_t Generation();

    // Steps frames until the engine quits or maxFrames have run (negative: no limit).
    void Run(int64_t maxFrames = -1);
    // One frame; false once the engine has quit.
    bool Step();
    // How long the last Step slept after its frame to hold the target frame rate (windowed only):
    // time the frame spent waiting, not working.
    double LastPacingMicros() const;
    // Quits through the normal path: at the end of the current frame (at once between frames),
    // OnApplicationQuit on every component, then Run returns and Step does nothing.
    void Quit();
    bool IsRunning() const;

    // What the platform would send; for tests and for the windowed event pump.
    void SendApplicationPause(bool paused);
    void SendApplicationFocus(bool focused);
    void SendApplicationQuit() { Quit(); }

    // Headless: changes the manual clock's step.
    void SetFrameTime(double seconds);
    const EngineOptions& Options() const;
    // The window and event pump when windowed, else nullptr.
    Platform* platform() const;
    // Why a windowed engine whose platform started has no window; empty otherwise.
    const std::string& WindowError() const;

    // Hooks run in the order they were added. Returns an id for RemoveHook. A hook added while its
    // phase runs first runs the next time; one removed meanwhile is not called again.
    int AddHook(EnginePhase phase, std::function<void()> hook);
    // Sees every platform event before the engine handles it.
    int AddEventHook(std::function<void(const PlatformEvent&)> hook);
    // Hands an event to the event hooks as the window's event pump does, so scripted input takes
    // the same path as the platform's, in headless runs too.
    void DispatchEvent(const PlatformEvent& event);
    void RemoveHook(int id);

    // Engine internals for the core's own code.
    World& world();
    RoutineScheduler& routines();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace engine
