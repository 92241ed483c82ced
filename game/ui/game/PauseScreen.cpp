/*
 * Moves between the driving display and the pause screen, and writes the option toggles back to
 * the settings. Pause and Resume mirror each other: a guard, a click, the change of the paused
 * state, then the switch of screen through the host. The guards make repeated presses harmless,
 * since Pause needs a running round and Resume and Quit need the pause screen to be current.
 */
#include "game/ui/game/PauseScreen.h"

#include "game/audio/MusicManager.h"
#include "game/core/GameStateManager.h"
#include "game/modes/GameController.h"
#include "game/settings/GameSettings.h"
#include "game/ui/game/GUIGame.h"
#include "game/ui/game/GameScreenHelpers.h"
#include "game/ui/game/HudScreenFades.h"

namespace quillory {

using Screen = GUIGame::GameScreens;
using SoundType = MusicManager::SoundType;

void PauseScreen::Describe(engine::FieldList<PauseScreen>& f) {
    f.Field("resumeButton", &PauseScreen::resumeButton)
        .Field("pauseScreen", &PauseScreen::pauseScreen)
        .Field("toggleSound", &PauseScreen::toggleSound)
        .Field("toggleMusic", &PauseScreen::toggleMusic)
        .Field("toggleZoomSize", &PauseScreen::toggleZoomSize);
}

engine::Routine PauseScreen::Show(float fadeOutTime, float fadeInTime) {
    host.FadeInScreen({pauseScreen}, fadeInTime);
    if (GameSettings* hub = GameSettings::Instance()) {
        // The toggles are set without notifying, so filling them from the stored options does not
        // count as the player changing them and set off the toggle handlers.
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
    host.SetAllowInputs(true);
    host.SelectForPad(resumeButton.Get() ? resumeButton->gameObject : nullptr);
}

void PauseScreen::Pause() {
    // A second press while paused returns before the click sound and the screen switch.
    if (GameStateManager::gamePaused) {
        return;
    }
    MusicManager::OneShot(SoundType::Click);
    if (GameController* controller = GameController::Instance()) {
        controller->PauseGame();
    } else {
        // Without a controller the shared flag is set directly, so the guard above and Resume
        // still work; Resume clears it the same way.
        GameStateManager::gamePaused = true;
    }
    host.GoToScreen(Screen::screenPause, 0.0f, 0.0f);
}

void PauseScreen::Resume() {
    // Only the pause screen resumes; the same button pressed on a later screen changes nothing.
    if (host.currentScreen != Screen::screenPause) {
        return;
    }
    MusicManager::OneShot(SoundType::Click);
    if (GameController* controller = GameController::Instance()) {
        controller->ResumeGame();
    } else {
        GameStateManager::gamePaused = false;
    }
    host.GoToScreen(Screen::screenHud, 0.0f, 0.0f);
}

void PauseScreen::Quit() {
    if (host.currentScreen != Screen::screenPause) {
        return;
    }
    MusicManager::OneShot(SoundType::Click);
    if (GameController* controller = GameController::Instance()) {
        // The pause is lifted before the round is marked as over. No screen switch is asked for
        // here, and without a controller only the click is heard.
        controller->ResumeGame();
        controller->SetGameOver(true);
    }
}

void PauseScreen::OnSoundToggled() {
    ApplyAudioToggle(AudioOption::Sound, toggleSound.Get());
}

void PauseScreen::OnMusicToggled() {
    ApplyAudioToggle(AudioOption::Music, toggleMusic.Get());
}

void PauseScreen::OnZoomSizeToggled() {
    GameSettings* hub = GameSettings::Instance();
    engine::ui::Toggle* toggle = toggleZoomSize.Get();
    if (hub && toggle) {
        // Zoom is stored here and sent straight to the follow camera; unlike sound and music it
        // does not go through ApplyAudioToggle.
        hub->data.options.zoomSize = toggle->isOn;
        GameScreenHelpers::TellFollowCamera("SetOptionsZoom", static_cast<bool>(hub->data.options.zoomSize));
    }
}

} // namespace quillory
