#pragma once

#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/TemplateRef.h"
#include "engine/core/Vector2.h"
#include "game/menu/UiScreen.h"

#include <vector>

namespace engine {
class Transform;
namespace ui {
class ScrollRect;
} // namespace ui
} // namespace engine

namespace quillory {

class UiStoreItemMap;

// The map store: one card per map of the map table in a scrolling grid, made when the screen is
// shown and destroyed when it is hidden. Maps are won by paint goals, not sold; a bought map's card
// selects it and opens the pre-round screen. Authored fields: storeItemPrefab (the card's template),
// scrollContent (the grid), scrollRect (the list's view, scrolled to a card the pad moves to).
class UiScreenStoreMaps : public UiScreen {
public:
    // The grid's cells on a 4:3 screen; other screens keep the authored size.
    static constexpr float CELL_WIDTH_4_3 = 302.0f;
    static constexpr float CELL_HEIGHT_4_3 = 423.0f;

    engine::TemplateRef storeItemPrefab;
    engine::Ref<engine::Transform> scrollContent;
    engine::Ref<engine::ui::ScrollRect> scrollRect;

    // The cards now made, index = map index.
    std::vector<engine::Ref<UiStoreItemMap>> items;

    static void Describe(engine::FieldList<UiScreenStoreMaps>& f);

    // The grid grows with its rows, and a card the pad moves to outside the view is brought into it.
    void Update() override;
    void SelectFocusOnScreen() override;
    void ScreenActivation() override;
    void ScreenDeactivation() override;

private:
    engine::Vector2 authoredCell;
    bool authoredCellKnown = false;
};

} // namespace quillory
