/*
 * Funnels clicks, submits and direct calls into Press, so the active and interactable check covers
 * them all.
 */
#include "engine/ui/Button.h"

namespace engine::ui {

void Button::Describe(FieldList<Button>& f) {
    f.Base<Selectable>();
    f.Field("onClick", &Button::onClick);
    f.Method("Press", &Button::Press);
}

void Button::Press() {
    if (!IsActive() || !IsInteractable()) {
        return;
    }
    // Listeners in code run before the authored calls.
    clicked.Invoke();
    UICall::InvokeAll(onClick, gameObject->name);
}

void Button::OnPointerClick(PointerEventData&) {
    Press();
}

void Button::OnSubmit(BaseEventData&) {
    Press();
}

} // namespace engine::ui
