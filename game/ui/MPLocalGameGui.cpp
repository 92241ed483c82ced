/*
 * Runs the display of a team match played by several people on one device. Awake registers the GUI
 * and Start hides the per-player pieces, which InitHealthAndFuel and InitKeyboardTutorial then
 * show for those taking part. While the keyboard tutorial is up, Update does little more than wait
 * for ExecuteTapToRide, which reports the players ready. Pause requests from keys, pad, events and
 * the application meet in ExecutePauseButton, and GoToScreen swaps the pause and HUD canvas groups
 * in a coroutine, one change at a time. A player's input index selects the entry in the per-player
 * lists.
 */
#include "game/ui/MPLocalGameGui.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "game/audio/MusicManager.h"
#include "game/car/CarCamera.h"
#include "game/core/GameStateManager.h"
#include "game/modes/LocalMultiplayerController.h"
#include "game/modes/LocalPlayer.h"
#include "game/online/MultiplayerData.h"
#include "game/settings/GameSettings.h"
#include "game/settings/LocalMultiplayerSettings.h"
#include "game/ui/Controller.h"
#include "game/ui/OverscanCamera.h"
#include "game/ui/PadController.h"
#include "game/ui/game/HudScreenFades.h"
#include "game/ui/game/UiRevivePanel.h"
#include "game/utility/FollowTransform.h"
#include "game/utility/LocalControlsSwitcher.h"
#include "game/utility/PlayAnimation.h"

#include <algorithm>
#include <cmath>

