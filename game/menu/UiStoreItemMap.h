#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "game/settings/SaveData.h"

#include <vector>

namespace engine {
class GameObject;
namespace ui {
class Button;
class Image;
class Text;
} // namespace ui
} // namespace engine

namespace quillory {

// One card of the map store: the map's picture, name, size and best paint share, the lock or the
// stars of its goals met, the tick of its third goal granted and the hint where the next map is won.
// Only a bought map's button selects it. Authored fields are object paths inside the card.
class UiStoreItemMap : public engine::Component {
public:
    engine::Ref<engine::ui::Text> name;
    engine::Ref<engine::ui::Text> size;
    engine::Ref<engine::ui::Image> levelImage;
    engine::Ref<engine::GameObject> lockObject;
    engine::Ref<engine::GameObject> contentBought;
    engine::Ref<engine::GameObject> contentLocked;
    engine::Ref<engine::GameObject> unlockAtCompletedLevel;
    engine::Ref<engine::ui::Text> levelCompleted;
    engine::Ref<engine::ui::Text> previousLevelCompleted;
    engine::Ref<engine::ui::Button> mapButton;
    engine::Ref<engine::GameObject> fajfkaObject;
    std::vector<engine::Ref<engine::GameObject>> stars;

    int currentLevelIndex = 0;
    LevelState state = LevelState::bought;

    static void Describe(engine::FieldList<UiStoreItemMap>& f);

    // Fills the card from the map table's entry; an index outside the table leaves it as it is.
    void InitAsStoreItem(int levelIndex);
    // The map becomes the selected one and the pre-round screen opens.
    void ExecuteButtonSelectMap();
};

} // namespace quillory
