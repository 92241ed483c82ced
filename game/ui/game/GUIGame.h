#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/CanvasGroup.h"
#include "game/core/IGameGui.h"
#include "game/core/Singleton.h"
#include "game/ui/game/AfterScreen.h"
#include "game/ui/game/HudGauges.h"
#include "game/ui/game/HudScreen.h"
#include "game/ui/game/MetersScreen.h"
#include "game/ui/game/PauseScreen.h"
#include "game/ui/game/RoundPhoto.h"

#include <string>
#include <vector>

namespace quillory {

class UiMainBar;

// The interface of a single-player round, on the root of the scene "GameGUI": the heads-up display
// while driving, the pause screen, and after the round the meters screen and the after screen that
// pays the round into the record and leads back to the menu. Each screen is a part that owns its
// authored fields (the scene names them on this component) and the second half of a switch to it;
// one routine here switches between them, fading the old panel out and the new one in. A switch
// asked for while one runs is dropped.
class GUIGame : public Singleton<GUIGame>, public IGameGui {
public:
    enum class GameScreens : int { screenHud = 0, screenAfter = 1, screenPause = 2, screenMeters = 3 };
    static constexpr const char* GENERIC_CAR_SPRITE = CarOfferCard::GENERIC_CAR_SPRITE;

    GameScreens currentScreen = GameScreens::screenHud;
    bool isScreenInTransition = false;

    // The backdrop of both after-round screens, and the top bar the HUD and the after screen update.
    engine::Ref<engine::GameObject> background;
    engine::Ref<UiMainBar> uiMainBar;

    RoundPhoto photo;
    HudGauges gauges{*this};
    HudScreen hud{*this};
    PauseScreen pause{*this};
    MetersScreen meters{*this};
    AfterScreen after{*this};

    // What the round's code and its checks read of the parts, under the names they have always had.
    const bool& isFinishNowActive = hud.isFinishNowActive;
    const bool& lowFuel = gauges.lowFuel;
    const bool& afterscreenClosed = after.afterscreenClosed;

    static void Describe(engine::FieldList<GUIGame>& f);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void GoToScreen(GameScreens targetScreen, float fadeOutTime, float fadeInTime);
    // A screen's panels turn active at once and fade in; a later switch fades them out.
    void FadeInScreen(std::vector<engine::Ref<engine::ui::CanvasGroup>> groups, float fadeInTime);
    // The panels a later switch fades out, the first of them the screen's own.
    void SetScreenGroups(std::vector<engine::Ref<engine::ui::CanvasGroup>> groups);
    void SelectForPad(engine::GameObject* go);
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
    bool IsFinishNowActive() override { return hud.isFinishNowActive; }
    bool ShowLastSave() override;
    bool DeclineLastSave() override;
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

private:
    void RegisterCanvasRoots();

    engine::Routine CrossFadeAlphaCanvasGroup(std::vector<engine::Ref<engine::ui::CanvasGroup>> groups,
                                              float from, float to, float duration, bool active,
                                              bool immediate, bool deactivateAtEnd);
    engine::Routine GoToScreenRoutine(float fadeOutTime, float fadeInTime);
    engine::Routine IE_ActivateAfterscreen(bool fromPause);

    std::vector<engine::Ref<engine::ui::CanvasGroup>> currentScreenGroups;
    bool mAllowInputs = true;
    std::vector<std::string> valueArray;
    std::vector<std::string> percentArray;
    std::string scratch;
    std::string scratchPercent;
};

} // namespace quillory
