#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

// A multicast callback list. Add returns an id for Remove; listeners may add or remove listeners
// (themselves included) while the event is being raised. A raise reaches the listeners there were
// when it began, and allocates nothing unless a listener changes the list: per-frame events stay
// free.
template <typename... Args> class Event {
public:
    using Listener = std::function<void(Args...)>;

    int Add(Listener listener) {
        int id = nextId++;
        listeners.emplace_back(id, std::move(listener));
        return id;
    }
    void Remove(int id) {
        if (raising > 0) {
            // The raise under way still holds it; it goes once the raise ends.
            pendingRemovals.push_back(id);
            return;
        }
        std::erase_if(listeners, [id](const auto& entry) { return entry.first == id; });
    }
    void Clear() {
        if (raising > 0) {
            for (const auto& entry : listeners) {
                pendingRemovals.push_back(entry.first);
            }
            return;
        }
        listeners.clear();
    }
    bool Empty() const { return Count() == 0; }
    size_t Count() const {
        return static_cast<size_t>(
            std::count_if(listeners.begin(), listeners.end(), [this](const auto& entry) {
                return std::find(pendingRemovals.begin(), pendingRemovals.end(), entry.first) ==
                       pendingRemovals.end();
            }));
    }

    void Invoke(Args... args) const {
        ++raising;
        const size_t count = listeners.size();
        for (size_t i = 0; i < count; ++i) {
            // A copy: a listener that adds one may move the list while it runs.
            Listener call = listeners[i].second;
            call(args...);
        }
        if (--raising == 0 && !pendingRemovals.empty()) {
            std::erase_if(listeners, [this](const auto& entry) {
                return std::find(pendingRemovals.begin(), pendingRemovals.end(), entry.first) !=
                       pendingRemovals.end();
            });
            pendingRemovals.clear();
        }
    }

private:
    // Mutable: raising is const for its callers, but removals made meanwhile finish when it ends.
    mutable std::vector<std::pair<int, Listener>> listeners;
    mutable std::vector<int> pendingRemovals;
    mutable int raising = 0;
    int nextId = 1;
};

} // namespace engine
