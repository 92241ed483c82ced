/*
 * Passes a navigation move on, first to code listening on moved, then as a message to the targets
 * listed in onMove. A None direction returns at once and leaves the event unused.
 */
#include "engine/ui/MoveEventTrigger.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine::ui {

void MoveEventTrigger::Describe(FieldList<MoveEventTrigger>& f) {
    f.Field("onMove", &MoveEventTrigger::onMove).Field("useMove", &MoveEventTrigger::useMove);
}

void MoveEventTrigger::OnMove(AxisEventData& eventData) {
    if (eventData.moveDir == MoveDirection::None) {
        return;
    }
    // Read before the calls: one of them may destroy this object.
    const bool use = useMove;
    const std::string control = gameObject->name;
    const std::vector<UICall> calls = onMove;
    moved.Invoke(eventData.moveDir);
    const int direction = static_cast<int>(eventData.moveDir);
    // From here on the code touches locals and eventData, no members. A missing target or method
    // is logged and the remaining calls still run.
    for (const UICall& call : calls) {
        GameObject* target = call.target.Get();
        if (!target) {
            Log::Warning("UI: '{}' calls '{}' on a move, on a target that is missing", control, call.method);
            continue;
        }
        if (!target->SendMessage(call.method, MessageArg(direction))) {
            Log::Warning("UI: '{}' calls '{}' on a move, which '{}' does not have", control, call.method,
                         target->name);
        }
    }
    if (use) {
        eventData.Use();
    }
}

} // namespace engine::ui
