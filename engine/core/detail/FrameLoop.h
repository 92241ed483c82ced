#pragma once

// One frame's phases after the platform events, in the order Engine.h documents. Internal to
// engine/core: the engine owns the window and the event pump, this runs the world.

namespace engine {

class EngineHooks;
class RoutineScheduler;
class World;

// The engine's clocks, in double so long sessions keep their precision; Time gets float copies.
struct FrameClocks {
    double realtime = 0.0;
    double time = 0.0;
    double unscaledTime = 0.0;
    double fixedTime = 0.0;

    // Starts a frame that took raw seconds of real time: advances the clocks and publishes Time.
    void BeginFrame(double raw);
};

class FrameLoop {
public:
    FrameLoop(World& world, RoutineScheduler& routines, EngineHooks& hooks)
        : world(world), routines(routines), hooks(hooks) {}

    // From the Input hooks to the Render hooks; true when a Render hook ran.
    bool RunToRender(FrameClocks& clocks);
    // From the Audio hooks through the deferred scene switches to the FrameEnd hooks.
    void RunAfterRender();

private:
    void FixedSteps(FrameClocks& clocks);

    World& world;
    RoutineScheduler& routines;
    EngineHooks& hooks;
};

} // namespace engine
