#pragma once

// Every live instance of a component type, for the once-a-frame walk. Internal to engine/animation.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace engine {

// Instances may appear and vanish while the list is walked (an animation event can create or
// destroy objects): a vanished entry becomes null and is dropped after the walk, a new one is
// appended and visited in the same walk.
template <typename T> class LiveList {
public:
    void Add(T* item) { items.push_back(item); }
    void Remove(T* item) {
        auto it = std::find(items.begin(), items.end(), item);
        if (it == items.end()) {
            return;
        }
        if (walking > 0) {
            *it = nullptr;
            holes = true;
        } else {
            items.erase(it);
        }
    }
    template <typename F> void ForEach(F&& visit) {
        ++walking;
        for (size_t i = 0; i < items.size(); ++i) {
            if (T* item = items[i]) {
                visit(item);
            }
        }
        if (--walking == 0 && holes) {
            std::erase(items, nullptr);
            holes = false;
        }
    }
    size_t size() const { return items.size(); }

private:
    std::vector<T*> items;
    int walking = 0;
    bool holes = false;
};

} // namespace engine
