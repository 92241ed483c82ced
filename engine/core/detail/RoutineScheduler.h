#pragma once

// Runs the routines components start. Internal to engine/core.

#include "engine/core/Routine.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Component;
struct ObjectLife;

class RoutineState {
public:
    // The routine and the nested routines it awaits; the innermost is last.
    std::vector<Routine::Handle> frames;
    Component* owner = nullptr;
    std::shared_ptr<ObjectLife> ownerLife;
    std::string name;
    RoutineWait wait;
    int waitFrame = 0;
    bool running = false;
    // Set by a stop while the routine runs; it ends at its next wait.
    bool stopped = false;
    bool bodyDone = false;
    bool faulted = false;
    bool finished = false;
};

class RoutineScheduler {
public:
    RoutineScheduler() = default;
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    Coroutine Start(Component* owner, std::string_view name, Routine routine);
    void Stop(const Coroutine& routine);
    void StopNamed(Component* owner, std::string_view name);
    void StopAll(Component* owner);

    // After Update: routines waiting for a frame, for time or for a condition.
    void ResumeAfterUpdate();
    void ResumeEndOfFrame();
    void ResumeFixedUpdate();
    void Compact();
    void Clear();
    size_t RunningCount() const;

    static void SetWait(RoutineState& state, RoutineWait wait);

private:
    void Resume(const std::shared_ptr<RoutineState>& state);
    void End(RoutineState& state);
    void ResumeKind(RoutineWait::Kind kind);
    void StopState(RoutineState& state);

    std::vector<std::shared_ptr<RoutineState>> states;
    std::vector<std::shared_ptr<RoutineState>> spareWaiting;
};

} // namespace engine
