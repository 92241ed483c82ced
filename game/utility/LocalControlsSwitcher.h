#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"

#include <vector>

namespace engine {
class GameObject;
}

namespace quillory {

// Switches the on-screen control layouts of a team match's players: each player position has one
// scene object and one interface object per layout, and only the chosen layout's are shown.
//
// Authored fields: playerControls, one record per player position, each with playerSets and
// playerUISets indexed by layout number.
class LocalControlsSwitcher : public engine::Component {
public:
    struct PlayerControls {
        std::vector<engine::Ref<engine::GameObject>> playerSets;
        std::vector<engine::Ref<engine::GameObject>> playerUISets;

        static void Describe(engine::FieldList<PlayerControls>& f);
    };

    std::vector<PlayerControls> playerControls;

    static void Describe(engine::FieldList<LocalControlsSwitcher>& f);

    // Hides every layout and shows layout setID, for each position in order; a position without
    // that layout shows none.
    void SwitchSet(int setID);
};

} // namespace quillory
