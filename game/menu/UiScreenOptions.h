#pragma once

#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "game/menu/UiScreen.h"

#include <string>
#include <vector>

namespace engine {
class Animator;
class GameObject;
namespace ui {
class Button;
class CanvasGroup;
class Text;
class Toggle;
} // namespace ui
} // namespace engine

namespace quillory {

class SetLanguage;

// The options: five switches written into the save record (sound, music, camera zoom,
// notifications, battery saving), the language and credits panels sharing one place, the cloud
// save, the overscan calibration and the feedback mail. Each switch's handler runs on every change
// of its value, also the ones activation writes.
class UiScreenOptions : public UiScreen {
public:
    // What the feedback mail says of the device.
    struct FeedbackDevice {
        std::string name;
        std::string model;
        std::string os;
    };

    engine::Ref<engine::ui::Toggle> toggleSound;
    engine::Ref<engine::ui::Toggle> toggleMusic;
    engine::Ref<engine::ui::Toggle> toggleZoomSize;
    engine::Ref<engine::ui::Toggle> toggleEnablePopupNotifs;
    engine::Ref<engine::ui::Toggle> battery;
    engine::Ref<engine::ui::Text> batteryText;
    engine::Ref<engine::GameObject> iCloudButton;
    engine::Ref<engine::ui::Button> overscanButton;
    engine::Ref<engine::GameObject> mailObject;
    engine::Ref<engine::ui::Button> backButton; // default focus
    engine::Ref<engine::Animator> languageCreditsAnimatior;
    engine::Ref<engine::ui::CanvasGroup> canvasFlags;
    std::vector<engine::Ref<SetLanguage>> setLanguage;

    static void Describe(engine::FieldList<UiScreenOptions>& f);

    void SelectFocusOnScreen() override;
    void ScreenActivation() override;
    void ScreenDeactivation() override {}

    void OnToggleValueChangedSound();
    void OnToggleValueChangedMusic();
    void OnToggleValueChangedZoomSize();
    void OnToggleValueChangedNotifs();
    void OnToggleValueChangedBattery();

    void ExecuteButtonMenu();
    void ExecuteButtoniCloud();
    void ExecuteButtonOverscan();
    void ExecuteButtonMail();
    void ShowCredits();
    void ShowLanguages();

    // "mailto:" the support address with the feedback subject and a body naming the device; spaces
    // are "%20", never "+", which some mail programs would show as it stands.
    static std::string MailLink(const std::string& supportAddress, const FeedbackDevice& device);
    // The caption of the battery-saving switch: the frame rate it gives.
    static std::string BatteryCaption(bool batterySaving);
    // The device as the platform describes it.
    static FeedbackDevice ThisDevice();
};

} // namespace quillory
