#pragma once

#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/core/IMenuGui.h"
#include "game/core/Screens.h"
#include "game/core/Singleton.h"
#include "game/settings/GameSettings.h"
#include "game/ui/UiMainBar.h"

#include <array>
#include <string>

namespace quillory {

class UiScreenLobby;

// The menu screen hub, present while the menu scene is loaded. This is the part the rest of the
// game talks to: its top bar, the screen shown and the pre-round screen's car card. While it is
// enabled it follows the hub's wallet, battery, input-mode and car news and the league's round end.
class UiManagerMenu : public Singleton<UiManagerMenu>, public IMenuGui {
public:
    engine::Ref<UiMainBar> uiMainBar;
    engine::Ref<UiScreenLobby> uiScreenLobby;
    Screens CurrentScreen = Screens::None;

    static void Describe(engine::FieldList<UiManagerMenu>& f);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    // Back (Escape, or pad B in gamepad mode).
    void Update() override;
    Screens GetCurrentScreen() const override { return CurrentScreen; }
    // Shows the screen after the delay, refreshes the top bar and checks the daily bonus.
    void SwitchToScreen(Screens screen, float delay) override;
    // The menu input flag: while it is off no tap or pad press reaches the menu.
    bool allowInputs() const { return mAllowInputs; }
    void SetAllowInputs(bool value);
    bool mAllowInputs = true;
    // Re-applies the input mode of the build profile (touch or gamepad); counted until the screens exist.
    void UpdateInputs() { ++inputUpdates; }
    int inputUpdates = 0;
    // The current screen focuses its default control (gamepad mode); counted until the screens exist.
    void SelectFocusOnScreen() override { ++focusRequests; }
    int focusRequests = 0;
    // Empties the back stack of screens; counted until the screens exist.
    void ClearScreenStack(bool withDelay) override {
        (void)withDelay;
        ++screenStackClears;
    }
    int screenStackClears = 0;
    // The connection-warning toast; kept as text until the toast widget exists.
    void ShowWifiWarning(const std::string& text, float seconds) override {
        wifiWarningText = text;
        wifiWarningSeconds = seconds;
    }
    std::string wifiWarningText;
    float wifiWarningSeconds = 0.0f;

private:
    engine::Routine IE_SwitchToScreen(Screens screen, float delay);
    // The hub the player sees: the menu scene is loaded and this is its hub.
    bool IsShown();
    void WalletChanged(WalletChange change);
    void CarsChanged(int selectedCar);
    // Back on the menu: a popup on screen takes it alone; else the main menu asks whether to quit and
    // the car store during a car sale whether to leave the offer.
    void ExecuteBack();

    std::array<int, 6> subscriptions{};
};

} // namespace quillory
