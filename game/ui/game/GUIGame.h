#pragma once

#include "engine/animation/Animation.h"
#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Image.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/core/IGameGui.h"
#include "game/core/Singleton.h"

#include <string>
#include <vector>

namespace quillory {

class UiMainBar;
class UiRewards;
class UiScreenMeters;

// The interface of a single-player round, on the root of the scene "GameGUI": the heads-up display
// while driving, the pause screen, and after the round the meters screen and the after screen that
// pays the round into the record and leads back to the menu. One routine switches between them,
// fading the old panel out and the new one in; a switch asked for while one runs is dropped.
class GUIGame : public Singleton<GUIGame>, public IGameGui {
public:
    enum class GameScreens : int { screenHud = 0, screenAfter = 1, screenPause = 2, screenMeters = 3 };
    // The car card's picture for a car whose own is not among the interface's sprites.
    static constexpr const char* GENERIC_CAR_SPRITE = "ui/car";

    bool isFinishNowActive = false;
    bool canSkipRewardingAnimation = false;
    bool skipRewardingAnimation = false;
    bool coinRewardingAnimationFinished = false;
    bool blueprintRewardingAnimationFinisher = false;
    int currentCarIndex = 0;
    float fuelTarget = 1.0f;
    bool lowFuel = false;
    bool fuelWarningActive = false;
    engine::Image snapTexture;
    GameScreens currentScreen = GameScreens::screenHud;
    engine::Ref<engine::ui::CanvasGroup> currentScreenCanvas;
    bool isScreenInTransition = false;
    engine::Ref<engine::GameObject> snapshotFrameGo;
    float lastPercent = 0.0f;
    bool snapped = false;
    int snappedPriority = 0;

    // Input.
    engine::Ref<engine::ui::Button> pauseButton;
    engine::Ref<engine::ui::Button> resumeButton;
    engine::Ref<engine::Animator> finishNowAnimation;
    engine::Ref<engine::GameObject> finishNowObject;
    engine::Ref<engine::GameObject> tapToRideObject;
    engine::Ref<engine::GameObject> outOfGasObject;
    // Panels.
    engine::Ref<engine::ui::CanvasGroup> hudScreen;
    std::vector<engine::Ref<engine::ui::CanvasGroup>> hudScreenMove;
    engine::Ref<engine::ui::CanvasGroup> pauseScreen;
    engine::Ref<engine::ui::CanvasGroup> metersScreen;
    engine::Ref<engine::ui::CanvasGroup> afterScreen;
    engine::Ref<engine::GameObject> background;
    // Paint gauge.
    engine::Ref<engine::ui::Text> paintText;
    engine::Ref<engine::ui::Image> paintProgressBar;
    engine::Ref<engine::ui::RectTransform> paintRectTransform;
    engine::Ref<engine::ui::RectTransform> paintIconRectTransform;
    engine::Ref<engine::ui::RectTransform> paintLinesRectTransform;
    // Damage gauge.
    engine::Ref<engine::ui::Text> healthText;
    engine::Ref<engine::ui::Image> healthProgressBar;
    engine::Ref<engine::ui::RectTransform> healthRectTransform;
    engine::Ref<engine::ui::RectTransform> healthIconRectTransform;
    engine::Ref<engine::Animator> healthIconAnimator;
    engine::Ref<engine::Animator> healthTextAnimator;
    // Fuel gauge.
    engine::Ref<engine::ui::RectTransform> fuelSlider;
    engine::Ref<engine::ui::RectTransform> fuelSliderContainer;
    engine::Ref<engine::ui::Image> fuelIcon;
    // Options.
    engine::Ref<engine::ui::Toggle> toggleSound;
    engine::Ref<engine::ui::Toggle> toggleMusic;
    engine::Ref<engine::ui::Toggle> toggleZoomSize;
    // Photo.
    engine::Ref<engine::Camera> snapCamera;
    // Widgets.
    engine::Ref<UiRewards> uiRewardsGame;
    // The last-save offer's panel; its component answers "Show" and shows while its group takes rays.
    engine::Ref<engine::GameObject> uiScreenLastSave;
    // The last-save offer's template, made under the HUD when it wakes unless the scene holds one.
    std::string lastSaveScreen;
    engine::Ref<UiMainBar> uiMainBar;
    engine::Ref<engine::Transform> ui3DCameraTransform;
    // Objects whose entry animations play at the first tap.
    std::vector<engine::Ref<engine::GameObject>> playHudAnimation;

