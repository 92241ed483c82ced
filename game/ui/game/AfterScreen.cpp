/*
 * Runs the end of a round as one long coroutine, Show, which adds the round's earnings to the
 * record first and then plays the count-up, the snapshot, the rewards and the car offer. Two
 * count-up routines run side by side and meet through a pair of finished flags, while Show waits
 * for the coin routine. The car is chosen before input is allowed again, because the store exit
 * passes its index on. Both exits to the menu go through CanLeave, close and save, settle the car
 * offers, and then choose what the loader opens.
 */
#include "game/ui/game/AfterScreen.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/text/Format.h"
#include "game/audio/MusicManager.h"
#include "game/core/GameStateManager.h"
#include "game/core/Screens.h"
#include "game/modes/GameController.h"
#include "game/settings/BuildPreferences.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/GameSettings.h"
#include "game/settings/LevelPreferences.h"
#include "game/ui/RateAppManager.h"
#include "game/ui/UiLoader.h"
#include "game/ui/UiMainBar.h"
#include "game/ui/game/GUIGame.h"
#include "game/ui/game/GameScreenHelpers.h"
#include "game/ui/game/UiRewards.h"

#include <algorithm>
#include <string>

namespace quillory {

namespace {

using SoundType = MusicManager::SoundType;
using GameScreenHelpers::SetActive;
using GameScreenHelpers::SetText;

std::string Plus(int value) {
    return "+" + engine::FormatNumber(value, "D");
}

// An unassigned animator is skipped, so the count-up routines can fire without checking.
void Fire(const engine::Ref<engine::Animator>& ref, const char* trigger) {
    if (engine::Animator* animator = ref.Get()) {
        animator->SetTrigger(trigger);
    }
}

// Does not clamp t; the callers below cap it at 1. Alpha is blended like the other channels, which
// the fade-out relies on.
engine::Color Lerp(engine::Color a, engine::Color b, float t) {
    return engine::Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                         a.a + (b.a - a.a) * t);
}

// The walk does not count a car it finds already on offer behind a bought one as its one offer, so
// a car it has just offered lets a second walk offer the next locked car behind a later bought one
// (bought, locked, bought, locked ends with both locked cars on offer, not only the first).
void SettleCarOffers(CarPreferences* cars) {
    if (cars) {
        cars->CheckAndSetStates();
        cars->CheckAndSetStates();
    }
}

} // namespace

void AfterScreen::Describe(engine::FieldList<AfterScreen>& f) {
    f.Field("afterScreen", &AfterScreen::afterScreen)
        .Field("canvasGroup", &AfterScreen::canvasGroup)
        .Field("buttonsCanvasGroup", &AfterScreen::buttonsCanvasGroup)
        .Field("buttonsAnimation", &AfterScreen::buttonsAnimation)
        .Field("menuButton", &AfterScreen::menuButton)
        .Field("shareText", &AfterScreen::shareText)
        .Field("shareButton", &AfterScreen::shareButton)
        .Field("shareAnimation", &AfterScreen::shareAnimation)
        .Field("rideText", &AfterScreen::rideText)
        .Field("infoCoinsText", &AfterScreen::infoCoinsText)
        .Field("infoBlueprintsText", &AfterScreen::infoBlueprintsText)
        .Field("inGameCoins", &AfterScreen::inGameCoins)
        .Field("inGameBlueprints", &AfterScreen::inGameBlueprints)
        .Field("animatorInGameCoins", &AfterScreen::animatorInGameCoins)
        .Field("animatorInGameBlueprints", &AfterScreen::animatorInGameBlueprints)
        .Field("snapshotImage", &AfterScreen::snapshotImage)
        .Field("snapshotFlash", &AfterScreen::snapshotFlash)
        .Field("uiRewardsMenu", &AfterScreen::uiRewardsMenu)
        .Part(&AfterScreen::car);
}

void AfterScreen::Start() {
    // Show later raises canvasGroup itself and leaves the button row to its animation, or sets it
    // directly when there is none.
    for (auto* group : {canvasGroup.Get(), buttonsCanvasGroup.Get()}) {
        if (group) {
            group->alpha = 0.0f;
        }
    }
}

void AfterScreen::UpdatePaused() {
    // Raycasts are switched on here and not off again, so a later dip in alpha does not take the
    // buttons away.
    if (engine::ui::CanvasGroup* buttons = buttonsCanvasGroup.Get(); buttons && buttons->alpha >= 1.0f) {
        buttons->blocksRaycasts = true;
    }
}

