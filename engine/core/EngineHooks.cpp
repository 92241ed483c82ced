/*
 * Keeps one list of hooks per frame phase and one for platform events, and lets a hook add or
 * remove hooks while it runs. Removal only sets an entry's id to 0; Settle erases such entries
 * once no list is being run, which is at once when none is. Both kinds of hook draw ids from the
 * same counter, so Remove needs nothing but the id.
 */
#include "engine/core/detail/EngineHooks.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <exception>

namespace engine {

int EngineHooks::Add(EnginePhase phase, std::function<void()> hook) {
    int id = nextId++;
    // Each entry has its own allocation, so a hook that adds another may make the list grow
    // without moving the callable being run.
    phases[static_cast<size_t>(phase)].push_back(
        std::make_unique<Entry<std::function<void()>>>(Entry<std::function<void()>>{id, std::move(hook)}));
    return id;
}

int EngineHooks::AddEvent(std::function<void(const PlatformEvent&)> hook) {
    int id = nextId++;
    events.push_back(std::make_unique<Entry<std::function<void(const PlatformEvent&)>>>(
        Entry<std::function<void(const PlatformEvent&)>>{id, std::move(hook)}));
    return id;
}

void EngineHooks::Remove(int id) {
    if (id <= 0) {
        return;
    }
    auto remove = [this, id](auto& list) {
        for (auto& entry : list) {
            if (entry && entry->id == id) {
                entry->id = 0;
                holes = true;
            }
        }
    };
    for (auto& list : phases) {
        remove(list);
    }
    remove(events);
    if (running == 0) {
        Settle();
    }
}

void EngineHooks::Clear() {
    for (auto& list : phases) {
        for (auto& entry : list) {
            entry->id = 0;
        }
    }
    for (auto& entry : events) {
        entry->id = 0;
    }
    holes = true;
    if (running == 0) {
        Settle();
    }
}

void EngineHooks::Settle() {
    if (!holes) {
        return;
    }
    auto dead = [](const auto& entry) { return entry->id == 0; };
    for (auto& list : phases) {
        std::erase_if(list, dead);
    }
    std::erase_if(events, dead);
    holes = false;
}

template <typename Call, typename Invoke>
bool EngineHooks::RunList(List<Call>& list, const char* what, Invoke&& invoke) {
    // Fixed at the start, so hooks added meanwhile wait for the next run. With ids 4, 5 and 6, if
    // 4 removes 6 and adds 7, this run calls 4 and 5, and Settle then leaves 4, 5 and 7.
    size_t count = list.size();
    bool any = false;
    ++running;
    for (size_t i = 0; i < count && i < list.size(); ++i) {
        Entry<Call>* entry = list[i].get();
        if (entry->id == 0) {
            continue;
        }
        any = true;
        try {
            // A throwing hook is logged and the ones after it still run; it counts as called in
            // the result.
            invoke(entry->call);
        } catch (const std::exception& e) {
            Log::Error("{} threw: {}", what, e.what());
        } catch (...) {
            Log::Error("{} threw", what);
        }
    }
    // Hooks may start further runs, on this list or another, so only the outermost one erases
    // entries.
    if (--running == 0) {
        Settle();
    }
    return any;
}

bool EngineHooks::Run(EnginePhase phase) {
    return RunList(phases[static_cast<size_t>(phase)], "An engine hook", [](auto& call) { call(); });
}

void EngineHooks::RunEvent(const PlatformEvent& event) {
    RunList(events, "An event hook", [&event](auto& call) { call(event); });
}

} // namespace engine
