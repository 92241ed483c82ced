/*
 * Sends the player to the store page and tells RateAppManager how the request ended. Rating sets
 * ratedUs before Hide runs, and Hide reads that flag to report a plain close only when no rating
 * was made. OpenRatingWindow can also be called by itself, without touching the flag.
 */
#include "game/ui/popups/RateAppPopup.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/platform/LinkOpener.h"
#include "game/settings/BuildPreferences.h"
#include "game/ui/RateAppManager.h"
#include "game/utility/LinkSettings.h"

namespace quillory {

ENGINE_COMPONENT(RateAppPopup);

void RateAppPopup::Describe(engine::FieldList<RateAppPopup>& f) {
    f.Base<PopupTemplate>();
    f.Method("ExecuteRateUs", &RateAppPopup::ExecuteRateUs)
        .Method("OpenRatingWindow", &RateAppPopup::OpenRatingWindow);
}

void RateAppPopup::ExecuteRateUs() {
    if (!IsLive()) {
        return;
    }
    // Must be set before Hide below, which would otherwise also report this as a close without
    // rating.
    ratedUs = true;
    RateAppManager::RatedUs();
    OpenRatingWindow();
    Hide();
}

void RateAppPopup::OpenRatingWindow() {
    BuildPreferences* profile = BuildPreferences::Instance();
    if (!profile) {
        return;
    }
    const PlatformSettingsType platform = profile->platformSettingsType;
    const bool ios = platform == PlatformSettingsType::IOS;
    // Android is whatever remains once iOS and the three non-store values are ruled out, so a
    // platform value added later counts as Android.
    const bool android = platform != PlatformSettingsType::IOS &&
                         platform != PlatformSettingsType::Autodetect &&
                         platform != PlatformSettingsType::Custom && platform != PlatformSettingsType::Editor;
    if (!ios && !android) {
        return;
    }
    engine::Result<LinkSettings> links = LinkSettings::Load();
    if (!links) {
        engine::Log::Error("RateAppPopup: {}", links.error());
        return;
    }
    const std::string path = ios ? "/app/" : "/details?id=";
    engine::LinkOpener::OpenUrl("https://" + links.value().storeHost + path + links.value().storePackageId);
}

void RateAppPopup::Hide() {
    // Read before the base Hide runs, so the test below reflects the state at the call and hiding
    // a popup that is not live reports nothing.
    const bool wasLive = IsLive();
    PopupTemplate::Hide();
    if (wasLive && !ratedUs) {
        RateAppManager::CloseRatePopUp();
    }
}

} // namespace quillory