engine::Routine AfterScreen::Show(float fadeOutTime, float fadeInTime) {
    SetActive(host.background, true);
    car.LightsOff();
    UiMainBar* bar = host.uiMainBar.Get();
    if (bar) {
        bar->SetVisual();
    }
    const BuildPreferences* build = BuildPreferences::Instance();
    // Missing build preferences count as sharing switched off. The label is hidden, while the
    // button keeps its place and just stops responding.
    if (!build || !build->showSharePhoto) {
        if (engine::ui::Text* text = shareText.Get()) {
            text->gameObject->SetActive(false);
        }
        if (engine::ui::Button* button = shareButton.Get()) {
            button->interactable = false;
        }
    }
    GameSettings* hub = GameSettings::Instance();
    // Moves the tutorial on from this one step; a player at another step keeps it.
    if (hub && hub->data.tutorial.state == TutorialState::GoToGame) {
        hub->data.tutorial.state = TutorialState::GoToMainMenu;
    }
    SetRideText();
    if (bar) {
        bar->UpdateCoins(false, true);
        bar->UpdateBlueprints(false, true);
    }
    GameController* controller = GameController::Instance();
    // The amounts are copied once into members, so the record and the count-up use the same
    // numbers. Without a controller the round pays nothing.
    roundCoins = controller ? controller->CoinsCollected() : 0;
    roundBlueprints = controller ? controller->BlueprintsCollected : 0;
    if (hub) {
        // The record is raised before the animation starts, so the counting below is display only
        // and its timing cannot change what the player receives.
        hub->data.coins += roundCoins;
        hub->data.blueprints += roundBlueprints;
    }
    SetActive(inGameCoins, false);
    SetActive(inGameBlueprints, false);
    SetText(infoCoinsText, "+0");
    SetText(infoBlueprintsText, "+0");
    // The panel shows only after a pause below, but a later switch fades it out from here on.
    host.SetScreenGroups({afterScreen});
    if (bar) {
        bar->UpdateBattery();
    }
    co_await engine::WaitForSeconds(0.25f);
    if (afterScreen.Get()) {
        host.FadeInScreen({afterScreen}, fadeInTime);
    }
    if (hub && hub->levelPreferences.Get()) {
        LevelSettings& level = hub->levelPreferences->CurrentLevel();
        const float percent = host.RoundPercent();
        // Keeps the best result: with 60 stored, a round of 45 changes nothing and one of 75
        // replaces it.
        if (percent > level.percentCompleted) {
            level.percentCompleted = percent;
        }
        // Comes after the percentage is raised, so the rewards are set up against the updated
        // level.
        if (UiRewards* rewards = uiRewardsMenu.Get()) {
            rewards->InitAsAfterscreenReward(hub->levelPreferences->SelectedLevelIndex());
        }
    }
    co_await engine::WaitForSeconds(fadeOutTime);
    if (bar) {
        bar->SetVisibility(true);
    }
    // A round that earned nothing skips the count-up and its waits. Otherwise both routines must
    // start, even when one amount is zero, because each waits for the flag that the other sets.
    if (roundCoins > 0 || roundBlueprints > 0) {
        SetActive(inGameCoins, true);
        SetActive(inGameBlueprints, true);
        host.StartCoroutine("IE_UpdateBlueprints", IE_UpdateBlueprints(roundBlueprints));
        const engine::Coroutine coins = host.StartCoroutine("IE_UpdateCoins", IE_UpdateCoins(roundCoins));
        // Waiting for the coin routine is enough, since it does not pass its own wait until the
        // blueprint count has finished too.
        co_await coins;
        co_await engine::WaitForSeconds(0.5f);
        if (bar) {
            bar->UpdateCoins(false, true);
            bar->UpdateBlueprints(false, true);
        }
        co_await engine::WaitForSeconds(0.5f);
    }
    if (engine::ui::CanvasGroup* content = canvasGroup.Get()) {
        content->alpha = 1.0f;
    }
    // Not awaited: its two ramps take about a third of a second together, which fits inside the
    // 0.6 seconds waited below.
    host.StartCoroutine("CreateSnapshotRoutine", CreateSnapshotRoutine());
    if (hub) {
        hub->CheckSettingsAfterGame();
    }
    if (host.RoundPercent() > 0.0f) {
        RateAppManager::FinishedNewLevel();
    }
    co_await engine::WaitForSeconds(0.5f);
    co_await engine::WaitForSeconds(0.1f);
    if (engine::Animation* animation = shareAnimation.Get()) {
        animation->Play();
    }
    if (UiRewards* rewards = uiRewardsMenu.Get()) {
        // The bar update and the car offer hold back until this animation has ended.
        const engine::Coroutine fill = rewards->PlayAfterscreenAnimation(true);
        co_await fill;
    }
    if (bar) {
        bar->UpdateCoins(true, true);
        bar->UpdateBlueprints(true, true);
    }
    // Must come before input is allowed, because the badge check below and the store exit read
    // currentCarIndex.
    car.SetCar();
    if (engine::Animation* animation = buttonsAnimation.Get()) {
        animation->Play();
    } else if (engine::ui::CanvasGroup* buttons = buttonsCanvasGroup.Get()) {
        // Without its entry animation the button row shows at once.
        buttons->alpha = 1.0f;
    }
    canSkipRewardingAnimation = false;
    host.SetAllowInputs(true);
    host.SelectForPad(menuButton.Get() ? menuButton->gameObject : nullptr);
    if (hub && hub->carPreferences.Get()) {
        const SL_CarIconNotification& badge = hub->data.carIconNotification;
        const auto& cars = hub->carPreferences->carSettings;
        const int index = car.currentCarIndex;
        // The index needs its range check because SetCar leaves it untouched when no car is for
        // sale.
        if (badge.show && badge.hasEnoughtCoins && index >= 0 && index < static_cast<int>(cars.size()) &&
            cars[static_cast<size_t>(index)].showMenuLights) {
            car.PlayLightAnimation();
        }
    }
}

