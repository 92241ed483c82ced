/*
 * Applies one layout number to two parallel lists per player, the scene objects and the interface
 * objects. Each list is handled on its own by ShowOnly, so the lists may differ in length and hold
 * empty references.
 */
#include "game/utility/LocalControlsSwitcher.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"

namespace quillory {

ENGINE_COMPONENT(LocalControlsSwitcher);

void LocalControlsSwitcher::PlayerControls::Describe(engine::FieldList<PlayerControls>& f) {
    f.Field("playerSets", &PlayerControls::playerSets).Field("playerUISets", &PlayerControls::playerUISets);
}

void LocalControlsSwitcher::Describe(engine::FieldList<LocalControlsSwitcher>& f) {
    f.Field("playerControls", &LocalControlsSwitcher::playerControls);
    f.Method("SwitchSet", &LocalControlsSwitcher::SwitchSet);
}

namespace {

void ShowOnly(const std::vector<engine::Ref<engine::GameObject>>& sets, int setID) {
    // Everything is hidden before the choice is shown, so an object listed under several layouts
    // of one list still ends up visible.
    for (const auto& set : sets) {
        if (engine::GameObject* o = set.Get()) {
            o->SetActive(false);
        }
    }
    // A number outside the list, such as -1, or 2 for two layouts, leaves the whole list hidden.
    if (setID >= 0 && static_cast<size_t>(setID) < sets.size()) {
        if (engine::GameObject* o = sets[static_cast<size_t>(setID)].Get()) {
            o->SetActive(true);
        }
    }
}

} // namespace

void LocalControlsSwitcher::SwitchSet(int setID) {
    for (const PlayerControls& player : playerControls) {
        ShowOnly(player.playerSets, setID);
        ShowOnly(player.playerUISets, setID);
    }
}

} // namespace quillory
