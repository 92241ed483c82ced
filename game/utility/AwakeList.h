#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

#include <algorithm>
#include <vector>

namespace quillory {

// The components of one kind that have woken and are not yet destroyed, in the order they woke
// (which is the order they were made): what a search of every object for them would find, for
// the price of the kind's own number. A type keeps one and adds itself in Awake.
template <typename T> class AwakeList {
public:
    void Add(T* component) {
        // The destroyed go as new ones come, so the list stays the size of the living.
        if (items.size() == items.capacity()) {
            std::erase_if(items, [](const engine::Ref<T>& item) { return !item; });
        }
        items.emplace_back(component);
    }

    // Those on active objects, as Object::FindObjectsOfType<T>() lists them.
    std::vector<T*> Active() const {
        std::vector<T*> found;
        for (const engine::Ref<T>& item : items) {
            T* component = item.Get();
            if (component && component->gameObject && component->gameObject->activeInHierarchy()) {
                found.push_back(component);
            }
        }
        return found;
    }

private:
    std::vector<engine::Ref<T>> items;
};

} // namespace quillory