void AfterScreen::SetRideText() {
    // The fraction is dropped before the steps are tested, so 89.9 counts as 89 and gets message
    // 2. The highest step is tested first, and anything below 15 falls through to message 7.
    const int n = static_cast<int>(host.RoundPercent());
    const char* term = n >= 90   ? "PAINT MESSAGE 1"
                       : n >= 75 ? "PAINT MESSAGE 2"
                       : n >= 60 ? "PAINT MESSAGE 3"
                       : n >= 45 ? "PAINT MESSAGE 4"
                       : n >= 30 ? "PAINT MESSAGE 5"
                       : n >= 15 ? "PAINT MESSAGE 6"
                                 : "PAINT MESSAGE 7";
    if (engine::ui::Text* text = rideText.Get()) {
        text->text.clear();
        text->term = term;
    }
}

engine::Routine AfterScreen::IE_UpdateCoins(int coins) {
    if (coins > 0) {
        if (MusicManager* music = MusicManager::Instance()) {
            music->PlaySound(SoundType::CoinsLoop, true);
        }
        co_await engine::WaitForSeconds(0.1f);
    }
    // Adds a fifteenth of the total per frame, so large and small sums take about equally long.
    // For 300 coins the steps are 0, 20, 40 and so on, and the exact total is written after the
    // loop. Zero coins skip the loop.
    float value = 0.0f;
    while (value < static_cast<float>(coins)) {
        SetText(infoCoinsText, Plus(static_cast<int>(value)));
        value += static_cast<float>(coins) / 15.0f;
        if (value >= static_cast<float>(coins)) {
            break;
        }
        co_await engine::NextFrame{};
    }
    // Raised before waiting for the other routine; if both waited first, neither would finish.
    coinRewardingAnimationFinished = true;
    SetText(infoCoinsText, Plus(coins));
    while (!blueprintRewardingAnimationFinisher) {
        co_await engine::NextFrame{};
    }
    // The looping sound stops here rather than at the end of the coin count, so it covers the
    // blueprint count as well.
    if (MusicManager* music = MusicManager::Instance()) {
        music->StopSound();
    }
    co_await engine::WaitForSeconds(0.6f);
    Fire(animatorInGameBlueprints, "Start");
    Fire(animatorInGameCoins, "Start");
}

engine::Routine AfterScreen::IE_UpdateBlueprints(int blueprints) {
    if (blueprints > 0) {
        co_await engine::WaitForSeconds(0.1f);
    }
    float value = 0.0f;
    int shown = 0;
    while (value < static_cast<float>(blueprints)) {
        SetText(infoBlueprintsText, Plus(static_cast<int>(value)));
        // Three steps reach the total: 9 blueprints go through 3, 6 and 9.
        value += static_cast<float>(blueprints) / 3.0f;
        // The cap keeps a last step that overshoots from counting beyond the real amount.
        const int whole = static_cast<int>(std::min(value, static_cast<float>(blueprints)));
        if (whole > shown) {
            shown = whole;
            // While coins are still counting, their loop already plays this sound, so single ticks
            // are held back. With no coins the flag is up before the 0.1 second wait ends, and the
            // ticks are heard.
            if (coinRewardingAnimationFinished) {
                MusicManager::OneShot(SoundType::CoinsLoop);
            }
        }
        if (value >= static_cast<float>(blueprints)) {
            break;
        }
        co_await engine::NextFrame{};
    }
    SetText(infoBlueprintsText, Plus(blueprints));
    // Releases the coin routine, which polls this flag every frame; without it Show would never
    // get past the count-up.
    blueprintRewardingAnimationFinisher = true;
    while (!coinRewardingAnimationFinished) {
        co_await engine::NextFrame{};
    }
    co_await engine::WaitForSeconds(0.6f);
    Fire(animatorInGameBlueprints, "Start");
    Fire(animatorInGameCoins, "Start");
}

