/*
 * Fills a one-button message from popupData each time it is shown, then runs the request's
 * callback when the player continues. Awake must find the two labels before Show writes to them.
 */
#include "game/ui/popups/SimplePopup.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/ui/Text.h"

namespace quillory {

ENGINE_COMPONENT(SimplePopup);

void SimplePopup::Describe(engine::FieldList<SimplePopup>& f) {
    f.Base<PopupTemplate>();
    f.Method("ExecuteContinue", &SimplePopup::ExecuteContinue);
}

void SimplePopup::Awake() {
    PopupTemplate::Awake();
    title = ChildComponent<engine::ui::Text>("Panel/Title");
    text = ChildComponent<engine::ui::Text>("Panel/Text");
}

void SimplePopup::Show() {
    PopupTemplate::Show();
    SetTerm(title.Get(), popupData.title);
    SetTerm(text.Get(), popupData.text);
}

void SimplePopup::ExecuteContinue() {
    if (!IsLive()) {
        return;
    }
    // Taken first: the callback may queue another popup, which replaces nothing of this one.
    std::function<void()> afterOk = popupData.afterOk;
    // An empty afterOk is skipped, as calling an empty std::function throws.
    if (afterOk) {
        afterOk();
    }
    Hide();
    Click();
}

} // namespace quillory
