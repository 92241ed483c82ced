#include "engine/core/detail/FrameLoop.h"

#include "engine/core/Time.h"
#include "engine/core/detail/EngineHooks.h"
#include "engine/core/detail/RoutineScheduler.h"
#include "engine/core/detail/World.h"

#include <algorithm>

namespace engine {

void FrameClocks::BeginFrame(double raw) {
    realtime += raw;
    double dt = std::min(raw, static_cast<double>(std::max(0.0f, Time::maximumDeltaTime)));
    double scale = std::max(0.0f, Time::timeScale);
    unscaledTime += dt;
    time += dt * scale;
    ++Time::frameCount;
    Time::unscaledDeltaTime = static_cast<float>(dt);
    Time::deltaTime = static_cast<float>(dt * scale);
    Time::smoothDeltaTime = Time::frameCount == 1
                                ? Time::deltaTime
                                : Time::smoothDeltaTime + (Time::deltaTime - Time::smoothDeltaTime) * 0.2f;
    Time::time = static_cast<float>(time);
    Time::timeAsDouble = time;
    Time::unscaledTime = static_cast<float>(unscaledTime);
    Time::realtimeSinceStartup = static_cast<float>(realtime);
    Time::realtimeSinceStartupAsDouble = realtime;
    Time::fixedTime = static_cast<float>(fixedTime);
}

void FrameLoop::FixedSteps(FrameClocks& clocks) {
    const float frameDelta = Time::deltaTime;
    // Fixed steps catch the fixed clock up with the scaled one.
    double fixedStep = std::max(0.0001, static_cast<double>(Time::fixedDeltaTime));
    while (clocks.fixedTime + fixedStep <= clocks.time + 1e-9) {
        clocks.fixedTime += fixedStep;
        Time::inFixedTimeStep = true;
        Time::deltaTime = static_cast<float>(fixedStep);
        Time::time = static_cast<float>(clocks.fixedTime);
        Time::timeAsDouble = clocks.fixedTime;
        Time::fixedTime = static_cast<float>(clocks.fixedTime);
        world.RunFixedUpdate();
        hooks.Run(EnginePhase::PhysicsStep);
        hooks.Run(EnginePhase::Contacts);
        routines.ResumeFixedUpdate();
        world.FreeGraveyard();
        world.FlushStarts();
    }
    Time::inFixedTimeStep = false;
    Time::deltaTime = frameDelta;
    Time::time = static_cast<float>(clocks.time);
    Time::timeAsDouble = clocks.time;
}

bool FrameLoop::RunToRender(FrameClocks& clocks) {
    hooks.Run(EnginePhase::Input);
    world.StepAsyncOperations();
    world.FreeGraveyard();
    world.FlushStarts();

    FixedSteps(clocks);

    world.FlushStarts();
    world.RunUpdate();
    world.FreeGraveyard();
    routines.ResumeAfterUpdate();
    world.FreeGraveyard();
    hooks.Run(EnginePhase::Animation);
    world.FreeGraveyard();
    world.RunLateUpdate();
    world.FreeGraveyard();
    return hooks.Run(EnginePhase::Render);
}

void FrameLoop::RunAfterRender() {
    hooks.Run(EnginePhase::Audio);
    world.FreeGraveyard();
    routines.ResumeEndOfFrame();
    world.ProcessDestroys();
    world.ApplyPendingSwitches();
    world.FreeGraveyard();
    routines.Compact();
    hooks.Run(EnginePhase::FrameEnd);
}

} // namespace engine
