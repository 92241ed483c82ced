#include "game/ui/game/GUIGame.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/render/Texture.h"
#include "engine/text/Format.h"
#include "game/audio/MusicManager.h"
#include "game/core/GameStateManager.h"
#include "game/modes/GameController.h"
#include "game/paint/MaskCamera.h"
#include "game/settings/BuildPreferences.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/GameSettings.h"
#include "game/settings/LevelPreferences.h"
#include "game/ui/Controller.h"
#include "game/ui/PadController.h"
#include "game/ui/UiLoader.h"
#include "game/ui/UiMainBar.h"
#include "game/ui/game/UiRewards.h"
#include "game/ui/game/UiScreenLastSave.h"
#include "game/ui/game/UiScreenMeters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace quillory {

ENGINE_COMPONENT(GUIGame);

void GUIGame::Describe(engine::FieldList<GUIGame>& f) {
    f.Field("pauseButton", &GUIGame::pauseButton)
        .Field("resumeButton", &GUIGame::resumeButton)
        .Field("finishNowAnimation", &GUIGame::finishNowAnimation)
        .Field("finishNowObject", &GUIGame::finishNowObject)
        .Field("tapToRideObject", &GUIGame::tapToRideObject)
        .Field("outOfGasObject", &GUIGame::outOfGasObject)
        .Field("hudScreen", &GUIGame::hudScreen)
        .Field("hudScreenMove", &GUIGame::hudScreenMove)
        .Field("pauseScreen", &GUIGame::pauseScreen)
        .Field("metersScreen", &GUIGame::metersScreen)
        .Field("afterScreen", &GUIGame::afterScreen)
        .Field("background", &GUIGame::background)
        .Field("paintText", &GUIGame::paintText)
        .Field("paintProgressBar", &GUIGame::paintProgressBar)
        .Field("paintRectTransform", &GUIGame::paintRectTransform)
        .Field("paintIconRectTransform", &GUIGame::paintIconRectTransform)
        .Field("paintLinesRectTransform", &GUIGame::paintLinesRectTransform)
        .Field("healthText", &GUIGame::healthText)
        .Field("healthProgressBar", &GUIGame::healthProgressBar)
        .Field("healthRectTransform", &GUIGame::healthRectTransform)
        .Field("healthIconRectTransform", &GUIGame::healthIconRectTransform)
        .Field("healthIconAnimator", &GUIGame::healthIconAnimator)
        .Field("healthTextAnimator", &GUIGame::healthTextAnimator)
        .Field("fuelSlider", &GUIGame::fuelSlider)
        .Field("fuelSliderContainer", &GUIGame::fuelSliderContainer)
        .Field("fuelIcon", &GUIGame::fuelIcon)
        .Field("toggleSound", &GUIGame::toggleSound)
        .Field("toggleMusic", &GUIGame::toggleMusic)
        .Field("toggleZoomSize", &GUIGame::toggleZoomSize)
        .Field("snapCamera", &GUIGame::snapCamera)
        .Field("uiRewardsGame", &GUIGame::uiRewardsGame)
        .Field("uiScreenLastSave", &GUIGame::uiScreenLastSave)
        .Field("lastSaveScreen", &GUIGame::lastSaveScreen)
        .Field("uiMainBar", &GUIGame::uiMainBar)
        .Field("ui3DCameraTransform", &GUIGame::ui3DCameraTransform)
        .Field("playHudAnimation", &GUIGame::playHudAnimation)
        .Field("canvasGroup", &GUIGame::canvasGroup)
        .Field("buttonsCanvasGroup", &GUIGame::buttonsCanvasGroup)
        .Field("buttonsAnimation", &GUIGame::buttonsAnimation)
        .Field("menuButton", &GUIGame::menuButton)
        .Field("shareText", &GUIGame::shareText)
        .Field("shareButton", &GUIGame::shareButton)
        .Field("shareAnimation", &GUIGame::shareAnimation)
        .Field("rideText", &GUIGame::rideText)
        .Field("infoCoinsText", &GUIGame::infoCoinsText)
        .Field("infoBlueprintsText", &GUIGame::infoBlueprintsText)
        .Field("inGameCoins", &GUIGame::inGameCoins)
        .Field("inGameBlueprints", &GUIGame::inGameBlueprints)
        .Field("animatorInGameCoins", &GUIGame::animatorInGameCoins)
        .Field("animatorInGameBlueprints", &GUIGame::animatorInGameBlueprints)
        .Field("snapshotImage", &GUIGame::snapshotImage)
        .Field("snapshotFlash", &GUIGame::snapshotFlash)
        .Field("uiRewardsMenu", &GUIGame::uiRewardsMenu)
        .Field("carObject", &GUIGame::carObject)
        .Field("carImage", &GUIGame::carImage)
        .Field("carName", &GUIGame::carName)
        .Field("carEngine", &GUIGame::carEngine)
        .Field("carPrice", &GUIGame::carPrice)
        .Field("carRareObject", &GUIGame::carRareObject)
        .Field("carContentUnlocked", &GUIGame::carContentUnlocked)
        .Field("carLightLeft", &GUIGame::carLightLeft)
        .Field("carLightRight", &GUIGame::carLightRight)
        .Field("carScaleAnimation", &GUIGame::carScaleAnimation);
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

namespace {

using SoundType = MusicManager::SoundType;

void SetActive(const engine::Ref<engine::GameObject>& ref, bool value) {
    if (engine::GameObject* go = ref.Get()) {
        go->SetActive(value);
    }
}

void SetText(const engine::Ref<engine::ui::Text>& ref, const std::string& value) {
    if (engine::ui::Text* text = ref.Get()) {
        text->term.clear();
        text->text = value;
    }
}

float Width(engine::ui::RectTransform* rect) {
    if (!rect) {
        return 0.0f;
    }
    const float laidOut = rect->rect().width;
    // Before the first layout (the HUD's start) a stretched rectangle is worked out from its parents.
    return laidOut > 0.0f ? laidOut : std::max(0.0f, rect->CurrentFrame().rect.width);
}

float Width(engine::ui::Graphic* graphic) {
    return graphic ? Width(graphic->gameObject->GetComponent<engine::ui::RectTransform>()) : 0.0f;
}

// The round's follow camera takes messages by name; a round without one simply has none to take.
void TellFollowCamera(std::string_view method, const engine::MessageArg& arg = {}) {
    if (engine::Camera* camera = engine::Camera::main()) {
        camera->gameObject->SendMessage(method, arg);
    }
}

PadController* Pads() {
    return engine::Object::FindObjectOfType<PadController>();
}

} // namespace

void GUIGame::Awake() {
    instance = this;
    RegisterCanvasRoots();
    valueArray.reserve(101);
    percentArray.reserve(101);
    for (int i = 0; i <= 100; ++i) {
        valueArray.push_back(std::to_string(i));
        percentArray.push_back(valueArray.back() + "%");
    }
    GuiManager::SetGui(this);
    if (!uiScreenLastSave.Get() && !lastSaveScreen.empty()) {
        if (engine::GameObject* offer = engine::Object::Instantiate(lastSaveScreen, transform)) {
            offer->name = lastSaveScreen;
            uiScreenLastSave = offer;
        } else {
            engine::Log::Error("GUIGame: the last-save offer {} could not be made; a dry car ends the round",
                               lastSaveScreen);
        }
    }
    if (GameController* controller = GameController::Instance()) {
        controller->SetGuiGame(this);
    }
    if (UiLoader* loader = UiLoader::Instance()) {
        loader->GameLoaded();
    }
    SetAllowInputs(true);
    canSkipRewardingAnimation = false;
    if (engine::ui::Button* button = pauseButton.Get()) {
        button->interactable = false;
    }
}

void GUIGame::RegisterCanvasRoots() {
    // The pad's highlight style reaches the round's screens and the popups over them.
    Controller* focus = Controller::Instance();
    if (!focus) {
        return;
    }
    focus->canvasRootObjects.clear();
    focus->canvasRootObjects.emplace_back(gameObject);
    if (engine::GameObject* popups = engine::GameObject::Find("PopupCanvas")) {
        focus->canvasRootObjects.emplace_back(popups);
    }
    focus->SetOutlineVisibilityAtAllScene(focus->mIsEnabledOutline);
}

void GUIGame::OnDestroy() {
    if (GuiManager::Gui() == this) {
        GuiManager::SetGui(nullptr);
    }
    if (GameController* controller = GameController::Instance();
        controller && controller->GuiGame() == this) {
        controller->SetGuiGame(nullptr);
    }
}

void GUIGame::Start() {
    snapTexture = engine::Image(1024, 1024);
    GoToScreen(GameScreens::screenHud, 0.35f, 0.35f);
    fuelWarningActive = true;
    StartCoroutine("FuelCheckRoutine", FuelCheckRoutine());
    SetPaint(0.0f);
    SetHealth(1.0f, 0);
    SetPaintLines();
    SetActive(background, false);
    SetActive(outOfGasObject, false);
    outOfGasState = false;
    for (auto* group : {canvasGroup.Get(), buttonsCanvasGroup.Get()}) {
        if (group) {
            group->alpha = 0.0f;
        }
    }
    if (engine::GameObject* frame = engine::GameObject::FindWithTag("SnapshotFrame")) {
        snapshotFrameGo = frame;
        frame->SetActive(false);
    }
}

void GUIGame::SetAllowInputs(bool value) {
    mAllowInputs = value;
    UpdateInputs();
}

void GUIGame::UpdateInputs() {
    // Without a raycaster of its own the HUD gates its input through its canvas groups.
    const BuildPreferences* build = BuildPreferences::Instance();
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
    return lastPercent;
}

void GUIGame::GoToScreen(GameScreens targetScreen, float fadeOutTime, float fadeInTime) {
    if (isScreenInTransition) {
        return;
    }
    isScreenInTransition = true;
    currentScreen = targetScreen;
    if (targetScreen == GameScreens::screenHud) {
        if (UiRewards* rewards = uiRewardsGame.Get()) {
            GameSettings* hub = GameSettings::Instance();
            LevelPreferences* levels = hub ? hub->levelPreferences.Get() : nullptr;
            rewards->InitAsGameReward(levels ? levels->SelectedLevelIndex() : 0);
        }
    }
    StartCoroutine("GoToScreenRoutine", GoToScreenRoutine(fadeOutTime, fadeInTime));
}

engine::Routine GUIGame::CrossFadeAlphaCanvasGroup(std::vector<engine::Ref<engine::ui::CanvasGroup>> groups,
                                                   float from, float to, float duration, bool active,
                                                   bool immediate, bool deactivateAtEnd) {
    auto each = [&](auto&& action) {
        for (auto& ref : groups) {
            if (engine::ui::CanvasGroup* group = ref.Get()) {
                action(*group);
            }
        }
    };
    each([&](engine::ui::CanvasGroup& g) { g.alpha = from; });
    if (immediate) {
        each([&](engine::ui::CanvasGroup& g) { g.gameObject->SetActive(active); });
    }
    if (!(duration > 0.0f)) {
        each([&](engine::ui::CanvasGroup& g) { g.alpha = to; });
    } else {
        float t = 0.0f;
        while (t < 1.0f) {
            t += engine::Time::deltaTime / duration;
            const float k = std::clamp(t, 0.0f, 1.0f);
            each([&](engine::ui::CanvasGroup& g) { g.alpha = from + k * (to - from); });
            if (t >= 1.0f) {
                break;
            }
            co_await engine::NextFrame{};
        }
    }
    if (!immediate) {
        each([&](engine::ui::CanvasGroup& g) { g.gameObject->SetActive(active); });
    }
    if (deactivateAtEnd) {
        each([&](engine::ui::CanvasGroup& g) { g.gameObject->SetActive(false); });
    }
}

void GUIGame::SelectForPad(engine::GameObject* go) {
    // Through the focus manager, which remembers it for restoring and keeps touch builds unfocused.
    Controller::SetSelectedObject(go);
}

engine::Routine GUIGame::GoToScreenRoutine(float fadeOutTime, float fadeInTime) {
    SetAllowInputs(false);
    if (UiRewards* rewards = uiRewardsGame.Get()) {
        rewards->HideGameReward();
    }
    if (engine::ui::CanvasGroup* current = currentScreenCanvas.Get()) {
        std::vector<engine::Ref<engine::ui::CanvasGroup>> groups{current};
        if (current == hudScreen.Get()) {
            groups.insert(groups.end(), hudScreenMove.begin(), hudScreenMove.end());
        }
        StartCoroutine(CrossFadeAlphaCanvasGroup(groups, 1.0f, 0.0f, fadeOutTime, false, false, true));
    }
    if (fadeOutTime > 0.0f) {
        co_await engine::WaitForSeconds(fadeOutTime);
    }
    auto fadeIn = [&](engine::ui::CanvasGroup* panel, bool withMove) {
        currentScreenCanvas = panel;
        std::vector<engine::Ref<engine::ui::CanvasGroup>> groups{panel};
        if (withMove) {
            groups.insert(groups.end(), hudScreenMove.begin(), hudScreenMove.end());
        }
        StartCoroutine(CrossFadeAlphaCanvasGroup(groups, 0.0f, 1.0f, fadeInTime, true, true, false));
    };
    switch (currentScreen) {
    case GameScreens::screenHud: {
        if (engine::ui::Text* text = healthText.Get()) {
            text->color = engine::Color(1, 1, 1, 1);
            text->transform->SetLocalScale({1, 1, 1});
        }
        fadeIn(hudScreen.Get(), true);
        if (fadeOutTime > 0.0f) {
            co_await engine::WaitForSeconds(fadeOutTime);
        }
        if (isFinishNowActive) {
            if (engine::Animator* animator = finishNowAnimation.Get()) {
                animator->SetTrigger("Finish");
            }
        }
        SetAllowInputs(true);
        SelectForPad(nullptr);
        isScreenInTransition = false;
        break;
    }
    case GameScreens::screenPause: {
        fadeIn(pauseScreen.Get(), false);
        if (GameSettings* hub = GameSettings::Instance()) {
            if (engine::ui::Toggle* t = toggleSound.Get()) {
                t->SetIsOnWithoutNotify(hub->data.options.sound);
            }
            if (engine::ui::Toggle* t = toggleMusic.Get()) {
                t->SetIsOnWithoutNotify(hub->data.options.music);
            }
            if (engine::ui::Toggle* t = toggleZoomSize.Get()) {
                t->SetIsOnWithoutNotify(hub->data.options.zoomSize);
            }
        }
        if (fadeOutTime > 0.0f) {
            co_await engine::WaitForSeconds(fadeOutTime);
        }
        SetAllowInputs(true);
        SelectForPad(resumeButton.Get() ? resumeButton->gameObject : nullptr);
        isScreenInTransition = false;
        break;
    }
    case GameScreens::screenMeters: {
        SetActive(background, true);
        if (!snapped) {
            RenderSnapshot(0);
        }
        if (engine::Camera* camera = snapCamera.Get(); camera && camera->targetTexture) {
            const engine::Image pixels = camera->targetTexture->ReadPixels();
            if (!pixels.Empty()) {
                snapTexture = pixels;
            }
        }
        co_await engine::WaitForEndOfFrame{};
        if (GameController* controller = GameController::Instance()) {
            controller->EndCleanup();
        }
        fadeIn(metersScreen.Get(), false);
        if (engine::ui::CanvasGroup* panel = metersScreen.Get()) {
            if (auto* meters = panel->gameObject->GetComponent<UiScreenMeters>()) {
                meters->Activate();
            } else {
                // A meters panel without its component leaves the player a way on.
                SetAllowInputs(true);
                engine::Log::Warning(
                    "GameGUI: the meters panel '{}' has no UiScreenMeters; going on to the after screen",
                    panel->gameObject->name);
                isScreenInTransition = false;
                GoToScreen(GameScreens::screenAfter, 0.35f, 0.35f);
                co_return;
            }
        }
        if (fadeOutTime > 0.0f) {
            co_await engine::WaitForSeconds(fadeOutTime);
        }
        isScreenInTransition = false;
        break;
    }
    case GameScreens::screenAfter: {
        SetActive(background, true);
        SetActive(carLightLeft, false);
        SetActive(carLightRight, false);
        UiMainBar* bar = uiMainBar.Get();
        if (bar) {
            bar->SetVisual();
        }
        const BuildPreferences* build = BuildPreferences::Instance();
        if (!build || !build->showSharePhoto) {
            if (engine::ui::Text* text = shareText.Get()) {
                text->gameObject->SetActive(false);
            }
            if (engine::ui::Button* button = shareButton.Get()) {
                button->interactable = false;
            }
        }
        GameSettings* hub = GameSettings::Instance();
        if (hub && hub->data.tutorial.state == TutorialState::GoToGame) {
            hub->data.tutorial.state = TutorialState::GoToMainMenu;
        }
        SetRideText();
        if (bar) {
            bar->UpdateCoins(false, true);
            bar->UpdateBlueprints(false, true);
        }
        GameController* controller = GameController::Instance();
        roundCoins = controller ? controller->CoinsCollected() : 0;
        roundBlueprints = controller ? controller->BlueprintsCollected : 0;
        if (hub) {
            hub->data.coins += roundCoins;
            hub->data.blueprints += roundBlueprints;
        }
        SetActive(inGameCoins, false);
        SetActive(inGameBlueprints, false);
        SetText(infoCoinsText, "+0");
        SetText(infoBlueprintsText, "+0");
        currentScreenCanvas = afterScreen.Get();
        if (bar) {
            bar->UpdateBattery();
        }
        co_await engine::WaitForSeconds(0.25f);
        if (engine::ui::CanvasGroup* panel = afterScreen.Get()) {
            StartCoroutine(CrossFadeAlphaCanvasGroup({panel}, 0.0f, 1.0f, fadeInTime, true, true, false));
        }
        if (hub && hub->levelPreferences.Get()) {
            LevelSettings& level = hub->levelPreferences->CurrentLevel();
            const float percent = RoundPercent();
            if (percent > level.percentCompleted) {
                level.percentCompleted = percent;
            }
            if (UiRewards* rewards = uiRewardsMenu.Get()) {
                rewards->InitAsAfterscreenReward(hub->levelPreferences->SelectedLevelIndex());
            }
        }
        co_await engine::WaitForSeconds(fadeOutTime);
        if (bar) {
            bar->SetVisibility(true);
        }
        if (roundCoins > 0 || roundBlueprints > 0) {
            SetActive(inGameCoins, true);
            SetActive(inGameBlueprints, true);
            StartCoroutine("IE_UpdateBlueprints", IE_UpdateBlueprints(roundBlueprints));
            const engine::Coroutine coins = StartCoroutine("IE_UpdateCoins", IE_UpdateCoins(roundCoins));
            co_await coins;
            co_await engine::WaitForSeconds(0.5f);
            if (bar) {
                bar->UpdateCoins(false, true);
                bar->UpdateBlueprints(false, true);
            }
            co_await engine::WaitForSeconds(0.5f);
        }
        if (engine::ui::CanvasGroup* content = canvasGroup.Get()) {
            content->alpha = 1.0f;
        }
        StartCoroutine("CreateSnapshotRoutine", CreateSnapshotRoutine());
        if (hub) {
            hub->CheckSettingsAfterGame();
        }
        co_await engine::WaitForSeconds(0.5f);
        co_await engine::WaitForSeconds(0.1f);
        if (engine::Animation* animation = shareAnimation.Get()) {
            animation->Play();
        }
        if (UiRewards* rewards = uiRewardsMenu.Get()) {
            const engine::Coroutine fill = rewards->PlayAfterscreenAnimation(true);
            co_await fill;
        }
        if (bar) {
            bar->UpdateCoins(true, true);
            bar->UpdateBlueprints(true, true);
        }
        SetCar();
        if (engine::Animation* animation = buttonsAnimation.Get()) {
            animation->Play();
        } else if (engine::ui::CanvasGroup* buttons = buttonsCanvasGroup.Get()) {
            // Without its entry animation the button row shows at once.
            buttons->alpha = 1.0f;
        }
        canSkipRewardingAnimation = false;
        SetAllowInputs(true);
        SelectForPad(menuButton.Get() ? menuButton->gameObject : nullptr);
        if (hub && hub->carPreferences.Get()) {
            const SL_CarIconNotification& badge = hub->data.carIconNotification;
            const auto& cars = hub->carPreferences->carSettings;
            if (badge.show && badge.hasEnoughtCoins && currentCarIndex >= 0 &&
                currentCarIndex < static_cast<int>(cars.size()) &&
                cars[static_cast<size_t>(currentCarIndex)].showMenuLights) {
                StartCoroutine("CarLightAnimation", CarLightAnimation());
            }
        }
        isScreenInTransition = false;
        break;
    }
    default:
        isScreenInTransition = false;
        break;
    }
}

void GUIGame::Update() {
    if (GameStateManager::gamePaused) {
        if (currentScreen == GameScreens::screenAfter) {
            if (engine::ui::CanvasGroup* buttons = buttonsCanvasGroup.Get();
                buttons && buttons->alpha >= 1.0f) {
                buttons->blocksRaycasts = true;
            }
        }
        return;
    }
    if (engine::ui::RectTransform* slider = fuelSlider.Get()) {
        const float w = Width(fuelSliderContainer.Get());
        slider->anchoredPosition.x += (w * fuelTarget - w / 2.0f - slider->anchoredPosition.x) * 0.15f;
    }
    if (lowFuel && fuelTarget > 0.27f) {
        lowFuel = false;
    } else if (!lowFuel && fuelTarget < 0.27f) {
        lowFuel = true;
    }
    if (currentScreen != GameScreens::screenHud) {
        return;
    }
    if (UiRewards* rewards = uiRewardsGame.Get()) {
        if (rewards->ShouldShowFinishNow()) {
            StartCoroutine("IE_ShowFinishNow", IE_ShowFinishNow());
        }
        rewards->CheckAndNotifyInGame();
    }
    PadController* pads = PadController::IsPadEnabled() ? Pads() : nullptr;
    const bool padPause =
        pads && (pads->isPressed(ControllerButtons::BUTB) || pads->isPressed(ControllerButtons::PAUSE));
    if (!isScreenInTransition && (engine::Input::GetKeyDown(engine::KeyCode::Escape) || padPause)) {
        ExecutePauseButton();
        return;
    }
    if (isFinishNowActive && pads && pads->isPressed(ControllerButtons::BUTA)) {
        ExecuteFinishNow();
    }
}

engine::Routine GUIGame::FuelCheckRoutine() {
    while (true) {
        if (!fuelWarningActive) {
            co_return;
        }
        if (!GameStateManager::gamePaused) {
            if (engine::ui::Image* icon = fuelIcon.Get()) {
                const bool red = icon->color == engine::Color(1, 0, 0, 1);
                if (lowFuel && red) {
                    icon->color = engine::Color(1, 1, 1, 1);
                } else if (lowFuel) {
                    MusicManager::OneShot(SoundType::LowGas);
                    icon->color = engine::Color(1, 0, 0, 1);
                } else {
                    icon->color = engine::Color(1, 1, 1, 1);
                }
            }
        }
        co_await engine::WaitForSeconds(1.0f);
    }
}

void GUIGame::StopFuelWarningCheck() {
    fuelWarningActive = false;
}

void GUIGame::StartFuelWarningCheck() {
    fuelWarningActive = true;
    StartCoroutine("FuelCheckRoutine", FuelCheckRoutine());
}

engine::Routine GUIGame::IE_ShowFinishNow() {
    SetActive(finishNowObject, true);
    if (engine::Animator* animator = finishNowAnimation.Get()) {
        animator->gameObject->SetActive(true);
    }
    isFinishNowActive = true;
    co_await engine::WaitForSeconds(2.0f);
    if (engine::Animator* animator = finishNowAnimation.Get()) {
        animator->SetTrigger("Show");
    }
}

void GUIGame::ExecuteFinishNow() {
    if (GameController* controller = GameController::Instance()) {
        controller->SetGameOver(false);
    }
}

void GUIGame::ExecutePauseButton() {
    if (GameStateManager::gamePaused) {
        return;
    }
    MusicManager::OneShot(SoundType::Click);
    if (GameController* controller = GameController::Instance()) {
        controller->PauseGame();
    } else {
        GameStateManager::gamePaused = true;
    }
    GoToScreen(GameScreens::screenPause, 0.0f, 0.0f);
}

void GUIGame::ExecuteResumeButton() {
    // Only the pause screen resumes; the same button pressed on a later screen changes nothing.
    if (currentScreen != GameScreens::screenPause) {
        return;
    }
    MusicManager::OneShot(SoundType::Click);
    if (GameController* controller = GameController::Instance()) {
        controller->ResumeGame();
    } else {
        GameStateManager::gamePaused = false;
    }
    GoToScreen(GameScreens::screenHud, 0.0f, 0.0f);
}

void GUIGame::ExecuteQuitButton() {
    if (currentScreen != GameScreens::screenPause) {
        return;
    }
    MusicManager::OneShot(SoundType::Click);
    if (GameController* controller = GameController::Instance()) {
        controller->ResumeGame();
        controller->SetGameOver(true);
    }
}

void GUIGame::OptionsOnToggleValueChangedSound() {
    GameSettings* hub = GameSettings::Instance();
    engine::ui::Toggle* toggle = toggleSound.Get();
    if (hub && toggle) {
        hub->data.options.sound = toggle->isOn;
        hub->PushAudioOptions();
        if (MusicManager* music = MusicManager::Instance()) {
            music->MusicUpdate();
        }
    }
}

void GUIGame::OptionsOnToggleValueChangedMusic() {
    GameSettings* hub = GameSettings::Instance();
    engine::ui::Toggle* toggle = toggleMusic.Get();
    if (hub && toggle) {
        hub->data.options.music = toggle->isOn;
        hub->PushAudioOptions();
        if (MusicManager* music = MusicManager::Instance()) {
            music->MusicUpdate();
        }
    }
}

void GUIGame::OptionsOnToggleValueChangedZoomSize() {
    GameSettings* hub = GameSettings::Instance();
    engine::ui::Toggle* toggle = toggleZoomSize.Get();
    if (hub && toggle) {
        hub->data.options.zoomSize = toggle->isOn;
        TellFollowCamera("SetOptionsZoom", static_cast<bool>(hub->data.options.zoomSize));
    }
}

void GUIGame::StartGame() {
    if (engine::ui::Button* button = pauseButton.Get()) {
        button->interactable = true;
    }
    for (auto& ref : playHudAnimation) {
        if (engine::GameObject* go = ref.Get()) {
            go->SetActive(true);
            if (auto* animation = go->GetComponent<engine::Animation>()) {
                animation->Play();
            }
        }
    }
}

void GUIGame::HideTapToRide() {
    SetActive(tapToRideObject, false);
}

void GUIGame::ActivateAfterscreen(bool fromPause) {
    if (!isScreenInTransition) {
        GoToScreen(GameScreens::screenMeters, fromPause ? 0.0f : 0.35f, 0.35f);
        return;
    }
    // A round that ends while a switch still runs would otherwise stay paused with no screen to leave by.
    StartCoroutine("IE_ActivateAfterscreen", IE_ActivateAfterscreen(fromPause));
}

engine::Routine GUIGame::IE_ActivateAfterscreen(bool fromPause) {
    co_await engine::WaitWhile([this] { return isScreenInTransition; });
    GoToScreen(GameScreens::screenMeters, fromPause ? 0.0f : 0.35f, 0.35f);
}

void GUIGame::SetFuel(float percent, int) {
    fuelTarget = percent;
}

void GUIGame::SetHealth(float percent, int) {
    const float d = std::fabs(percent - 1.0f);
    if (engine::ui::Image* bar = healthProgressBar.Get()) {
        bar->fillAmount = d;
    }
    // Seven significant digits first, so a damage of 0.29 reads 29 and not 28.
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.7g", static_cast<double>(d) * 100.0);
    const int p = static_cast<int>(std::strtod(digits, nullptr));
    SetText(healthText, PercentText(p));
    if (engine::ui::RectTransform* icon = healthIconRectTransform.Get()) {
        const float w = Width(healthRectTransform.Get());
        const engine::Vector3 at = icon->transform->localPosition();
        icon->transform->SetLocalPosition({std::clamp(d, 0.1f, 0.9f) * w, at.y, 0.0f});
    }
    if (d != 0.0f) {
        PlayHealthAnimation();
    }
}

void GUIGame::PlayHealthAnimation() {
    if (engine::Animator* icon = healthIconAnimator.Get()) {
        icon->SetTrigger(engine::Random::Range(0, 2) == 0 ? "Animation1" : "Animation2");
    }
    if (engine::Animator* text = healthTextAnimator.Get()) {
        text->SetTrigger("Start");
    }
}

void GUIGame::UpdatePaint(float percent) {
    if (percent != lastPercent) {
        SetPaint(percent);
        lastPercent = percent;
    }
    if (GameController* controller = GameController::Instance()) {
        controller->CheckGameOver(percent);
    }
}

void GUIGame::SetPaint(float percent) {
    SetText(paintText, PercentText(static_cast<int>(std::floor(percent))));
    if (engine::ui::Image* bar = paintProgressBar.Get()) {
        bar->fillAmount = percent / 100.0f;
    }
    if (engine::ui::RectTransform* icon = paintIconRectTransform.Get()) {
        icon->anchoredPosition.x = std::clamp(percent / 100.0f, 0.1f, 0.9f) * Width(paintRectTransform.Get());
    }
}

void GUIGame::SetPaintLines() {
    GameSettings* hub = GameSettings::Instance();
    engine::ui::RectTransform* lines = paintLinesRectTransform.Get();
    if (!hub || !hub->levelPreferences.Get() || !lines) {
        return;
    }
    const LevelSettings& level = hub->levelPreferences->CurrentLevel();
    const float w = Width(paintProgressBar.Get());
    for (int i = 0; i < static_cast<int>(level.rewards.size()); ++i) {
        engine::Transform* line = lines->transform->GetChild(i);
        if (!line) {
            engine::Log::Warning("GameGUI: the paint gauge has no goal line {} under '{}'", i,
                                 lines->gameObject->name);
            continue;
        }
        const RewardStruct& goal = level.rewards[static_cast<size_t>(i)];
        if (goal.isRewarded) {
            line->gameObject->SetActive(false);
        } else if (auto* rect = line->GetComponent<engine::ui::RectTransform>()) {
            rect->anchoredPosition.x = w * goal.unlockPercent / 100.0f;
        }
    }
}

void GUIGame::RenderSnapshot(int priority) {
    if (snapped && priority < snappedPriority) {
        return;
    }
    snappedPriority = priority;
    snapped = true;
    TellFollowCamera("SetAbsolutePos");
    SetActive(snapshotFrameGo, true);
    engine::Camera* main = engine::Camera::main();
    if (engine::Camera* camera = snapCamera.Get(); camera && main && camera != main) {
        camera->transform->SetParent(main->transform, false);
        camera->transform->SetLocalPosition({0, 0, 0});
        camera->transform->SetLocalRotation(engine::Quaternion::identity);
        camera->orthographicSize = main->orthographicSize - 10.0f;
        camera->Render();
    }
    SetActive(snapshotFrameGo, false);
    TellFollowCamera("ResetAbsolutePos");
}

void GUIGame::UpdateBattery() {
    if (UiMainBar* bar = uiMainBar.Get()) {
        bar->UpdateBattery();
    }
}

void GUIGame::UpdateWallet() {
    if (UiMainBar* bar = uiMainBar.Get()) {
        bar->UpdateCoins(false, false);
        bar->UpdateBlueprints(false, false);
    }
}

bool GUIGame::OutOfGasActive() {
    engine::GameObject* go = outOfGasObject.Get();
    return go ? go->activeSelf() : outOfGasState;
}

void GUIGame::SetOutOfGasState(bool setActive) {
    outOfGasState = setActive;
    SetActive(outOfGasObject, setActive);
}

bool GUIGame::LastSaveIsShowing() {
    engine::GameObject* offer = uiScreenLastSave.Get();
    const UiScreenLastSave* screen = offer ? offer->GetComponent<UiScreenLastSave>() : nullptr;
    return screen && screen->isShowing;
}

bool GUIGame::ShowLastSave() {
    engine::GameObject* offer = uiScreenLastSave.Get();
    UiScreenLastSave* screen = offer ? offer->GetComponent<UiScreenLastSave>() : nullptr;
    if (!screen) {
        return false;
    }
    screen->Show();
    return true;
}

} // namespace quillory
