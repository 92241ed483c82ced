#pragma once

#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Toggle.h"

namespace quillory {

class GUIGame;

// The pause screen over a paused round: resume, quit, and the sound, music and zoom options.
class PauseScreen {
public:
    explicit PauseScreen(GUIGame& host) : host(host) {}

    engine::Ref<engine::ui::CanvasGroup> pauseScreen;
    engine::Ref<engine::ui::Button> resumeButton;
    engine::Ref<engine::ui::Toggle> toggleSound;
    engine::Ref<engine::ui::Toggle> toggleMusic;
    engine::Ref<engine::ui::Toggle> toggleZoomSize;

    static void Describe(engine::FieldList<PauseScreen>& f);

    // The second half of a switch to the pause screen; its toggles show the options as stored.
    engine::Routine Show(float fadeOutTime, float fadeInTime);

    void Pause();
    void Resume();
    void Quit();
    void OnSoundToggled();
    void OnMusicToggled();
    void OnZoomSizeToggled();

private:
    GUIGame& host;
};

} // namespace quillory
