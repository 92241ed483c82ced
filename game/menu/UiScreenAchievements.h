#pragma once

#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/TemplateRef.h"
#include "game/menu/UiScreen.h"
#include "game/settings/AchievementsPreferences.h"

#include <string>
#include <vector>

namespace engine {
class Transform;
namespace ui {
class Button;
} // namespace ui
} // namespace engine

namespace quillory {

class UiAchievementScrollItem;
class UiScrollRectSnap;

// The upgrade list, opened from the pre-round screen: one row per link of the upgrade chain, built
// when the screen is shown and destroyed when it is hidden, the list jumped to the link in
// progress. Authored fields: itemPrefab (the row's template), scrollContent, uiScrollRectSnap,
// backButton, and the eight power-up sprites CopFreezer … Invisible.
class UiScreenAchievements : public UiScreen {
public:
    engine::TemplateRef itemPrefab;
    engine::Ref<engine::Transform> scrollContent;
    engine::Ref<UiScrollRectSnap> uiScrollRectSnap;
    engine::Ref<engine::ui::Button> backButton;
    std::string CopFreezer;
    std::string CopTime;
    std::string Micromachine;
    std::string BrushUP;
    std::string SuperSwitch;
    std::string CashOMagnet;
    std::string Turbo;
    std::string Invisible;

    // The rows now made, in chain order.
    std::vector<engine::Ref<UiAchievementScrollItem>> items;

    static void Describe(engine::FieldList<UiScreenAchievements>& f);

    // A claim button that pad navigation selects outside the view is brought into it.
    void Update() override;
    void SelectFocusOnScreen() override;
    void ScreenActivation() override;
    void ScreenDeactivation() override;

    // Builds the rows (true) or redraws the rows already made (false).
    void PopulateScrollRect(bool instanshiate);
    void ExecuteButtonBack();
    // The sprite of the upgrade kind's power-up; empty for a kind without one.
    const std::string& PictureFor(AchievementType type) const;
};

} // namespace quillory
