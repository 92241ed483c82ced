/*
 * Builds the upgrade list from the achievement chain and keeps the pad's selection in view.
 * Showing the screen instantiates one row per link through PopulateScrollRect, and hiding it
 * destroys them, so the items list is filled only between the two. Rows and links are matched by
 * index, which lets the same method redraw existing rows without making new ones. Each row
 * receives its link, whether that link is in progress, and the player's lifetime distance.
 */
#include "game/menu/UiScreenAchievements.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "game/audio/MusicManager.h"
#include "game/core/IMenuGui.h"
#include "game/menu/UiAchievementScrollItem.h"
#include "game/settings/GameSettings.h"
#include "game/ui/Controller.h"
#include "game/ui/UiScrollIntoView.h"
#include "game/ui/UiScrollRectSnap.h"

namespace quillory {

ENGINE_COMPONENT(UiScreenAchievements);

void UiScreenAchievements::Describe(engine::FieldList<UiScreenAchievements>& f) {
    f.Base<UiScreen>();
    f.Field("itemPrefab", &UiScreenAchievements::itemPrefab)
        .Field("scrollContent", &UiScreenAchievements::scrollContent)
        .Field("uiScrollRectSnap", &UiScreenAchievements::uiScrollRectSnap)
        .Field("backButton", &UiScreenAchievements::backButton)
        .Field("CopFreezer", &UiScreenAchievements::CopFreezer)
        .Field("CopTime", &UiScreenAchievements::CopTime)
        .Field("Micromachine", &UiScreenAchievements::Micromachine)
        .Field("BrushUP", &UiScreenAchievements::BrushUP)
        .Field("SuperSwitch", &UiScreenAchievements::SuperSwitch)
        .Field("CashOMagnet", &UiScreenAchievements::CashOMagnet)
        .Field("Turbo", &UiScreenAchievements::Turbo)
        .Field("Invisible", &UiScreenAchievements::Invisible);
    f.Method("ExecuteButtonBack", &UiScreenAchievements::ExecuteButtonBack);
}

// Acts only while the selected object sits under the scroll content, so focus elsewhere, such as
// on a control outside the list, does not move it.
void UiScreenAchievements::Update() {
    engine::GameObject* selected = Controller::selectedObject();
    engine::ui::ScrollRect* scroll = uiScrollRectSnap ? uiScrollRectSnap->scrollRect.Get() : nullptr;
    auto* content =
        scrollContent ? scrollContent->gameObject->GetComponent<engine::ui::RectTransform>() : nullptr;
    if (!selected || !scroll || !content || !selected->transform->IsChildOf(scrollContent.Get())) {
        return;
    }
    const auto* viewRect = scroll->gameObject->GetComponent<engine::ui::RectTransform>();
    const auto* selectedRect = selected->GetComponent<engine::ui::RectTransform>();
    if (!viewRect || !selectedRect) {
        return;
    }
    ScrollIntoViewVertically(*viewRect, *content, *selectedRect);
}

void UiScreenAchievements::SelectFocusOnScreen() {
    Controller::SetSelectedObject(backButton ? backButton->gameObject : nullptr);
}

void UiScreenAchievements::ScreenActivation() {
    PopulateScrollRect(true);
}

void UiScreenAchievements::ScreenDeactivation() {
    for (const engine::Ref<UiAchievementScrollItem>& item : items) {
        // A row's object may already be gone, so each reference is resolved before its object is
        // destroyed.
        if (UiAchievementScrollItem* row = item.Get()) {
            engine::Object::Destroy(row->gameObject);
        }
    }
    // Emptied so that the next showing starts from index 0; leftover entries would shift new rows
    // away from their links.
    items.clear();
}

void UiScreenAchievements::PopulateScrollRect(bool instanshiate) {
    AchievementsPreferences* chain = AchievementsPreferences::Instance();
    if (!chain) {
        return;
    }
    const GameSettings* hub = GameSettings::Instance();
    // The cast drops the fraction, so 1234.9 metres count as 1234. Without a hub the rows are
    // drawn for a distance of 0.
    const int lifetimeMeters = hub ? static_cast<int>(hub->data.totalMetersTraveled) : 0;
    // Looked up once, then compared by address with each link below. This relies on the chain's
    // vector not being resized during the loop.
    const AchievementSettings* inProgress = chain->AchievementInProgress();
    float contentHeight = 0.0f;
    for (size_t i = 0; i < chain->achievementSettings.size(); ++i) {
        UiAchievementScrollItem* row = nullptr;
        if (instanshiate) {
            engine::GameObject* made = engine::Object::Instantiate(itemPrefab.name, scrollContent.Get());
            row = made ? made->GetComponent<UiAchievementScrollItem>() : nullptr;
            if (!row) {
                engine::Log::Error("UiScreenAchievements: template \"{}\" made no UiAchievementScrollItem",
                                   itemPrefab.name);
                // An object without the row component is of no use to the list, and it is not in
                // items, so ScreenDeactivation would not remove it.
                if (made) {
                    engine::Object::Destroy(made);
                }
                // The template is the same for every link, so going on would only repeat the
                // error.
                return;
            }
            items.emplace_back(row);
        } else if (i < items.size()) {
            row = items[i].Get();
        }
        if (!row) {
            continue;
        }
        row->owner = this;
        row->transform->SetParent(scrollContent.Get(), false);
        row->transform->SetLocalScale({1.0f, 1.0f, 1.0f});
        if (const auto* rect = row->gameObject->GetComponent<engine::ui::RectTransform>()) {
            // Row heights are summed on a redraw as well: ten rows of 120 give a content height of
            // 1200.
            contentHeight += rect->sizeDelta.y;
        }
        const AchievementSettings& link = chain->achievementSettings[i];
        const bool isInProgress = &link == inProgress;
        row->Init(link, isInProgress, lifetimeMeters);
        // The jump happens only while building, so a redraw leaves the player's scroll position
        // alone.
        if (isInProgress && instanshiate && uiScrollRectSnap) {
            uiScrollRectSnap->SnapTo(row->gameObject->GetComponent<engine::ui::RectTransform>());
        }
    }
    // The list has no size fitter: the content grows with its rows so the view can scroll them all.
    if (auto* content =
            scrollContent ? scrollContent->gameObject->GetComponent<engine::ui::RectTransform>() : nullptr) {
        content->sizeDelta.y = contentHeight;
    }
}

void UiScreenAchievements::ExecuteButtonBack() {
    if (MusicManager* music = MusicManager::Instance()) {
        music->PlaySound(MusicManager::SoundType::Click);
    }
    if (IMenuGui* menu = MenuGuiManager::Menu()) {
        // Names the lobby directly instead of asking the menu to go back, so the target does not
        // depend on how the screen was reached.
        menu->SwitchToScreen(Screens::Lobby, 0.3f);
    }
}

// Maps unlock, duration and size upgrades of one power-up to a single picture. The result is a
// reference, so the empty fallback is static and outlives the call.
const std::string& UiScreenAchievements::PictureFor(AchievementType type) const {
    static const std::string none;
    switch (type) {
    case AchievementType::unlockCopFreezer:
    case AchievementType::copFreezerTime:
        return CopFreezer;
    case AchievementType::unlockCopTime:
    case AchievementType::copTimeTime:
        return CopTime;
    case AchievementType::unlockMicromachine:
    case AchievementType::micromachineTime:
    case AchievementType::micromachineSizeBonus:
        return Micromachine;
    case AchievementType::unlockBrushUP:
    case AchievementType::brushUpTime:
    case AchievementType::brushUPSizeBonus:
        return BrushUP;
    case AchievementType::unlockSuperSwitch:
    case AchievementType::superSwitchTime:
        return SuperSwitch;
    case AchievementType::unlockMagnet:
    case AchievementType::magnetTime:
    case AchievementType::magnetSizeBonus:
        return CashOMagnet;
    case AchievementType::unlockTurbo:
    case AchievementType::turboTime:
        return Turbo;
    case AchievementType::unlockInvisibility:
    case AchievementType::invisibilityTime:
        return Invisible;
    default:
        return none;
    }
}

} // namespace quillory
