/*
 * Shows the distance driven in a round being added to two goals, a daily task and a chain of
 * achievements, and hands out their rewards. Activate reads the state through Init, draws both
 * bars as they stood before the round and starts a routine for each that counts up to the new
 * value. The daily distance is written back once, either when its count ends or when the player
 * leaves early. Leaving also claims a finished reward that is still open, then waits for a running
 * screen switch before moving on.
 */
#include "game/ui/game/UiScreenMeters.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/text/Format.h"
#include "game/audio/MusicManager.h"
#include "game/modes/GameController.h"
#include "game/settings/DailyTaskPreferences.h"
#include "game/settings/GameSettings.h"
#include "game/ui/Controller.h"
#include "game/ui/UiMainBar.h"
#include "game/ui/game/GUIGame.h"
#include "game/utility/Functions.h"

#include <algorithm>

namespace quillory {

ENGINE_COMPONENT(UiScreenMeters);

// The parts are exposed as named fields here and are not searched for by path. Those left unset
// are tolerated, since the helpers below test each reference before using it.
void UiScreenMeters::Describe(engine::FieldList<UiScreenMeters>& f) {
    f.Field("guiGame", &UiScreenMeters::guiGame)
        .Field("uiMainBar", &UiScreenMeters::uiMainBar)
        .Field("nextButton", &UiScreenMeters::nextButton)
        .Field("dtAnimator", &UiScreenMeters::dtAnimator)
        .Field("dtProgressBar", &UiScreenMeters::dtProgressBar)
        .Field("dtMinMeters", &UiScreenMeters::dtMinMeters)
        .Field("dtMaxMeters", &UiScreenMeters::dtMaxMeters)
        .Field("dtCurrentMeters", &UiScreenMeters::dtCurrentMeters)
        .Field("dtBar", &UiScreenMeters::dtBar)
        .Field("dtRewardBlueprint", &UiScreenMeters::dtRewardBlueprint)
        .Field("dtRewardCoins", &UiScreenMeters::dtRewardCoins)
        .Field("dtRewardBlueprintText", &UiScreenMeters::dtRewardBlueprintText)
        .Field("dtRewardCoinsText", &UiScreenMeters::dtRewardCoinsText)
        .Field("dtClaimButton", &UiScreenMeters::dtClaimButton)
        .Field("dtTimer", &UiScreenMeters::dtTimer)
        .Field("aFromMeters", &UiScreenMeters::aFromMeters)
        .Field("aToMeters", &UiScreenMeters::aToMeters)
        .Field("aCurrentMeters", &UiScreenMeters::aCurrentMeters)
        .Field("aBar", &UiScreenMeters::aBar)
        .Field("aProgressBar", &UiScreenMeters::aProgressBar)
        .Field("aClaimButton", &UiScreenMeters::aClaimButton)
        .Field("aReward", &UiScreenMeters::aReward)
        .Field("aPowerUpText", &UiScreenMeters::aPowerUpText)
        .Field("aCount", &UiScreenMeters::aCount)
        .Field("aCompletedAll", &UiScreenMeters::aCompletedAll)
        .Field("aMainContainer", &UiScreenMeters::aMainContainer)
        .Field("aRewardContainer", &UiScreenMeters::aRewardContainer)
        .Field("aPowerUpImage", &UiScreenMeters::aPowerUpImage)
        .Field("aPuCopFreezer", &UiScreenMeters::aPuCopFreezer)
        .Field("aPuCopTime", &UiScreenMeters::aPuCopTime)
        .Field("aPuMicromachine", &UiScreenMeters::aPuMicromachine)
        .Field("aPuBrushUP", &UiScreenMeters::aPuBrushUP)
        .Field("aPuSuperSwitch", &UiScreenMeters::aPuSuperSwitch)
        .Field("aPuCashOMagnet", &UiScreenMeters::aPuCashOMagnet)
        .Field("aPuTurbo", &UiScreenMeters::aPuTurbo)
        .Field("aPuInvisible", &UiScreenMeters::aPuInvisible);
    f.Method("ExecuteButtonOK", &UiScreenMeters::ExecuteButtonOK)
        .Method("ExecuteButtonClaimDailyTask", &UiScreenMeters::ExecuteButtonClaimDailyTask)
        .Method("ExecuteButtonClaimAchievement", &UiScreenMeters::ExecuteButtonClaimAchievement);
}

namespace {

// Both counting routines use this same loop sound, starting it after their opening wait and
// stopping it when they finish.
void Loop(bool play) {
    if (MusicManager* music = MusicManager::Instance()) {
        if (play) {
            music->PlaySound(MusicManager::SoundType::CoinsLoop, true);
        } else {
            music->StopSound();
        }
    }
}

// The term is cleared along with setting the text, so that a translated term does not compete with
// the literal value.
void SetText(const engine::Ref<engine::ui::Text>& ref, const std::string& value) {
    if (engine::ui::Text* text = ref.Get()) {
        text->term.clear();
        text->text = value;
    }
}

void SetActive(const engine::Ref<engine::GameObject>& ref, bool value) {
    if (engine::GameObject* go = ref.Get()) {
        go->SetActive(value);
    }
}

// Clamped because callers pass raw ratios, which fall below 0 or above 1 when the distance lies
// outside the bar's range.
void SetFill(const engine::Ref<engine::ui::Image>& ref, float value) {
    if (engine::ui::Image* image = ref.Get()) {
        image->fillAmount = std::clamp(value, 0.0f, 1.0f);
    }
}

// Gives 0 when the bar or its rectangle is missing, which leaves the marker at the centre.
float WidthOf(const engine::Ref<engine::ui::Image>& bar) {
    if (engine::ui::Image* image = bar.Get()) {
        if (auto* rect = image->gameObject->GetComponent<engine::ui::RectTransform>()) {
            // The screen opens before its first layout: a stretched bar is worked out from its parents.
            return rect->LaidOutFrame().rect.width > 0.0f ? rect->LaidOutFrame().rect.width
                                                          : std::max(0.0f, rect->CurrentFrame().rect.width);
        }
    }
    return 0.0f;
}

void PlaceMarker(const engine::Ref<engine::ui::RectTransform>& marker, float width, float percent) {
    if (engine::ui::RectTransform* rect = marker.Get()) {
        const engine::Vector3 at = rect->transform->localPosition();
        rect->transform->SetLocalPosition({width * percent - width / 2.0f, at.y, 0.0f});
    }
}

} // namespace

int UiScreenMeters::RoundMeters() const {
    GameController* controller = GameController::Instance();
    return controller ? static_cast<int>(controller->MetersTravelled) : 0;
}

// The lifetime total is taken to include the current round already, which is why the distance
// before the round is worked out as lifetime minus round metres.
int UiScreenMeters::LifetimeMeters() const {
    GameSettings* hub = GameSettings::Instance();
    return hub ? static_cast<int>(hub->data.totalMetersTraveled) : 0;
}

// A finished achievement that waits for its claim goes ahead of the one in progress. Null means
// there is nothing left to count towards.
AchievementSettings* UiScreenMeters::Target() const {
    return currentAchievementFinished ? currentAchievementFinished : currentAchievementInProgress;
}

void UiScreenMeters::SelectNext() {
    Controller::SetSelectedObject(nextButton.Get());
}

// Init comes first because the bars need the measured widths and both preference objects. The
// object is activated before the two panels, which start routines on this component.
void UiScreenMeters::Activate() {
    Init();
    gameObject->SetActive(true);
    ActivateDailyTask();
    ActivateAchievement();
}

void UiScreenMeters::Init() {
    SetActive(nextButton, false);
    // The widths are measured once here, and each later marker move relies on them.
    dtWidth = WidthOf(dtProgressBar);
    aWidth = WidthOf(aProgressBar);
    dtp = DailyTaskPreferences::Instance();
    ap = AchievementsPreferences::Instance();
    claimedDaily = false;
    currentAchievementFinished = ap ? ap->CheckAchievements() : nullptr;
    // The achievement in progress is looked up only when no finished one is waiting, in line with
    // the order Target uses.
    if (!currentAchievementFinished && ap) {
        currentAchievementInProgress = ap->AchievementInProgress();
    }
    if (UiMainBar* bar = uiMainBar.Get()) {
        bar->SetVisual();
        bar->SetVisibility(true);
        bar->UpdateCoins(false, true);
        bar->UpdateBlueprints(false, true);
        bar->UpdateBattery();
    }
}

void UiScreenMeters::SetDTBarPosition(float percent) {
    PlaceMarker(dtBar, dtWidth, percent);
}

void UiScreenMeters::SetABarPosition(float percent) {
    PlaceMarker(aBar, aWidth, percent);
}

// Needs dtp to be set, which ActivateDailyTask checks. With 300 of 1200 metres the fill is 0.25; a
// target of 0 counts as full instead of dividing by zero.
void UiScreenMeters::SetDTVisualProgressBar() {
    const float fill = dtp->GeneratedMeters() > 0 ? static_cast<float>(dtp->CurrentMeters()) /
                                                        static_cast<float>(dtp->GeneratedMeters())
                                                  : 1.0f;
    SetFill(dtProgressBar, fill);
    SetText(dtCurrentMeters, Functions::GetMetersFormat(dtp->CurrentMeters()));
    SetText(dtMaxMeters, Functions::GetMetersFormat(dtp->GeneratedMeters()));
    SetText(dtMinMeters, Functions::GetMetersFormat(0));
    SetDTBarPosition(std::clamp(fill, 0.0f, 1.0f));
}

void UiScreenMeters::SetDTVisualReward() {
    // Both rewards are hidden first so that exactly one remains visible. A type other than
    // blueprints is shown as coins.
    SetActive(dtRewardBlueprint, false);
    SetActive(dtRewardCoins, false);
    const DailyTaskReward reward = dtp->GetReward();
    if (reward.type == DailyTaskRewardType::Blueprints) {
        SetActive(dtRewardBlueprint, true);
        SetText(dtRewardBlueprintText, "+" + engine::FormatNumber(reward.rewardValue, "D"));
    } else {
        SetActive(dtRewardCoins, true);
        SetText(dtRewardCoinsText, "+" + engine::FormatNumber(reward.rewardValue, "D"));
    }
}

void UiScreenMeters::ActivateDailyTask() {
    if (dtp && dtp->IsAvailable()) {
        SetDTVisualProgressBar();
        SetDTVisualReward();
        // Asked with 0 extra metres, this tells whether the task was complete before the round was
        // added. In that case there is nothing to count and the claim button shows at once.
        if (dtp->IsDailyTaskFinished(0)) {
            SetActive(dtClaimButton, true);
        } else {
            SetActive(dtClaimButton, false);
            const int extra = RoundMeters();
            // The count stops at the target. With 800 of 1000 metres done, a round of 100 ends at
            // 900, while a round that completes the task ends at 1000 however far it went.
            dtEnd = dtp->IsDailyTaskFinished(extra) ? dtp->GeneratedMeters() : dtp->CurrentMeters() + extra;
            StartCoroutine("IE_ActivateDailyTask", IE_ActivateDailyTask());
        }
    } else {
        SetActive(dtClaimButton, false);
        ShowTimer("ShowTimerInstant");
    }
    // From here on Update may write the remaining time into the timer.
    dtActivated = true;
}

void UiScreenMeters::ShowTimer(const char* trigger) {
    if (engine::Animator* animator = dtAnimator.Get()) {
        animator->SetTrigger(trigger);
    } else if (engine::ui::Text* timer = dtTimer.Get()) {
        // Without its animation the timer's group simply shows.
        if (engine::Transform* group = timer->transform->parent()) {
            group->gameObject->SetActive(true);
        }
    }
}

// Called both at the end of the count and on leaving, so dtCredited makes sure the distance is
// stored once. A negative dtEnd means no count was prepared, and nothing is written.
void UiScreenMeters::CreditDailyTask() {
    if (dtEnd >= 0 && dtp && !dtCredited) {
        dtp->SetCurrentMeters(dtEnd);
        dtCredited = true;
    }
}

engine::Routine UiScreenMeters::IE_ActivateDailyTask() {
    float current = static_cast<float>(dtp->CurrentMeters());
    const float end = static_cast<float>(dtEnd);
    // The step is fixed before the wait, at twice the gap times one frame's duration. For a gap of
    // 500 metres at 60 frames a second that is about 16.7 metres a frame, so the count takes about
    // half a second.
    const float increment = (end - current) * 2.0f * engine::Time::deltaTime;
    co_await engine::WaitForSeconds(1.0f);
    Loop(true);
    while (true) {
        current += increment;
        // A step of zero would never reach the end, so it finishes at once. This covers a round
        // without distance and a frame time of 0.
        const bool done = current >= end || !(increment > 0.0f);
        if (done) {
            current = end;
            // Stored before the loop is left, because the finished check below passes 0 extra
            // metres and would otherwise still see the old distance.
            CreditDailyTask();
        }
        // At least 1, so that a target of 0 cannot cause a division by zero.
        const float target = static_cast<float>(std::max(1, dtp->GeneratedMeters()));
        SetFill(dtProgressBar, current / target);
        SetText(dtCurrentMeters, Functions::GetMetersFormat(static_cast<int>(current)));
        SetDTBarPosition(std::clamp(current / target, 0.0f, 1.0f));
        if (done) {
            break;
        }
        co_await engine::NextFrame{};
    }
    if (dtp->IsDailyTaskFinished(0)) {
        SetActive(dtClaimButton, true);
    }
    Loop(false);
}

// With a target, input is locked and the next button hidden until the counting routine releases
// both at its end. Without one there is nothing to wait for, so the player can go on immediately.
void UiScreenMeters::ActivateAchievement() {
    GUIGame* gui = guiGame.Get();
    if (Target()) {
        if (gui) {
            gui->SetAllowInputs(false);
        }
        SetActive(nextButton, false);
        StartCoroutine("IE_ActivateAchievements", IE_ActivateAchievements());
    } else {
        if (gui) {
            gui->SetAllowInputs(true);
        }
        SetActive(nextButton, true);
        SelectNext();
    }
    // Draws the state from before the round. The routine started above waits a second before its
    // first step, so this is what the player sees until the count begins.
    SetAVisualProgressBar();
    SetAVisualReward();
    aActivated = true;
    if (ap && ap->IsAllAchievementCompleted()) {
        SetActive(aCompletedAll, true);
        SetActive(aMainContainer, false);
    }
}

void UiScreenMeters::SetAVisualProgressBar() {
    SetActive(aClaimButton, false);
    // The bar starts from the distance before this round, and the routine then adds the round on
    // top.
    const int before = LifetimeMeters() - RoundMeters();
    AchievementSettings* target = Target();
    if (!target) {
        SetText(aCurrentMeters, Functions::GetMetersFormat(before));
        return;
    }
    // The bar spans only the stretch from the previous achievement to this one. With the previous
    // at 1000, the target at 3000 and 1500 driven before, the fill is 500 / 2000 = 0.25. The first
    // achievement in the chain starts from 0.
    AchievementSettings* previous = ap ? ap->GetPrevious(*target) : nullptr;
    const int from = previous ? previous->unlockMeters : 0;
    const int span = target->unlockMeters - from;
    const float fill = span > 0 ? static_cast<float>(before - from) / static_cast<float>(span) : 1.0f;
    SetFill(aProgressBar, fill);
    SetText(aFromMeters, Functions::GetMetersFormat(from));
    SetText(aToMeters, Functions::GetMetersFormat(target->unlockMeters));
    const size_t chain = ap ? ap->achievementSettings.size() : 0;
    // Ids start at 0, so the first of 12 reads "1 / 12".
    SetText(aCount, engine::Format::Composite("{0} / {1}", target->achiID + 1, static_cast<int>(chain)));
    // One round can pass several achievements, so the earlier distance may lie below this stretch.
    // The text then shows the start of the stretch, matching the empty bar: 800 driven with a
    // start at 1000 shows 1000.
    SetText(aCurrentMeters, Functions::GetMetersFormat(std::max(before, from)));
    SetABarPosition(std::clamp(fill, 0.0f, 1.0f));
}

void UiScreenMeters::SetAVisualReward() {
    AchievementSettings* target = Target();
    engine::ui::Image* image = aPowerUpImage.Get();
    // With no achievement left to show, a fixed picture fills the container and the reward text is
    // blanked.
    if (!target) {
        if (image) {
            image->sprite = aPuBrushUP;
        }
        SetActive(aRewardContainer, true);
        SetText(aReward, "");
        return;
    }
    const std::string reward = target->GetRewardString();
    SetText(aReward, reward);
    SetText(aPowerUpText, reward);
    using T = AchievementType;
    // Stays null for a type without a picture of its own, and the check after the switch then
    // falls back to text.
    const std::string* picture = nullptr;
    // Unlocking a power-up and improving its time or size share the same picture, so a new type
    // for an existing power-up belongs in that group.
    switch (target->type) {
    case T::unlockCopFreezer:
    case T::copFreezerTime:
        picture = &aPuCopFreezer;
        break;
    case T::unlockCopTime:
    case T::copTimeTime:
        picture = &aPuCopTime;
        break;
    case T::unlockMicromachine:
    case T::micromachineTime:
    case T::micromachineSizeBonus:
        picture = &aPuMicromachine;
        break;
    case T::unlockBrushUP:
    case T::brushUpTime:
    case T::brushUPSizeBonus:
        picture = &aPuBrushUP;
        break;
    case T::unlockSuperSwitch:
    case T::superSwitchTime:
        picture = &aPuSuperSwitch;
        break;
    case T::unlockMagnet:
    case T::magnetTime:
    case T::magnetSizeBonus:
        picture = &aPuCashOMagnet;
        break;
    case T::unlockTurbo:
    case T::turboTime:
        picture = &aPuTurbo;
        break;
    case T::unlockInvisibility:
    case T::invisibilityTime:
        picture = &aPuInvisible;
        break;
    default:
        break;
    }
    if (picture) {
        if (image) {
            image->sprite = *picture;
        }
        SetActive(aRewardContainer, true);
        // The reward already appears in aPowerUpText beside the picture, so the plain text is
        // blanked. Without a picture the container is hidden and the plain text stays.
        SetText(aReward, "");
    } else {
        SetActive(aRewardContainer, false);
    }
}

engine::Routine UiScreenMeters::IE_ActivateAchievements() {
    AchievementSettings* target = Target();
    float current = static_cast<float>(LifetimeMeters() - RoundMeters());
    AchievementSettings* previous = ap && target ? ap->GetPrevious(*target) : nullptr;
    const float from = previous ? static_cast<float>(previous->unlockMeters) : 0.0f;
    const float to = target ? static_cast<float>(target->unlockMeters) - from : 0.0f;
    // The count ends at whichever comes first, the target or the lifetime distance. With a target
    // of 3000, a lifetime of 3400 ends at 3000 and one of 2600 ends at 2600.
    const float end = target ? static_cast<float>(std::min(target->unlockMeters, LifetimeMeters())) : current;
    // The step is based on the whole round, so covering it takes about half a second and a nearer
    // target is reached sooner. A 600-metre round at 60 frames a second moves 20 metres a frame.
    const float increment = 2.0f * engine::Time::deltaTime * static_cast<float>(RoundMeters());
    co_await engine::WaitForSeconds(1.0f);
    Loop(true);
    while (true) {
        current += increment;
        // As in the daily count, a step of zero ends the loop at once. Otherwise the input lock
        // would never be lifted.
        const bool done = current >= end || !(increment > 0.0f);
        if (done) {
            current = end;
        }
        const float fill = to > 0.0f ? (current - from) / to : 1.0f;
        SetFill(aProgressBar, fill);
        SetText(aCurrentMeters, Functions::GetMetersFormat(static_cast<int>(current)));
        SetABarPosition(std::clamp(fill, 0.0f, 1.0f));
        if (done) {
            break;
        }
        co_await engine::NextFrame{};
    }
    // Only a finished achievement offers a claim; for one in progress the bar just stops at the
    // new distance.
    if (currentAchievementFinished) {
        SetActive(aClaimButton, true);
    }
    Loop(false);
    if (GUIGame* gui = guiGame.Get()) {
        gui->SetAllowInputs(true);
    }
    SetActive(nextButton, true);
    SelectNext();
}

void UiScreenMeters::ExecuteButtonClaimDailyTask() {
    // One claim per press sequence: a second press while the first one waits would claim again.
    if (dtClaimStarted) {
        return;
    }
    dtClaimStarted = true;
    StartCoroutine("IE_ClaimDailyTask", IE_ClaimDailyTask());
}

// The claim follows the sound after 0.2 seconds. The player may press OK in between, so
// ClaimDailyTask checks again whether there is still something to claim.
engine::Routine UiScreenMeters::IE_ClaimDailyTask() {
    MusicManager::OneShot(MusicManager::SoundType::ClaimCoin);
    co_await engine::WaitForSeconds(0.2f);
    ClaimDailyTask();
}

void UiScreenMeters::ClaimDailyTask() {
    // claimedDaily keeps a delayed claim and the one made on leaving from paying twice. Whatever
    // the outcome, focus moves to the next button.
    if (dtp && !claimedDaily && dtp->IsAvailable() && dtp->IsDailyTaskFinished(0)) {
        dtp->ClaimReward();
        SetActive(dtClaimButton, false);
        if (UiMainBar* bar = uiMainBar.Get()) {
            bar->UpdateCoins(true, true);
            bar->UpdateBlueprints(true, true);
        }
        claimedDaily = true;
        ShowTimer("ShowTimer");
    }
    SelectNext();
}

void UiScreenMeters::ExecuteButtonClaimAchievement() {
    if (aClaimStarted) {
        return;
    }
    aClaimStarted = true;
    StartCoroutine("IE_ClaimAchievement", IE_ClaimAchievement());
}

engine::Routine UiScreenMeters::IE_ClaimAchievement() {
    MusicManager::OneShot(MusicManager::SoundType::ClaimCoin);
    co_await engine::WaitForSeconds(0.2f);
    ClaimAchievement();
}

void UiScreenMeters::ClaimAchievement() {
    if (currentAchievementFinished && ap) {
        // Tells ExecuteButtonOK that a claim has been made, so leaving does not start one of its
        // own.
        claimedAchievement = true;
        // The claim is made before the next achievement is looked up, so that the lookup works on
        // the updated chain.
        ap->ClaimCompletedAchievement(currentAchievementFinished->achiID);
        SetActive(aClaimButton, false);
        if (UiMainBar* bar = uiMainBar.Get()) {
            bar->UpdateCoins(true, true);
            bar->UpdateBlueprints(false, true);
        }
        StartAnotherAchievementAnimation();
        if (ap->IsAllAchievementCompleted()) {
            SetActive(aCompletedAll, true);
            SetActive(aMainContainer, false);
        }
    }
    if (Controller* focus = Controller::Instance()) {
        focus->ClearFocus();
    }
}

// Picks the next target and runs the whole achievement panel again, including its input lock. Both
// pointers are cleared first so that Target cannot return the one just claimed. The new count
// starts again from the distance before the round.
void UiScreenMeters::StartAnotherAchievementAnimation() {
    currentAchievementFinished = nullptr;
    currentAchievementInProgress = nullptr;
    currentAchievementFinished = ap ? ap->CheckAchievements() : nullptr;
    if (!currentAchievementFinished && ap) {
        currentAchievementInProgress = ap->AchievementInProgress();
    }
    // The next reached upgrade has a claim of its own.
    aClaimStarted = false;
    ActivateAchievement();
}

void UiScreenMeters::Update() {
    // The time is refreshed each frame while no task is available. One hour, five minutes and nine
    // seconds left reads 01:05:09.
    if (dtActivated && dtp && !dtp->IsAvailable() && dtTimer.Get()) {
        const engine::TimeSpan left = dtp->RemainingTime();
        SetText(dtTimer, engine::Format::Composite("{0:D2}:{1:D2}:{2:D2}", left.Hours(), left.Minutes(),
                                                   left.Seconds()));
    }
    // Escape acts as OK only while the next button is visible, so it cannot cut short the
    // achievement count that hides the button.
    if (nextButton.Get() && nextButton->activeInHierarchy() &&
        engine::Input::GetKeyDown(engine::KeyCode::Escape)) {
        ExecuteButtonOK();
    }
}

void UiScreenMeters::ExecuteButtonOK() {
    // The first press wins; a second would start another switch to the after screen.
    if (okPressed) {
        return;
    }
    okPressed = true;
    // Leaving before the task's count ends still gives the task the round's distance.
    CreditDailyTask();
    StopCoroutine("IE_ActivateDailyTask");
    if (!claimedDaily) {
        // Must follow the credit above, since the claim checks the stored distance. A task
        // completed by this very round is therefore paid out even when the player leaves during
        // its count.
        ClaimDailyTask();
    }
    if (!claimedAchievement && currentAchievementFinished) {
        ClaimAchievement();
    }
    MusicManager::OneShot(MusicManager::SoundType::Click);
    StartCoroutine("IE_GoToAfterscreen", IE_GoToAfterscreen());
}

engine::Routine UiScreenMeters::IE_GoToAfterscreen() {
    // OK can show while the switch to this screen still finishes; the after screen follows it then
    // rather than the press being dropped.
    // The wait captures only this component: the routine dies with it.
    co_await engine::WaitWhile([this] {
        GUIGame* gui = guiGame.Get();
        return gui && gui->isScreenInTransition;
    });
    if (GUIGame* live = guiGame.Get()) {
        live->GoToScreen(GUIGame::GameScreens::screenAfter, 0.35f, 0.35f);
    }
}

} // namespace quillory
