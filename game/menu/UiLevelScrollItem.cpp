/*
 * Shows one map card and takes it from locked to open. UiLevelScrollController calls Init with the
 * map index, SetIsSelected as the card gains or loses the centre, and Unlock for the reveal. The
 * look is derived from the map's LevelSettings, and a card counts as open only when the map is
 * bought and its reveal has been marked as shown. Selecting a card stores its index in
 * LevelPreferences and refreshes the rewards. While the strip has pad focus, the selected card
 * itself answers the play button.
 */
#include "game/menu/UiLevelScrollItem.h"

#include "engine/animation/Animation.h"
#include "engine/animation/Animator.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/text/Localization.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/audio/MusicManager.h"
#include "game/menu/UiLevelScrollController.h"
#include "game/menu/UiManagerMenu.h"
#include "game/menu/UiScreenLobby.h"
#include "game/settings/GameSettings.h"
#include "game/settings/LevelPreferences.h"
#include "game/ui/Controller.h"
#include "game/ui/PadController.h"
#include "game/ui/UiNavigation.h"
#include "game/ui/UiScrollRectCenter.h"
#include "game/ui/game/UiRewards.h"

#include <string>

namespace quillory {

ENGINE_COMPONENT(UiLevelScrollItem);

namespace {

// The pointer leads into the levelSettings vector and would dangle if that vector were resized, so
// SetVisual fetches it on each call instead of keeping it.
LevelSettings* Level(int index) {
    GameSettings* hub = GameSettings::Instance();
    LevelPreferences* levels = hub ? hub->levelPreferences.Get() : nullptr;
    if (!levels || index < 0 || static_cast<size_t>(index) >= levels->levelSettings.size()) {
        return nullptr;
    }
    return &levels->levelSettings[static_cast<size_t>(index)];
}

void SetActive(engine::GameObject* object, bool active) {
    if (object) {
        object->SetActive(active);
    }
}

void SetFill(engine::ui::Image* image, float fill) {
    if (image) {
        image->fillAmount = fill;
    }
}

} // namespace

void UiLevelScrollItem::Describe(engine::FieldList<UiLevelScrollItem>& f) {
    f.Field("textName", &UiLevelScrollItem::textName)
        .Field("textSize", &UiLevelScrollItem::textSize)
        .Field("textLevelPercent", &UiLevelScrollItem::textLevelPercent)
        .Field("image", &UiLevelScrollItem::image)
        .Field("objectLock", &UiLevelScrollItem::objectLock)
        .Field("objectLockedText", &UiLevelScrollItem::objectLockedText)
        .Field("objectPain", &UiLevelScrollItem::objectPain)
        .Field("elipse", &UiLevelScrollItem::elipse)
        .Field("path", &UiLevelScrollItem::path)
        .Field("animator", &UiLevelScrollItem::animator)
        .Field("animationInfo", &UiLevelScrollItem::animationInfo)
        .Field("uiRewards", &UiLevelScrollItem::uiRewards)
        .Field("uiCenterOnChild", &UiLevelScrollItem::uiCenterOnChild)
        .Field("button", &UiLevelScrollItem::button)
        .Field("fajfkaObject", &UiLevelScrollItem::fajfkaObject)
        .Field("glow", &UiLevelScrollItem::glow)
        .Field("outline", &UiLevelScrollItem::outline);
    f.Method("ExecuteButton", &UiLevelScrollItem::ExecuteButton);
}

// The index is set first because both calls below read it. A card that is already selected
// refreshes its rewards here, since SetIsSelected(true) would return early for it.
void UiLevelScrollItem::Init(int levelIndex) {
    currentLevelIndex = levelIndex;
    SetVisual();
    if (isSelected) {
        SetRewards();
    }
}

void UiLevelScrollItem::SetVisual() {
    const LevelSettings* level = Level(currentLevelIndex);
    if (!level) {
        return;
    }
    if (textName) {
        // Maps are numbered by their index; the first is the tutorial.
        textName->text = currentLevelIndex == 0 ? engine::Localization::GetTranslation("TUTORIAL")
                                                : engine::Localization::GetTranslation("LEVEL") + " " +
                                                      std::to_string(currentLevelIndex);
    }
    if (textSize) {
        textSize->text = level->GetSizeName();
    }
    // The animator is on only for the reveal: it is switched off here, and Unlock switches it on.
    if (animator) {
        animator->enabled = false;
    }
    // A bought map that still awaits its reveal is drawn locked, which gives the unlock sequence
    // something to open. Bought with unlockingAnimation false gives open false: the lock shows,
    // the percentage is blank and both fills are 0.
    const bool open = level->state == LevelState::bought && level->unlockingAnimation;
    SetActive(objectLock.Get(), !open);
    SetActive(objectLockedText.Get(), !open);
    SetActive(objectPain.Get(), open);
    if (textLevelPercent) {
        // The cast cuts off any fraction, so 99.9 would read 99%.
        textLevelPercent->text = open ? std::to_string(static_cast<int>(level->percentCompleted)) + "%" : "";
    }
    SetFill(elipse.Get(), open ? 1.0f : 0.0f);
    SetFill(path.Get(), open ? 1.0f : 0.0f);
    // Centring and the button are opposites: an open card can be centred, while a locked one has
    // its button enabled instead.
    if (uiCenterOnChild) {
        uiCenterOnChild->enabled = open;
    }
    if (button) {
        button->enabled = !open;
    }
    if (image) {
        image->sprite = level->sprite;
    }
    // The mark stands for the third reward. The size test keeps index 2 in range and hides the
    // mark on maps with fewer rewards.
    SetActive(fajfkaObject.Get(), level->rewards.size() >= 3 && level->rewards[2].isRewarded);
    // Looked up once and then kept. The child count is tested because the component sits on the
    // outline's first child.
    if (outline && !focusBlink && outline->transform->childCount() > 0) {
        focusBlink = outline->transform->GetChild(0)->gameObject->GetComponent<UiFocusBlink>();
    }
}

void UiLevelScrollItem::SetIsSelected(bool value) {
    // OnCenter deselects all the other cards on each report; without this return they would replay
    // their fade-out every time.
    if (value == isSelected) {
        return;
    }
    isSelected = value;
    if (value) {
        if (GameSettings* hub = GameSettings::Instance(); hub && hub->levelPreferences) {
            hub->levelPreferences->SetSelectedLevelIndex(currentLevelIndex);
        }
        SetRewards();
        if (animationInfo) {
            animationInfo->Play("LevelItemFadeIn");
        }
    } else if (animationInfo) {
        animationInfo->Play("LevelItemFadeOut");
    }
    // The highlight depends on isSelected, so it is worked out again after the change.
    UpdatePadSelection();
}

// Reached only for a selected card, from Init or SetIsSelected, so the other cards cost no reward
// check.
void UiLevelScrollItem::SetRewards() {
    if (GameSettings* hub = GameSettings::Instance()) {
        hub->CheckRewards(currentLevelIndex);
    }
    if (uiRewards) {
        uiRewards->InitAsMenuReward(currentLevelIndex);
    }
}

// Called from two sides: by SetIsSelected when the selection moves, and by the controller's Update
// when pad focus changes. The owner is null until the controller's activation has set it, so a
// card without one shows no highlight.
void UiLevelScrollItem::UpdatePadSelection() {
    const bool shown = isSelected && Controller::IsEnabled() && owner && owner->isSelectedByPad();
    SetActive(glow.Get(), shown);
    SetActive(outline.Get(), shown);
    if (focusBlink) {
        focusBlink->isExternalFocus = shown;
    }
}

void UiLevelScrollItem::Update() {
    // Each card has its own Update, and the selection test keeps one press from being answered by
    // several cards.
    if (!isSelected || !Controller::IsEnabled() || !owner || !owner->isSelectedByPad()) {
        return;
    }
    const Controller* focus = Controller::Instance();
    const PadController* pad = focus ? focus->pad() : nullptr;
    if (pad && pad->isPressed(ControllerButtons::BUTA)) {
        if (UiScreenLobby* screen = owner->uiScreenLobby.Get()) {
            screen->ExecuteButtonPlay();
        }
    }
}

void UiLevelScrollItem::ExecuteButton() {
    if (UiManagerMenu* menu = UiManagerMenu::Instance()) {
        menu->SwitchToScreen(Screens::StoreMaps, 0.3f);
    }
}

// Starts the reveal on a card that SetVisual drew as locked. The controller marks the map as shown
// just before this call, so the next Init draws the card open and switches the animator off again.
void UiLevelScrollItem::Unlock() {
    if (MusicManager* music = MusicManager::Instance()) {
        music->PlaySound(MusicManager::SoundType::UnlockMap);
    }
    SetFill(elipse.Get(), 0.0f);
    SetFill(path.Get(), 0.0f);
    if (animator) {
        // SetVisual left the animator off, so it is enabled before it gets the trigger.
        animator->enabled = true;
        animator->SetTrigger("Unlock");
    }
}

} // namespace quillory
