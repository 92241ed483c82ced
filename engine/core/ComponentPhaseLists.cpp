/*
 * Keeps one sorted list per frame phase, holding the components whose hooks include that phase.
 * While passes is above zero the entries must not move, so Add parks newcomers in joining and
 * Remove blanks entries in place. Settle then drops the blanks, merges the newcomers and clears
 * the unsettled mark.
 */
#include "engine/core/detail/ComponentPhaseLists.h"

#include "engine/core/GameObject.h"

#include <algorithm>

namespace engine {

namespace {

// Shares its index with lists, which Count indexes by ComponentPhase, so the order here must match
// that enum.
constexpr std::array<uint8_t, 3> kPhaseHooks = {detail::kFixedUpdateHook, detail::kUpdateHook,
                                                detail::kLateUpdateHook};

} // namespace

// Remove builds this key afresh to search for the entry, so worldOrder and attachOrder must not
// change while a component is listed.
ComponentPhaseLists::Entry ComponentPhaseLists::EntryOf(Component* component) {
    return {component->gameObject->worldOrder, component->attachOrder, component};
}

void ComponentPhaseLists::Insert(std::vector<Entry>& entries, const Entry& entry) {
    // New objects come last, so this is nearly always an append.
    if (entries.empty() || entries.back() < entry) {
        entries.push_back(entry);
        return;
    }
    entries.insert(std::upper_bound(entries.begin(), entries.end(), entry), entry);
}

void ComponentPhaseLists::Add(Component* component) {
    Entry entry = EntryOf(component);
    for (size_t p = 0; p < lists.size(); ++p) {
        if ((component->frameHooks & kPhaseHooks[p]) == 0) {
            continue;
        }
        // Inserting into entries now could reallocate them or shift them under the running pass.
        if (passes > 0) {
            lists[p].joining.push_back(entry);
            unsettled = true;
        } else {
            Insert(lists[p].entries, entry);
        }
    }
}

void ComponentPhaseLists::Remove(Component* component) {
    Entry key = EntryOf(component);
    for (size_t p = 0; p < lists.size(); ++p) {
        if ((component->frameHooks & kPhaseHooks[p]) == 0) {
            continue;
        }
        List& list = lists[p];
        auto it = std::lower_bound(list.entries.begin(), list.entries.end(), key);
        // The search may land on a neighbour when the component is still waiting in joining, hence
        // the identity check.
        if (it != list.entries.end() && it->component == component) {
            if (passes > 0) {
                // Blanked rather than erased, so later entries keep their index.
                it->component = nullptr;
                list.holes = true;
                unsettled = true;
            } else {
                list.entries.erase(it);
            }
            continue;
        }
        std::erase_if(list.joining, [component](const Entry& e) { return e.component == component; });
    }
}

void ComponentPhaseLists::Settle() {
    for (List& list : lists) {
        if (list.holes) {
            std::erase_if(list.entries, [](const Entry& e) { return e.component == nullptr; });
            list.holes = false;
        }
        for (const Entry& entry : list.joining) {
            Insert(list.entries, entry);
        }
        list.joining.clear();
    }
    unsettled = false;
}

void ComponentPhaseLists::Clear() {
    for (List& list : lists) {
        list.entries.clear();
        list.joining.clear();
        list.holes = false;
    }
    unsettled = false;
}

// Counts newcomers and skips blanks: 5 entries with 1 blank, plus 2 joining, give 6.
size_t ComponentPhaseLists::Count(ComponentPhase phase) const {
    const List& list = lists[static_cast<size_t>(phase)];
    size_t live = list.joining.size();
    for (const Entry& e : list.entries) {
        live += e.component ? 1 : 0;
    }
    return live;
}

} // namespace engine
