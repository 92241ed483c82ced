/*
 * Fills one map card from the level table and turns a press on it into a map choice.
 * InitAsStoreItem copies the level's index and state into the card, and ExecuteButtonSelectMap
 * later works from those copies, so the card has to be filled first and filled again after the
 * level's state changes. The progress hint comes from the whole table instead of the card's own
 * level.
 */
#include "game/menu/UiStoreItemMap.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/text/Format.h"
#include "engine/text/Localization.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/menu/UiManagerMenu.h"
#include "game/settings/GameSettings.h"
#include "game/settings/LevelPreferences.h"

#include <string>

namespace quillory {

ENGINE_COMPONENT(UiStoreItemMap);

namespace {

// Parts come from authored references that may resolve to null; such a part is skipped and the
// rest of the card is still filled.
void SetActive(engine::GameObject* object, bool active) {
    if (object) {
        object->SetActive(active);
    }
}

void SetText(engine::ui::Text* text, const std::string& value) {
    if (text) {
        text->text = value;
    }
}

// The goal of the next map still to be won: the same on every card.
std::string NextUnlockHint(const LevelPreferences& levels, bool& exists) {
    int levelIndex = 0;
    int unlockAtPercent = 0;
    exists = levels.ExistReward(Rewards::UnlockMap, false, levelIndex, unlockAtPercent);
    if (!exists) {
        return {};
    }
    // The percentage is argument 0 and the level argument 1, so every translation has to use the
    // placeholders in that meaning.
    return engine::Format::Composite(engine::Localization::GetTranslation("COMPLETE PERCENT IN"),
                                     unlockAtPercent, levelIndex);
}

} // namespace

void UiStoreItemMap::Describe(engine::FieldList<UiStoreItemMap>& f) {
    f.Field("name", &UiStoreItemMap::name)
        .Field("size", &UiStoreItemMap::size)
        .Field("levelImage", &UiStoreItemMap::levelImage)
        .Field("lockObject", &UiStoreItemMap::lockObject)
        .Field("contentBought", &UiStoreItemMap::contentBought)
        .Field("contentLocked", &UiStoreItemMap::contentLocked)
        .Field("unlockAtCompletedLevel", &UiStoreItemMap::unlockAtCompletedLevel)
        .Field("levelCompleted", &UiStoreItemMap::levelCompleted)
        .Field("previousLevelCompleted", &UiStoreItemMap::previousLevelCompleted)
        .Field("mapButton", &UiStoreItemMap::mapButton)
        .Field("fajfkaObject", &UiStoreItemMap::fajfkaObject)
        .Field("stars", &UiStoreItemMap::stars);
    f.Method("ExecuteButtonSelectMap", &UiStoreItemMap::ExecuteButtonSelectMap);
}

void UiStoreItemMap::InitAsStoreItem(int levelIndex) {
    GameSettings* hub = GameSettings::Instance();
    LevelPreferences* levels = hub ? hub->levelPreferences.Get() : nullptr;
    if (!levels || levelIndex < 0 || static_cast<size_t>(levelIndex) >= levels->levelSettings.size()) {
        return;
    }
    const LevelSettings& level = levels->levelSettings[static_cast<size_t>(levelIndex)];
    currentLevelIndex = levelIndex;
    if (levelImage) {
        levelImage->sprite = level.sprite;
    }
    SetText(size.Get(), level.GetSizeName());
    // The cast drops the fraction: 99.9 reads "99%", and "100%" appears only once the full value
    // is reached.
    SetText(levelCompleted.Get(), std::to_string(static_cast<int>(level.percentCompleted)) + "%");
    // Index 0 is the tutorial, so the number shown is the index itself: index 3 reads 3, not 4.
    SetText(name.Get(), levelIndex <= 0 ? engine::Localization::GetTranslation("TUTORIAL")
                                        : engine::Localization::GetTranslation("LEVEL") + " " +
                                              std::to_string(levelIndex));

    bool hintExists = false;
    // This call also sets hintExists, so it has to come before the line that shows or hides the
    // hint.
    SetText(previousLevelCompleted.Get(), NextUnlockHint(*levels, hintExists));
    SetActive(unlockAtCompletedLevel.Get(), hintExists);

    // All state content goes off first, so refilling a card leaves nothing behind from its former
    // state.
    SetActive(contentBought.Get(), false);
    SetActive(contentLocked.Get(), false);
    SetActive(lockObject.Get(), false);
    state = level.state;
    bool selectable = false;
    if (state == LevelState::bought) {
        SetActive(contentBought.Get(), true);
        // Stops at the shorter list: with three goals and two stars, only goals 0 and 1 are shown.
        for (size_t i = 0; i < level.rewards.size() && i < stars.size(); ++i) {
            SetActive(stars[i].Get(), level.IsGoalCompleted(static_cast<int>(i), 0.0f));
        }
        selectable = true;
    } else if (state == LevelState::locked || levelIndex == 1) {
        // The second map wears the lock until it is won, also once it is next in line.
        SetActive(lockObject.Get(), true);
        SetActive(contentLocked.Get(), true);
    }
    if (mapButton) {
        mapButton->enabled = selectable;
    }
    // The size test comes first because a level may have fewer than three goals. The tick does not
    // depend on the state.
    SetActive(fajfkaObject.Get(), level.rewards.size() > 2 && level.rewards[2].isRewarded);
}

void UiStoreItemMap::ExecuteButtonSelectMap() {
    GameSettings* hub = GameSettings::Instance();
    LevelPreferences* levels = hub ? hub->levelPreferences.Get() : nullptr;
    if (!levels || state != LevelState::bought) {
        return;
    }
    // The choice is stored before the screen changes, and it stands even when there is no menu to
    // switch.
    levels->SetSelectedLevelIndex(currentLevelIndex);
    if (UiManagerMenu* menu = UiManagerMenu::Instance()) {
        menu->SwitchToScreen(Screens::Lobby, 0.3f);
    }
}

} // namespace quillory
