#pragma once

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"

#include <string>
#include <vector>

namespace engine {
class GameObject;
namespace ui {
class Image;
class Text;
} // namespace ui
} // namespace engine

namespace quillory {

// The field holder of one league board row: rank, car picture, nickname, score, the rank-move
// badges, the every-second-row background and the legendary crown. Authored fields: rank, carImage,
// name, cupsText, rankMovePositive, rankMoveNegative, rankMovePositiveValue, rankMoveNegativeValue,
// background, crownSprite (object paths inside the row), colorMyName, crowns (three sprite names,
// legendary ranks 1 to 3).
class UiLeaderboardLine : public engine::Component {
public:
    engine::Ref<engine::ui::Text> rank;
    engine::Ref<engine::ui::Image> carImage;
    engine::Ref<engine::ui::Text> name;
    engine::Ref<engine::ui::Text> cupsText;
    engine::Ref<engine::GameObject> rankMovePositive;
    engine::Ref<engine::GameObject> rankMoveNegative;
    engine::Ref<engine::ui::Text> rankMovePositiveValue;
    engine::Ref<engine::ui::Text> rankMoveNegativeValue;
    engine::Ref<engine::GameObject> background;
    engine::Ref<engine::ui::Image> crownSprite;
    engine::Color colorMyName{1.0f, 0.78f, 0.16f, 1.0f};
    std::vector<std::string> crowns;

    static void Describe(engine::FieldList<UiLeaderboardLine>& f);
};

} // namespace quillory