    // After screen.
    engine::Ref<engine::ui::CanvasGroup> canvasGroup;
    engine::Ref<engine::ui::CanvasGroup> buttonsCanvasGroup;
    engine::Ref<engine::Animation> buttonsAnimation;
    engine::Ref<engine::ui::Button> menuButton;
    engine::Ref<engine::ui::Text> shareText;
    engine::Ref<engine::ui::Button> shareButton;
    engine::Ref<engine::Animation> shareAnimation;
    engine::Ref<engine::ui::Text> rideText;
    engine::Ref<engine::ui::Text> infoCoinsText;
    engine::Ref<engine::ui::Text> infoBlueprintsText;
    engine::Ref<engine::GameObject> inGameCoins;
    engine::Ref<engine::GameObject> inGameBlueprints;
    engine::Ref<engine::Animator> animatorInGameCoins;
    engine::Ref<engine::Animator> animatorInGameBlueprints;
    engine::Ref<engine::ui::RawImage> snapshotImage;
    engine::Ref<engine::ui::Image> snapshotFlash;
    engine::Ref<UiRewards> uiRewardsMenu;
    engine::Ref<engine::GameObject> carObject;
    engine::Ref<engine::ui::Image> carImage;
    engine::Ref<engine::ui::Text> carName;
    engine::Ref<engine::ui::Text> carEngine;
    engine::Ref<engine::ui::Text> carPrice;
    engine::Ref<engine::GameObject> carRareObject;
    engine::Ref<engine::GameObject> carContentUnlocked;
    engine::Ref<engine::GameObject> carLightLeft;
    engine::Ref<engine::GameObject> carLightRight;
    engine::Ref<engine::Animation> carScaleAnimation;

    // The name the round photo is shown under by raw images.
    static constexpr const char* SNAPSHOT_TEXTURE = "RoundSnapshot";

    static void Describe(engine::FieldList<GUIGame>& f);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void GoToScreen(GameScreens targetScreen, float fadeOutTime, float fadeInTime);
    bool allowInputs() const { return mAllowInputs; }
    void SetAllowInputs(bool value);
    void UpdateInputs() override;
    bool allowRaycasting() const;
    void SetAllowRaycasting(bool value);

    // IGameGui.
    void SetFuel(float percent, int playerID) override;
    void SetHealth(float percent, int playerID) override;
    void RenderSnapshot(int priority) override;
    void UpdateBattery() override;
    bool OutOfGasActive() override;
    void SetOutOfGasState(bool setActive) override;
    bool LastSaveIsShowing() override;
    void UpdatePaint(float percent) override;
    const std::string& GetStringValue(int value) override;
    void UpdateWallet() override;
    void HideTapToRide() override;
    void StartGame() override;
    void ActivateAfterscreen(bool fromPause) override;
    bool IsFinishNowActive() override { return isFinishNowActive; }
    bool ShowLastSave() override;
    void StopFuelWarningCheck() override;
    void StartFuelWarningCheck();

    // Bound to the controls.
    void ExecutePauseButton();
    void ExecuteResumeButton();
    void ExecuteQuitButton();
    void ExecuteFinishNow();
    void OptionsOnToggleValueChangedSound();
    void OptionsOnToggleValueChangedMusic();
    void OptionsOnToggleValueChangedZoomSize();
    void ExecuteMenuButton();
    void ExecuteCarStoreButton();
    void ExecuteShareButton();
    void PlayCarLightAnimation();

    // The texts of 0..100 and 0%..100%, built once.
    const std::string& PercentText(int value);
    // The painted share of the round: the coverage grid's, else what the round last reported.
    float RoundPercent() const;
    // The after screen was left through one of its exits.
    bool afterscreenClosed = false;

private:
    void SetPaint(float percent);
    void SetPaintLines();
    void PlayHealthAnimation();
    void SetRideText();
    void SetCar();
    void SetCar(int carIndex);
    void CloseAfterscreen();
    void PlaySound(int type);
    void SelectForPad(engine::GameObject* go);
    void RegisterCanvasRoots();

    engine::Routine CrossFadeAlphaCanvasGroup(std::vector<engine::Ref<engine::ui::CanvasGroup>> groups,
                                              float from, float to, float duration, bool active,
                                              bool immediate, bool deactivateAtEnd);
    engine::Routine GoToScreenRoutine(float fadeOutTime, float fadeInTime);
    engine::Routine FuelCheckRoutine();
    engine::Routine IE_ShowFinishNow();
    engine::Routine IE_UpdateCoins(int coins);
    engine::Routine IE_UpdateBlueprints(int blueprints);
    engine::Routine CreateSnapshotRoutine();
    engine::Routine CarLightAnimation();
    engine::Routine IE_ActivateAfterscreen(bool fromPause);

    bool mAllowInputs = true;
    bool outOfGasState = false;
    std::vector<std::string> valueArray;
    std::vector<std::string> percentArray;
    std::string scratch;
    std::string scratchPercent;
    int roundCoins = 0;
    int roundBlueprints = 0;
};

} // namespace quillory
