/*
 * Fills one upgrade row from a settings record and forwards its claim button to the shared upgrade
 * chain. Init picks the look and texts and ends in SetIcon, which asks the owner screen for the
 * picture, so owner has to be set before Init or the row falls back to the generic icon. A claim
 * takes just the position from the row's copy, then has the owner redraw the list.
 */
#include "game/menu/UiAchievementScrollItem.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/menu/UiScreenAchievements.h"
#include "game/utility/Functions.h"

namespace quillory {

ENGINE_COMPONENT(UiAchievementScrollItem);

namespace {

void Show(engine::GameObject* go, bool shown) {
    if (go) {
        go->SetActive(shown);
    }
}

// Clears the term along with setting the text, so the label is left with the literal string and no
// term beside it.
void Write(engine::ui::Text* label, const std::string& text) {
    if (label) {
        label->term.clear();
        label->text = text;
    }
}

} // namespace

void UiAchievementScrollItem::Describe(engine::FieldList<UiAchievementScrollItem>& f) {
    f.Field("contentClaimReward", &UiAchievementScrollItem::contentClaimReward)
        .Field("contentInProgress", &UiAchievementScrollItem::contentInProgress)
        .Field("contentLocked", &UiAchievementScrollItem::contentLocked)
        .Field("contentRewarded", &UiAchievementScrollItem::contentRewarded)
        .Field("whiteBackground", &UiAchievementScrollItem::whiteBackground)
        .Field("currentDistanceObject", &UiAchievementScrollItem::currentDistanceObject)
        .Field("currentDistance", &UiAchievementScrollItem::currentDistance)
        .Field("meters", &UiAchievementScrollItem::meters)
        .Field("description", &UiAchievementScrollItem::description)
        .Field("icon", &UiAchievementScrollItem::icon)
        .Field("achievementIcon", &UiAchievementScrollItem::achievementIcon);
    f.Method("ExecuteButtonClaim", &UiAchievementScrollItem::ExecuteButtonClaim);
}

void UiAchievementScrollItem::Init(const AchievementSettings& settings, bool isInProgress, int totalMeters) {
    achievementSettings = settings;
    // All four looks go off first, so a row filled a second time cannot keep its previous look
    // next to the new one.
    Show(contentClaimReward.Get(), false);
    Show(contentInProgress.Get(), false);
    Show(contentLocked.Get(), false);
    Show(contentRewarded.Get(), false);
    Write(meters.Get(), Functions::GetMetersFormat(settings.unlockMeters));
    Write(description.Get(), settings.GetRewardString());
    // Stripes the list by position: upgrades 1 and 3 get the white background, 0 and 2 do not.
    Show(whiteBackground.Get(), settings.achiID % 2 != 0);
    // The distance so far belongs to the link in progress alone.
    Show(currentDistanceObject.Get(), isInProgress);
    // Being in progress outranks the stored state: a link still marked locked shows its progress
    // here, not the locked look.
    if (isInProgress) {
        Show(contentInProgress.Get(), true);
        Write(currentDistance.Get(), Functions::GetMetersFormat(totalMeters));
    } else {
        switch (settings.state) {
        case AchievementState::claimed:
            Show(contentRewarded.Get(), true);
            break;
        case AchievementState::unlocked:
            Show(contentClaimReward.Get(), true);
            break;
        case AchievementState::locked:
            Show(contentLocked.Get(), true);
            break;
        }
    }
    SetIcon(settings.type);
}

void UiAchievementScrollItem::SetIcon(AchievementType type) {
    Show(achievementIcon.Get(), false);
    const UiScreenAchievements* screen = owner.Get();
    // Stands in for the picture when there is no owner, so that case takes the same path as a kind
    // without a picture.
    static const std::string none;
    const std::string& picture = screen ? screen->PictureFor(type) : none;
    engine::ui::Image* image = icon.Get();
    if (picture.empty()) {
        if (image) {
            image->enabled = false;
        }
        Show(achievementIcon.Get(), true);
        return;
    }
    if (image) {
        // An earlier call for a kind without a picture may have switched the image off.
        image->enabled = true;
        image->sprite = picture;
    }
}

void UiAchievementScrollItem::ExecuteButtonClaim() {
    AchievementsPreferences* chain = AchievementsPreferences::Instance();
    if (!chain) {
        return;
    }
    // The row's copy may be stale; the chain's owner holds the state that counts.
    const int position = achievementSettings.achiID;
    // The id doubles as the index into the chain's list, so it is range-checked before the state
    // is read: with five upgrades, 0 to 4 pass.
    if (position < 0 || position >= static_cast<int>(chain->achievementSettings.size()) ||
        chain->achievementSettings[static_cast<size_t>(position)].state != AchievementState::unlocked) {
        return;
    }
    chain->ClaimCompletedAchievement(position);
    if (UiScreenAchievements* screen = owner.Get()) {
        screen->PopulateScrollRect(false);
        screen->SelectFocusOnScreen();
    }
}

} // namespace quillory
