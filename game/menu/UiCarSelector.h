#pragma once

#include "engine/core/Component.h"

#include <string>

namespace quillory {

// The pre-round screen's car card. Until the menu screens are built it remembers what it shows.
class UiCarSelector : public engine::Component {
public:
    int carIndex = -1;
    int skinIndex = -1;
    std::string nickname;
    int playerId = 0;
    int initCount = 0;

    // skinIndex -2 means the car's own selected skin.
    void InitAsSelector(int carIndex, int skinIndex, const std::string& nickname, int playerId);
};

} // namespace quillory
