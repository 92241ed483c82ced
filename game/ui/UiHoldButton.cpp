/*
 * Turns a pointer going down and coming up into two lists of messages, both sent through Send. The
 * isHeld flag links the two: it is changed before the calls go out, so a called method that asks
 * held() already gets the new state.
 */
#include "game/ui/UiHoldButton.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace quillory {

ENGINE_COMPONENT(UiHoldButton);

void UiHoldButton::Describe(engine::FieldList<UiHoldButton>& f) {
    f.Field("onPress", &UiHoldButton::onPress)
        .Field("onRelease", &UiHoldButton::onRelease)
        .Field("value", &UiHoldButton::value);
}

void UiHoldButton::OnPointerDown(engine::ui::PointerEventData& eventData) {
    (void)eventData;
    isHeld = true;
    Send(onPress);
}

void UiHoldButton::OnPointerUp(engine::ui::PointerEventData& eventData) {
    (void)eventData;
    // An up without a down before it sends nothing, so one press gives at most one round of
    // onRelease.
    if (!isHeld) {
        return;
    }
    isHeld = false;
    Send(onRelease);
}

void UiHoldButton::Send(const std::vector<engine::ui::UICall>& calls) {
    // By index and without copying the list: steering is pressed while the match runs, and a call
    // that changes the list only shortens the loop.
    const engine::MessageArg arg(value);
    for (size_t i = 0; i < calls.size(); ++i) {
        const engine::ui::UICall& call = calls[i];
        engine::GameObject* target = call.target.Get();
        if (!target) {
            // A missing target costs only its own call; the rest of the list is still sent.
            engine::Log::Warning("UI: '{}' calls '{}' on a target that is missing", gameObject->name,
                                 call.method);
            continue;
        }
        if (!target->SendMessage(call.method, arg)) {
            engine::Log::Warning("UI: '{}' calls '{}', which '{}' does not have", gameObject->name,
                                 call.method, target->name);
        }
    }
}

} // namespace quillory
