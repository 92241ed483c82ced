#pragma once

#include "engine/animation/Animator.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/IOnlineGameGui.h"
#include "game/core/Singleton.h"
#include "game/ui/game/FuelWarning.h"
#include "game/ui/game/HudNumberTexts.h"
#include "game/ui/game/MatchClock.h"
#include "game/ui/game/TeamPaintBar.h"
#include "game/ui/game/TeamPhoto.h"

#include <string>
#include <vector>

namespace quillory {

class MultiplayerController;
class PlayAnimation;
class UiRevivePanel;

// The heads-up display of the online team match, on the root of the scene "MPGameGUI": this
// device's car's fuel and damage, the paint bar from the local team's side, the clock with the
// shared countdown, name tags that ride on the cars, and the end-of-match photo. The paint bar,
// clock, fuel blink and photo are the local team HUD's own pieces. No flow loads the scene today.
class MPGameGui : public Singleton<MPGameGui>, public IOnlineGameGui {
public:
    // The 3D interface camera rides under this device's car's camera.
    engine::Ref<engine::Transform> ui3DCameraTransform;
    // Laid out in the scene; the paint bar writes the shares.
    engine::Ref<engine::ui::Text> team1PercentText;
    engine::Ref<engine::ui::Text> team2PercentText;
    MatchClock clock;
    std::vector<engine::Ref<PlayAnimation>> playHudAnimation;
    engine::Ref<UiRevivePanel> uiRevivePanel;
    TeamPhoto photo;
    engine::Ref<engine::GameObject> timeIsUpObject;
    engine::Ref<engine::GameObject> badInternetConnectionImage;
    // Fuel and damage of this device's car.
    engine::Ref<engine::ui::RectTransform> fuelSlider;
    engine::Ref<engine::ui::RectTransform> fuelSliderContainer;
    FuelWarning fuel;
    engine::Ref<engine::ui::Image> healthProgressBar;
    engine::Ref<engine::ui::RectTransform> healthRectTransform;
    engine::Ref<engine::ui::RectTransform> healthIconRectTransform;
    engine::Ref<engine::ui::Text> healthText;
    engine::Ref<engine::Animator> healthIconAnimator;
    engine::Ref<engine::Animator> healthTextAnimator;
    TeamPaintBar paint;
    // Name tags, free while they have no parent.
    std::vector<engine::Ref<engine::GameObject>> nicknamesGO;

    bool isUi3DCameraParented = false;
    float team1Percent = 0;
    float team2Percent = 0;
    float badInternetTimeout = 0;

    const bool& lowFuel = fuel.lowFuel;
    const bool& fuelWarningActive = fuel.fuelWarningActive;

    static void Describe(engine::FieldList<MPGameGui>& f);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void Update() override;

    // IGameGui.
    void SetFuel(float percent, int playerID) override;
    void SetHealth(float percent, int playerID) override;
    void RenderSnapshot(int priority) override;
    void UpdateBattery() override {}
    bool OutOfGasActive() override;
    void SetOutOfGasState(bool setActive) override { (void)setActive; }
    bool LastSaveIsShowing() override { return false; }
    void UpdatePaint(float value) override { (void)value; }
    // This HUD keeps no number texts: always the empty text.
    const std::string& GetStringValue(int value) override;
    void UpdateWallet() override {}
    void StartGame() override;
    void StopFuelWarningCheck() override;
    engine::Transform* Ui3DCameraTransform() override { return ui3DCameraTransform.Get(); }

    // ITeamGameGui; the online match has no tutorial, pause screen or per-player widgets.
    void InitKeyboardTutorial() override {}
    void InitHealthAndFuel() override {}
    void ShowKeyboardTutorial() override {}
    void ActualizeGameTimerText(int time) override;
    void SetNicknamesDynamicScaleOffset(float offset) override { (void)offset; }
    void ExecutePauseButton() override {}
    engine::ui::Text* CountdownText() override { return clock.countdownText.Get(); }
    void ShowTimeIsUp(bool shown) override;
    void HideRevivePanel() override;
    // A free tag, put under target at (0, height + 1.8, 0) showing name; none when all are taken.
    engine::GameObject* SetNickname(engine::Transform* target, const std::string& name,
                                    float height) override;

    // IOnlineGameGui.
    void StartFuelWarningCheck() override;
    bool GamepadModeEnabled() override;

    void SetPaint(float percent);
    void UpdateTeamsPercent();
    void CheckInternetConnection();
    // Bound to a control of the scene: ends the match at once.
    void TmpQuitGame();

    const HudNumberTexts& Numbers() const { return numbers; }

private:
    MultiplayerController* Match() const;
    void PlayHealthAnimation();

    HudNumberTexts numbers;
};

} // namespace quillory
