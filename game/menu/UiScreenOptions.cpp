/*
 * Moves five options between the save record and the screen's toggles, and runs the screen's
 * buttons. Activation copies the record into the toggles through SetOn, which lets a changed
 * toggle call its handler; the handler reads the toggle back, stores the value and, where needed,
 * passes it on to audio, notifications or performance. A player's tap takes the same path from the
 * toggle onward. Without a GameSettings instance, activation and the toggle handlers do nothing.
 * The credits and language panels share one animator, and each switch between them also decides
 * what takes the pointer and the pad's focus.
 */
#include "game/menu/UiScreenOptions.h"

#include "engine/animation/Animator.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/DeviceInfo.h"
#include "engine/platform/LinkOpener.h"
#include "engine/platform/LocalNotifications.h"
#include "engine/text/Localization.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/audio/MusicManager.h"
#include "game/menu/SetLanguage.h"
#include "game/menu/UiManagerMenu.h"
#include "game/online/WebAccount.h"
#include "game/settings/BuildPreferences.h"
#include "game/settings/GameSettings.h"
#include "game/ui/Controller.h"
#include "game/ui/OverscanManager.h"
#include "game/ui/UiLoader.h"
#include "game/ui/popups/PopupManager.h"
#include "game/utility/LinkSettings.h"