engine::Routine AfterScreen::CreateSnapshotRoutine() {
    const engine::Color black(0, 0, 0, 1);
    const engine::Color white(1, 1, 1, 1);
    const engine::Color clear(1, 1, 1, 0);
    float t = 0.0f;
    if (engine::ui::Image* flash = snapshotFlash.Get()) {
        flash->color = black;
    }
    while (t < 1.0f) {
        // A factor of 6 makes the ramp last a sixth of a second, and the cap lands it on exactly
        // 1, so the flash reaches pure white.
        t = std::min(1.0f, t + engine::Time::deltaTime * 6.0f);
        if (engine::ui::Image* flash = snapshotFlash.Get()) {
            flash->color = Lerp(black, white, t);
        }
        // No frame passes once t is 1, so the photo is put in place in the same step as the flash
        // turns white and its arrival is covered.
        if (t < 1.0f) {
            co_await engine::NextFrame{};
        }
    }
    MusicManager::OneShot(SoundType::SnapShot);
    host.photo.ShowIn(snapshotImage.Get());
    t = 0.0f;
    while (t < 1.0f) {
        // Waiting first lets the fully white frame be seen before the fade. The end colour is
        // white with zero alpha, so the flash thins out without darkening.
        co_await engine::NextFrame{};
        t = std::min(1.0f, t + engine::Time::deltaTime * 6.0f);
        if (engine::ui::Image* flash = snapshotFlash.Get()) {
            flash->color = Lerp(white, clear, t);
        }
    }
}

bool AfterScreen::CanLeave() const {
    // The closed flag blocks a second press while the menu is loading; the screen and transition
    // checks block one that comes too early.
    return host.currentScreen == GUIGame::GameScreens::screenAfter && !host.isScreenInTransition &&
           !afterscreenClosed;
}

void AfterScreen::CloseAfterscreen() {
    // Set before the other work, so CanLeave refuses from this point on.
    afterscreenClosed = true;
    GameStateManager::ResetStatesToDefault();
    if (GameSettings* hub = GameSettings::Instance()) {
        hub->SaveAll();
    }
    MusicManager::OneShot(SoundType::Click);
    if (MusicManager* music = MusicManager::Instance()) {
        music->AdjustVolume(music->defaultMusicVolume, 1.5f);
        music->StopSound();
    }
}

bool AfterScreen::LeaveAndSettleOffers() {
    CloseAfterscreen();
    GameSettings* hub = GameSettings::Instance();
    CarPreferences* cars = hub ? hub->carPreferences.Get() : nullptr;
    // Must run before the offer is read below, because the walk itself can put a car on offer.
    SettleCarOffers(cars);
    const bool offer = cars && cars->carSaleManager.IsActive();
    const bool badge =
        hub && hub->data.carIconNotification.show && hub->data.carIconNotification.hasEnoughtCoins;
    return offer || badge;
}

void AfterScreen::ExecuteMenuButton() {
    if (!CanLeave()) {
        return;
    }
    // True sends the menu button to the car store instead of the lobby.
    const bool carNews = LeaveAndSettleOffers();
    if (UiLoader* loader = UiLoader::Instance()) {
        loader->LoadMenu(carNews ? Screens::StoreCars : Screens::Lobby);
    }
    GameStateManager::ResetStatesToDefault();
}

void AfterScreen::ExecuteCarStoreButton() {
    if (!CanLeave()) {
        return;
    }
    const bool carNews = LeaveAndSettleOffers();
    if (UiLoader* loader = UiLoader::Instance()) {
        // Without news the loader is given the card's car before loading starts; with news its
        // field is left as it was.
        if (!carNews) {
            loader->loadScreenWithCar = car.currentCarIndex;
        }
        loader->LoadMenu(Screens::StoreCars);
    }
}

void AfterScreen::ExecuteShareButton() {
    // Sharing does not close the screen, so it skips the CanLeave test.
    host.photo.Share();
}

} // namespace quillory
