#pragma once

// Which components take part in each per-frame phase, kept in the order the frame calls them:
// objects in the order they entered the world, each object's components in the order they were
// added. Only components whose type overrides a phase's hook are members of that phase, so idle
// components cost nothing per frame. Internal to engine/core.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class Component;

enum class ComponentPhase { FixedUpdate, Update, LateUpdate };

class ComponentPhaseLists {
public:
    // Joins the phases its type uses; its object must already have its place in the world.
    void Add(Component* component);
    void Remove(Component* component);
    void Clear();
    size_t Count(ComponentPhase phase) const;

    // Visits the phase's members in order: those that were members when the pass began and still
    // are. Components added during a pass join once every pass has ended, as if the pass had
    // taken a snapshot, without taking one.
    template <typename Visit> void ForEach(ComponentPhase phase, Visit&& visit) {
        std::vector<Entry>& entries = lists[static_cast<size_t>(phase)].entries;
        ++passes;
        // Bounded by the size at the start (later members wait) and the current one (a Clear).
        for (size_t i = 0, n = entries.size(); i < n && i < entries.size(); ++i) {
            if (Component* c = entries[i].component) {
                visit(c);
            }
        }
        if (--passes == 0 && unsettled) {
            Settle();
        }
    }

private:
    struct Entry {
        uint64_t objectOrder;
        uint64_t componentOrder;
        Component* component;

        bool operator<(const Entry& other) const {
            return objectOrder != other.objectOrder ? objectOrder < other.objectOrder
                                                    : componentOrder < other.componentOrder;
        }
    };
    struct List {
        std::vector<Entry> entries;
        // Added during a pass; merged in order when it ends.
        std::vector<Entry> joining;
        // Removed during a pass: entries left empty until it ends.
        bool holes = false;
    };

    static Entry EntryOf(Component* component);
    static void Insert(std::vector<Entry>& entries, const Entry& entry);
    void Settle();

    std::array<List, 3> lists;
    int passes = 0;
    bool unsettled = false;
};

} // namespace engine
