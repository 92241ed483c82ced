#pragma once

// The hooks other engine modules add to the frame (Engine::AddHook, AddEventHook), run by phase
// in the order they were added. Internal to engine/core.

#include "engine/core/Engine.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class EngineHooks {
public:
    int Add(EnginePhase phase, std::function<void()> hook);
    int AddEvent(std::function<void(const PlatformEvent&)> hook);
    // A hook removed while hooks run is not called again, and is freed once they have all returned.
    void Remove(int id);
    void Clear();

    // Runs the phase's hooks that were there when it began and still are; an exception is logged
    // and the next hook runs. False when the phase had none.
    bool Run(EnginePhase phase);
    void RunEvent(const PlatformEvent& event);

private:
    template <typename Call> struct Entry {
        int id;
        Call call;
    };
    // Entries stay where they are while their hook runs, whatever it adds or removes.
    template <typename Call> using List = std::vector<std::unique_ptr<Entry<Call>>>;

    template <typename Call, typename Invoke>
    bool RunList(List<Call>& list, const char* what, Invoke&& invoke);
    void Settle();

    static constexpr size_t kPhases = static_cast<size_t>(EnginePhase::FrameEnd) + 1;
    std::array<List<std::function<void()>>, kPhases> phases;
    List<std::function<void(const PlatformEvent&)>> events;
    int nextId = 1;
    int running = 0;
    bool holes = false;
};

} // namespace engine
