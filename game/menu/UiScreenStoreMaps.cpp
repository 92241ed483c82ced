/*
 * Keeps a grid of map cards that lives from ScreenActivation, which fixes the cell size and fills
 * items, to ScreenDeactivation, which destroys the cards and empties items. In between, Update
 * derives the content's height from the number of items and scrolls a selected card into view.
 * SelectFocusOnScreen reads the same list, so it finds a card only once activation has filled it.
 * Activation appends without clearing, so it counts on a deactivation having run since the last
 * one.
 */
#include "game/menu/UiScreenStoreMaps.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "game/menu/UiManagerMenu.h"
#include "game/menu/UiStoreItemMap.h"
#include "game/settings/GameSettings.h"
#include "game/settings/LevelPreferences.h"
#include "game/ui/Controller.h"
#include "game/ui/UiScrollIntoView.h"

#include <algorithm>
#include <cmath>

namespace quillory {

ENGINE_COMPONENT(UiScreenStoreMaps);

namespace {

// A null transform gives a null rect, so callers can pass an empty Ref's pointer and check once.
engine::ui::RectTransform* RectOf(const engine::Transform* transform) {
    return transform ? transform->gameObject->GetComponent<engine::ui::RectTransform>() : nullptr;
}

} // namespace

void UiScreenStoreMaps::Describe(engine::FieldList<UiScreenStoreMaps>& f) {
    f.Base<UiScreen>();
    f.Field("storeItemPrefab", &UiScreenStoreMaps::storeItemPrefab)
        .Field("scrollContent", &UiScreenStoreMaps::scrollContent)
        .Field("scrollRect", &UiScreenStoreMaps::scrollRect);
}

void UiScreenStoreMaps::Update() {
    engine::ui::RectTransform* content = RectOf(scrollContent.Get());
    auto* grid =
        scrollContent ? scrollContent->gameObject->GetComponent<engine::ui::GridLayoutGroup>() : nullptr;
    if (!content || !grid) {
        return;
    }
    // The grid has no size fitter: the content is as tall as its rows, so the view scrolls them all.
    const float width = content->LaidOutFrame().rect.width - grid->padding.horizontal();
    const float step = grid->cellSize.x + grid->spacing.x;
    // The last column has no gap after it, so one spacing is added before dividing. With 1000
    // units of width, cells of 302 and spacing 20, floor(1020 / 322) gives 3 columns, which take
    // 946. The result is at least 1 because the row count divides by it.
    const int columns =
        step > 0.0f ? std::max(1, static_cast<int>(std::floor((width + grid->spacing.x) / step))) : 1;
    const int count = static_cast<int>(items.size());
    // Rounds up: 7 cards in 3 columns give (7 + 2) / 3 = 3 rows, and no cards give 0.
    const int rows = (count + columns - 1) / columns;
    // There is one gap fewer than rows: 3 rows of 423 with spacing 20 need 1269 + 40, plus the
    // padding. The max keeps an empty grid from counting a gap of minus one.
    content->sizeDelta.y = static_cast<float>(rows) * grid->cellSize.y +
                           static_cast<float>(std::max(0, rows - 1)) * grid->spacing.y +
                           grid->padding.vertical();

    engine::GameObject* selected = Controller::selectedObject();
    const engine::ui::RectTransform* viewRect = scrollRect ? RectOf(scrollRect->transform) : nullptr;
    // A selection outside the grid, such as a store tab, leaves the scroll position alone.
    if (!selected || !viewRect || !selected->transform->IsChildOf(scrollContent.Get())) {
        return;
    }
    const auto* selectedRect = selected->GetComponent<engine::ui::RectTransform>();
    if (!selectedRect) {
        return;
    }
    ScrollIntoViewVertically(*viewRect, *content, *selectedRect);
}

void UiScreenStoreMaps::SelectFocusOnScreen() {
    // The selected map's card, else the first card that can be chosen.
    const GameSettings* hub = GameSettings::Instance();
    const LevelPreferences* levels = hub ? hub->levelPreferences.Get() : nullptr;
    const int selectedMap = levels ? levels->SelectedLevelIndex() : 0;
    engine::GameObject* focus = nullptr;
    for (const engine::Ref<UiStoreItemMap>& item : items) {
        const UiStoreItemMap* card = item.Get();
        if (!card || !card->mapButton || !card->mapButton->enabled) {
            continue;
        }
        // The first usable card is kept as the fallback and only the selected map's card replaces
        // it. With map 4 selected and card 1 the first usable one, focus goes from 1 to 4; if card
        // 4's button is off, it stays on 1.
        if (!focus || card->currentLevelIndex == selectedMap) {
            focus = card->mapButton->gameObject;
        }
        if (card->currentLevelIndex == selectedMap) {
            break;
        }
    }
    Controller::SetSelectedObject(focus);
}

void UiScreenStoreMaps::ScreenActivation() {
    auto* grid =
        scrollContent ? scrollContent->gameObject->GetComponent<engine::ui::GridLayoutGroup>() : nullptr;
    if (grid) {
        // Must be read before the first override below, because cellSize may hold the 4:3 size on
        // a later activation.
        if (!authoredCellKnown) {
            authoredCell = grid->cellSize;
            authoredCellKnown = true;
        }
        const UiManagerMenu* menu = UiManagerMenu::Instance();
        const bool fourThree = menu && menu->screenAspectRatio == UiManagerMenu::ScreenAspectRatio::_4_3;
        grid->cellSize = fourThree ? engine::Vector2(CELL_WIDTH_4_3, CELL_HEIGHT_4_3) : authoredCell;
    }
    GameSettings* hub = GameSettings::Instance();
    LevelPreferences* levels = hub ? hub->levelPreferences.Get() : nullptr;
    if (!levels) {
        return;
    }
    // Runs before the cards are made, so the level states are up to date when InitAsStoreItem is
    // called.
    levels->CheckAndSetStates();
    // The content outlives the cards and would otherwise keep the scroll offset of the previous
    // visit.
    if (engine::ui::RectTransform* content = RectOf(scrollContent.Get())) {
        content->anchoredPosition.y = 0.0f;
    }
    for (int i = 0; i < static_cast<int>(levels->levelSettings.size()); ++i) {
        engine::GameObject* made = engine::Object::Instantiate(storeItemPrefab.name, scrollContent.Get());
        UiStoreItemMap* card = made ? made->GetComponent<UiStoreItemMap>() : nullptr;
        // The rest would come from the same template, so the loop ends here; cards already made
        // stay in items for ScreenDeactivation to destroy.
        if (!card) {
            engine::Log::Error("UiScreenStoreMaps: template \"{}\" made no UiStoreItemMap",
                               storeItemPrefab.name);
            if (made) {
                engine::Object::Destroy(made);
            }
            return;
        }
        items.emplace_back(card);
        card->transform->SetParent(scrollContent.Get(), false);
        card->transform->SetLocalScale({1.0f, 1.0f, 1.0f});
        card->InitAsStoreItem(i);
    }
}

void UiScreenStoreMaps::ScreenDeactivation() {
    for (const engine::Ref<UiStoreItemMap>& item : items) {
        if (UiStoreItemMap* card = item.Get()) {
            engine::Object::Destroy(card->gameObject);
        }
    }
    // Emptied so that the next activation starts at 0 and a card's position in the list equals its
    // map index again.
    items.clear();
}

} // namespace quillory
