/*
 * Runs the pre-round screen: it prepares cars, levels, upgrade progress and notices when shown,
 * and starts the round when play is pressed. ScreenActivation refreshes the car and level states
 * first, since the widgets after it read them. Update then handles what changes with time: the
 * warning animation, the banner's repeated animation and the online player count. Play spends a
 * battery, blocks menu input and leaves the level load to a delayed routine, so the player can see
 * the battery go.
 */
#include "game/menu/UiScreenLobby.h"

#include "engine/animation/Animation.h"
#include "engine/animation/Animator.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/text/Localization.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/audio/MusicManager.h"
#include "game/menu/UiCarSelector.h"
#include "game/menu/UiLevelScrollController.h"
#include "game/menu/UiManagerMenu.h"
#include "game/online/AdsController.h"
#include "game/online/MultiplayerData.h"
#include "game/settings/AchievementsPreferences.h"
#include "game/settings/BuildPreferences.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/GameSettings.h"
#include "game/settings/LevelPreferences.h"
#include "game/ui/Controller.h"
#include "game/ui/RateAppManager.h"
#include "game/ui/UiLoader.h"
#include "game/ui/UiMainBar.h"
#include "game/ui/UiScrollRectCenter.h"
#include "game/ui/game/UiRewards.h"
#include "game/ui/popups/PopupManager.h"
#include "game/utility/Functions.h"

#include <string>

