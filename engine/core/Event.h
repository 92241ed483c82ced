#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace engine {

// A multicast callback list. Add returns an id for Remove; listeners may add or remove listeners
// (themselves included) while the event is being raised.
template <typename... Args> class Event {
public:
    using Listener = std::function<void(Args...)>;

    int Add(Listener listener) {
        int id = nextId++;
        listeners.emplace_back(id, std::move(listener));
        return id;
    }
    void Remove(int id) {
        std::erase_if(listeners, [id](const auto& entry) { return entry.first == id; });
    }
    void Clear() { listeners.clear(); }
    bool Empty() const { return listeners.empty(); }
    size_t Count() const { return listeners.size(); }

    void Invoke(Args... args) const {
        auto copy = listeners;
        for (auto& [id, listener] : copy) {
            listener(args...);
        }
    }

private:
    std::vector<std::pair<int, Listener>> listeners;
    int nextId = 1;
};

} // namespace engine
