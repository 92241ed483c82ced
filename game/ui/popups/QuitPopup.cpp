/*
 * Quits the application from a popup's button, but only while the popup is live, so a press at any
 * other time does nothing.
 */
#include "game/ui/popups/QuitPopup.h"

#include "engine/core/Application.h"
#include "engine/core/ComponentRegistry.h"

namespace quillory {

ENGINE_COMPONENT(QuitPopup);

void QuitPopup::Describe(engine::FieldList<QuitPopup>& f) {
    f.Base<PopupTemplate>();
    f.Method("ExecuteQuit", &QuitPopup::ExecuteQuit);
}

void QuitPopup::ExecuteQuit() {
    if (IsLive()) {
        engine::Application::Quit();
    }
}

void QuitPopup::Hide() {
    PopupTemplate::Hide();
}

} // namespace quillory
