#pragma once

#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/core/IMenuGui.h"
#include "game/core/Screens.h"
#include "game/core/Singleton.h"
#include "game/menu/UiCarSelector.h"
#include "game/menu/UiScreen.h"
#include "game/menu/UiStoreBar.h"
#include "game/settings/GameSettings.h"
#include "game/ui/UiMainBar.h"
#include "game/ui/UiTextWidgets.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class GameObject;
namespace ui {
class CanvasGroup;
class RectTransform;
} // namespace ui
} // namespace engine

namespace quillory {

// The menu's screen hub, one in the menu scene. Every change of screen goes through one switch
// routine (input off, a delay, the top bar refreshed, the old screen hidden and the back stack
// updated, its hide clip waited for, the new screen shown with its bars, the daily bonus checked);
// Escape and pad B go back by the back stack; one flag gates all menu input. While it is enabled it
// follows the hub's wallet, battery, input-mode and car news and the league's round end.
class UiManagerMenu : public Singleton<UiManagerMenu>, public IMenuGui {
public:
    enum class ScreenAspectRatio : int { _3_2 = 0, _4_3 = 1, _16_9 = 2, _widerThen_16_9 = 3, Other = 4 };

    // Longest a leaving screen's hide clip may take before the switch hides it without its end event.
    static constexpr float HIDE_TIME_OUT = 2.0f;

    engine::Ref<UiMainBar> uiMainBar;
    engine::Ref<UiStoreBar> uiStoreBar;
    engine::Ref<UiScreen> uiScreenMainMenu;
    engine::Ref<UiScreen> uiScreenLobby;
    engine::Ref<UiScreen> uiScreenOptions;
    engine::Ref<UiScreen> uiScreenStoreCars;
    engine::Ref<UiScreen> uiScreenStoreMaps;
    engine::Ref<UiScreen> uiScreenStoreBattery;
    engine::Ref<UiScreen> uiScreenAchievements;
    engine::Ref<UiScreen> uiScreenMpMain;
    engine::Ref<UiScreen> uiScreenMpAfter;
    engine::Ref<UiScreen> uiScreenMpLeaderboard;
    // The scene objects of every screen slot, filled or not: all are off when the hub starts.
    std::vector<engine::Ref<engine::GameObject>> screenObjects;
    engine::Ref<engine::GameObject> loadingScreen;
    engine::Ref<engine::GameObject> noInternetScreen;
    engine::Ref<UiQuickPopUp> quickPopUpWifiWarning;

    // The league the league board screen opens on (its LeaderboardType: common 0, special 1),
    // chosen by whoever switches there.
    static constexpr int LEAGUE_COMMON = 0;
    static constexpr int LEAGUE_SPECIAL = 1;
    int startLeaderboardType = LEAGUE_COMMON;

    Screens CurrentScreen = Screens::None;
    engine::Ref<UiScreen> CurrentUiScreen;
    Screens PreviousScreen = Screens::None;
    bool IsPreviousScreenLobby = false;
    bool IsPreviousScreenMpMain = false;
    bool isSwitching = false;
    ScreenAspectRatio screenAspectRatio = ScreenAspectRatio::_16_9;
    std::vector<Screens> screensStack;

    static void Describe(engine::FieldList<UiManagerMenu>& f);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    // Back (Escape, or pad B in gamepad mode).
    void Update() override;

    Screens GetCurrentScreen() const override { return CurrentScreen; }
    Screens GetPreviousScreen() const override { return PreviousScreen; }
    bool GetIsPreviousScreenLobby() const override { return IsPreviousScreenLobby; }
    bool GetIsPreviousScreenMpMain() const override { return IsPreviousScreenMpMain; }
    bool StepBackWithinScreen() override;

    // A switch asked for while one runs waits for it to end; only the latest such request waits.
    void SwitchToScreen(Screens screen, float delay) override;
    // Switches to the league board screen on the league chosen.
    void SwitchToLeaderboard(int leaderboardType, float delay);
    void AddToScreenStack(Screens screen, float delay);
    void ClearScreenStack(float delay) override;
    Screens GetLastScreenFromStack() const;
    // The current screen puts gamepad focus on its default control.
    void SelectFocusOnScreen() override;
    // The connection-warning toast.
    void ShowWifiWarning(const std::string& text, float seconds) override;

    bool allowInputs() const { return mAllowInputs; }
    void SetAllowInputs(bool value);
    // Applies the input flag to pointer raycasting and to pad input and navigation.
    void UpdateInputs();
    bool allowRaycasting() const;
    void SetAllowRaycasting(bool value);
    bool LoadingScreenVisibility() const;
    void SetLoadingScreenVisibility(bool visible);
    bool NoInternetScreenVisibility() const;
    void SetNoInternetScreenVisibility(bool visible);

    // The screen component of a slot; none for None and for a slot not filled.
    UiScreen* ScreenFor(Screens screen) const;
    static ScreenAspectRatio AspectRatioOf(float widthToHeight);

private:
    struct PendingSwitch {
        Screens screen;
        float delay;
    };

    engine::Routine IE_SwitchToScreen(Screens screen, float delay);
    engine::Routine IE_AddToScreenStack(Screens screen, float delay);
    engine::Routine IE_ClearScreenStack(float delay);
    void StartSwitch(Screens screen, float delay);
    void LeaveCurrentScreen();
    void ArriveAt(Screens target);
    void PushIfNotOnTop(Screens screen);
    // The hub the player sees: the menu scene is loaded and this is its hub.
    bool IsShown();
    void WalletChanged(WalletChange change);
    void CarsChanged(int selectedCar);
    void ExecuteBack();
    void DetectAspectRatio();

    bool mAllowInputs = true;
    engine::Ref<engine::ui::CanvasGroup> graphicRaycaster;
    engine::Ref<engine::ui::RectTransform> rt;
    std::optional<PendingSwitch> pendingSwitch;
    std::array<int, 6> subscriptions{};
};

} // namespace quillory
