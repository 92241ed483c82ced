#pragma once

#include "engine/core/Event.h"
#include "engine/core/FieldList.h"
#include "game/core/Singleton.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillory {

enum class PlatformSettingsType : int32_t {
    Autodetect = 0,
    Custom = 1,
    IOS = 2,
    AndroidMobile = 3,
    AndroidConsole = 4,
    AndroidNvidiaShield = 5,
    Editor = 6,
};

// The eleven feature switches of a profile, in BuildPreferences' order.
struct PlatformSettings {
    bool gamePad = false;
    bool autoswitchGamePad = false;
    bool graphicRaycaster = false;
    bool overScan = false;
    bool googleTV = false;
    bool showInterstitial = false;
    bool fps60 = false;
    bool showRateUpPopUp = false;
    bool showSharePhoto = false;
    bool showOptionMail = false;
    bool everyplay = false;

    bool operator==(const PlatformSettings&) const = default;

    // The preset of a device kind; none for Autodetect and Custom, which have no preset.
    static std::optional<PlatformSettings> Preset(PlatformSettingsType type);

    static void Describe(engine::FieldList<PlatformSettings>& f);
};

// The build and device profile: which kind of device the game runs as, the feature switches that
// follow from it, and the every-frame switch between touch and gamepad input.
class BuildPreferences : public Singleton<BuildPreferences> {
public:
    // Authored kind and switches; the kind is replaced at creation when it is Autodetect and a
    // device kind is detected or asked for.
    PlatformSettingsType platformSettingsType = PlatformSettingsType::Autodetect;
    bool gamePad = false;
    bool autoswitchGamePad = true;
    bool graphicRaycaster = true; // touch mode; false is gamepad mode
    bool overScan = false;
    bool googleTV = false;
    bool showInterstitial = true;
    bool fps60 = false;
    bool showRateUpPopUp = false;
    bool showSharePhoto = false;
    bool showOptionMail = false;
    bool everyplay = false;

    // The copy kept for the authoring tool.
    PlatformSettings mPlatformSettings;
    PlatformSettingsType mPlatformSettingsType = PlatformSettingsType::Autodetect;

    // What the input layer reports each frame; at creation an unset hook reads the platform's input.
    // Any pad button or stick input this frame.
    std::function<bool()> anyPadInput;
    // A touch on the screen, or the left mouse button went down this frame.
    std::function<bool()> anyTouchInput;

    static void Describe(engine::FieldList<BuildPreferences>& f);

    void Awake() override;
    void Update() override;

    // Raised when the input mode switched (touch or gamepad): the menu hub (in the menu) and the
    // HUD (in a round) re-apply it.
    static inline engine::Event<> OnInputModeChanged;

    void UpdateInputs();
    // Applies a kind's preset to the switches and the copy and records the kind; Autodetect and
    // Custom take the current switches over unchanged.
    void SetPlatformSettings(PlatformSettingsType settings);

    PlatformSettings CurrentSwitches() const;

    // The kind the game was asked to run as: the command line's --profile (through
    // SetProfileOverride), else the QUILLORY_PROFILE environment variable. An unknown name is
    // logged and ignored.
    static std::optional<PlatformSettingsType> ProfileOverride();
    // Empty clears it.
    static void SetProfileOverride(std::string kind);
    // The kind of a profile name (IOS, AndroidMobile, AndroidConsole, AndroidNvidiaShield, Editor).
    static std::optional<PlatformSettingsType> ProfileFromName(std::string_view name);
    static std::string_view ProfileName(PlatformSettingsType type);

private:
    void ApplySwitches(const PlatformSettings& settings);
    // The kind this device is, or none where nothing is detected (desktops).
    static std::optional<PlatformSettingsType> DetectDevice();

    static inline std::string profileOverride;
};

} // namespace quillory
