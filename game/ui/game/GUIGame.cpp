/*
 * Switches the round's interface between its screens and forwards engine callbacks, button presses
 * and game events to the part that handles them. GoToScreen records the target and starts
 * GoToScreenRoutine, which blocks input, fades out currentScreenGroups and then awaits the new
 * part's Show. isScreenInTransition guards that path; currentScreen already names the target while
 * the old panel is still fading. Awake has to run before Start, because the gauges drawn in Start
 * take their texts from the tables Awake builds.
 */
#include "game/ui/game/GUIGame.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/text/Format.h"
#include "game/core/GameStateManager.h"
#include "game/modes/GameController.h"
#include "game/paint/MaskCamera.h"
#include "game/settings/BuildPreferences.h"
#include "game/ui/Controller.h"
#include "game/ui/UiLoader.h"
#include "game/ui/UiMainBar.h"
#include "game/ui/game/GameScreenHelpers.h"
#include "game/ui/game/HudScreenFades.h"

#include <algorithm>
#include <utility>

namespace quillory {

ENGINE_COMPONENT(GUIGame);

void GUIGame::Describe(engine::FieldList<GUIGame>& f) {
    f.Field("background", &GUIGame::background)
        .Field("uiMainBar", &GUIGame::uiMainBar)
        .Part(&GUIGame::photo)
        .Part(&GUIGame::gauges)
        .Part(&GUIGame::hud)
        .Part(&GUIGame::pause)
        .Part(&GUIGame::meters)
        .Part(&GUIGame::after);
    f.Method("ExecutePauseButton", &GUIGame::ExecutePauseButton)
        .Method("ExecuteResumeButton", &GUIGame::ExecuteResumeButton)
        .Method("ExecuteQuitButton", &GUIGame::ExecuteQuitButton)
        .Method("ExecuteFinishNow", &GUIGame::ExecuteFinishNow)
        .Method("OptionsOnToggleValueChangedSound", &GUIGame::OptionsOnToggleValueChangedSound)
        .Method("OptionsOnToggleValueChangedMusic", &GUIGame::OptionsOnToggleValueChangedMusic)
        .Method("OptionsOnToggleValueChangedZoomSize", &GUIGame::OptionsOnToggleValueChangedZoomSize)
        .Method("ExecuteMenuButton", &GUIGame::ExecuteMenuButton)
        .Method("ExecuteCarStoreButton", &GUIGame::ExecuteCarStoreButton)
        .Method("ExecuteShareButton", &GUIGame::ExecuteShareButton)
        .Method("PlayCarLightAnimation", &GUIGame::PlayCarLightAnimation);
}

void GUIGame::Awake() {
    instance = this;
    RegisterCanvasRoots();
    // The range 0 to 100 has 101 entries, and entry i holds the text of i, so the lookups can
    // index by the value itself.
    valueArray.reserve(101);
    percentArray.reserve(101);
    for (int i = 0; i <= 100; ++i) {
        valueArray.push_back(std::to_string(i));
        percentArray.push_back(valueArray.back() + "%");
    }
    GuiManager::SetGui(this);
    hud.Awake();
    if (GameController* controller = GameController::Instance()) {
        controller->SetGuiGame(this);
    }
    if (UiLoader* loader = UiLoader::Instance()) {
        loader->GameLoaded();
    }
    // Goes through the setter even though the member starts out true, because the setter also
    // brings the canvas group and the pad controller in line.
    SetAllowInputs(true);
    after.canSkipRewardingAnimation = false;
    hud.LockPause();
}

void GUIGame::RegisterCanvasRoots() {
    // The pad's highlight style reaches the round's screens and the popups over them.
    Controller* focus = Controller::Instance();
    if (!focus) {
        return;
    }
    // The list is rebuilt from nothing, so roots registered by an earlier scene do not stay in it.
    focus->canvasRootObjects.clear();
    focus->canvasRootObjects.emplace_back(gameObject);
    if (engine::GameObject* popups = engine::GameObject::Find("PopupCanvas")) {
        focus->canvasRootObjects.emplace_back(popups);
    }
    focus->SetOutlineVisibilityAtAllScene(focus->mIsEnabledOutline);
}

void GUIGame::OnDestroy() {
    // Both registrations are cleared only while they still point here. If another GUIGame has
    // registered in the meantime, destroying this one must not unhook it.
    if (GuiManager::Gui() == this) {
        GuiManager::SetGui(nullptr);
    }
    if (GameController* controller = GameController::Instance();
        controller && controller->GuiGame() == this) {
        controller->SetGuiGame(nullptr);
    }
}

void GUIGame::Start() {
    // When no panel is recorded yet there is nothing to fade out, but the routine still waits the
    // 0.35 seconds before it shows the HUD.
    GoToScreen(GameScreens::screenHud, 0.35f, 0.35f);
    gauges.Start();
    GameScreenHelpers::SetActive(background, false);
    hud.Start();
    after.Start();
    photo.Start();
}

void GUIGame::SetAllowInputs(bool value) {
    // Stored before the update, because SetAllowRaycasting reads the member for the group's
    // interactable flag.
    mAllowInputs = value;
    UpdateInputs();
}

void GUIGame::UpdateInputs() {
    // Without a raycaster of its own the HUD gates its input through its canvas groups.
    const BuildPreferences* build = BuildPreferences::Instance();
    // Without build preferences touch counts as enabled. With graphicRaycaster off the group
    // blocks no raycasts, yet the pad controller still receives mAllowInputs unchanged.
    const bool touch = build ? build->graphicRaycaster : true;
    SetAllowRaycasting(mAllowInputs && touch);
    if (Controller* focus = Controller::Instance()) {
        focus->SetAllowInputs(mAllowInputs);
    }
}

bool GUIGame::allowRaycasting() const {
    const auto* group = gameObject->GetComponent<engine::ui::CanvasGroup>();
    return group ? group->blocksRaycasts : true;
}

void GUIGame::SetAllowRaycasting(bool value) {
    if (auto* group = gameObject->GetComponent<engine::ui::CanvasGroup>()) {
        const BuildPreferences* build = BuildPreferences::Instance();
        group->blocksRaycasts = value && (build ? build->graphicRaycaster : true);
        group->interactable = mAllowInputs;
    }
}

// For a value outside 0 to 100 the reference points at scratch and its text changes with the next
// such call, so copy it if it must last. PercentText has a buffer of its own, so the two do not
// overwrite each other.
const std::string& GUIGame::GetStringValue(int value) {
    if (value >= 0 && value <= 100) {
        return valueArray[static_cast<size_t>(value)];
    }
    // Rare values outside the cached range are formatted when asked, not read past the table.
    scratch = engine::FormatNumber(value, "D");
    return scratch;
}

const std::string& GUIGame::PercentText(int value) {
    if (value >= 0 && value <= 100) {
        return percentArray[static_cast<size_t>(value)];
    }
    scratchPercent = engine::FormatNumber(value, "D") + "%";
    return scratchPercent;
}

float GUIGame::RoundPercent() const {
    if (MaskCamera* mask = MaskCamera::Instance()) {
        return mask->PercentCompleted();
    }
    return gauges.lastPercent;
}

void GUIGame::GoToScreen(GameScreens targetScreen, float fadeOutTime, float fadeInTime) {
    // Nothing is queued here, so a caller whose switch must happen has to wait for the flag first,
    // as IE_ActivateAfterscreen does.
    if (isScreenInTransition) {
        return;
    }
    // Raised before the routine starts, so a second request in the same frame is already turned
    // away.
    isScreenInTransition = true;
    currentScreen = targetScreen;
    if (targetScreen == GameScreens::screenHud) {
        // Prepare runs at once, ahead of the fade-out, whereas Show follows only after it.
        hud.Prepare();
    }
    StartCoroutine("GoToScreenRoutine", GoToScreenRoutine(fadeOutTime, fadeInTime));
}

engine::Routine GUIGame::CrossFadeAlphaCanvasGroup(std::vector<engine::Ref<engine::ui::CanvasGroup>> groups,
                                                   float from, float to, float duration, bool active,
                                                   bool immediate, bool deactivateAtEnd) {
    return FadeCanvasGroups(std::move(groups), from, to, duration, active, immediate, deactivateAtEnd);
}

void GUIGame::SetScreenGroups(std::vector<engine::Ref<engine::ui::CanvasGroup>> groups) {
    currentScreenGroups = std::move(groups);
}

void GUIGame::FadeInScreen(std::vector<engine::Ref<engine::ui::CanvasGroup>> groups, float fadeInTime) {
    // The list is copied here and moved into the fade afterwards. In the opposite order an empty
    // list would be stored, and the next switch would have nothing to fade out.
    SetScreenGroups(groups);
    StartCoroutine(CrossFadeAlphaCanvasGroup(std::move(groups), 0.0f, 1.0f, fadeInTime, true, true, false));
}

void GUIGame::SelectForPad(engine::GameObject* go) {
    // Through the focus manager, which remembers it for restoring and keeps touch builds unfocused.
    Controller::SetSelectedObject(go);
}

engine::Routine GUIGame::GoToScreenRoutine(float fadeOutTime, float fadeInTime) {
    SetAllowInputs(false);
    hud.HideReward();
    // The first group stands for the whole screen: if it no longer resolves, none of the groups is
    // faded.
    if (!currentScreenGroups.empty() && currentScreenGroups.front().Get()) {
        // Started beside this routine and not awaited, so the wait below sets the pace. With a
        // fadeOutTime of 0 that wait is skipped and the new screen's Show begins straight away.
        StartCoroutine(
            CrossFadeAlphaCanvasGroup(currentScreenGroups, 1.0f, 0.0f, fadeOutTime, false, false, true));
    }
    if (fadeOutTime > 0.0f) {
        co_await engine::WaitForSeconds(fadeOutTime);
    }
    switch (currentScreen) {
    case GameScreens::screenHud:
        co_await hud.Show(fadeOutTime, fadeInTime);
        break;
    case GameScreens::screenPause:
        co_await pause.Show(fadeOutTime, fadeInTime);
        break;
    case GameScreens::screenMeters:
        co_await meters.Show(fadeOutTime, fadeInTime);
        break;
    case GameScreens::screenAfter:
        co_await after.Show(fadeOutTime, fadeInTime);
        break;
    }
    // Lowered before the follow-up switch, since GoToScreen would drop a request made while the
    // flag is up. Skipped meters lead straight on to the after screen.
    isScreenInTransition = false;
    if (currentScreen == GameScreens::screenMeters && meters.skipped()) {
        GoToScreen(GameScreens::screenAfter, 0.35f, 0.35f);
    }
}

void GUIGame::Update() {
    if (GameStateManager::gamePaused) {
        // While the game is paused the gauges and the HUD stand still, and only the after screen
        // gets a step of its own.
        if (currentScreen == GameScreens::screenAfter) {
            after.UpdatePaused();
        }
        return;
    }
    // The gauges run on every unpaused frame whatever the screen, so the fuel flag stays current
    // even when the HUD is not the current screen.
    gauges.Update();
    if (currentScreen != GameScreens::screenHud) {
        return;
    }
    hud.Update();
}

void GUIGame::StopFuelWarningCheck() {
    gauges.StopFuelWarningCheck();
}

void GUIGame::StartFuelWarningCheck() {
    gauges.StartFuelWarningCheck();
}

void GUIGame::ExecuteFinishNow() {
    if (GameController* controller = GameController::Instance()) {
        controller->SetGameOver(false);
    }
}

void GUIGame::ExecutePauseButton() {
    pause.Pause();
}

void GUIGame::ExecuteResumeButton() {
    pause.Resume();
}

void GUIGame::ExecuteQuitButton() {
    pause.Quit();
}

void GUIGame::OptionsOnToggleValueChangedSound() {
    pause.OnSoundToggled();
}

void GUIGame::OptionsOnToggleValueChangedMusic() {
    pause.OnMusicToggled();
}

void GUIGame::OptionsOnToggleValueChangedZoomSize() {
    pause.OnZoomSizeToggled();
}

void GUIGame::ExecuteMenuButton() {
    after.ExecuteMenuButton();
}

void GUIGame::ExecuteCarStoreButton() {
    after.ExecuteCarStoreButton();
}

void GUIGame::ExecuteShareButton() {
    after.ExecuteShareButton();
}

void GUIGame::PlayCarLightAnimation() {
    after.car.PlayLightAnimation();
}

void GUIGame::StartGame() {
    hud.StartGame();
}

void GUIGame::HideTapToRide() {
    hud.HideTapToRide();
}

void GUIGame::ActivateAfterscreen(bool fromPause) {
    if (!isScreenInTransition) {
        // Coming from the pause screen the fade-out is 0, so the meters follow without the usual
        // 0.35 second wait.
        GoToScreen(GameScreens::screenMeters, fromPause ? 0.0f : 0.35f, 0.35f);
        return;
    }
    // A round that ends while a switch still runs would otherwise stay paused with no screen to leave by.
    StartCoroutine("IE_ActivateAfterscreen", IE_ActivateAfterscreen(fromPause));
}

engine::Routine GUIGame::IE_ActivateAfterscreen(bool fromPause) {
    // The condition is a flag on this object, which GoToScreenRoutine lowers at its end; the
    // request below would be dropped if it were made any earlier.
    co_await engine::WaitWhile([this] { return isScreenInTransition; });
    GoToScreen(GameScreens::screenMeters, fromPause ? 0.0f : 0.35f, 0.35f);
}

// The player number is ignored here and in SetHealth, as a single-player round has one set of
// gauges.
void GUIGame::SetFuel(float percent, int) {
    gauges.SetFuel(percent);
}

void GUIGame::SetHealth(float percent, int) {
    gauges.SetHealth(percent);
}

void GUIGame::UpdatePaint(float percent) {
    // The gauge comes first, so if CheckGameOver ends the round, lastPercent already holds the
    // final share that RoundPercent falls back on.
    gauges.UpdatePaint(percent);
    if (GameController* controller = GameController::Instance()) {
        controller->CheckGameOver(percent);
    }
}

void GUIGame::RenderSnapshot(int priority) {
    photo.Render(priority);
}

void GUIGame::UpdateBattery() {
    hud.UpdateBattery();
}

void GUIGame::UpdateWallet() {
    hud.UpdateWallet();
}

bool GUIGame::OutOfGasActive() {
    return hud.OutOfGasActive();
}

void GUIGame::SetOutOfGasState(bool setActive) {
    hud.SetOutOfGasState(setActive);
}

bool GUIGame::LastSaveIsShowing() {
    return hud.LastSaveIsShowing();
}

bool GUIGame::ShowLastSave() {
    return hud.ShowLastSave();
}

bool GUIGame::DeclineLastSave() {
    return hud.DeclineLastSave();
}

} // namespace quillory
