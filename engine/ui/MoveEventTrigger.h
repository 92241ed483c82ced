#pragma once

#include "engine/core/Event.h"
#include "engine/core/FieldList.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/UIBehaviour.h"
#include "engine/ui/UICall.h"

#include <vector>

namespace engine::ui {

// Names methods to call when the pad or the keys navigate while its object is selected, so a
// carousel can step by sticks, d-pads and arrow keys. Authored fields:
//   onMove    [UICall…]  each called with the direction as a whole number, MoveDirection's order:
//                        0 left, 1 up, 2 right, 3 down (a call's own argument is not used)
//   useMove   false      set: the move stops here, so the selectable's own navigation stays put;
//                        unset: the selection moves on as usual after the calls
// It hears a move before the object's selectable does. Code listens on moved.
class MoveEventTrigger : public UIBehaviour, public IMoveHandler {
public:
    MoveEventTrigger() : UIBehaviour(0) {}

    std::vector<UICall> onMove;
    bool useMove = false;
    Event<MoveDirection> moved;

    void OnMove(AxisEventData& eventData) override;

    static void Describe(FieldList<MoveEventTrigger>& f);
};

} // namespace engine::ui
