/*
 * Brings up the meters panel in a fixed order: photo first, then the round's cleanup, then the
 * fade and the panel's own component. The result is left in mSkipped for the caller to read once
 * the routine has ended.
 */
#include "game/ui/game/MetersScreen.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/modes/GameController.h"
#include "game/ui/game/GUIGame.h"
#include "game/ui/game/GameScreenHelpers.h"
#include "game/ui/game/UiScreenMeters.h"

namespace quillory {

void MetersScreen::Describe(engine::FieldList<MetersScreen>& f) {
    f.Field("metersScreen", &MetersScreen::metersScreen);
}

engine::Routine MetersScreen::Show(float fadeOutTime, float fadeInTime) {
    mSkipped = false;
    GameScreenHelpers::SetActive(host.background, true);
    // Keep renders a photo only if the round has not taken one yet. It comes before EndCleanup, so
    // the picture still shows the round's scene.
    host.photo.Keep();
    co_await engine::WaitForEndOfFrame{};
    if (GameController* controller = GameController::Instance()) {
        controller->EndCleanup();
    }
    host.FadeInScreen({metersScreen}, fadeInTime);
    if (engine::ui::CanvasGroup* panel = metersScreen.Get()) {
        if (auto* meters = panel->gameObject->GetComponent<UiScreenMeters>()) {
            meters->Activate();
        } else {
            // A meters panel without its component leaves the player a way on.
            host.SetAllowInputs(true);
            engine::Log::Warning(
                "GameGUI: the meters panel '{}' has no UiScreenMeters; going on to the after screen",
                panel->gameObject->name);
            // Set before leaving, so skipped() is already true when the routine ends; this path
            // also passes over the fade-out wait.
            mSkipped = true;
            co_return;
        }
    }
    if (fadeOutTime > 0.0f) {
        co_await engine::WaitForSeconds(fadeOutTime);
    }
}

} // namespace quillory
