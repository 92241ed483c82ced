/*
 * Runs the driving display each frame and switches its parts on request; a scene reference that is
 * missing is skipped. Update lets the reward widget decide when finishing early is offered. That
 * starts IE_ShowFinishNow on the host, which raises isFinishNowActive; from then on the pad's A
 * button calls the host's finish command and Show fires the animator's Finish trigger. Fades,
 * input locks and the pause and finish commands themselves go through the host.
 */
#include "game/ui/game/HudScreen.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "game/modes/GameController.h"
#include "game/settings/GameSettings.h"
#include "game/settings/LevelPreferences.h"
#include "game/ui/PadController.h"
#include "game/ui/UiMainBar.h"
#include "game/ui/game/GUIGame.h"
#include "game/ui/game/GameScreenHelpers.h"
#include "game/ui/game/UiRewards.h"
#include "game/ui/game/UiScreenLastSave.h"

namespace quillory {

using GameScreenHelpers::SetActive;

void HudScreen::Describe(engine::FieldList<HudScreen>& f) {
    f.Field("pauseButton", &HudScreen::pauseButton)
        .Field("finishNowAnimation", &HudScreen::finishNowAnimation)
        .Field("finishNowObject", &HudScreen::finishNowObject)
        .Field("tapToRideObject", &HudScreen::tapToRideObject)
        .Field("outOfGasObject", &HudScreen::outOfGasObject)
        .Field("hudScreen", &HudScreen::hudScreen)
        .Field("hudScreenMove", &HudScreen::hudScreenMove)
        .Field("uiRewardsGame", &HudScreen::uiRewardsGame)
        .Field("uiScreenLastSave", &HudScreen::uiScreenLastSave)
        .Field("lastSaveScreen", &HudScreen::lastSaveScreen)
        .Field("ui3DCameraTransform", &HudScreen::ui3DCameraTransform)
        .Field("playHudAnimation", &HudScreen::playHudAnimation);
}

void HudScreen::Awake() {
    // A panel already set in the scene wins. The template is used only when there is none, and an
    // empty template name leaves the offer out without an error.
    if (!uiScreenLastSave.Get() && !lastSaveScreen.empty()) {
        if (engine::GameObject* offer = engine::Object::Instantiate(lastSaveScreen, host.transform)) {
            offer->name = lastSaveScreen;
            uiScreenLastSave = offer;
        } else {
            engine::Log::Error("GUIGame: the last-save offer {} could not be made; a dry car ends the round",
                               lastSaveScreen);
        }
    }
}

void HudScreen::LockPause() {
    if (engine::ui::Button* button = pauseButton.Get()) {
        button->interactable = false;
    }
}

void HudScreen::Start() {
    SetActive(outOfGasObject, false);
    // The flag is reset along with the sign because OutOfGasActive answers from it when the scene
    // has no sign object.
    outOfGasState = false;
}

std::vector<engine::Ref<engine::ui::CanvasGroup>> HudScreen::Groups() const {
    std::vector<engine::Ref<engine::ui::CanvasGroup>> groups{hudScreen};
    groups.insert(groups.end(), hudScreenMove.begin(), hudScreenMove.end());
    return groups;
}

void HudScreen::Prepare() {
    if (UiRewards* rewards = uiRewardsGame.Get()) {
        GameSettings* hub = GameSettings::Instance();
        LevelPreferences* levels = hub ? hub->levelPreferences.Get() : nullptr;
        // Without settings or level preferences the widget is set up for level index 0.
        rewards->InitAsGameReward(levels ? levels->SelectedLevelIndex() : 0);
    }
}

void HudScreen::HideReward() {
    if (UiRewards* rewards = uiRewardsGame.Get()) {
        rewards->HideGameReward();
    }
}

engine::Routine HudScreen::Show(float fadeOutTime, float fadeInTime) {
    host.gauges.ResetHealthText();
    host.FadeInScreen(Groups(), fadeInTime);
    if (fadeOutTime > 0.0f) {
        // Inputs are allowed only after this wait; a time of 0 or less goes straight on to that
        // step.
        co_await engine::WaitForSeconds(fadeOutTime);
    }
    if (isFinishNowActive) {
        if (engine::Animator* animator = finishNowAnimation.Get()) {
            animator->SetTrigger("Finish");
        }
    }
    host.SetAllowInputs(true);
    host.SelectForPad(nullptr);
}

void HudScreen::Update() {
    if (UiRewards* rewards = uiRewardsGame.Get()) {
        if (rewards->ShouldShowFinishNow()) {
            host.StartCoroutine("IE_ShowFinishNow", IE_ShowFinishNow());
        }
        rewards->CheckAndNotifyInGame();
    }
    PadController* pads =
        PadController::IsPadEnabled() ? engine::Object::FindObjectOfType<PadController>() : nullptr;
    const bool padPause =
        pads && (pads->isPressed(ControllerButtons::BUTB) || pads->isPressed(ControllerButtons::PAUSE));
    // Escape and the pad's B or pause button are ignored while a screen switch runs, so they
    // cannot ask for a pause in the middle of it.
    if (!host.isScreenInTransition && (engine::Input::GetKeyDown(engine::KeyCode::Escape) || padPause)) {
        host.ExecutePauseButton();
        // A pause press ends the frame here, so A pressed in the same frame does not also finish
        // the round.
        return;
    }
    if (isFinishNowActive && pads && pads->isPressed(ControllerButtons::BUTA)) {
        host.ExecuteFinishNow();
    }
}

engine::Routine HudScreen::IE_ShowFinishNow() {
    SetActive(finishNowObject, true);
    if (engine::Animator* animator = finishNowAnimation.Get()) {
        animator->gameObject->SetActive(true);
    }
    // Raised before the wait, so the pad's A button already works during the two seconds before
    // the Show trigger.
    isFinishNowActive = true;
    co_await engine::WaitForSeconds(2.0f);
    // The animator is looked up again rather than held across the wait; if it is gone by then, the
    // trigger is skipped.
    if (engine::Animator* animator = finishNowAnimation.Get()) {
        animator->SetTrigger("Show");
    }
}

void HudScreen::StartGame() {
    if (engine::ui::Button* button = pauseButton.Get()) {
        button->interactable = true;
    }
    for (auto& ref : playHudAnimation) {
        if (engine::GameObject* go = ref.Get()) {
            go->SetActive(true);
            if (auto* animation = go->GetComponent<engine::Animation>()) {
                animation->Play();
            }
        }
    }
}

void HudScreen::HideTapToRide() {
    SetActive(tapToRideObject, false);
}

bool HudScreen::OutOfGasActive() const {
    engine::GameObject* go = outOfGasObject.Get();
    // The object's own state decides when there is one, so a change made to it directly counts
    // too; the flag stands in only without it.
    return go ? go->activeSelf() : outOfGasState;
}

void HudScreen::SetOutOfGasState(bool setActive) {
    outOfGasState = setActive;
    SetActive(outOfGasObject, setActive);
}

bool HudScreen::LastSaveIsShowing() const {
    engine::GameObject* offer = uiScreenLastSave.Get();
    const UiScreenLastSave* screen = offer ? offer->GetComponent<UiScreenLastSave>() : nullptr;
    return screen && screen->isShowing;
}

bool HudScreen::ShowLastSave() {
    engine::GameObject* offer = uiScreenLastSave.Get();
    UiScreenLastSave* screen = offer ? offer->GetComponent<UiScreenLastSave>() : nullptr;
    if (!screen) {
        // False tells the caller that no offer went up, because there is no panel or it lacks
        // UiScreenLastSave.
        return false;
    }
    screen->Show();
    return true;
}

bool HudScreen::DeclineLastSave() {
    engine::GameObject* offer = uiScreenLastSave.Get();
    UiScreenLastSave* screen = offer ? offer->GetComponent<UiScreenLastSave>() : nullptr;
    // Acts only on an offer that is showing, so a result of true means this call declined one.
    if (!screen || !screen->isShowing) {
        return false;
    }
    screen->ContinueWithoutLastSave();
    return true;
}

void HudScreen::UpdateWallet() {
    if (UiMainBar* bar = host.uiMainBar.Get()) {
        bar->UpdateCoins(false, false);
        bar->UpdateBlueprints(false, false);
    }
}

void HudScreen::UpdateBattery() {
    if (UiMainBar* bar = host.uiMainBar.Get()) {
        bar->UpdateBattery();
    }
}

} // namespace quillory