namespace quillory {

ENGINE_COMPONENT(UiScreenOptions);

// Each string is the key its member is registered under and stands apart from the C++ name, so
// renaming a member should leave its string alone.
void UiScreenOptions::Describe(engine::FieldList<UiScreenOptions>& f) {
    f.Base<UiScreen>();
    f.Field("toggleSound", &UiScreenOptions::toggleSound)
        .Field("toggleMusic", &UiScreenOptions::toggleMusic)
        .Field("toggleZoomSize", &UiScreenOptions::toggleZoomSize)
        .Field("toggleEnablePopupNotifs", &UiScreenOptions::toggleEnablePopupNotifs)
        .Field("battery", &UiScreenOptions::battery)
        .Field("batteryText", &UiScreenOptions::batteryText)
        .Field("iCloudButton", &UiScreenOptions::iCloudButton)
        .Field("overscanButton", &UiScreenOptions::overscanButton)
        .Field("mailObject", &UiScreenOptions::mailObject)
        .Field("backButton", &UiScreenOptions::backButton)
        .Field("languageCreditsAnimatior", &UiScreenOptions::languageCreditsAnimatior)
        .Field("canvasFlags", &UiScreenOptions::canvasFlags)
        .Field("setLanguage", &UiScreenOptions::setLanguage);
    f.Method("OnToggleValueChangedSound", &UiScreenOptions::OnToggleValueChangedSound)
        .Method("OnToggleValueChangedMusic", &UiScreenOptions::OnToggleValueChangedMusic)
        .Method("OnToggleValueChangedZoomSize", &UiScreenOptions::OnToggleValueChangedZoomSize)
        .Method("OnToggleValueChangedNotifs", &UiScreenOptions::OnToggleValueChangedNotifs)
        .Method("OnToggleValueChangedBattery", &UiScreenOptions::OnToggleValueChangedBattery)
        .Method("ExecuteButtonMenu", &UiScreenOptions::ExecuteButtonMenu)
        .Method("ExecuteButtoniCloud", &UiScreenOptions::ExecuteButtoniCloud)
        .Method("ExecuteButtonOverscan", &UiScreenOptions::ExecuteButtonOverscan)
        .Method("ExecuteButtonMail", &UiScreenOptions::ExecuteButtonMail)
        .Method("ShowCredits", &UiScreenOptions::ShowCredits)
        .Method("ShowLanguages", &UiScreenOptions::ShowLanguages);
}

namespace {

void Click() {
    MusicManager::OneShot(MusicManager::SoundType::Click);
}

// A missing toggle reads as off, so a handler that runs without its toggle stores false.
bool IsOn(const engine::Ref<engine::ui::Toggle>& toggle) {
    const engine::ui::Toggle* t = toggle.Get();
    return t && t->isOn;
}

void SetOn(const engine::Ref<engine::ui::Toggle>& toggle, bool value) {
    if (engine::ui::Toggle* t = toggle.Get()) {
        // With its callbacks: a value that changes here is applied like a player's change.
        t->SetIsOn(value);
    }
}

void SetActive(engine::GameObject* go, bool active) {
    if (go) {
        go->SetActive(active);
    }
}

// The options are pushed before the music manager updates, so it works with the new values.
// Without a music manager they are still pushed.
void MusicUpdate(GameSettings& hub) {
    hub.PushAudioOptions();
    if (MusicManager* music = MusicManager::Instance()) {
        music->MusicUpdate();
    }
}

// Form encoding as web requests use it, then "%20" for each space, which it wrote as "+".
std::string MailEscape(std::string_view text) {
    std::string escaped = WebAccount::Escape(text);
    std::string out;
    out.reserve(escaped.size());
    for (char c : escaped) {
        // A plus sign in the text is already "%2B" here, so each '+' found stands for a space: "a
        // b+c" is escaped to "a+b%2Bc" and leaves as "a%20b%2Bc".
        if (c == '+') {
            out += "%20";
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

// Saving is the slower mode, so true gives 30. Both callers here assign the result to the
// caption's term.
const char* UiScreenOptions::BatteryCaption(bool batterySaving) {
    return batterySaving ? "FPS 30" : "FPS 60";
}

// Subject and body are escaped before they are joined, so an '&' in a device name cannot end the
// body early: "A&B" goes in as "A%26B". The address goes in as it is and has to be fit for a link
// already.
std::string UiScreenOptions::MailLink(const std::string& supportAddress, const FeedbackDevice& device) {
    const std::string subject = MailEscape("Quillory Feedback");
    const std::string body =
        MailEscape("Device: " + device.name + ", model: " + device.model + " OS " + device.os);
    return "mailto:" + supportAddress + "?subject=" + subject + "&body=" + body;
}

UiScreenOptions::FeedbackDevice UiScreenOptions::ThisDevice() {
    const engine::DeviceInfo& info = engine::DeviceInfo::Current();
    return FeedbackDevice{info.deviceName, info.deviceModel, info.operatingSystem};
}

void UiScreenOptions::SelectFocusOnScreen() {
    if (engine::ui::Button* button = backButton.Get()) {
        Controller::SetSelectedObject(button->gameObject);
    }
}

// Each value is read from the record right before its toggle is set. A handler that fires in
// between writes only its own option, so the toggles still to come get what was saved.
void UiScreenOptions::ScreenActivation() {
    GameSettings* hub = GameSettings::Instance();
    if (!hub) {
        return;
    }
    SetOn(toggleSound, hub->data.options.sound);
    SetOn(toggleMusic, hub->data.options.music);
    SetOn(toggleZoomSize, hub->data.options.zoomSize);
    SetOn(toggleEnablePopupNotifs, hub->data.notificationsEnabled);
    const OverscanManager* overscan = OverscanManager::Instance();
    if (engine::ui::Button* button = overscanButton.Get()) {
        // Hidden when the overscan manager is absent or disabled. The mail entry below is likewise
        // hidden without build preferences.
        SetActive(button->gameObject, overscan && overscan->isEnabled());
    }
    const BuildPreferences* build = BuildPreferences::Instance();
    SetActive(mailObject.Get(), build && build->showOptionMail);
    SetOn(battery, hub->data.options.battery);
    // Set here as well because the battery handler runs only on a change: a toggle that already
    // shows the saved value would leave the caption untouched.
    if (engine::ui::Text* caption = batteryText.Get()) {
        caption->term = BatteryCaption(hub->data.options.battery);
    }
    SetActive(iCloudButton.Get(), true);
}

void UiScreenOptions::OnToggleValueChangedSound() {
    if (GameSettings* hub = GameSettings::Instance()) {
        hub->data.options.sound = IsOn(toggleSound);
        MusicUpdate(*hub);
    }
}

void UiScreenOptions::OnToggleValueChangedMusic() {
    if (GameSettings* hub = GameSettings::Instance()) {
        hub->data.options.music = IsOn(toggleMusic);
        MusicUpdate(*hub);
    }
}

void UiScreenOptions::OnToggleValueChangedZoomSize() {
    if (GameSettings* hub = GameSettings::Instance()) {
        hub->data.options.zoomSize = IsOn(toggleZoomSize);
    }
}

void UiScreenOptions::OnToggleValueChangedNotifs() {
    GameSettings* hub = GameSettings::Instance();
    if (!hub) {
        return;
    }
    hub->data.notificationsEnabled = IsOn(toggleEnablePopupNotifs);
    // Turning the switch off also drops the notifications set up earlier. Turning it on only
    // stores the flag; nothing is scheduled here.
    if (!hub->data.notificationsEnabled) {
        engine::LocalNotifications::CancelAll();
    }
}

void UiScreenOptions::OnToggleValueChangedBattery() {
    GameSettings* hub = GameSettings::Instance();
    if (!hub) {
        return;
    }
    Click();
    hub->data.options.battery = IsOn(battery);
    if (engine::ui::Text* caption = batteryText.Get()) {
        caption->term = BatteryCaption(hub->data.options.battery);
    }
    // SetPerformance takes no argument, so the new flag has to be in the record before this call.
    hub->SetPerformance();
}

void UiScreenOptions::ExecuteButtonMenu() {
    Click();
    if (UiManagerMenu* menu = UiManagerMenu::Instance()) {
        menu->SwitchToScreen(Screens::MainMenu, 0.3f);
    }
}

void UiScreenOptions::ExecuteButtoniCloud() {
    Click();
    if (PopupManager* popups = PopupManager::Instance()) {
        popups->ShowiCloudPopup();
    }
}

void UiScreenOptions::ExecuteButtonOverscan() {
    Click();
    if (UiLoader* loader = UiLoader::Instance()) {
        loader->LoadOverscan();
    }
}

void UiScreenOptions::ExecuteButtonMail() {
    Click();
    // The address is loaded on each press: a failed load is logged and opens nothing, and a later
    // press tries again.
    engine::Result<LinkSettings> links = LinkSettings::Load();
    if (!links) {
        engine::Log::Error("UiScreenOptions: {}", links.error());
        return;
    }
    engine::LinkOpener::OpenUrl(MailLink(links.value().supportMailAddress, ThisDevice()));
}

void UiScreenOptions::ShowCredits() {
    if (engine::Animator* panels = languageCreditsAnimatior.Get()) {
        panels->SetTrigger("ShowCredits");
    }
    // The flags let the pointer through while the credits are shown in their place. The focus goes
    // to the back button, so it does not stay on a language button.
    if (engine::ui::CanvasGroup* flags = canvasFlags.Get()) {
        flags->blocksRaycasts = false;
    }
    SelectFocusOnScreen();
}

void UiScreenOptions::ShowLanguages() {
    if (engine::Animator* panels = languageCreditsAnimatior.Get()) {
        panels->SetTrigger("ShowLanguages");
    }
    // Undoes what ShowCredits did: the flags take the pointer again.
    if (engine::ui::CanvasGroup* flags = canvasFlags.Get()) {
        flags->blocksRaycasts = true;
    }
    // The first button present is the fallback and an exact match replaces it. With "en", "de",
    // "fr" and "de" as the current language, focus moves from "en" to "de" and the search ends;
    // with "it" it stays on "en".
    const std::string current = engine::Localization::CurrentLanguage();
    SetLanguage* focus = nullptr;
    for (const engine::Ref<SetLanguage>& button : setLanguage) {
        SetLanguage* language = button.Get();
        if (!language) {
            continue;
        }
        if (!focus) {
            focus = language;
        }
        if (language->Language == current) {
            focus = language;
            break;
        }
    }
    // Without a single usable button the focus is left where it was.
    if (focus) {
        Controller::SetSelectedObject(focus->gameObject);
    }
}

} // namespace quillory
