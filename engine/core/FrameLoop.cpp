/*
 * Runs the stages of one frame in a fixed order and publishes the clocks that scripts read from
 * Time. BeginFrame has to come first, because FixedSteps catches up with the scaled time it
 * advances; RunToRender goes as far as the render hooks, and RunAfterRender finishes the frame.
 * Profile scopes charge stages to their sections, and the world's graveyard is freed between
 * stages.
 */
#include "engine/core/detail/FrameLoop.h"

#include "engine/core/FrameProfile.h"
#include "engine/core/Time.h"
#include "engine/core/detail/EngineHooks.h"
#include "engine/core/detail/RoutineScheduler.h"
#include "engine/core/detail/World.h"

#include <algorithm>

namespace engine {

void FrameClocks::BeginFrame(double raw) {
    realtime += raw;
    // With raw 0.5, a maximum of 0.1 and a scale of 0.5, realtime grows by 0.5, unscaled time by
    // 0.1 and time by 0.05. A negative maximum or scale counts as 0.
    double dt = std::min(raw, static_cast<double>(std::max(0.0f, Time::maximumDeltaTime)));
    double scale = std::max(0.0f, Time::timeScale);
    unscaledTime += dt;
    time += dt * scale;
    ++Time::frameCount;
    Time::unscaledDeltaTime = static_cast<float>(dt);
    Time::deltaTime = static_cast<float>(dt * scale);
    // The first frame seeds the average and later ones move it a fifth of the way: 0.010 with a
    // new delta of 0.020 becomes 0.012.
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
    // With the fixed clock at 1.00, time at 1.05 and a step of 0.02, this runs at 1.02 and 1.04
    // and leaves 0.01 for a later frame. The small tolerance keeps rounding from delaying a step
    // that is exactly due.
    while (clocks.fixedTime + fixedStep <= clocks.time + 1e-9) {
        clocks.fixedTime += fixedStep;
        Time::inFixedTimeStep = true;
        Time::deltaTime = static_cast<float>(fixedStep);
        Time::time = static_cast<float>(clocks.fixedTime);
        Time::timeAsDouble = clocks.fixedTime;
        Time::fixedTime = static_cast<float>(clocks.fixedTime);
        {
            FrameProfile::Scope scripts(FrameSection::Update);
            world.RunFixedUpdate();
        }
        {
            FrameProfile::Scope step(FrameSection::PhysicsStep);
            hooks.Run(EnginePhase::PhysicsStep);
        }
        {
            FrameProfile::Scope contacts(FrameSection::Contacts);
            hooks.Run(EnginePhase::Contacts);
        }
        {
            FrameProfile::Scope scripts(FrameSection::Update);
            routines.ResumeFixedUpdate();
        }
        world.FreeGraveyard();
        world.FlushStarts();
    }
    Time::inFixedTimeStep = false;
    // The steps overwrote these, and the stages after them must see the frame's own values again.
    Time::deltaTime = frameDelta;
    Time::time = static_cast<float>(clocks.time);
    Time::timeAsDouble = clocks.time;
}

bool FrameLoop::RunToRender(FrameClocks& clocks) {
    {
        FrameProfile::Scope input(FrameSection::Input);
        hooks.Run(EnginePhase::Input);
    }
    world.StepAsyncOperations();
    world.FreeGraveyard();
    world.FlushStarts();

    FixedSteps(clocks);

    world.FlushStarts();
    {
        FrameProfile::Scope scripts(FrameSection::Update);
        world.RunUpdate();
        world.FreeGraveyard();
        routines.ResumeAfterUpdate();
    }
    world.FreeGraveyard();
    {
        // The navigation system's hook marks its own share.
        FrameProfile::Scope animation(FrameSection::Animation);
        hooks.Run(EnginePhase::Animation);
    }
    world.FreeGraveyard();
    {
        FrameProfile::Scope scripts(FrameSection::Update);
        world.RunLateUpdate();
    }
    world.FreeGraveyard();
    // The interface's rebuild inside the render hooks marks its own share.
    FrameProfile::Scope render(FrameSection::Render);
    // The render scope lasts until the return, so it covers the hooks, whose result goes to the
    // caller.
    return hooks.Run(EnginePhase::Render);
}

void FrameLoop::RunAfterRender() {
    {
        FrameProfile::Scope audio(FrameSection::Audio);
        hooks.Run(EnginePhase::Audio);
    }
    world.FreeGraveyard();
    {
        FrameProfile::Scope scripts(FrameSection::Update);
        routines.ResumeEndOfFrame();
    }
    world.ProcessDestroys();
    world.ApplyPendingSwitches();
    world.FreeGraveyard();
    routines.Compact();
    // Runs after destroys and switches and outside the scopes above, so its time goes to whatever
    // section the caller has open.
    hooks.Run(EnginePhase::FrameEnd);
}

} // namespace engine
