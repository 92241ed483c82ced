#include "engine/ui/UICall.h"

#include "engine/core/Log.h"

namespace engine::ui {

void UICall::InvokeAll(const std::vector<UICall>& calls, std::string_view control) {
    // A copy: a call may change the control's list (or destroy the control).
    const std::vector<UICall> copy = calls;
    for (const UICall& call : copy) {
        GameObject* target = call.target.Get();
        if (!target) {
            Log::Warning("UI: '{}' calls '{}' on a target that is missing", control, call.method);
            continue;
        }
        const MessageArg arg = call.argument.empty() ? MessageArg() : MessageArg(call.argument);
        if (!target->SendMessage(call.method, arg)) {
            Log::Warning("UI: '{}' calls '{}', which '{}' does not have", control, call.method, target->name);
        }
    }
}

} // namespace engine::ui
