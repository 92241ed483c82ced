/*
 * Settles which device profile the game runs as and keeps the matching feature switches. At
 * creation a kind asked for by name is looked up first, then the authored kind, then device
 * detection; a kind found by name or detection has its preset copied over the authored switches.
 * After that, each frame compares pad and touch input with the current mode and raises an event
 * when the mode flips. The preset table, the name table and the switch copies all describe the
 * same eleven flags, so they have to change together.
 */
#include "game/settings/BuildPreferences.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/TouchKeyboard.h"

#include <array>
#include <cstdlib>
#include <utility>

namespace quillory {

ENGINE_COMPONENT(BuildPreferences);

namespace {

constexpr const char* PROFILE_VARIABLE = "QUILLORY_PROFILE";

// The kinds a profile can be asked for by name.
constexpr std::array<std::pair<std::string_view, PlatformSettingsType>, 5> PROFILE_NAMES{{
    {"IOS", PlatformSettingsType::IOS},
    {"AndroidMobile", PlatformSettingsType::AndroidMobile},
    {"AndroidConsole", PlatformSettingsType::AndroidConsole},
    {"AndroidNvidiaShield", PlatformSettingsType::AndroidNvidiaShield},
    {"Editor", PlatformSettingsType::Editor},
}};

// The source goes only into the warning, so the log tells whether the command line or the
// environment variable held the unknown name.
std::optional<PlatformSettingsType> KnownProfile(std::string_view name, std::string_view source) {
    if (auto type = BuildPreferences::ProfileFromName(name)) {
        return type;
    }
    engine::Log::Warning("BuildPreferences: {} names no profile \"{}\" (IOS, AndroidMobile, AndroidConsole, "
                         "AndroidNvidiaShield, Editor); ignored",
                         source, name);
    return std::nullopt;
}

} // namespace

// The values are positional and all bool, so a swapped pair would still compile; a new switch must
// take the same place here as in the struct. Every preset starts in touch mode with automatic
// switching on.
std::optional<PlatformSettings> PlatformSettings::Preset(PlatformSettingsType type) {
    // In PlatformSettings order: gamePad, autoswitchGamePad, graphicRaycaster, overScan, googleTV,
    // showInterstitial, fps60, showRateUpPopUp, showSharePhoto, showOptionMail, everyplay.
    switch (type) {
    case PlatformSettingsType::IOS:
        return PlatformSettings{true, true, true, false, false, true, false, true, true, true, false};
    // The editor shares the phone preset, which differs from the IOS one only in everyplay.
    case PlatformSettingsType::AndroidMobile:
    case PlatformSettingsType::Editor:
        return PlatformSettings{true, true, true, false, false, true, false, true, true, true, true};
    case PlatformSettingsType::AndroidConsole:
        return PlatformSettings{true, true, true, true, false, false, true, false, false, false, false};
    // Differs from the AndroidMobile preset in two switches: no interstitials, and 60 fps on.
    case PlatformSettingsType::AndroidNvidiaShield:
        return PlatformSettings{true, true, true, false, false, false, true, true, true, true, true};
    // Autodetect and Custom end up here, as does a number outside the enum; callers then leave the
    // current switches alone.
    default:
        return std::nullopt;
    }
}

void PlatformSettings::Describe(engine::FieldList<PlatformSettings>& f) {
    f.Field("gamePad", &PlatformSettings::gamePad)
        .Field("autoswitchGamePad", &PlatformSettings::autoswitchGamePad)
        .Field("graphicRaycaster", &PlatformSettings::graphicRaycaster)
        .Field("overScan", &PlatformSettings::overScan)
        .Field("googleTV", &PlatformSettings::googleTV)
        .Field("showInterstitial", &PlatformSettings::showInterstitial)
        .Field("fps60", &PlatformSettings::fps60)
        .Field("showRateUpPopUp", &PlatformSettings::showRateUpPopUp)
        .Field("showSharePhoto", &PlatformSettings::showSharePhoto)
        .Field("showOptionMail", &PlatformSettings::showOptionMail)
        .Field("everyplay", &PlatformSettings::everyplay);
}

void BuildPreferences::Describe(engine::FieldList<BuildPreferences>& f) {
    // All seven kinds have a name here, while PROFILE_NAMES leaves out Autodetect and Custom, so
    // those two can be authored but not asked for as a profile.
    f.EnumNames<PlatformSettingsType>({{"Autodetect", PlatformSettingsType::Autodetect},
                                       {"Custom", PlatformSettingsType::Custom},
                                       {"IOS", PlatformSettingsType::IOS},
                                       {"AndroidMobile", PlatformSettingsType::AndroidMobile},
                                       {"AndroidConsole", PlatformSettingsType::AndroidConsole},
                                       {"AndroidNvidiaShield", PlatformSettingsType::AndroidNvidiaShield},
                                       {"Editor", PlatformSettingsType::Editor}});
    f.Field("platformSettingsType", &BuildPreferences::platformSettingsType)
        .Field("gamePad", &BuildPreferences::gamePad)
        .Field("autoswitchGamePad", &BuildPreferences::autoswitchGamePad)
        .Field("graphicRaycaster", &BuildPreferences::graphicRaycaster)
        .Field("overScan", &BuildPreferences::overScan)
        .Field("googleTV", &BuildPreferences::googleTV)
        .Field("showInterstitial", &BuildPreferences::showInterstitial)
        .Field("fps60", &BuildPreferences::fps60)
        .Field("showRateUpPopUp", &BuildPreferences::showRateUpPopUp)
        .Field("showSharePhoto", &BuildPreferences::showSharePhoto)
        .Field("showOptionMail", &BuildPreferences::showOptionMail)
        .Field("everyplay", &BuildPreferences::everyplay)
        .Field("mPlatformSettings", &BuildPreferences::mPlatformSettings)
        .Field("mPlatformSettingsType", &BuildPreferences::mPlatformSettingsType);
}

namespace {

// Phones and tablets type through the on-screen keyboard; pads, televisions and desktops do not.
void ShowTouchKeyboardFor(PlatformSettingsType kind) {
    // Assigned on every call, not only switched on, so a change from IOS to AndroidConsole turns
    // the keyboard off again.
    engine::ui::TouchKeyboard::enabled =
        kind == PlatformSettingsType::IOS || kind == PlatformSettingsType::AndroidMobile;
}

} // namespace

void BuildPreferences::Awake() {
    // The platform's input unless something else (a test, a replay) feeds the switch.
    if (!anyPadInput) {
        anyPadInput = [] { return engine::InputSystem::AnyPadInput(); };
    }
    if (!anyTouchInput) {
        anyTouchInput = [] { return engine::InputSystem::AnyTouchInput(); };
    }
    // Set before any of the early returns below, so the instance is available whichever way the
    // kind is settled.
    instance = this;
    mPlatformSettings = PlatformSettings{};
    // A kind asked for by the player or a tester wins over the authored one: that is what it is for.
    std::optional<PlatformSettingsType> kind = ProfileOverride();
    if (!kind) {
        // An authored kind keeps its authored switches: no preset is applied, so a scene may say
        // IOS and still differ from the IOS preset.
        if (platformSettingsType != PlatformSettingsType::Autodetect) {
            ShowTouchKeyboardFor(platformSettingsType);
            return;
        }
        kind = DetectDevice();
    }
    // Nothing was detected, so the kind stays Autodetect, and that leaves the on-screen keyboard
    // off.
    if (!kind) {
        ShowTouchKeyboardFor(platformSettingsType);
        return;
    }
    // With an authored Custom and a request for IOS, the IOS preset replaces all eleven switches
    // and the kind becomes IOS, which then turns the keyboard on.
    if (auto preset = PlatformSettings::Preset(*kind)) {
        ApplySwitches(*preset);
        platformSettingsType = *kind;
        engine::Log::Info("BuildPreferences: running as {}", ProfileName(*kind));
    }
    ShowTouchKeyboardFor(platformSettingsType);
}

void BuildPreferences::Update() {
    if (!autoswitchGamePad) {
        return;
    }
    // Only the input that would leave the current mode is asked for. If pad and touch arrive in
    // the same frame during touch mode, the pad wins that frame, and touch can win the next one.
    if (graphicRaycaster) {
        if (anyPadInput && anyPadInput()) {
            // The mode changes before the event is raised, so listeners that read graphicRaycaster
            // see the new value.
            graphicRaycaster = false;
            UpdateInputs();
        }
    } else if (anyTouchInput && anyTouchInput()) {
        graphicRaycaster = true;
        UpdateInputs();
    }
}

void BuildPreferences::UpdateInputs() {
    OnInputModeChanged.Invoke();
}

void BuildPreferences::SetPlatformSettings(PlatformSettingsType settings) {
    if (auto preset = PlatformSettings::Preset(settings)) {
        ApplySwitches(*preset);
    }
    // Taken after the preset is applied, so the copy holds the new switches; for Custom and
    // Autodetect it holds the ones already in force.
    mPlatformSettings = CurrentSwitches();
    mPlatformSettingsType = settings;
    platformSettingsType = settings;
    ShowTouchKeyboardFor(settings);
}

// Filled by position in the struct's order. A switch missing at the end of this list would compile
// and read as false in the copy.
PlatformSettings BuildPreferences::CurrentSwitches() const {
    return PlatformSettings{
        gamePad, autoswitchGamePad, graphicRaycaster, overScan,       googleTV, showInterstitial,
        fps60,   showRateUpPopUp,   showSharePhoto,   showOptionMail, everyplay};
}

void BuildPreferences::ApplySwitches(const PlatformSettings& settings) {
    gamePad = settings.gamePad;
    autoswitchGamePad = settings.autoswitchGamePad;
    graphicRaycaster = settings.graphicRaycaster;
    overScan = settings.overScan;
    googleTV = settings.googleTV;
    showInterstitial = settings.showInterstitial;
    fps60 = settings.fps60;
    showRateUpPopUp = settings.showRateUpPopUp;
    showSharePhoto = settings.showSharePhoto;
    showOptionMail = settings.showOptionMail;
    everyplay = settings.everyplay;
}

std::optional<PlatformSettingsType> BuildPreferences::DetectDevice() {
    // A desktop is no phone, tablet or television: it keeps the authored switches, which make
    // it a profile of its own.
    return std::nullopt;
}

std::optional<PlatformSettingsType> BuildPreferences::ProfileOverride() {
    if (!profileOverride.empty()) {
        // An unknown command-line name falls through to the environment variable: "ios" is refused
        // because of its case, and QUILLORY_PROFILE=Editor would then still apply.
        if (auto kind = KnownProfile(profileOverride, "--profile")) {
            return kind;
        }
    }
    // A variable that is set but empty counts as not set, so it brings no warning.
    if (const char* variable = std::getenv(PROFILE_VARIABLE); variable && *variable) {
        return KnownProfile(variable, PROFILE_VARIABLE);
    }
    return std::nullopt;
}

// Awake reads the override once, so it has to be set before the component is created to have an
// effect.
void BuildPreferences::SetProfileOverride(std::string kind) {
    profileOverride = std::move(kind);
}

// The match is exact, including upper and lower case.
std::optional<PlatformSettingsType> BuildPreferences::ProfileFromName(std::string_view name) {
    for (const auto& [profile, type] : PROFILE_NAMES) {
        if (profile == name) {
            return type;
        }
    }
    return std::nullopt;
}

// The views point at string literals, so callers may keep them. A number outside the enum gives
// "unknown".
std::string_view BuildPreferences::ProfileName(PlatformSettingsType type) {
    switch (type) {
    case PlatformSettingsType::Autodetect:
        return "Autodetect";
    case PlatformSettingsType::Custom:
        return "Custom";
    default:
        for (const auto& [profile, kind] : PROFILE_NAMES) {
            if (kind == type) {
                return profile;
            }
        }
        return "unknown";
    }
}

} // namespace quillory
