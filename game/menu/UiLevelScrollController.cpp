/*
 * Runs the strip of map cards. Activate starts a coroutine that sets up the cards, gives the
 * carousel the bought ones, centres the selected map and, when a bought map has not had its
 * reveal, plays it. The carousel reports the centred card through onCenter, and OnCenter turns
 * that into a single selected card, which stores the selected level. Deactivate drops the
 * selection and stops the coroutine, while Update steps the carousel by pad and tells the cards
 * when pad focus changes.
 */
#include "game/menu/UiLevelScrollController.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Selectable.h"
#include "game/menu/UiLevelScrollItem.h"
#include "game/menu/UiManagerMenu.h"
#include "game/menu/UiScreenLobby.h"
#include "game/online/AdsController.h"
#include "game/settings/GameSettings.h"
#include "game/settings/LevelPreferences.h"
#include "game/ui/Controller.h"
#include "game/ui/PadController.h"
#include "game/ui/UiScrollRectCenter.h"
#include "game/ui/popups/PopupManager.h"

namespace quillory {

ENGINE_COMPONENT(UiLevelScrollController);

namespace {

LevelPreferences* Levels() {
    GameSettings* hub = GameSettings::Instance();
    return hub ? hub->levelPreferences.Get() : nullptr;
}

// Answers false for an index outside the list, so a neighbour can be asked about directly. The
// sign is tested before the cast, which would turn -1 into a huge index.
bool Bought(int index) {
    const LevelPreferences* levels = Levels();
    return levels && index >= 0 && static_cast<size_t>(index) < levels->levelSettings.size() &&
           levels->levelSettings[static_cast<size_t>(index)].state == LevelState::bought;
}

// A popup or an advert holds the unlock back: the player answers it first.
bool SomethingOnTop() {
    const PopupManager* popups = PopupManager::Instance();
    const AdsController* ads = AdsController::Instance();
    return (popups && popups->IsShowingPopUp()) || (ads && ads->IsShowingAD);
}

} // namespace

void UiLevelScrollController::Describe(engine::FieldList<UiLevelScrollController>& f) {
    f.Field("scrollRectCenter", &UiLevelScrollController::scrollRectCenter)
        .Field("selectable", &UiLevelScrollController::selectable)
        .Field("items", &UiLevelScrollController::items)
        .Field("uiScreenLobby", &UiLevelScrollController::uiScreenLobby);
}

void UiLevelScrollController::Awake() {
    if (!uiScreenLobby) {
        uiScreenLobby = gameObject->GetComponentInParent<UiScreenLobby>(true);
    }
}

bool UiLevelScrollController::isSelectedByPad() const {
    const engine::ui::Selectable* s = selectable.Get();
    return s && s->gameObject == Controller::selectedObject();
}

// The loop runs on after a match, so the last one wins: with maps 0 to 3 bought and 2 and 3 not
// yet shown, the result is 3. Map 2 is then left for a later activation. Without level data the
// result stays -1.
int UiLevelScrollController::UnlockTarget() {
    const LevelPreferences* levels = Levels();
    int target = -1;
    for (size_t i = 0; levels && i < levels->levelSettings.size(); ++i) {
        const LevelSettings& level = levels->levelSettings[i];
        if (level.state == LevelState::bought && !level.unlockingAnimation) {
            target = static_cast<int>(i);
        }
    }
    return target;
}

void UiLevelScrollController::SetMenuInput(bool allow) {
    if (UiManagerMenu* menu = UiManagerMenu::Instance()) {
        menu->SetAllowInputs(allow);
    }
}

void UiLevelScrollController::Activate() {
    // A sequence still running is stopped first, so two of them never move the carousel at once.
    // The name must match the one given to StartCoroutine.
    StopCoroutine("IE_Activate");
    StartCoroutine("IE_Activate", IE_Activate());
}

void UiLevelScrollController::Deactivate() {
    UnselectAll();
    // A sequence cut short is shown again at the next visit: its map's unlock was not marked yet.
    StopCoroutine("IE_Activate");
    // The stopped coroutine no longer reaches its own reset of the flag.
    unlocking = false;
}

void UiLevelScrollController::UnselectAll() {
    for (const auto& item : items) {
        if (UiLevelScrollItem* card = item.Get()) {
            card->SetIsSelected(false);
        }
    }
}

// An index outside the strip, such as -1, leaves no card selected. Cards ignore a value they
// already have, so a repeated report does not restart their fades.
void UiLevelScrollController::OnCenter(int index, engine::GameObject*) {
    for (size_t i = 0; i < items.size(); ++i) {
        if (UiLevelScrollItem* card = items[i].Get(); card && static_cast<int>(i) != index) {
            card->SetIsSelected(false);
        }
    }
    if (index >= 0 && static_cast<size_t>(index) < items.size()) {
        if (UiLevelScrollItem* card = items[static_cast<size_t>(index)].Get()) {
            card->SetIsSelected(true);
        }
    }
}

engine::Routine UiLevelScrollController::IE_Activate() {
    UiScrollRectCenter* carousel = scrollRectCenter.Get();
    if (carousel) {
        carousel->Activate();
        carousel->onCenter = [this](int index, engine::GameObject* centered) { OnCenter(index, centered); };
        // The list is built anew on each activation; without the clear, every bought card would be
        // entered again.
        carousel->items.clear();
    }
    for (size_t i = 0; i < items.size(); ++i) {
        if (UiLevelScrollItem* card = items[i].Get()) {
            card->owner = this;
            card->Init(static_cast<int>(i));
        }
    }
    for (size_t i = 0; i < items.size(); ++i) {
        if (carousel && Bought(static_cast<int>(i)) && items[i]) {
            carousel->items.push_back(items[i]->gameObject);
        }
    }
    const int target = UnlockTarget();
    if (carousel) {
        const LevelPreferences* levels = Levels();
        carousel->CenterOn(levels ? levels->SelectedLevelIndex() : 0, INSTANT_SPEED);
    }
    if (target < 0) {
        SetMenuInput(true);
        co_return;
    }
    // From here to the end takes at least 3.5 seconds (0.5, 0.5, 1.0 and 1.5), plus the time a
    // popup or advert holds it. IsUnlocking stays true throughout, also while the input is briefly
    // back on.
    unlocking = true;
    SetMenuInput(false);
    co_await engine::WaitForSeconds(0.5f);
    // Input has to be on during the wait below, or the player could not answer the popup that
    // holds the sequence back.
    SetMenuInput(true);
    while (SomethingOnTop()) {
        co_await engine::WaitForEndOfFrame();
    }
    SetMenuInput(false);
    co_await engine::WaitForSeconds(0.5f);
    // References are fetched again after a wait, since the objects may have changed while the
    // coroutine was suspended.
    if (UiScrollRectCenter* c = scrollRectCenter.Get()) {
        c->CenterOn(target, UNLOCK_SPEED);
    }
    co_await engine::WaitForSeconds(1.0f);
    // The map is marked as shown only now, after the slide. A Deactivate before this point leaves
    // the reveal for the next visit; one after it does not.
    if (LevelPreferences* levels = Levels();
        levels && static_cast<size_t>(target) < levels->levelSettings.size()) {
        levels->levelSettings[static_cast<size_t>(target)].unlockingAnimation = true;
    }
    if (static_cast<size_t>(target) < items.size() && items[static_cast<size_t>(target)]) {
        items[static_cast<size_t>(target)]->Unlock();
    }
    co_await engine::WaitForSeconds(1.5f);
    SetMenuInput(true);
    unlocking = false;
}

void UiLevelScrollController::Update() {
    const bool byPad = isSelectedByPad();
    // This comes before the early returns below, so the cards also hear of lost focus and take
    // their highlight off.
    if (byPad != mIsSelectedByPad) {
        mIsSelectedByPad = byPad;
        for (const auto& item : items) {
            if (UiLevelScrollItem* card = item.Get()) {
                card->UpdatePadSelection();
            }
        }
    }
    if (!Controller::IsEnabled() || !byPad) {
        return;
    }
    UiScrollRectCenter* carousel = scrollRectCenter.Get();
    Controller* focus = Controller::Instance();
    PadController* pad = focus ? focus->pad() : nullptr;
    if (!carousel || !pad) {
        return;
    }
    const int l = pad->GetDirection(ControllerAnalogs::LSX);
    const int r = pad->GetDirection(ControllerAnalogs::RSX);
    // Read once, so both blocks below reckon from the same card.
    const int centred = carousel->onCenterIndex();
    // The inputs are joined into one test, so a stick and the d-pad pushed together give one step.
    // With map 2 centred and map 3 not bought, nothing moves.
    if (r == 1 || l == 1 || pad->isPressed(ControllerButtons::DPAD_RIGHT)) {
        if (static_cast<size_t>(centred + 1) < items.size() && Bought(centred + 1)) {
            carousel->CenterOn(centred + 1, STEP_SPEED);
        }
    }
    if (r == -1 || l == -1 || pad->isPressed(ControllerButtons::DPAD_LEFT)) {
        if (centred - 1 >= 0 && Bought(centred - 1)) {
            carousel->CenterOn(centred - 1, STEP_SPEED);
        }
    }
}

} // namespace quillory
