/*
 * Offers a battery for coins or for a video, and a way into multiplayer, while following the
 * connection state. Show registers the popup as a connectivity listener and fills in the texts;
 * the connection callbacks then refresh the notice and the video button through
 * SetStateNoInternet. A purchase or a video request stops the listening before hiding, and
 * OnDisable covers the other ways out. A failed purchase leaves the popup open and starts a red
 * flash that Update fades back to black.
 */
#include "game/ui/popups/EnergyRefillPopup.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "engine/core/Time.h"
#include "engine/platform/LinkOpener.h"
#include "engine/text/Localization.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/audio/MusicManager.h"
#include "game/core/IMenuGui.h"
#include "game/online/AdsController.h"
#include "game/online/OnlineSettings.h"
#include "game/settings/GameSettings.h"
#include "game/ui/popups/PopupManager.h"
#include "game/utility/LinkSettings.h"

#include <algorithm>
#include <optional>
#include <string>

namespace quillory {

ENGINE_COMPONENT(EnergyRefillPopup);

namespace {

// Both flags must be true to count as online, so a working connection with the game server down is
// still offline here.
bool Offline() {
    return !InternetConnectionStatus::isDovetrixServerOnline ||
           !InternetConnectionStatus::isInternetConnection;
}

void OpenStorePage() {
    engine::Result<LinkSettings> links = LinkSettings::Load();
    // If the link settings fail to load, no page is opened.
    if (links) {
        engine::LinkOpener::OpenUrl("https://" + links.value().storeHost +
                                    "/details?id=" + links.value().storePackageId);
    }
}

} // namespace

void EnergyRefillPopup::Describe(engine::FieldList<EnergyRefillPopup>& f) {
    f.Base<PopupTemplate>();
    f.Method("ExecuteBuyForCoins", &EnergyRefillPopup::ExecuteBuyForCoins)
        .Method("ExecuteBuyForVideo", &EnergyRefillPopup::ExecuteBuyForVideo)
        .Method("ExecuteMultiplayer", &EnergyRefillPopup::ExecuteMultiplayer);
}

void EnergyRefillPopup::Awake() {
    PopupTemplate::Awake();
    priceText = ChildComponent<engine::ui::Text>("Panel/Buy/Price");
    totalCoinsText = ChildComponent<engine::ui::Text>("Panel/Coins/Count");
    batteryAmountText = ChildComponent<engine::ui::Text>("Panel/Buy/Amount");
    batteryAmountTextFree = ChildComponent<engine::ui::Text>("Panel/Video/Amount");
    buyButtonCoins = ChildComponent<engine::ui::Button>("Panel/Buy");
    watchVideoButton = ChildComponent<engine::ui::Button>("Panel/Video");
    multiplayerButton = Child("Panel/Multiplayer");
    noInternetObject = Child("Panel/NoInternet");
}

void EnergyRefillPopup::Show() {
    // The flag keeps one registration per showing: a second Show without a disable in between does
    // not register again.
    if (!listening) {
        InternetConnectionStatus::RegisterListener(this);
        listening = true;
    }
    PopupTemplate::Show();
    GameSettings* hub = GameSettings::Instance();
    if (hub) {
        const std::optional<int> price = hub->NextBatteryPrice();
        // With no next price the label is left blank, matching ExecuteBuyForCoins, which then
        // refuses the purchase.
        SetText(priceText.Get(), price ? std::to_string(*price) : std::string());
        SetText(totalCoinsText.Get(), std::to_string(static_cast<int>(hub->data.coins)));
        const std::string tail = "\n1 / " + std::to_string(static_cast<int>(hub->data.maxBattery));
        SetText(batteryAmountText.Get(), engine::Localization::GetTranslation("CHARGE ONE BATTERY") + tail);
        SetText(batteryAmountTextFree.Get(), engine::Localization::GetTranslation("FREE BATTERY") + tail);
    }
    // The multiplayer screens are the menu's; a lobby asking for this popup gets no such button.
    SetActive(multiplayerButton.Get(), MenuGuiManager::Menu() != nullptr);
    // Sets the starting state directly, as the callbacks report only later changes.
    SetStateNoInternet();
    // A flash cut short by closing would otherwise leave the texts red and carry on at the next
    // showing.
    textAnimRunning = false;
    for (engine::ui::Text* text : {priceText.Get(), totalCoinsText.Get()}) {
        if (text) {
            text->color = engine::Color(0, 0, 0, 1);
        }
    }
}

void EnergyRefillPopup::SetStateNoInternet() {
    const bool offline = Offline();
    SetActive(noInternetObject.Get(), offline);
    AdsController* ads = AdsController::Instance();
    // The video button needs a connection, an ads controller and a loaded rewarded video, all at
    // once.
    SetInteractable(watchVideoButton.Get(), !offline && ads && ads->rewardedVideosReady);
    // Going offline disables the video button, so focus moves to the coin offer, which works
    // without a connection. Coming back online leaves the focus where it is.
    if (offline && IsLive()) {
        Focus(buyButtonCoins ? buyButtonCoins->gameObject : nullptr);
    }
}

void EnergyRefillPopup::StopListening() {
    // Can be called repeatedly: the purchase paths call it before Hide and OnDisable calls it
    // again, but only the first call unregisters.
    if (listening) {
        InternetConnectionStatus::UnregisterListener(this);
        listening = false;
    }
}

void EnergyRefillPopup::OnDisable() {
    StopListening();
}

void EnergyRefillPopup::Update() {
    if (!textAnimRunning) {
        return;
    }
    // The clamp lets progress land on exactly 1, which ends the flash. A frame of 0.02 s adds 5 *
    // 0.02 = 0.1, so red drops from 1.0 to 0.9 and the fade takes ten such frames.
    flashProgress = std::clamp(flashProgress + FLASH_SPEED * engine::Time::deltaTime, 0.0f, 1.0f);
    const engine::Color colour =
        flashProgress >= 1.0f ? engine::Color(0, 0, 0, 1) : engine::Color(1.0f - flashProgress, 0, 0, 1);
    for (engine::ui::Text* text : {priceText.Get(), totalCoinsText.Get()}) {
        if (text) {
            text->color = colour;
        }
    }
    if (flashProgress >= 1.0f) {
        textAnimRunning = false;
    }
}

void EnergyRefillPopup::ExecuteBuyForCoins() {
    if (!IsLive()) {
        return;
    }
    GameSettings* hub = GameSettings::Instance();
    MusicManager* music = MusicManager::Instance();
    // Without a price ladder there is no coin offer: never a free battery.
    const std::optional<int> price = hub ? hub->NextBatteryPrice() : std::nullopt;
    // BuyForPrice has to succeed before anything is granted. The battery and the purchase count
    // are both changed before SaveAll, so one save holds the whole purchase.
    if (hub && price && hub->BuyForPrice(*price)) {
        StopListening();
        hub->AddBattery(1, false);
        hub->data.batteriesBought = static_cast<int>(hub->data.batteriesBought) + 1;
        hub->SaveAll();
        Hide();
        if (music) {
            music->PlaySound(MusicManager::SoundType::BuyBatts);
        }
        return;
    }
    if (music) {
        music->PlaySound(MusicManager::SoundType::NoCoins);
    }
    // Pressing again during a flash plays the sound but does not restart the fade.
    if (!textAnimRunning) {
        textAnimRunning = true;
        flashProgress = 0.0f;
        for (engine::ui::Text* text : {priceText.Get(), totalCoinsText.Get()}) {
            if (text) {
                text->color = engine::Color(1, 0, 0, 1);
            }
        }
    }
}

void EnergyRefillPopup::ExecuteBuyForVideo() {
    if (!IsLive()) {
        return;
    }
    StopListening();
    if (AdsController* ads = AdsController::Instance()) {
        // No battery is added here; this only asks for the ad and closes.
        ads->ShowRewardedAd(false);
    }
    Hide();
}

void EnergyRefillPopup::ExecuteMultiplayer() {
    IMenuGui* menu = MenuGuiManager::Menu();
    if (!IsLive() || !menu) {
        return;
    }
    // The popup closes first whatever follows, so the warning, the update popup or the new screen
    // does not appear under it.
    Hide();
    if (Offline()) {
        menu->ShowWifiWarning(engine::Localization::GetTranslation("NO INTERNET"), 1.5f);
    } else if (OnlineSettings* online = engine::Object::FindObjectOfType<OnlineSettings>();
               online && online->mpVersionAndroid >= MP_VERSION_UPDATE) {
        if (PopupManager* popups = PopupManager::Instance()) {
            popups->ShowSimplePopup("MP VERSION POPUP TITLE", "MP VERSION POPUP DESC", OpenStorePage);
        }
    } else {
        menu->SwitchToScreen(Screens::MpMain, MP_SWITCH_DELAY);
    }
    Click();
}

void EnergyRefillPopup::InternetConnectionChanged(bool, bool) {
    // The arguments are not needed, since SetStateNoInternet reads both connection flags afresh.
    SetStateNoInternet();
}

void EnergyRefillPopup::DovetrixServerOnlineChanged(bool, bool) {
    SetStateNoInternet();
}

// Left empty because Offline does not depend on the reachability kind.
void EnergyRefillPopup::InternetReachabilityChanged(InternetConnectionStatus::NetworkReachability,
                                                    InternetConnectionStatus::NetworkReachability) {}

} // namespace quillory
