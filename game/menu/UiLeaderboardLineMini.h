#pragma once

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"

#include <string>
#include <vector>

namespace engine::ui {
class Image;
class Text;
} // namespace engine::ui

namespace quillory {

// One line of a mini league board: what the board fills, nothing of its own. Authored fields:
// position, icon (its picture stays as authored), name, cupsText, colorMyName (the three texts on
// the player's own line), crownImage and crownSprites (legendary ranks 1 to 3).
class UiLeaderboardLineMini : public engine::Component {
public:
    engine::Ref<engine::ui::Text> position;
    engine::Ref<engine::ui::Image> icon;
    engine::Ref<engine::ui::Text> name;
    engine::Ref<engine::ui::Text> cupsText;
    engine::Color colorMyName{1.0f, 0.82f, 0.2f, 1.0f};
    engine::Ref<engine::ui::Image> crownImage;
    std::vector<std::string> crownSprites;

    static void Describe(engine::FieldList<UiLeaderboardLineMini>& f);
};

} // namespace quillory