namespace quillory {

ENGINE_COMPONENT(MPLocalGameGui);

namespace {

using SoundType = MusicManager::SoundType;

// An index outside the list and an unassigned entry both give null, so callers need a single test.
// In a list of four, -1 and 4 give null just as an empty slot does.
template <typename T> T* At(const std::vector<engine::Ref<T>>& list, int index) {
    if (index < 0 || index >= static_cast<int>(list.size())) {
        return nullptr;
    }
    return list[static_cast<size_t>(index)].Get();
}

// Accepts null so that a result of At can be passed in directly.
void SetActive(engine::GameObject* go, bool value) {
    if (go) {
        go->SetActive(value);
    }
}

void SetActive(const engine::Ref<engine::GameObject>& ref, bool value) {
    SetActive(ref.Get(), value);
}

void Tint(engine::ui::Text* text, engine::Color color) {
    if (text) {
        text->color = color;
    }
}

float Width(const engine::Ref<engine::ui::RectTransform>& ref) {
    const engine::ui::RectTransform* rt = ref.Get();
    return rt ? rt->rect().width : 0.0f;
}

} // namespace

void MPLocalGameGui::Describe(engine::FieldList<MPLocalGameGui>& f) {
    f.Field("keyboardTutorial", &MPLocalGameGui::keyboardTutorial)
        .Field("keyboardTutorialPressToPlay", &MPLocalGameGui::keyboardTutorialPressToPlay)
        .Field("keyboardPlayers", &MPLocalGameGui::keyboardPlayers)
        .Field("keyboardPlayerTexts", &MPLocalGameGui::keyboardPlayerTexts)
        .Field("keyboardPlayerTexts2", &MPLocalGameGui::keyboardPlayerTexts2)
        .Field("keyboardPlayerTexts3", &MPLocalGameGui::keyboardPlayerTexts3)
        .Field("touchPlayers", &MPLocalGameGui::touchPlayers)
        .Field("controlsSwitcherGO", &MPLocalGameGui::controlsSwitcherGO)
        .Field("touchControlsSwitcher", &MPLocalGameGui::touchControlsSwitcher)
        .Field("controlsSet1ButtonImage", &MPLocalGameGui::controlsSet1ButtonImage)
        .Field("controlsSet2ButtonImage", &MPLocalGameGui::controlsSet2ButtonImage)
        .Field("controlsButtonEnabledColor", &MPLocalGameGui::controlsButtonEnabledColor)
        .Field("controlsButtonDisabledColor", &MPLocalGameGui::controlsButtonDisabledColor)
        .Field("ui3DCameraTransform", &MPLocalGameGui::ui3DCameraTransform)
        .Part(&MPLocalGameGui::clock)
        .Field("playHudAnimation", &MPLocalGameGui::playHudAnimation)
        .Field("uiRevivePanel", &MPLocalGameGui::uiRevivePanel)
        .Part(&MPLocalGameGui::photo)
        .Field("timeIsUpObject", &MPLocalGameGui::timeIsUpObject)
        .Field("hudScreen", &MPLocalGameGui::hudScreen)
        .Field("hudScreenMove", &MPLocalGameGui::hudScreenMove)
        .Field("pauseScreen", &MPLocalGameGui::pauseScreen)
        .Field("toggleSound", &MPLocalGameGui::toggleSound)
        .Field("toggleMusic", &MPLocalGameGui::toggleMusic)
        .Field("resumeButton", &MPLocalGameGui::resumeButton)
        .Field("fuelSliders", &MPLocalGameGui::fuelSliders)
        .Field("fuelSliderContainer", &MPLocalGameGui::fuelSliderContainer)
        .Part(&MPLocalGameGui::fuel)
        .Field("healthIndicatorRects", &MPLocalGameGui::healthIndicatorRects)
        .Field("healthIndicatorImages", &MPLocalGameGui::healthIndicatorImages)
        .Field("healthRectTransform", &MPLocalGameGui::healthRectTransform)
        .Field("healthIconRectTransform", &MPLocalGameGui::healthIconRectTransform)
        .Field("healthIconAnimator", &MPLocalGameGui::healthIconAnimator)
        .Part(&MPLocalGameGui::paint)
        .Field("nicknamesGO", &MPLocalGameGui::nicknamesGO)
        .Field("nicknamesTransform", &MPLocalGameGui::nicknamesTransform)
        .Field("offsetNicknameModifier", &MPLocalGameGui::offsetNicknameModifier);
    f.Method("ExecuteTapToRide", &MPLocalGameGui::ExecuteTapToRide)
        .Method("ExecutePauseButton", &MPLocalGameGui::ExecutePauseButton)
        .Method("ExecuteResumeButton", &MPLocalGameGui::ExecuteResumeButton)
        .Method("TmpQuitGame", &MPLocalGameGui::TmpQuitGame)
        .Method("OptionsOnToggleValueChangedSound", &MPLocalGameGui::OptionsOnToggleValueChangedSound)
        .Method("OptionsOnToggleValueChangedMusic", &MPLocalGameGui::OptionsOnToggleValueChangedMusic)
        .Method("OnChooseControlsSet1", &MPLocalGameGui::OnChooseControlsSet1)
        .Method("OnChooseControlsSet2", &MPLocalGameGui::OnChooseControlsSet2)
        .Method("OnPlayerSteerLeft", &MPLocalGameGui::OnPlayerSteerLeft)
        .Method("OnPlayerSteerRight", &MPLocalGameGui::OnPlayerSteerRight)
        .Method("OnPlayerSteerUp", &MPLocalGameGui::OnPlayerSteerUp);
}

LocalMultiplayerController* MPLocalGameGui::Match() const {
    return LocalMultiplayerController::Instance();
}

void MPLocalGameGui::Awake() {
    instance = this;
    GuiManager::SetGui(this);
}

void MPLocalGameGui::OnEnable() {
    // Both listeners capture this, so their handles are kept and OnDisable removes them. A
    // listener left behind would be called on an object that is disabled or already destroyed.
    pauseMessageListener =
        LocalPlayer::OnPauseMessage.Add([this](LocalPlayer& player) { OnPauseMessage(player); });
    pauseWantedListener = LocalMultiplayerController::OnPauseWanted.Add([this] { ExecutePauseButton(); });
}

void MPLocalGameGui::OnDisable() {
    LocalPlayer::OnPauseMessage.Remove(pauseMessageListener);
    LocalMultiplayerController::OnPauseWanted.Remove(pauseWantedListener);
    // The spent handles are overwritten; the next OnEnable stores new ones.
    pauseMessageListener = -1;
    pauseWantedListener = -1;
}

void MPLocalGameGui::OnDestroy() {
    // Clears the registration only if it is still this object's, so a GUI that registered later
    // keeps its place.
    if (GuiManager::Gui() == this) {
        GuiManager::SetGui(nullptr);
    }
}

void MPLocalGameGui::OnPauseMessage(LocalPlayer& player) {
    (void)player;
    ExecutePauseButton();
}

void MPLocalGameGui::Start() {
    photo.Start();
    OverscanCamera::FitMainCamera();
    if (LocalMultiplayerController* match = Match()) {
        match->SetGUIInitialized(true);
    } else {
        engine::Log::Error("MPLocalGameGUI: no team match (LocalMultiplayerController) to report to");
    }
    StartFuelWarningCheck();
    SetHealth(1.0f, 0);
    SetPaint(50.0f);
    // The markers, sliders and touch groups begin hidden, and the Init methods show those of the
    // players taking part. Start therefore has to run before them, or it would hide what they have
    // just shown.
    for (const auto& image : healthIndicatorImages) {
        if (engine::ui::Image* i = image.Get()) {
            i->enabled = false;
        }
    }
    for (const auto& slider : fuelSliders) {
        if (engine::ui::RectTransform* rt = slider.Get()) {
            rt->gameObject->SetActive(false);
        }
    }
    for (const auto& group : touchPlayers) {
        SetActive(group, false);
    }
    // The first tag's scale serves as the resting scale of them all. It has to be read before
    // SetNicknamesDynamicScaleOffset changes it, since that method builds its goal from it.
    if (engine::Transform* first = nicknamesTransform.empty() ? nullptr : nicknamesTransform.front().Get()) {
        originalNicknameScale = first->localScale();
    }
}

void MPLocalGameGui::Update() {
    // Also under the tutorial, which dims the HUD but leaves it in view.
    paint.Refresh(numbers);
    if (showingKeyboardTutorial) {
        // The keyboard's way to the tutorial's "press to play"; taps and clicks go through its button.
        if (keyboardTutorialPressEnabled && (engine::Input::GetKeyDown(engine::KeyCode::Return) ||
                                             engine::Input::GetKeyDown(engine::KeyCode::Space))) {
            ExecuteTapToRide();
        }
        // The rest of the frame is skipped under the tutorial: neither Escape nor the pad pauses,
        // the 3D camera is not attached yet and new team shares wait.
        return;
    }
    LocalMultiplayerController* match = Match();
    // Repeated each frame until the main camera and the 3D interface camera both exist. The flag
    // then ends it, which also keeps a second CameraCopySize from being added to the same object.
    if (!isUi3DCameraParented) {
        engine::Camera* main = engine::Camera::main();
        engine::Transform* ui3D = ui3DCameraTransform.Get();
        if (main && ui3D) {
            ui3D->SetParent(main->transform, false);
            ui3D->SetLocalPosition({0, 0, 0});
            ui3D->SetLocalRotation(engine::Quaternion::identity);
            auto* copy = ui3D->gameObject->AddComponent<CameraCopySize>();
            copy->myCamera = ui3D->gameObject->GetComponent<engine::Camera>();
            copy->referenceCamera = main;
            isUi3DCameraParented = true;
        }
    }
    // The bar is drawn from team 1's side for everybody, since both teams look at the same screen:
    // at 60 to 40 it gets 60. The cached copies make this run only when a share has changed.
    if (match && (match->Team1Percent() != team1Percent || match->Team2Percent() != team2Percent)) {
        team1Percent = match->Team1Percent();
        team2Percent = match->Team2Percent();
        SetPaint(team1Percent);
    }
    bool padPause = false;
    if (Controller::IsEnabled()) {
        // The scene is searched on each frame, but only in gamepad mode; without a pad object only
        // Escape is left to pause from here.
        if (PadController* pads = engine::Object::FindObjectOfType<PadController>()) {
            padPause = pads->isPressed(ControllerButtons::BUTB);
        }
    }
    if (engine::Input::GetKeyDown(engine::KeyCode::Escape) || padPause) {
        ExecutePauseButton();
    }
}

void MPLocalGameGui::LateUpdate() {
    // Mirroring waits for LateUpdate so that changes made to the clock during this frame's Update
    // are already in place.
    clock.MirrorShadow();
}

void MPLocalGameGui::OnApplicationPause(bool paused) {
    // Only going to the background asks for a pause. Coming back changes nothing here, so the
    // pause screen stays until the players resume.
    if (paused) {
        ExecutePauseButton();
    }
}

// ---- IGameGui ----

void MPLocalGameGui::SetFuel(float percent, int playerID) {
    engine::ui::RectTransform* slider = At(fuelSliders, playerID);
    // A player without a slider is ignored altogether, the fuel warning included. The finite check
    // matters because the slider is eased from its last position, and a NaN would never leave it.
    if (!slider || !std::isfinite(percent)) {
        return;
    }
    const float w = Width(fuelSliderContainer);
    // The slider travels from minus half the container's width to plus half. With a width of 120,
    // a level of 0.25 aims at 30 - 60 = -30, and each call covers 15 percent of the gap, so the
    // first step from 0 lands at -4.5.
    const float target = w * percent - w / 2.0f;
    slider->anchoredPosition.x += (target - slider->anchoredPosition.x) * 0.15f;
    // One warning serves all players; each call hands it the level of the player it was made for.
    fuel.Report(percent);
}

void MPLocalGameGui::SetHealth(float percent, int playerID) {
    if (!std::isfinite(percent)) {
        return;
    }
    // Health from 1 down to 0 becomes damage from 0 up to 1: at 0.4 the player's marker stands at
    // 0.6 of HEALTH_MARKER_TRAVEL.
    const float d = std::fabs(percent - 1.0f);
    if (engine::ui::RectTransform* marker = At(healthIndicatorRects, playerID)) {
        marker->anchoredPosition.x = d * HEALTH_MARKER_TRAVEL;
    } else {
        // A player without a marker leaves the shared icon and the animation alone as well.
        return;
    }
    const float c = std::clamp(d, 0.1f, 0.9f);
    const float w = Width(healthRectTransform);
    if (engine::ui::RectTransform* icon = healthIconRectTransform.Get()) {
        const engine::Vector3 at = icon->transform->localPosition();
        // The players share this icon and it only moves right here, so it stands at the greatest
        // damage reported so far. With a width of 297, damage of 0.5 puts it at 0.5 * 300 = 150;
        // another player's 0.2 would mean 60 and leaves it where it is. InitHealthAndFuel brings
        // it back.
        if (at.x < c * (w + 3.0f)) {
            icon->transform->SetLocalPosition({c * (w + 3.0f), at.y, 0.0f});
        }
    }
    if (d != 0.0f && d < 100.0f) {
        PlayHealthAnimation();
    }
}

void MPLocalGameGui::PlayHealthAnimation() {
    if (engine::Animator* animator = healthIconAnimator.Get()) {
        animator->SetTrigger(engine::Random::Range(1, 3) == 1 ? "Animation1" : "Animation2");
    }
}

void MPLocalGameGui::RenderSnapshot(int priority) {
    (void)priority;
    photo.Render();
}

void MPLocalGameGui::StartGame() {
    for (const auto& ref : playHudAnimation) {
        if (PlayAnimation* play = ref.Get()) {
            play->enabled = true;
        }
    }
}

void MPLocalGameGui::StartFuelWarningCheck() {
    fuel.fuelWarningActive = true;
    StartCoroutine("FuelWarning", fuel.Loop());
}

void MPLocalGameGui::StopFuelWarningCheck() {
    // Lowers the flag only; the coroutine started by StartFuelWarningCheck is not stopped here.
    fuel.fuelWarningActive = false;
}

void MPLocalGameGui::SetPaint(float percent) {
    paint.SetPaint(percent, numbers);
}

// ---- The match's side ----

void MPLocalGameGui::InitHealthAndFuel() {
    if (const LocalMultiplayerSettings* settings = LocalMultiplayerSettings::Instance()) {
        for (const auto& ref : settings->LocalPlayers()) {
            const LocalPlayer* player = ref.Get();
            // Players without a car are passed over and their pieces stay hidden, so this has to
            // be called once the cars exist.
            if (!player || !player->CarScript()) {
                continue;
            }
            // SetFuel and SetHealth look up these same lists by playerID, so that number must
            // equal this index for a player's colour and values to meet on one marker.
            const int i = player->PlayerIndex();
            if (engine::ui::Image* marker = At(healthIndicatorImages, i)) {
                marker->enabled = true;
                marker->color = player->PlayerColor();
            } else {
                engine::Log::Warning("MPLocalGameGUI: no health marker for input index {}", i);
            }
            if (engine::ui::RectTransform* slider = At(fuelSliders, i)) {
                if (auto* image = slider->gameObject->GetComponent<engine::ui::Image>()) {
                    image->color = player->PlayerColor();
                }
                slider->gameObject->SetActive(true);
            }
        }
    }
    if (engine::ui::RectTransform* icon = healthIconRectTransform.Get()) {
        const engine::Vector3 at = icon->transform->localPosition();
        // Returns the icon to the left end. SetHealth never moves it left, so without this it
        // would keep the position of earlier damage.
        icon->transform->SetLocalPosition({0.1f * Width(healthRectTransform), at.y, 0.0f});
    }
}

void MPLocalGameGui::InitKeyboardTutorial() {
    playerCount = 0;
    if (const MultiplayerData* data = MultiplayerData::Instance()) {
        for (const MultiplayerData::PlayerInfo& p : data->players) {
            // Entries with a negative index are passed over without a message and are not counted.
            if (p.playerID < 0) {
                continue;
            }
            if (p.playerID >= MAX_PLAYERS) {
                engine::Log::Warning("MPLocalGameGUI: input index {} is outside 0..3; no controls for it",
                                     p.playerID);
                continue;
            }
            SetActive(At(touchPlayers, p.playerID), true);
            SetActive(At(keyboardPlayers, p.playerID), true);
            Tint(At(keyboardPlayerTexts, p.playerID), p.color);
            Tint(At(keyboardPlayerTexts2, p.playerID), p.color);
            Tint(At(keyboardPlayerTexts3, p.playerID), p.color);
            SetActive(At(touchPlayers, playerCount), true);
            // Counts the accepted players only. The value is kept because it decides which control
            // sets are offered, here and in OnChooseControlsSet2.
            ++playerCount;
        }
    }
    SetActive(controlsSwitcherGO, true);
    const GameSettings* hub = GameSettings::Instance();
    // Without a settings object the first set is taken as the saved one.
    const int saved = hub ? hub->data.optionsLocalControlsSet : 0;
    if (LocalControlsSwitcher* switcher = touchControlsSwitcher.Get()) {
        // The saved set is applied for up to two players; with three or more the switcher begins
        // at set 0.
        switcher->SwitchSet(playerCount <= 2 ? saved : 0);
    }
    if (engine::ui::Image* b1 = controlsSet1ButtonImage.Get()) {
        b1->color = saved == 0 ? controlsButtonEnabledColor : controlsButtonDisabledColor;
    }
    if (engine::ui::Image* b2 = controlsSet2ButtonImage.Get()) {
        b2->color = saved == 1 ? controlsButtonEnabledColor : controlsButtonDisabledColor;
    }
}

void MPLocalGameGui::ShowKeyboardTutorial() {
    showingKeyboardTutorial = true;
    SetActive(keyboardTutorial, true);
    // Presses are refused until this routine has waited two seconds, so the tutorial cannot be
    // dismissed the moment it appears. The prompt shows up together with the permission to press.
    StartCoroutine("DelayedKeyboardPress", DelayedKeyboardPress());
}

engine::Routine MPLocalGameGui::DelayedKeyboardPress() {
    co_await engine::WaitForSeconds(2.0f);
    keyboardTutorialPressEnabled = true;
    SetActive(keyboardTutorialPressToPlay, true);
}

void MPLocalGameGui::ExecuteTapToRide() {
    // Keys and the on-screen button both arrive here. The first accepted press lowers
    // showingKeyboardTutorial, so a second one in the same moment returns here and the match is
    // told only once.
    if (!keyboardTutorialPressEnabled || !showingKeyboardTutorial) {
        return;
    }
    SetActive(keyboardTutorial, false);
    // From the next frame on Update runs in full again, including the pause keys.
    showingKeyboardTutorial = false;
    if (LocalMultiplayerController* match = Match()) {
        match->SetLocalPlayerReady();
    }
}

void MPLocalGameGui::SetSetButtons(bool firstChosen) {
    if (engine::ui::Image* b1 = controlsSet1ButtonImage.Get()) {
        b1->color = firstChosen ? controlsButtonEnabledColor : controlsButtonDisabledColor;
    }
    if (engine::ui::Image* b2 = controlsSet2ButtonImage.Get()) {
        b2->color = firstChosen ? controlsButtonDisabledColor : controlsButtonEnabledColor;
    }
}

void MPLocalGameGui::OnChooseControlsSet1() {
    MusicManager::OneShot(SoundType::Click);
    if (LocalControlsSwitcher* switcher = touchControlsSwitcher.Get()) {
        switcher->SwitchSet(0);
    }
    SetSetButtons(true);
}

void MPLocalGameGui::OnChooseControlsSet2() {
    MusicManager::OneShot(SoundType::Click);
    if (LocalControlsSwitcher* switcher = touchControlsSwitcher.Get()) {
        // The second button stands for set 1 with up to two players and for set 2 from three on.
        // It relies on the count made by InitKeyboardTutorial, which has to run first.
        switcher->SwitchSet(playerCount < 3 ? 1 : 2);
    }
    SetSetButtons(false);
}

void MPLocalGameGui::OnPlayerSteerLeft(int playerID) {
    // Steering is dropped while no match exists; the same goes for the two methods below.
    if (LocalMultiplayerController* match = Match()) {
        match->OnPlayerSteerLeft(playerID);
    }
}

void MPLocalGameGui::OnPlayerSteerRight(int playerID) {
    if (LocalMultiplayerController* match = Match()) {
        match->OnPlayerSteerRight(playerID);
    }
}

void MPLocalGameGui::OnPlayerSteerUp(int playerID) {
    if (LocalMultiplayerController* match = Match()) {
        match->OnPlayerSteerUp(playerID);
    }
}

void MPLocalGameGui::ActualizeGameTimerText(int time) {
    clock.Show(time, numbers);
}

engine::ui::Text* MPLocalGameGui::CountdownText() {
    return clock.countdownText.Get();
}

void MPLocalGameGui::ShowTimeIsUp(bool shown) {
    SetActive(timeIsUpObject, shown);
}

void MPLocalGameGui::HideRevivePanel() {
    if (UiRevivePanel* panel = uiRevivePanel.Get()) {
        panel->Hide(true);
        panel->Hide(false);
    }
}

// ---- Name tags ----

engine::GameObject* MPLocalGameGui::SetNickname(engine::Transform* target, const std::string& name,
                                                float height) {
    if (!target) {
        return nullptr;
    }
    FollowTransform* tag = nullptr;
    for (const auto& ref : nicknamesGO) {
        FollowTransform* follow = ref.Get();
        // A tag is free while it follows nothing, and giving it a target further down is what
        // claims it.
        if (follow && !follow->target.Get()) {
            tag = follow;
            break;
        }
    }
    // Leaves before the helper object is created, so a call that finds no free tag adds nothing to
    // the car.
    if (!tag) {
        return nullptr;
    }
    // The tag is not parented to the car. It follows this empty helper, which rides on the car and
    // carries the height offset, so the tag keeps its own place in the hierarchy.
    engine::GameObject* nick = engine::GameObject::Create("NickTarget");
    nick->transform->SetParent(target, false);
    // The two constants add up to a lift of 1.8: a height of 1.5 gives 3.3.
    nick->transform->SetLocalPosition({0.0f, (height + 2.8f) - 1.0f, 0.0f});
    tag->target = nick->transform;
    // Straight to the car: the tag does not fly in from wherever the scene put it.
    tag->transform->SetPosition(nick->transform->position());
    tag->gameObject->SetActive(true);
    for (engine::ui::Text* text : tag->gameObject->GetComponentsInChildren<engine::ui::Text>(true)) {
        text->term.clear();
        text->text = name;
    }
    return tag->gameObject;
}

void MPLocalGameGui::SetNicknamesDynamicScaleOffset(float offset) {
    // Each scale is eased from the current one, so a NaN let in once would remain in every tag.
    if (!std::isfinite(offset)) {
        return;
    }
    // The goal always starts from the resting scale, so repeated calls do not pile up and an
    // offset of 0 leads back to it. With a resting scale of 1, a modifier of 0.5 and an offset of
    // 2 the goal is 2, and covering a quarter of the gap per call gives 1.25, then 1.4375.
    const engine::Vector3 goal = originalNicknameScale + offsetNicknameModifier * offset;
    for (const auto& ref : nicknamesTransform) {
        if (engine::Transform* t = ref.Get()) {
            const engine::Vector3 s = t->localScale();
            t->SetLocalScale(s + (goal - s) * 0.25f);
        }
    }
}

// ---- Pause screen ----

void MPLocalGameGui::ExecutePauseButton() {
    // Only a round that is running and not yet paused can be paused. This lets all sources call in
    // freely, and it means that Escape on the pause screen does not resume.
    if (!GameStateManager::gameStarted || GameStateManager::gamePaused) {
        return;
    }
    MusicManager::OneShot(SoundType::Click);
    if (LocalMultiplayerController* match = Match()) {
        match->PauseGame();
    }
    // With both times at zero GoToScreenRoutine reaches none of its waits, so the change of screen
    // does not depend on time passing while the game is paused.
    GoToScreen(GameScreens::screenPause, 0.0f, 0.0f);
}

void MPLocalGameGui::ExecuteResumeButton() {
    MusicManager::OneShot(SoundType::Click);
    if (LocalMultiplayerController* match = Match()) {
        match->ResumeGame();
    }
    GoToScreen(GameScreens::screenHud, 0.0f, 0.0f);
}

void MPLocalGameGui::TmpQuitGame() {
    // Hides the pause screen directly instead of through GoToScreen, so quitting works even while
    // a screen change is under way.
    if (engine::ui::CanvasGroup* pause = pauseScreen.Get()) {
        pause->alpha = 0.0f;
    }
    if (LocalMultiplayerController* match = Match()) {
        match->StopGame(false);
    }
}

void MPLocalGameGui::OptionsOnToggleValueChangedSound() {
    ApplyAudioToggle(AudioOption::Sound, toggleSound.Get());
}

void MPLocalGameGui::OptionsOnToggleValueChangedMusic() {
    ApplyAudioToggle(AudioOption::Music, toggleMusic.Get());
}

void MPLocalGameGui::GoToScreen(GameScreens targetScreen, float fadeOutTime, float fadeInTime) {
    // A request made during a change is dropped, not queued.
    if (isScreenInTransition) {
        return;
    }
    isScreenInTransition = true;
    // Set before the coroutine starts, because the routine reads its destination from this field
    // and takes no screen argument.
    currentScreen = targetScreen;
    StartCoroutine("GoToScreenRoutine", GoToScreenRoutine(fadeOutTime, fadeInTime));
}

engine::Routine MPLocalGameGui::GoToScreenRoutine(float fadeOutTime, float fadeInTime) {
    // At this point currentScreen already names the destination, while currentScreenCanvas still
    // holds the group being left; it is replaced only after the fade-out. On the first change it
    // may be empty, and then nothing is faded out.
    if (engine::ui::CanvasGroup* current = currentScreenCanvas.Get()) {
        CrossFadeAlphaCanvasGroup(current, 1.0f, 0.0f, fadeOutTime, false, false, true);
        // The HUD consists of its main group and those in hudScreenMove, which have to leave and
        // return together.
        if (current == hudScreen.Get()) {
            CrossFadeAlphaCanvasGroup(hudScreenMove, 1.0f, 0.0f, fadeOutTime, false, false, true);
        }
    }
    if (fadeOutTime > 0.0f) {
        co_await engine::WaitForSeconds(fadeOutTime);
    }
    switch (currentScreen) {
    case GameScreens::screenPause: {
        currentScreenCanvas = pauseScreen;
        CrossFadeAlphaCanvasGroup(pauseScreen.Get(), 0.0f, 1.0f, fadeInTime, true, true, false);
        if (const GameSettings* hub = GameSettings::Instance()) {
            // The toggles are filled from the settings without notifying, because a notification
            // would run the OptionsOnToggleValueChanged handlers as if a player had tapped them.
            if (engine::ui::Toggle* t = toggleSound.Get()) {
                t->SetIsOnWithoutNotify(hub->data.options.sound);
            }
            if (engine::ui::Toggle* t = toggleMusic.Get()) {
                t->SetIsOnWithoutNotify(hub->data.options.music);
            }
        }
        if (fadeOutTime > 0.0f) {
            co_await engine::WaitForSeconds(fadeOutTime);
        }
        // Gives pad navigation a starting point on the pause screen.
        Controller::SetSelectedObject(resumeButton.Get());
        break;
    }
    case GameScreens::screenHud:
        currentScreenCanvas = hudScreen;
        CrossFadeAlphaCanvasGroup(hudScreen.Get(), 0.0f, 1.0f, fadeInTime, true, true, false);
        CrossFadeAlphaCanvasGroup(hudScreenMove, 0.0f, 1.0f, fadeInTime, true, true, false);
        if (fadeOutTime > 0.0f) {
            co_await engine::WaitForSeconds(fadeOutTime);
        }
        // The resume button was selected when the pause screen opened; without this it would
        // remain the selection behind the HUD.
        if (Controller* focus = Controller::Instance()) {
            focus->ClearFocus();
        }
        break;
    }
    // The flag is lowered only here, so the routine has to run to its end. If it were stopped at
    // one of its waits, every later GoToScreen call would be dropped.
    isScreenInTransition = false;
}

void MPLocalGameGui::CrossFadeAlphaCanvasGroup(engine::ui::CanvasGroup* group, float from, float to,
                                               float duration, bool active, bool immediate,
                                               bool deactivateAtEnd) {
    if (!group) {
        return;
    }
    // The single group is wrapped in a list so that both overloads use the same fade routine. The
    // fade runs on its own and the caller is not held up; one that needs the delay waits for
    // itself, as GoToScreenRoutine does.
    StartCoroutine(FadeCanvasGroups({engine::Ref<engine::ui::CanvasGroup>(group)}, from, to, duration, active,
                                    immediate, deactivateAtEnd));
}

void MPLocalGameGui::CrossFadeAlphaCanvasGroup(
    const std::vector<engine::Ref<engine::ui::CanvasGroup>>& groups, float from, float to, float duration,
    bool active, bool immediate, bool deactivateAtEnd) {
    if (groups.empty()) {
        return;
    }
    StartCoroutine(FadeCanvasGroups(groups, from, to, duration, active, immediate, deactivateAtEnd));
}

} // namespace quillory
