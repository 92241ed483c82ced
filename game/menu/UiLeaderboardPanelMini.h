#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"

#include <vector>

namespace engine {
class GameObject;
namespace ui {
class Text;
} // namespace ui
} // namespace engine

namespace quillory {

class UiLeaderboardLineMini;

// One mini league board: the lines for places 1 to 3, the player's own line shown below them when
// the player is placed lower, the loading mark, and the round's time left (the hub writes it).
class UiLeaderboardPanelMini : public engine::Component {
public:
    std::vector<engine::Ref<UiLeaderboardLineMini>> leaderboardLines;
    engine::Ref<UiLeaderboardLineMini> leaderboardLineMyPosition;
    engine::Ref<engine::GameObject> loading;
    engine::Ref<engine::ui::Text> timeText;

    static void Describe(engine::FieldList<UiLeaderboardPanelMini>& f);
};

} // namespace quillory
