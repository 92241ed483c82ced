/*
 * Shows the coins, blueprints and battery held by GameSettings and answers the bar's buttons.
 * Amounts are written at once by SetCoins and SetBlueprints, or counted towards over several
 * frames by coroutines that end in those same setters. The two counters share one looping sound,
 * and a flag for each keeps the first to finish from cutting off the other. Update runs the refill
 * clock and the countdown begun by VisibleForTime. What a button does depends on the loaded scene
 * kind and on whether a car sale is running.
 */
#include "game/ui/UiMainBar.h"

#include "engine/animation/Animation.h"
#include "engine/animation/Animator.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/DateTime.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/text/Format.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "game/audio/MusicManager.h"
#include "game/core/IMenuGui.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/GameSettings.h"
#include "game/ui/UiLoader.h"
#include "game/ui/UiParticleEmitter.h"
#include "game/ui/popups/MpRewardPopup.h"
#include "game/ui/popups/PopupManager.h"
#include "game/utility/Functions.h"

#include <cmath>
#include <cstdlib>

namespace quillory {

ENGINE_COMPONENT(UiMainBar);

void UiMainBar::Describe(engine::FieldList<UiMainBar>& f) {
    f.Field("animator", &UiMainBar::animator)
        .Field("canvasGroup", &UiMainBar::canvasGroup)
        .Field("coinsText", &UiMainBar::coinsText)
        .Field("colorCoins", &UiMainBar::colorCoins)
        .Field("blueprintsText", &UiMainBar::blueprintsText)
        .Field("colorBlueprints", &UiMainBar::colorBlueprints)
        .Field("batteryValue", &UiMainBar::batteryValue)
        .Field("batteryTime", &UiMainBar::batteryTime)
        .Field("buttonHome", &UiMainBar::buttonHome)
        .Field("buttonBack", &UiMainBar::buttonBack)
        .Field("batteryObject", &UiMainBar::batteryObject)
        .Field("buttonBattery", &UiMainBar::buttonBattery)
        .Field("buttonUnlimitedBatt", &UiMainBar::buttonUnlimitedBatt)
        .Field("unlimitedBattAnimation", &UiMainBar::unlimitedBattAnimation)
        .Field("unlimitedBattPopUp", &UiMainBar::unlimitedBattPopUp)
        .Field("particleEmitterCoins", &UiMainBar::particleEmitterCoins)
        .Field("particleEmitterBlueprints", &UiMainBar::particleEmitterBlueprints)
        .Field("particleEmitterBatteries", &UiMainBar::particleEmitterBatteries);
    f.Method("ExecuteUnlimitedBatteries", &UiMainBar::ExecuteUnlimitedBatteries)
        .Method("ExecuteButtonBack", &UiMainBar::ExecuteButtonBack)
        .Method("ExecuteButtonHome", &UiMainBar::ExecuteButtonHome)
        .Method("ExecuteButtonBattery", &UiMainBar::ExecuteButtonBattery)
        .Method("ExecuteButtonStore", &UiMainBar::ExecuteButtonStore);
}

namespace {

const engine::Color kWhite{1, 1, 1, 1};
const engine::Color kFalling{1, 0, 0, 1};

// Assigns only when the value differs, so callers may run it each frame without touching an
// unchanged text. A missing text is ignored.
void Write(engine::ui::Text* text, const std::string& value) {
    if (text && text->text != value) {
        text->text = value;
    }
}

void Tint(engine::ui::Text* text, engine::Color color) {
    if (text) {
        text->color = color;
    }
}

void SetActive(const engine::Ref<engine::GameObject>& object, bool active) {
    if (engine::GameObject* go = object.Get()) {
        go->SetActive(active);
    }
}

// Switches the component's whole object, not just the component.
void SetActive(engine::Component* component, bool active) {
    if (component) {
        component->gameObject->SetActive(active);
    }
}

SceneType LoadedScene() {
    const UiLoader* loader = UiLoader::Instance();
    // None matches none of the scene kinds tested below, so without a loader the bar acts as if
    // outside menu, lobby and round.
    return loader ? loader->sceneLoaded : SceneType::None;
}

bool CarSaleRuns() {
    const GameSettings* hub = GameSettings::Instance();
    return hub && hub->carPreferences && hub->carPreferences->carSaleManager.IsActive();
}

void Click() {
    MusicManager::OneShot(MusicManager::SoundType::Click);
}

void SwitchTo(Screens screen) {
    if (IMenuGui* menu = MenuGuiManager::Menu()) {
        menu->SwitchToScreen(screen, 0.3f);
    }
}

} // namespace

std::string UiMainBar::RefillClock(double secondsLeft) {
    // Written as a negation so that a NaN also gives an empty clock, which a plain test for zero
    // or less would let through.
    if (!(secondsLeft > 0.0)) {
        return {};
    }
    // 125 seconds reads 02:05, and so does 3725 seconds, which is one hour more.
    const engine::TimeSpan left = engine::TimeSpan::FromSeconds(secondsLeft);
    // Minutes and seconds components, as the clock shows them: an hour and more reads its minutes.
    return engine::Format::Composite("{0:D2}:{1:D2}", left.Minutes(), left.Seconds());
}

void UiMainBar::OnEnable() {
    rewardFlightSubscription =
        MpRewardPopup::OnRewardFlight.Add([this](const RewardFlight& f) { RewardFlew(f); });
}

void UiMainBar::OnDisable() {
    MpRewardPopup::OnRewardFlight.Remove(rewardFlightSubscription);
}

void UiMainBar::RewardFlew(const RewardFlight& flight) {
    // The bar is brought up first, for as long as the flight asks, so the icons have a visible
    // place to go. An icon that is neither Coins nor Blueprints uses the battery emitter.
    VisibleForTime(flight.visibleSeconds);
    const engine::Ref<UiParticleEmitter>& emitter = flight.icon == RewardIcon::Coins ? particleEmitterCoins
                                                    : flight.icon == RewardIcon::Blueprints
                                                        ? particleEmitterBlueprints
                                                        : particleEmitterBatteries;
    if (UiParticleEmitter* icons = emitter.Get()) {
        icons->from = flight.from;
        icons->Activate();
    }
}

void UiMainBar::Update() {
    UpdateRefillClock();
    if (isVisibleForTime) {
        visibleForTime -= engine::Time::deltaTime;
        if (visibleForTime <= 0.0f) {
            isVisibleForTime = false;
            // Hiding also switches off the home and back buttons, just as a direct call would.
            SetVisibility(false);
        }
    }
}

void UiMainBar::UpdateRefillClock() {
    engine::ui::Text* text = batteryTime.Get();
    const GameSettings* hub = GameSettings::Instance();
    // With unlimited batteries the clock is left alone; SetVisual swaps the battery button for the
    // unlimited one.
    if (!text || !hub || hub->UnlimitedBatteries()) {
        return;
    }
    if (static_cast<int>(hub->data.battery) >= static_cast<int>(hub->data.maxBattery)) {
        // No countdown can match -1, so the first second of the next refill is sure to be written.
        shownRefillSeconds = -1;
        Write(text, std::string());
        return;
    }
    const double left = (hub->data.batteryRefillTime - engine::DateTime::UtcNow()).TotalSeconds();
    if (left <= 0.0) {
        // The hub adds the battery and sets the next time; the clock keeps its text until then.
        return;
    }
    const auto whole = static_cast<long long>(left);
    // The text is built once for each whole second instead of each frame: 42.9 and 42.1 both give
    // 42, and only the first of them writes.
    if (whole == shownRefillSeconds) {
        return;
    }
    shownRefillSeconds = whole;
    Write(text, RefillClock(left));
}

void UiMainBar::UpdateCoins(bool animation, bool withSound) {
    if (!animation) {
        if (const GameSettings* hub = GameSettings::Instance()) {
            SetCoins(hub->data.coins);
        }
        return;
    }
    // The count starts from the amount last settled by SetCoins, not from the number now on
    // screen.
    StartCoroutine(IE_CountUpCoins(withSound));
}

void UiMainBar::UpdateBlueprints(bool animation, bool withSound) {
    if (!animation) {
        if (const GameSettings* hub = GameSettings::Instance()) {
            SetBlueprints(hub->data.blueprints);
        }
        return;
    }
    StartCoroutine(IE_CountUpBlueprints(withSound));
}

engine::Routine UiMainBar::IE_CountUpCoins(bool withSound) {
    const GameSettings* hub = GameSettings::Instance();
    if (!hub) {
        co_return;
    }
    const int from = coins;
    int to = hub->data.coins;
    float animated = static_cast<float>(from);
    // One fifteenth of the distance per frame, so the count takes about fifteen frames whatever
    // its size: from 100 to 250 the step is about 10.
    const float step = static_cast<float>(std::abs(from - to)) * 0.06666667f;
    MusicManager* music = MusicManager::Instance();
    if (from != to && withSound && music) {
        music->PlaySound(MusicManager::SoundType::CoinsLoop, true);
        isPlayingSoundCoins = true;
    }
    co_await engine::WaitForEndOfFrame{};
    while (true) {
        hub = GameSettings::Instance();
        if (!hub) {
            break;
        }
        // The target is read again each frame, so coins gained or spent during the count are
        // followed. The step keeps its first size, which makes such a count longer or shorter.
        to = hub->data.coins;
        if (to == from) {
            break;
        }
        const bool falling = to < from;
        animated += falling ? -step : step;
        // Leaves before writing, so a value at or past the target is never shown from here;
        // SetCoins below writes the exact amount.
        if (falling ? animated <= static_cast<float>(to) : animated >= static_cast<float>(to)) {
            break;
        }
        Write(coinsText.Get(), Functions::GetCurrencyFormat(static_cast<int>(animated)));
        Tint(coinsText.Get(), falling ? kFalling : colorCoins);
        co_await engine::WaitForEndOfFrame{};
    }
    // If the hub went away during the count, this settles on the last target read.
    SetCoins(to);
    Tint(coinsText.Get(), kWhite);
    music = MusicManager::Instance();
    // The loop is shared, so it keeps playing while a blueprint count still needs it; that count
    // then stops it. A count that started no sound stops none.
    if (!isPlayingSoundBlueprints && music && isPlayingSoundCoins) {
        music->StopSound();
    }
    isPlayingSoundCoins = false;
}

engine::Routine UiMainBar::IE_CountUpBlueprints(bool withSound) {
    const GameSettings* hub = GameSettings::Instance();
    if (!hub) {
        co_return;
    }
    const int from = blueprints;
    int to = hub->data.blueprints;
    float animated = static_cast<float>(from);
    const int distance = std::abs(from - to);
    // The same fifteenth as for coins: a change of 30 moves 2 per frame.
    const float step = static_cast<float>(distance) * 0.06666667f;
    MusicManager* music = MusicManager::Instance();
    // The looping sound is for changes of four or more; up to three use the single sounds in the
    // loop below.
    if (from != to && withSound && distance > 3 && music) {
        music->PlaySound(MusicManager::SoundType::CoinsLoop, true);
        isPlayingSoundBlueprints = true;
    }
    int lastSounded = 0;
    co_await engine::WaitForEndOfFrame{};
    while (true) {
        hub = GameSettings::Instance();
        if (!hub) {
            break;
        }
        to = hub->data.blueprints;
        if (to == from) {
            break;
        }
        const bool falling = to < from;
        animated += falling ? -step : step;
        // Small changes sound each whole blueprint once, the last one included.
        const int shown = static_cast<int>(animated);
        if (shown > lastSounded && distance <= 3) {
            MusicManager::OneShot(MusicManager::SoundType::CoinsLoop);
            lastSounded = shown;
        }
        if (falling ? animated <= static_cast<float>(to) : animated >= static_cast<float>(to)) {
            break;
        }
        Write(blueprintsText.Get(), Functions::GetCurrencyFormat(shown));
        Tint(blueprintsText.Get(), falling ? kFalling : colorBlueprints);
        co_await engine::WaitForEndOfFrame{};
    }
    // Also stores the new starting point for the next count, so it must run on each way out of the
    // loop.
    SetBlueprints(to);
    Tint(blueprintsText.Get(), kWhite);
    music = MusicManager::Instance();
    // The counterpart of the check in the coin count: whichever count ends last silences the loop.
    if (!isPlayingSoundCoins && music && isPlayingSoundBlueprints) {
        music->StopSound();
    }
    isPlayingSoundBlueprints = false;
}

void UiMainBar::UpdateBattery() {
    if (const GameSettings* hub = GameSettings::Instance()) {
        SetBattery(hub->data.battery, hub->data.maxBattery);
    }
}

void UiMainBar::SetBattery(int actual, int max) {
    Write(batteryValue.Get(), std::to_string(actual) + " / " + std::to_string(max));
}

void UiMainBar::SetBatteryTextColor(float duration, engine::Color color) {
    Tint(batteryValue.Get(), color);
    // An older timer left running would turn the new colour white too early, so it is stopped by
    // name before the next one starts.
    StopCoroutine("IE_BatteryTextColor");
    StartCoroutine("IE_BatteryTextColor", IE_BatteryTextColor(duration));
}

engine::Routine UiMainBar::IE_BatteryTextColor(float duration) {
    co_await engine::WaitForSeconds(duration);
    Tint(batteryValue.Get(), kWhite);
}

void UiMainBar::SetCoins(int value) {
    // Remembered as the start of the next animated count.
    coins = value;
    Write(coinsText.Get(), Functions::GetCurrencyFormat(value));
}

void UiMainBar::SetBlueprints(int value) {
    blueprints = value;
    Write(blueprintsText.Get(), Functions::GetCurrencyFormat(value));
}

// Hiding switches off both navigation buttons, but showing does not bring them back: SetVisual
// decides which of them fits the current screen.
void UiMainBar::SetVisibility(bool value) {
    if (!value) {
        SetActive(buttonHome, false);
        SetActive(buttonBack, false);
    }
    // A direct call overrides a timed showing, so a bar shown on purpose is not hidden by an old
    // countdown.
    isVisibleForTime = false;
    engine::ui::CanvasGroup* group = canvasGroup.Get();
    if (group) {
        group->interactable = value;
    }
    mVisibility = value;
    // With an animator, only the Visible flag is set and the alpha is left to it.
    if (engine::Animator* a = animator.Get()) {
        a->SetBool("Visible", value);
    } else if (group) {
        // A bar without clips shows and hides at once.
        group->alpha = value ? 1.0f : 0.0f;
    }
}

void UiMainBar::VisibleForTime(float time) {
    SetVisibility(true);
    // Must follow SetVisibility, which clears this flag; set earlier, the countdown would never
    // run and the bar would stay up.
    isVisibleForTime = true;
    visibleForTime = time;
}

void UiMainBar::SetBatteryVisibility(bool visible) {
    SetActive(batteryObject, visible);
}

void UiMainBar::SetVisual() {
    IMenuGui* menu = MenuGuiManager::Menu();
    // Outside the menu, or when either button is not assigned, both keep their present state.
    if (LoadedScene() == SceneType::Menu && menu && buttonHome && buttonBack) {
        const bool back = menu->GetIsPreviousScreenLobby();
        SetActive(buttonHome, !back);
        SetActive(buttonBack, back);
        // The leaderboard overrides the choice just made: home is never offered there, and back
        // only when the player came from MpMain.
        if (menu->GetCurrentScreen() == Screens::MpLeaderboard) {
            const bool fromHub = menu->GetPreviousScreen() == Screens::MpMain;
            SetActive(buttonBack, fromHub);
            SetActive(buttonHome, false);
        }
    }
    if (engine::ui::Button* battery = buttonBattery.Get()) {
        const GameSettings* hub = GameSettings::Instance();
        const bool unlimited = hub && hub->UnlimitedBatteries();
        // The normal and the unlimited button take turns, so at most one of the two shows.
        SetActive(battery, !unlimited);
        SetActive(buttonUnlimitedBatt.Get(), unlimited);
        if (unlimited) {
            if (engine::ui::CanvasGroup* notice = unlimitedBattPopUp.Get()) {
                // The notice starts clear, so that its fade-in begins from nothing.
                notice->alpha = 0.0f;
            }
        }
        // While a car sale runs the battery button stays visible but cannot be pressed.
        battery->interactable = !CarSaleRuns();
    }
    if (unlimitedBattAnimation && showUnlimitedBattAnimation) {
        // Cleared before playing, so the animation runs once for each time the flag is raised and
        // not on each refresh.
        showUnlimitedBattAnimation = false;
        PlayUnlimitedBattAnimation();
    }
    // A raised flag means that the notice had begun and not finished, so it starts again from the
    // top.
    if (showUnlimitedPopUp) {
        StopCoroutine("IE_ShowUnlimitedBatPopUp");
        StartCoroutine("IE_ShowUnlimitedBatPopUp", IE_ShowUnlimitedBatPopUp());
    }
}

void UiMainBar::PlayUnlimitedBattAnimation() {
    StartCoroutine(IE_UnlimitedBattAnimation());
}

engine::Routine UiMainBar::IE_UnlimitedBattAnimation() {
    if (engine::Animation* animation = unlimitedBattAnimation.Get()) {
        animation->Play();
    }
    // The wait applies even without an animation; the notice follows after two seconds either way.
    co_await engine::WaitForSeconds(2.0f);
    ExecuteUnlimitedBatteries();
}

void UiMainBar::ExecuteUnlimitedBatteries() {
    // The flag stays up from the first step of the notice to the end of its fade, so presses in
    // between are ignored.
    if (!showUnlimitedPopUp) {
        StartCoroutine("IE_ShowUnlimitedBatPopUp", IE_ShowUnlimitedBatPopUp());
    }
}

// Fades in at 3 alpha per second, about a third of a second from 0 to 1, holds for a second and
// fades out at the same rate. Without a notice only the wait remains, and the flag is still
// lowered at the end.
engine::Routine UiMainBar::IE_ShowUnlimitedBatPopUp() {
    showUnlimitedPopUp = true;
    engine::ui::CanvasGroup* notice = unlimitedBattPopUp.Get();
    while (notice && notice->alpha < 1.0f) {
        notice->alpha += 3.0f * engine::Time::deltaTime;
        co_await engine::NextFrame{};
        // Fetched again after each wait, because the object may be destroyed while the coroutine
        // is suspended.
        notice = unlimitedBattPopUp.Get();
    }
    co_await engine::WaitForSeconds(1.0f);
    co_await engine::NextFrame{};
    notice = unlimitedBattPopUp.Get();
    while (notice) {
        notice->alpha -= 3.0f * engine::Time::deltaTime;
        if (notice->alpha <= 0.0f) {
            break;
        }
        co_await engine::NextFrame{};
        notice = unlimitedBattPopUp.Get();
    }
    showUnlimitedPopUp = false;
}

// The cases run in a fixed order: a lobby takes the press first, then a running car sale, then the
// car store's own inner steps, and only after these does the menu change screen.
void UiMainBar::ExecuteButtonBack() {
    if (LoadedScene() == SceneType::MpLobby) {
        Click();
        // The bar does not leave the lobby itself; whoever listens to this event does.
        OnLobbyBack.Invoke();
        return;
    }
    // During a sale the player is asked first, so this has to come before anything that changes
    // the screen.
    if (CarSaleRuns()) {
        if (PopupManager* popups = PopupManager::Instance()) {
            popups->ShowLeavingCarSalePopup();
        }
        return;
    }
    IMenuGui* menu = MenuGuiManager::Menu();
    if (!menu) {
        return;
    }
    // StepBackWithinScreen is asked only in the car store, and true means that the press has been
    // used up there.
    if (menu->GetCurrentScreen() == Screens::StoreCars && menu->StepBackWithinScreen()) {
        return;
    }
    Screens target = Screens::None;
    // Tested before the lobby, so MpMain wins when both answers are true.
    if (menu->GetIsPreviousScreenMpMain()) {
        target = Screens::MpMain;
    } else if (menu->GetIsPreviousScreenLobby()) {
        target = Screens::Lobby;
    }
    // With nowhere to go back to, the press makes no click either.
    if (target == Screens::None) {
        return;
    }
    Click();
    menu->SwitchToScreen(target, 0.3f);
}

void UiMainBar::ExecuteButtonHome() {
    Click();
    SwitchTo(Screens::MainMenu);
}

void UiMainBar::ExecuteButtonStore() {
    Click();
    SwitchTo(Screens::StoreCars);
}

void UiMainBar::ExecuteButtonBattery() {
    Click();
    // Outside a round the store is a screen switch away, and nothing happens if there is no menu
    // to switch.
    if (LoadedScene() != SceneType::Game) {
        SwitchTo(Screens::StoreBattery);
        return;
    }
    if (MusicManager* music = MusicManager::Instance()) {
        music->AdjustVolume(music->defaultMusicVolume, 1.5f);
    }
    if (UiLoader* loader = UiLoader::Instance()) {
        // From a round the store is reached by loading the menu scene, and the loader carries the
        // wanted screen across. During a car sale that screen is the car store instead of the
        // battery store.
        loader->LoadMenu(CarSaleRuns() ? Screens::StoreCars : Screens::StoreBattery);
    }
}

} // namespace quillory
