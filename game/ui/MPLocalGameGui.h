#pragma once

#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Vector3.h"
#include "engine/render/Camera.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/core/ITeamGameGui.h"
#include "game/core/Singleton.h"
#include "game/ui/game/FuelWarning.h"
#include "game/ui/game/HudNumberTexts.h"
#include "game/ui/game/MatchClock.h"
#include "game/ui/game/TeamPaintBar.h"
#include "game/ui/game/TeamPhoto.h"

#include <string>
#include <vector>

namespace quillory {

class FollowTransform;
class LocalControlsSwitcher;
class LocalMultiplayerController;
class LocalPlayer;
class PlayAnimation;
class UiRevivePanel;

// The heads-up display of a local team match, on the root of the scene "MPLocalGameGUI" that the
// level loader lays over a team map: the team paint bar, one health marker and fuel slider per
// player (indexed by input index, in the player's colour), the clock and shared countdown, name
// tags over the cars, the keyboard tutorial with the touch steering groups, the pause screen and
// the end-of-match photo. The match controller drives it; it calls the controller back for pause,
// resume, quit, touch steering and readiness.
class MPLocalGameGui : public Singleton<MPLocalGameGui>, public ITeamGameGui {
public:
    enum class GameScreens : int { screenHud = 0, screenPause = 1 };

    // Per-player arrays are indexed by input index (0..3).
    static constexpr int MAX_PLAYERS = 4;
    // A full health bar's marker travel, in canvas units.
    static constexpr float HEALTH_MARKER_TRAVEL = 432.0f;

    // Keyboard tutorial and touch steering.
    engine::Ref<engine::GameObject> keyboardTutorial;
    engine::Ref<engine::GameObject> keyboardTutorialPressToPlay;
    std::vector<engine::Ref<engine::GameObject>> keyboardPlayers;
    std::vector<engine::Ref<engine::ui::Text>> keyboardPlayerTexts;
    std::vector<engine::Ref<engine::ui::Text>> keyboardPlayerTexts2;
    std::vector<engine::Ref<engine::ui::Text>> keyboardPlayerTexts3;
    std::vector<engine::Ref<engine::GameObject>> touchPlayers;
    engine::Ref<engine::GameObject> controlsSwitcherGO;
    engine::Ref<LocalControlsSwitcher> touchControlsSwitcher;
    engine::Ref<engine::ui::Image> controlsSet1ButtonImage;
    engine::Ref<engine::ui::Image> controlsSet2ButtonImage;
    engine::Color controlsButtonEnabledColor{1, 0.82f, 0.18f, 1};
    engine::Color controlsButtonDisabledColor{1, 1, 1, 0.35f};
    // The camera of the 3D interface (the name tags), which rides under the match camera.
    engine::Ref<engine::Transform> ui3DCameraTransform;
    MatchClock clock;
    std::vector<engine::Ref<PlayAnimation>> playHudAnimation;
    engine::Ref<UiRevivePanel> uiRevivePanel;
    TeamPhoto photo;
    engine::Ref<engine::GameObject> timeIsUpObject;
    // Screens.
    engine::Ref<engine::ui::CanvasGroup> hudScreen;
    std::vector<engine::Ref<engine::ui::CanvasGroup>> hudScreenMove;
    engine::Ref<engine::ui::CanvasGroup> pauseScreen;
    engine::Ref<engine::ui::Toggle> toggleSound;
    engine::Ref<engine::ui::Toggle> toggleMusic;
    engine::Ref<engine::GameObject> resumeButton;
    // Fuel and health.
    std::vector<engine::Ref<engine::ui::RectTransform>> fuelSliders;
    engine::Ref<engine::ui::RectTransform> fuelSliderContainer;
    FuelWarning fuel;
    std::vector<engine::Ref<engine::ui::RectTransform>> healthIndicatorRects;
    std::vector<engine::Ref<engine::ui::Image>> healthIndicatorImages;
    engine::Ref<engine::ui::RectTransform> healthRectTransform;
    engine::Ref<engine::ui::RectTransform> healthIconRectTransform;
    engine::Ref<engine::Animator> healthIconAnimator;
    TeamPaintBar paint;
    // Name tags.
    std::vector<engine::Ref<FollowTransform>> nicknamesGO;
    std::vector<engine::Ref<engine::Transform>> nicknamesTransform;
    engine::Vector3 offsetNicknameModifier{0.05f, 0.05f, 0.05f};

