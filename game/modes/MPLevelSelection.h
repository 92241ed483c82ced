#pragma once

#include "engine/core/FieldList.h"
#include "game/core/Singleton.h"

#include <string>
#include <vector>

namespace quillory {

// The online maps by scene name.
//
// Authored fields: multiplayerLevels.
class MPLevelSelection : public Singleton<MPLevelSelection> {
public:
    std::vector<std::string> multiplayerLevels;

    static void Describe(engine::FieldList<MPLevelSelection>& f);

    // The name at that index; empty outside the list.
    const std::string& GetMultiplayerLevel(int levelIndex) const;
    // A uniform index into the list; -1 for an empty list, which names no map.
    int GetRandomMultiplayerLevelIndex() const;
    const std::string& GetSelectedMultiplayerLevel() const;
};

} // namespace quillory
