/*
 * Drives a pop-up that interrupts a round and ends in one of four choices. Awake resolves the
 * parts, Show pauses the round and fills them in, and each choice handler ends in Hide, which
 * fades the pop-up out. isShowing is the gate between them: Show sets it, Hide clears it, and the
 * handlers return at once without it, so one offer yields one outcome. A revive is applied before
 * Hide resumes the round, while giving up hides first and then ends the round.
 */
#include "game/ui/game/UiScreenLastSave.h"

#include "engine/animation/Animator.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/text/Format.h"
#include "engine/text/Localization.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/audio/MusicManager.h"
#include "game/car/CarCamera.h"
#include "game/modes/CarRevive.h"
#include "game/modes/GameController.h"
#include "game/online/AdsController.h"
#include "game/settings/GameSettings.h"
#include "game/settings/LevelPreferences.h"
#include "game/ui/Controller.h"
#include "game/ui/game/UiRewards.h"

#include <algorithm>
#include <cmath>

namespace quillory {

ENGINE_COMPONENT(UiScreenLastSave);

// Only methods are listed, because the parts are resolved by path in Awake. Hide is left out: it
// is reached through the four choices, which settle the revive or the end of the round around it.
void UiScreenLastSave::Describe(engine::FieldList<UiScreenLastSave>& f) {
    f.Method("Show", &UiScreenLastSave::Show)
        .Method("FreeLastSave", &UiScreenLastSave::FreeLastSave)
        .Method("LastSaveWithCoins", &UiScreenLastSave::LastSaveWithCoins)
        .Method("LastSaveWithVideo", &UiScreenLastSave::LastSaveWithVideo)
        .Method("ContinueWithoutLastSave", &UiScreenLastSave::ContinueWithoutLastSave);
}

// Returns null for a missing path, so callers must test the result. The set insert succeeds once
// per path, which keeps a repeated lookup from logging the same error again.
engine::GameObject* UiScreenLastSave::Child(const std::string& path) {
    if (engine::Transform* found = transform->Find(path)) {
        return found->gameObject;
    }
    if (reported.insert(path).second) {
        engine::Log::Error("UiScreenLastSave {}: missing child \"{}\"", gameObject->name, path);
    }
    return nullptr;
}

template <typename T> T* UiScreenLastSave::ChildComponent(const std::string& path) {
    engine::GameObject* go = Child(path);
    T* component = go ? go->GetComponent<T>() : nullptr;
    // The "#" suffix gives a missing component its own key, apart from the key Child uses for a
    // missing object. A missing object is already logged by Child, so it is not reported a second
    // time here.
    if (go && !component && reported.insert(path + "#").second) {
        engine::Log::Error("UiScreenLastSave {}: \"{}\" lacks its component", gameObject->name, path);
    }
    return component;
}

void UiScreenLastSave::Awake() {
    for (engine::Animator* animator : GetComponentsInChildren<engine::Animator>(true)) {
        // Only animators with a "Shown" state take part in the fades; Show and Hide send their
        // triggers to this list alone.
        if (animator->HasState("Shown")) {
            animators.emplace_back(animator);
        }
    }
    canvasGroup = GetComponent<engine::ui::CanvasGroup>();
    totalCoinsText = ChildComponent<engine::ui::Text>("Panel/Coins/Count");
    BuyLabel = Child("Panel/Buy");
    PriceLabel = Child("Panel/Buy/Price");
    priceText = ChildComponent<engine::ui::Text>("Panel/Buy/Price/Value");
    FreeLabel = Child("Panel/Free");
    remainingFreeText = ChildComponent<engine::ui::Text>("Panel/Free/Remaining");
    countdownLabel = ChildComponent<engine::ui::Text>("Panel/Countdown/Label");
    countdownCircle = ChildComponent<engine::ui::Image>("Panel/Countdown/Circle");
    giveUpButton = ChildComponent<engine::ui::Button>("Panel/GiveUp");
    giveUpLabel = ChildComponent<engine::ui::Text>("Panel/GiveUp/Label");
    saveWithVideoGO = Child("Panel/Bg2");
    uiRewards = ChildComponent<UiRewards>("Panel/Goals");
    // Looked up directly rather than through Child, so a layout without the repair picture logs
    // nothing and simply plays no animation.
    if (engine::Transform* repair = transform->Find("Panel/Free/Repair")) {
        freeRepairAnimation = repair->gameObject->GetComponent<engine::Animator>();
    }
}

void UiScreenLastSave::Start() {
    // Hidden and inert until the round offers it.
    SetBlocking(false);
}

// Both flags change together, so the offer is either fully usable or lets input through. The fade
// itself is left to the animators, which is why Hide can cut off input before the picture is gone.
void UiScreenLastSave::SetBlocking(bool blocking) {
    if (engine::ui::CanvasGroup* group = canvasGroup.Get()) {
        group->blocksRaycasts = blocking;
        group->interactable = blocking;
    }
}

namespace {

// The price of the next coin revive: past the end of the price steps the last step holds, and a
// table without steps costs nothing.
int LastSavePrice(const GameSettings& hub) {
    if (hub.lastSavePrices.empty()) {
        return 0;
    }
    // A negative count is raised to 0, then the index is capped at the last step. With steps 100,
    // 200 and 300, a count of 1 gives 200 and a count of 5 gives index 2, so 300.
    const size_t used = static_cast<size_t>(std::max(0, hub.GetLastSavesUsedCount()));
    return hub.lastSavePrices[std::min(used, hub.lastSavePrices.size() - 1)];
}

// The round's follow camera eases in on the car while the offer shows.
void SetRoundZoom(float zoom) {
    if (engine::Camera* camera = engine::Camera::main()) {
        if (CarCamera* follow = camera->GetComponent<CarCamera>()) {
            follow->SetZoom(zoom);
        }
    }
}

} // namespace

// Calling it while the offer is already up changes nothing, so the countdown is not restarted.
// Without a settings hub, coins and price read 0, the buy labels show and the offer takes the path
// without a countdown.
void UiScreenLastSave::Show() {
    if (isShowing) {
        return;
    }
    isShowing = true;
    for (auto& animator : animators) {
        if (animator) {
            // The opposite trigger is cleared first, since one left over from an earlier Hide
            // could fade the offer out again straight away. Hide does the same the other way
            // round.
            animator->ResetTrigger("FadeOut");
            animator->SetTrigger("FadeIn");
        }
    }
    GameController* round = GameController::Instance();
    if (round) {
        round->PauseGame();
    }
    SetRoundZoom(0);
    GameSettings* hub = GameSettings::Instance();
    const int coins = hub ? static_cast<int>(hub->data.coins) : 0;
    const int price = hub ? LastSavePrice(*hub) : 0;
    if (totalCoinsText) {
        totalCoinsText->text = std::to_string(coins);
    }
    if (priceText) {
        priceText->text = std::to_string(price);
    }
    AdsController* ads = AdsController::Instance();
    if (engine::GameObject* video = saveWithVideoGO.Get()) {
        // The video choice is hidden when there is no ads controller or no rewarded video is
        // ready.
        video->SetActive(ads && ads->rewardedVideosReady);
    }
    const int freeSaves = hub ? static_cast<int>(hub->data.freeSaves) : 0;
    // The free and the paid labels exclude each other: while a free save is available the price is
    // not shown at all.
    const bool free = hub && hub->IsFreeSaveAvailable();
    if (BuyLabel) {
        BuyLabel->SetActive(!free);
    }
    if (PriceLabel) {
        PriceLabel->SetActive(!free);
    }
    if (FreeLabel) {
        FreeLabel->SetActive(free);
    }
    if (free && remainingFreeText) {
        const char* term = freeSaves > 1 ? "FREE SAVES REMAINING" : "FREE SAVE REMAINING";
        // The term is cleared because the text is already translated and has its count filled in.
        // The give-up label below does the reverse and leaves its wording to the term.
        remainingFreeText->term.clear();
        remainingFreeText->text =
            engine::Format::Composite(engine::Localization::GetTranslation(term), freeSaves);
    }
    bool thirdGoalMet = false;
    if (hub && hub->levelPreferences) {
        // Goals are indexed from 0, so 2 is the third one. Once it is met, the button reads as
        // finishing the level rather than giving up.
        thirdGoalMet = hub->levelPreferences->CurrentLevel().IsGoalCompleted(2, 0.0f);
    }
    if (giveUpLabel) {
        giveUpLabel->text.clear();
        giveUpLabel->term = thirdGoalMet ? "FINISH" : "GIVE UP";
    }
    if (UiRewards* goals = uiRewards.Get(); goals && hub && hub->levelPreferences) {
        goals->InitAsLastSavePopUpReward(hub->levelPreferences->SelectedLevelIndex());
    }
    if (hub && hub->data.showedLastScreen) {
        if (countdownCircle) {
            countdownCircle->enabled = true;
        }
        // A countdown still alive from an earlier offer is stopped first, otherwise two of them
        // would run down the same timer.
        StopCoroutine("IE_Countdown");
        StartCoroutine("IE_Countdown", IE_Countdown());
    } else {
        // The first offer a record ever makes waits for a choice.
        if (hub) {
            hub->data.showedLastScreen = true;
        }
        // The repair animation belongs to this first, untimed offer only; later offers show the
        // countdown instead.
        StartCoroutine("IE_StartFreeRepairAnimation", IE_StartFreeRepairAnimation());
        if (countdownLabel) {
            countdownLabel->text.clear();
        }
        if (countdownCircle) {
            countdownCircle->enabled = false;
        }
    }
    SetBlocking(true);
    // Focus starts on giving up, so a stray confirm press does not spend coins or a free save.
    Controller::SetSelectedObject(giveUpButton ? giveUpButton->gameObject : nullptr);
}

engine::Routine UiScreenLastSave::IE_StartFreeRepairAnimation() {
    co_await engine::WaitForSeconds(FREE_REPAIR_DELAY);
    if (engine::Animator* animator = freeRepairAnimation.Get()) {
        // Hide disables this animator, so it has to be enabled again before it can play.
        animator->enabled = true;
        animator->Play("Repair");
    }
}

engine::Routine UiScreenLastSave::IE_Countdown() {
    countdownRunning = true;
    currentCountdownTime = COUNTDOWN_TIME_START;
    // The label shows the remaining time rounded up: it stays at 10 until the time drops below 9,
    // then reads 9 until it drops below 8.
    int shown = static_cast<int>(COUNTDOWN_TIME_START);
    if (countdownLabel) {
        countdownLabel->text = std::to_string(shown);
    }
    for (;;) {
        currentCountdownTime -= engine::Time::deltaTime;
        if (countdownCircle) {
            countdownCircle->fillAmount = std::max(0.0f, currentCountdownTime / COUNTDOWN_TIME_START);
        }
        if (currentCountdownTime <= 0.0f) {
            if (countdownLabel) {
                countdownLabel->text = "0";
            }
            // Cleared before giving up, because Hide stops the countdown while this flag is set,
            // and that would stop the very routine that is calling it.
            countdownRunning = false;
            ContinueWithoutLastSave();
            co_return;
        }
        // At most one step is taken per frame, so after a long frame the label catches up over the
        // next ones. At a normal frame rate the warning sounds five times, as the label turns to
        // 5, 4, 3, 2 and 1.
        if (currentCountdownTime < static_cast<float>(shown - 1)) {
            --shown;
            if (currentCountdownTime < LOW_GAS_WARNING) {
                if (MusicManager* music = MusicManager::Instance()) {
                    music->PlaySound(MusicManager::SoundType::LowGas);
                }
            }
            if (countdownLabel) {
                countdownLabel->text = std::to_string(shown);
            }
        }
        co_await engine::WaitForEndOfFrame{};
    }
}

// With hideOnly the round stays paused and the camera keeps its zoom, for a caller that settles
// the round by itself. Otherwise the round resumes and the zoom returns to 1.
void UiScreenLastSave::Hide(bool hideOnly) {
    // Forgotten too, so the focus manager does not bring back a control of the hidden offer.
    Controller::SetSelectedObject(nullptr);
    StopCoroutine("IE_StartFreeRepairAnimation");
    // A repair that already plays stops where it is: the offer it belongs to is gone.
    if (engine::Animator* animator = freeRepairAnimation.Get()) {
        animator->enabled = false;
    }
    isShowing = false;
    SetBlocking(false);
    for (auto& animator : animators) {
        if (animator) {
            animator->ResetTrigger("FadeIn");
            animator->SetTrigger("FadeOut");
        }
    }
    if (!hideOnly) {
        if (GameController* round = GameController::Instance()) {
            round->ResumeGame();
        }
        SetRoundZoom(1);
    }
    if (countdownRunning) {
        StopCoroutine("IE_Countdown");
        countdownRunning = false;
    }
}

void UiScreenLastSave::FreeLastSave() {
    GameSettings* hub = GameSettings::Instance();
    // Only while a free save is there to use; a press during the fade-out does nothing.
    if (!isShowing || !hub || !hub->IsFreeSaveAvailable()) {
        return;
    }
    // The save is used up before the revive, and Hide comes last so that the car already has its
    // fuel when the round resumes.
    hub->UseFreeSave();
    GameController* round = GameController::Instance();
    CarRevive::Revive(round ? round->CarScript() : nullptr, CarRevive::FuelAmount(), true);
    if (round) {
        round->lastSaveUsed = true;
        round->lastSaveUsedType = "FreeLastSave";
    }
    Hide(false);
}

void UiScreenLastSave::LastSaveWithCoins() {
    GameSettings* hub = GameSettings::Instance();
    // An empty price table refuses the purchase here, although the price helper would report 0 for
    // it.
    if (!isShowing || !hub || hub->lastSavePrices.empty()) {
        return;
    }
    // The price is read before the used count goes up, so the player pays the step that was on
    // display. Having exactly the price is enough: 200 coins at a price of 200 leave 0.
    const int price = LastSavePrice(*hub);
    if (static_cast<int>(hub->data.coins) < price) {
        return;
    }
    GameController* round = GameController::Instance();
    CarRevive::Revive(round ? round->CarScript() : nullptr, CarRevive::FuelAmount(), true);
    hub->data.coins = static_cast<int>(hub->data.coins) - price;
    hub->data.lastSavesUsed = static_cast<int>(hub->data.lastSavesUsed) + 1;
    hub->SaveAll();
    if (round) {
        round->lastSaveUsed = true;
        round->lastSaveUsedType = "LastSaveWithCoins";
    }
    Hide(false);
}

void UiScreenLastSave::LastSaveWithVideo() {
    if (!isShowing) {
        return;
    }
    if (GameController* round = GameController::Instance()) {
        round->lastSaveUsed = true;
        round->lastSaveUsedType = "LastSaveWithVideo";
    }
    // The offer goes first: the advert's outcome resumes or ends the round.
    Hide(true);
    if (AdsController* ads = AdsController::Instance()) {
        ads->ShowRewardedAd(false);
    } else if (GameController* round = GameController::Instance()) {
        // Without an ads controller nothing would ever pick up the paused round, so it is ended
        // here.
        round->SetGameOver(false);
    }
}

// Reached both from the give-up button and from the end of the countdown; whichever comes second
// finds isShowing cleared and does nothing.
void UiScreenLastSave::ContinueWithoutLastSave() {
    if (!isShowing) {
        return;
    }
    Hide(false);
    if (GameController* round = GameController::Instance()) {
        round->SetGameOver(false);
    }
}

} // namespace quillory
