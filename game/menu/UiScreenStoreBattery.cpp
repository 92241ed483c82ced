/*
 * Keeps two battery offers in step with the save record and carries out their presses.
 * SetVisualButtons redraws the texts and button states and stores the battery count it used;
 * Update compares that count each frame and redraws on a difference, so a battery gained elsewhere
 * shows up without a call to this screen. A coin purchase is charged, credited and redrawn in one
 * go, while a video press only starts the advert, and a battery it pays is noticed later by
 * Update.
 */
#include "game/menu/UiScreenStoreBattery.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/text/Localization.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/audio/MusicManager.h"
#include "game/online/AdsController.h"
#include "game/settings/GameSettings.h"
#include "game/ui/Controller.h"
#include "game/utility/Functions.h"

#include <optional>
#include <string>

namespace quillory {

ENGINE_COMPONENT(UiScreenStoreBattery);

namespace {

void SetText(engine::ui::Text* text, const std::string& value) {
    if (text) {
        text->text = value;
    }
}

void SetInteractable(engine::ui::Button* button, bool interactable) {
    if (button) {
        button->interactable = interactable;
    }
}

// A count above the maximum is refused like a full one: with a maximum of 5, 4 passes while 5 and
// 6 do not.
bool BelowMaximum(const GameSettings& hub) {
    return static_cast<int>(hub.data.battery) < static_cast<int>(hub.data.maxBattery);
}

// A whole video pays one battery only below the maximum, so the offer is live only then.
bool VideoOfferLive(const GameSettings& hub) {
    const AdsController* ads = AdsController::Instance();
    return ads && ads->rewardedVideosReady && BelowMaximum(hub);
}

void Play(MusicManager::SoundType sound) {
    if (MusicManager* music = MusicManager::Instance()) {
        music->PlaySound(sound);
    }
}

} // namespace

void UiScreenStoreBattery::Describe(engine::FieldList<UiScreenStoreBattery>& f) {
    f.Base<UiScreen>();
    f.Field("textBatForCoins", &UiScreenStoreBattery::textBatForCoins)
        .Field("textBatForVideo", &UiScreenStoreBattery::textBatForVideo)
        .Field("textPriceBatForCoins", &UiScreenStoreBattery::textPriceBatForCoins)
        .Field("buyButtons", &UiScreenStoreBattery::buyButtons);
    f.Method("ExecuteButtonForCoins", &UiScreenStoreBattery::ExecuteButtonForCoins)
        .Method("ExecuteButtonForVideo", &UiScreenStoreBattery::ExecuteButtonForVideo);
}

engine::ui::Button* UiScreenStoreBattery::CoinButton() const {
    return buyButtons.empty() ? nullptr : buyButtons[0].Get();
}

// The video button is the second entry, so a list of one has a coin button only and this gives
// null.
engine::ui::Button* UiScreenStoreBattery::VideoButton() const {
    return buyButtons.size() < 2 ? nullptr : buyButtons[1].Get();
}

void UiScreenStoreBattery::Update() {
    const GameSettings* hub = GameSettings::Instance();
    // A screen on its way out keeps the buttons its deactivation left.
    if (!hub || IsDeactivating()) {
        return;
    }
    // SetVisualButtons stores the new count, so a change from 3 to 4 redraws once and not on each
    // later frame.
    if (batteryCount != static_cast<int>(hub->data.battery)) {
        SetVisualButtons();
    }
    SetInteractable(VideoButton(), VideoOfferLive(*hub));
    // A video that becomes ready while nothing is focused, or a focused offer that goes out, moves
    // the pad's focus to an offer that can be taken.
    const engine::GameObject* selected = Controller::selectedObject();
    // Only the local pointer is cleared here. If neither offer is live the controller keeps its
    // selection, and the search is repeated on the next frame.
    for (const engine::ui::Button* button : {CoinButton(), VideoButton()}) {
        if (button && selected == button->gameObject && !button->interactable) {
            selected = nullptr;
        }
    }
    if (!selected) {
        SelectFocusOnScreen();
    }
}

// The coin offer comes first when both are live; with neither live the focus is left alone.
void UiScreenStoreBattery::SelectFocusOnScreen() {
    for (engine::ui::Button* button : {CoinButton(), VideoButton()}) {
        if (button && button->interactable) {
            Controller::SetSelectedObject(button->gameObject);
            return;
        }
    }
}

void UiScreenStoreBattery::ScreenActivation() {
    SetVisualButtons();
}

void UiScreenStoreBattery::ScreenDeactivation() {
    for (const engine::Ref<engine::ui::Button>& button : buyButtons) {
        SetInteractable(button.Get(), true);
    }
}

void UiScreenStoreBattery::SetVisualButtons() {
    const GameSettings* hub = GameSettings::Instance();
    if (!hub) {
        return;
    }
    const std::optional<int> price = hub->NextBatteryPrice();
    const std::string tail = "\n1 / " + std::to_string(static_cast<int>(hub->data.maxBattery));
    SetText(textBatForCoins.Get(), engine::Localization::GetTranslation("CHARGE ONE BATTERY") + tail);
    SetText(textBatForVideo.Get(), engine::Localization::GetTranslation("FREE BATTERY") + tail);
    SetText(textPriceBatForCoins.Get(), price ? Functions::GetCurrencyFormat(*price) : std::string());
    batteryCount = hub->data.battery;
    // Without a next price there is nothing to sell for coins: the price text above is emptied and
    // the button goes off.
    SetInteractable(CoinButton(), price.has_value() && BelowMaximum(*hub));
    SetInteractable(VideoButton(), VideoOfferLive(*hub));
    // Comes after both button states are set, since the choice of focus reads them.
    SelectFocusOnScreen();
}

void UiScreenStoreBattery::ExecuteButtonForCoins() {
    GameSettings* hub = GameSettings::Instance();
    if (!hub) {
        return;
    }
    const std::optional<int> price = hub->NextBatteryPrice();
    // BuyForPrice stands last because it spends the coins: without a price or at the maximum, the
    // chain ends before it. The bought count is raised before the redraw, so the price shown is
    // already the next one.
    if (price && BelowMaximum(*hub) && hub->BuyForPrice(*price)) {
        hub->data.batteriesBought = static_cast<int>(hub->data.batteriesBought) + 1;
        hub->AddBattery(1, false);
        SetVisualButtons();
        Play(MusicManager::SoundType::BuyBatts);
        return;
    }
    // Every refusal ends here, so a full count or a missing price gives the same sound as too few
    // coins.
    Play(MusicManager::SoundType::NoCoins);
}

void UiScreenStoreBattery::ExecuteButtonForVideo() {
    GameSettings* hub = GameSettings::Instance();
    AdsController* ads = AdsController::Instance();
    // The button is off then; a call that still arrives must not start a video that pays nothing.
    if (!hub || !ads || !VideoOfferLive(*hub)) {
        return;
    }
    ads->ShowRewardedAd(false);
}

} // namespace quillory