    // State.
    bool isUi3DCameraParented = false;
    engine::Vector3 originalNicknameScale{1, 1, 1};
    float team1Percent = 0;
    float team2Percent = 0;
    bool isScreenInTransition = false;
    GameScreens currentScreen = GameScreens::screenHud;
    engine::Ref<engine::ui::CanvasGroup> currentScreenCanvas;
    bool showingKeyboardTutorial = false;
    bool keyboardTutorialPressEnabled = false;
    int playerCount = 0;

    // What the shared widgets read, under the names they have always had.
    const bool& lowFuel = fuel.lowFuel;
    const bool& fuelWarningActive = fuel.fuelWarningActive;

    static void Describe(engine::FieldList<MPLocalGameGui>& f);

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;
    void LateUpdate() override;
    void OnApplicationPause(bool paused) override;

    // IGameGui.
    void SetFuel(float percent, int playerID) override;
    void SetHealth(float percent, int playerID) override;
    void RenderSnapshot(int priority) override;
    void UpdateBattery() override {}
    bool OutOfGasActive() override { return true; }
    void SetOutOfGasState(bool setActive) override { (void)setActive; }
    bool LastSaveIsShowing() override { return false; }
    void UpdatePaint(float value) override { (void)value; }
    const std::string& GetStringValue(int value) override { return numbers.Value(value); }
    void UpdateWallet() override {}
    void StartGame() override;
    void StopFuelWarningCheck() override;
    engine::Transform* Ui3DCameraTransform() override { return ui3DCameraTransform.Get(); }

    // ITeamGameGui.
    void InitKeyboardTutorial() override;
    void InitHealthAndFuel() override;
    void ShowKeyboardTutorial() override;
    void ActualizeGameTimerText(int time) override;
    void SetNicknamesDynamicScaleOffset(float offset) override;
    void ExecutePauseButton() override;
    engine::ui::Text* CountdownText() override;
    void ShowTimeIsUp(bool shown) override;
    void HideRevivePanel() override;
    engine::GameObject* SetNickname(engine::Transform* target, const std::string& name,
                                    float height) override;

    void SetPaint(float percent);
    void StartFuelWarningCheck();
    void CheckInternetConnection() {}

    // Bound to the controls.
    void ExecuteTapToRide();
    void ExecuteResumeButton();
    void TmpQuitGame();
    void OptionsOnToggleValueChangedSound();
    void OptionsOnToggleValueChangedMusic();
    void OnChooseControlsSet1();
    void OnChooseControlsSet2();
    void OnPlayerSteerLeft(int playerID);
    void OnPlayerSteerRight(int playerID);
    void OnPlayerSteerUp(int playerID);

    void GoToScreen(GameScreens targetScreen, float fadeOutTime, float fadeInTime);
    void CrossFadeAlphaCanvasGroup(engine::ui::CanvasGroup* group, float from, float to, float duration,
                                   bool active, bool immediate, bool deactivateAtEnd);
    void CrossFadeAlphaCanvasGroup(const std::vector<engine::Ref<engine::ui::CanvasGroup>>& groups,
                                   float from, float to, float duration, bool active, bool immediate,
                                   bool deactivateAtEnd);

    const HudNumberTexts& Numbers() const { return numbers; }

private:
    LocalMultiplayerController* Match() const;
    void PlayHealthAnimation();
    void SetSetButtons(bool firstChosen);
    void OnPauseMessage(LocalPlayer& player);
    engine::Routine GoToScreenRoutine(float fadeOutTime, float fadeInTime);
    engine::Routine DelayedKeyboardPress();

    HudNumberTexts numbers;
    int pauseMessageListener = -1;
    int pauseWantedListener = -1;
};

} // namespace quillory