namespace quillory {

ENGINE_COMPONENT(UiScreenLobby);

namespace {

// Seconds between pressing play and loading the level. The longer wait covers the battery-decrease
// effect, which is not shown with unlimited batteries.
constexpr float PLAY_DELAY = 1.5f;
constexpr float PLAY_DELAY_UNLIMITED = 0.5f;
// Seconds after the old-levels button is pressed during which a tap cannot stop the warning
// animation it started.
constexpr float TRY_OLD_LEVELS_GUARD = 2.0f;

void SetActive(engine::GameObject* object, bool active) {
    if (object) {
        object->SetActive(active);
    }
}

void PlaySound(MusicManager::SoundType sound) {
    if (MusicManager* music = MusicManager::Instance()) {
        music->PlaySound(sound);
    }
}

UiMainBar* TopBar() {
    UiManagerMenu* menu = UiManagerMenu::Instance();
    return menu ? menu->uiMainBar.Get() : nullptr;
}

void SetMenuInput(bool allow) {
    if (UiManagerMenu* menu = UiManagerMenu::Instance()) {
        menu->SetAllowInputs(allow);
    }
}

// The warning animation of a reward bar, on the bar's warning object.
engine::Animation* WarningAnimation(UiRewards* rewards) {
    engine::GameObject* warning = rewards ? rewards->warningAnimation.Get() : nullptr;
    return warning ? warning->GetComponent<engine::Animation>() : nullptr;
}

// Stopping partway can leave the object at whatever scale the clip had reached, so the scale is
// put back to 1.
void StopAndRescale(engine::Animation* animation) {
    if (animation) {
        animation->Stop();
        animation->transform->SetLocalScale({1.0f, 1.0f, 1.0f});
    }
}

} // namespace

void UiScreenLobby::Describe(engine::FieldList<UiScreenLobby>& f) {
    f.Base<UiScreen>();
    f.Field("playButton", &UiScreenLobby::playButton)
        .Field("decreaseBattery", &UiScreenLobby::decreaseBattery)
        .Field("uiCarSelector", &UiScreenLobby::uiCarSelector)
        .Field("uiLevelScrollController", &UiScreenLobby::uiLevelScrollController)
        .Field("achievementMeters", &UiScreenLobby::achievementMeters)
        .Field("achievementReward", &UiScreenLobby::achievementReward)
        .Field("achievementNotificationIcon", &UiScreenLobby::achievementNotificationIcon)
        .Field("achievementAnimation", &UiScreenLobby::achievementAnimation)
        .Field("achievementCompleted", &UiScreenLobby::achievementCompleted)
        .Field("tryOldLevels", &UiScreenLobby::tryOldLevels)
        .Field("uiRewards", &UiScreenLobby::uiRewards)
        .Field("multiplayerBannerObject", &UiScreenLobby::multiplayerBannerObject)
        .Field("multiplayerBannerAnimator", &UiScreenLobby::multiplayerBannerAnimator)
        .Field("multiplayerBannerOnline", &UiScreenLobby::multiplayerBannerOnline);
    f.Method("ExecuteButtonPlay", &UiScreenLobby::ExecuteButtonPlay)
        .Method("ExecuteButtonAchievements", &UiScreenLobby::ExecuteButtonAchievements)
        .Method("ExecuteButtonTryOldLevels", &UiScreenLobby::ExecuteButtonTryOldLevels)
        .Method("ExecuteButtonMultiplayerBanner", &UiScreenLobby::ExecuteButtonMultiplayerBanner)
        .Method("ExecuteButtonFreeBattery", &UiScreenLobby::ExecuteButtonFreeBattery);
}

// Finds the lowest level before the selected one that still has an unrewarded goal, or -1 if there
// is none. With level 3 selected, level 0 complete and level 1 lacking one goal, the result is 1.
// The selected level itself is not examined, and the size check covers a selected index beyond the
// list.
int UiScreenLobby::FirstOldLevelWithOpenGoal() {
    GameSettings* hub = GameSettings::Instance();
    const LevelPreferences* levels = hub ? hub->levelPreferences.Get() : nullptr;
    if (!levels) {
        return -1;
    }
    const int selected = levels->SelectedLevelIndex();
    for (int i = 0; i < selected && static_cast<size_t>(i) < levels->levelSettings.size(); ++i) {
        for (const RewardStruct& goal : levels->levelSettings[static_cast<size_t>(i)].rewards) {
            if (!goal.isRewarded) {
                return i;
            }
        }
    }
    return -1;
}

void UiScreenLobby::UpdateVisual() {
    GameSettings* hub = GameSettings::Instance();
    if (uiCarSelector && hub && hub->carPreferences) {
        uiCarSelector->InitAsSelector(hub->carPreferences->SelectedCarIndex(), -2, std::string(), 0);
    }
}

void UiScreenLobby::ScreenActivation() {
    GameSettings* hub = GameSettings::Instance();
    // Car states are brought up to date before UpdateVisual reads the selected car, and level
    // states before the level scroller is activated.
    if (hub && hub->carPreferences) {
        hub->carPreferences->CheckAndSetStates();
    }
    if (hub && hub->levelPreferences) {
        hub->levelPreferences->CheckAndSetStates();
    }
    UpdateVisual();
    if (multiplayerBannerOnline) {
        // Update writes the online count only into an empty label, so clearing it here is what
        // gets a fresh number at each showing.
        multiplayerBannerOnline->text.clear();
    }
    RateAppManager::Check();
    if (uiLevelScrollController) {
        uiLevelScrollController->Activate();
    }

    AchievementsPreferences* chain = AchievementsPreferences::Instance();
    // One unclaimed reward shows the icon alone; two or more also play the attention animation.
    // With no chain the count is 0 and both stay off.
    const int notClaimed = chain ? chain->GetNotClaimedCount() : 0;
    SetActive(achievementNotificationIcon.Get(), notClaimed > 0);
    if (engine::Animation* attention = achievementAnimation.Get()) {
        if (notClaimed >= 2) {
            attention->Play();
        } else {
            StopAndRescale(attention);
        }
    }
    if (chain) {
        if (AchievementSettings* next = chain->AchievementInProgress()) {
            if (achievementMeters) {
                achievementMeters->text = Functions::GetMetersFormat(next->unlockMeters);
            }
            if (achievementReward) {
                achievementReward->text = next->GetRewardString();
            }
        }
        const bool all = chain->IsAllAchievementCompleted();
        SetActive(achievementCompleted.Get(), all);
        // With the whole chain completed there is no next goal to advertise, so the completed mark
        // takes the place of the distance and reward labels.
        if (all) {
            SetActive(achievementMeters ? achievementMeters->gameObject : nullptr, false);
            SetActive(achievementReward ? achievementReward->gameObject : nullptr, false);
        }
    }

    SetActive(tryOldLevels.Get(), false);
    // The record's flag alone is not enough: if the goals have since been completed, the button
    // would have no level to lead to.
    if (hub && hub->data.showTryOldLevels && FirstOldLevelWithOpenGoal() >= 0) {
        SetActive(tryOldLevels.Get(), true);
    }

    SetActive(multiplayerBannerObject.Get(), false);
    isMultiplayerBannerActive = false;
    const LevelPreferences* levels = hub ? hub->levelPreferences.Get() : nullptr;
    // Index 4 is the fifth level, hence the size check before it is read. The session count must
    // be at least 2, so the banner stays hidden in session 1. A non-null levels also means hub is
    // non-null, which makes reading hub->data valid here.
    if (levels && levels->levelSettings.size() > 4 && levels->levelSettings[4].unlockingAnimation &&
        hub->data.appSessionCount > 1) {
        SetActive(multiplayerBannerObject.Get(), true);
        isMultiplayerBannerActive = true;
    }
    // Restarted only when shown: a banner that never showed has not woken, nor loaded its clips.
    if (multiplayerBannerAnimator && isMultiplayerBannerActive) {
        multiplayerBannerAnimator->Play("MpBannerCarsStart1");
    }

    if (hub && hub->data.gotFreeCarLevel10 && !hub->data.showedFreeCarLevel10) {
        // Marked as shown before the popup is requested, so a later showing of the lobby does not
        // ask for it again, even if no popup manager was present.
        hub->data.showedFreeCarLevel10 = true;
        if (PopupManager* popups = PopupManager::Instance()) {
            popups->ShowFreeCarPopup();
        }
    }
}

void UiScreenLobby::ScreenDeactivation() {
    if (uiCarSelector) {
        uiCarSelector->Deactivate();
    }
    if (playButton) {
        playButton->interactable = true;
    }
    if (uiLevelScrollController) {
        uiLevelScrollController->Deactivate();
    }
}

void UiScreenLobby::SelectFocusOnScreen() {
    Controller::SetSelectedObject(playButton ? playButton->gameObject : nullptr);
}

void UiScreenLobby::Update() {
    if (delay > 0.0f) {
        delay -= engine::Time::deltaTime;
    }
    // Any touch or a mouse release ends the warning, but only once the guard has run out. Without
    // it, the release that pressed the old-levels button could stop the animation at once.
    if ((engine::Input::touchCount() > 0 || engine::Input::GetMouseButtonUp(0)) && delay <= 0.0f) {
        engine::Animation* warning = WarningAnimation(uiRewards.Get());
        if (warning && warning->isPlaying()) {
            StopAndRescale(warning);
        }
    }
    if (isMultiplayerBannerActive) {
        multiplayerBannerAnimDelay -= engine::Time::deltaTime;
        if (multiplayerBannerAnimDelay <= 0.0f) {
            // The timer restarts from the full interval, not from the overshoot, so one long frame
            // causes a single trigger and not a burst.
            multiplayerBannerAnimDelay = BANNER_INTERVAL;
            if (multiplayerBannerAnimator) {
                multiplayerBannerAnimator->SetTrigger("Anim");
            }
        }
    }
    const MultiplayerData* league = MultiplayerData::Instance();
    // A count of zero is treated as not yet known and leaves the label empty, to be tried again
    // next frame. Once text is written the empty check fails, so later changes in the count are
    // not shown until the screen is opened again.
    if (league && league->multiplayerSettingsLoaded() && league->onlinePlayerCount() != 0 &&
        multiplayerBannerOnline && multiplayerBannerOnline->text.empty()) {
        std::string text = engine::Localization::GetTranslation("ONLINE NUMBER");
        // The placeholder is three characters long, and only its first occurrence is replaced. A
        // translation without it is shown as it stands.
        if (const size_t at = text.find("{0}"); at != std::string::npos) {
            text.replace(at, 3, Functions::GetNumberFormat(league->onlinePlayerCount()));
        }
        multiplayerBannerOnline->text = text;
    }
}

void UiScreenLobby::ExecuteButtonPlay() {
    GameSettings* hub = GameSettings::Instance();
    if (!hub) {
        return;
    }
    // Read once, before the battery is used, so that the battery check, the effect and the load
    // delay all follow the same answer.
    const bool unlimited = hub->UnlimitedBatteries();
    // An empty battery ends the press here, before anything is spent or input is blocked; the
    // refill popup is offered instead.
    if (static_cast<int>(hub->data.battery) <= 0 && !unlimited) {
        PlaySound(MusicManager::SoundType::NoBatts);
        if (PopupManager* popups = PopupManager::Instance()) {
            popups->ShowEnergyRefillPopup(false);
        }
        return;
    }
    hub->UseBattery();
    if (UiMainBar* bar = TopBar()) {
        // The bar is redrawn after UseBattery so that it shows the charge left, not the one before
        // the press.
        bar->UpdateBattery();
    }
    if (!unlimited) {
        SetActive(decreaseBattery.Get(), true);
    }
    // Blocks the menu for the length of the delay, so that no other button can start a screen
    // change while the level is about to load.
    SetMenuInput(false);
    if (MusicManager* music = MusicManager::Instance()) {
        music->AdjustVolume(music->defaultGameplayMusicVolume, 1.5f);
    }
    PlaySound(MusicManager::SoundType::Click);
    // Drops a load still waiting from an earlier press, leaving at most one pending.
    StopCoroutine("IE_Play");
    StartCoroutine("IE_Play", IE_Play(unlimited));
}

engine::Routine UiScreenLobby::IE_Play(bool unlimited) {
    co_await engine::WaitForSeconds(unlimited ? PLAY_DELAY_UNLIMITED : PLAY_DELAY);
    if (AdsController* ads = AdsController::Instance()) {
        // Cleared just before loading, so the round does not start with an advert marked as on
        // screen.
        ads->IsShowingAD = false;
    }
    if (UiLoader* loader = UiLoader::Instance()) {
        loader->LoadLevel();
    }
}

void UiScreenLobby::ExecuteButtonAchievements() {
    PlaySound(MusicManager::SoundType::Click);
    if (UiManagerMenu* menu = UiManagerMenu::Instance()) {
        menu->SwitchToScreen(Screens::Achievements, 0.3f);
    }
}

void UiScreenLobby::ExecuteButtonTryOldLevels() {
    SetActive(tryOldLevels.Get(), false);
    // Searched again instead of remembered from activation, since the selected level or its goals
    // may have changed while the screen was open.
    const int level = FirstOldLevelWithOpenGoal();
    if (level < 0) {
        return;
    }
    if (uiLevelScrollController && uiLevelScrollController->scrollRectCenter) {
        uiLevelScrollController->scrollRectCenter->CenterOn(level, UiLevelScrollController::UNLOCK_SPEED);
    }
    if (GameSettings* hub = GameSettings::Instance()) {
        // Reached only when a level was found; otherwise the notification flag keeps its value.
        hub->ResetTryOldLevelsNotification();
    }
    if (engine::Animation* warning = WarningAnimation(uiRewards.Get())) {
        warning->Play();
    }
    delay = TRY_OLD_LEVELS_GUARD;
    // The button that was pressed has just been hidden, so pad focus needs a control that is still
    // visible.
    Controller::SetSelectedObject(playButton ? playButton->gameObject : nullptr);
}

void UiScreenLobby::ExecuteButtonMultiplayerBanner() {
    PlaySound(MusicManager::SoundType::Click);
    if (UiLoader* loader = UiLoader::Instance()) {
        loader->LoadMpLocalLobby(false);
    }
}

void UiScreenLobby::ExecuteButtonFreeBattery() {
    const BuildPreferences* build = BuildPreferences::Instance();
    // Missing build preferences count as not being the Editor profile, so the refill is refused
    // then too.
    if (!build || build->platformSettingsType != PlatformSettingsType::Editor) {
        engine::Log::Warning("UiScreenLobby: free batteries are a developer control of the Editor profile");
        return;
    }
    GameSettings* hub = GameSettings::Instance();
    if (!hub) {
        return;
    }
    hub->data.battery = static_cast<int>(hub->data.maxBattery);
    // The charge is written straight to the record, so the top bar has to be told to redraw.
    if (UiMainBar* bar = TopBar()) {
        bar->UpdateBattery();
    }
}

} // namespace quillory
