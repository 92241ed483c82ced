#pragma once

#include "engine/core/FieldList.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/UIBehaviour.h"
#include "engine/ui/UICall.h"

#include <vector>

namespace quillory {

// A control that acts while it is held: a finger or the mouse going down on it sends onPress,
// coming up sends onRelease, each call with the whole number value as its argument (the touch
// steering buttons pass their touch group). The calls' own arguments are not used. Authored
// fields: onPress, onRelease [UICall...], value 0.
class UiHoldButton : public engine::ui::UIBehaviour,
                     public engine::ui::IPointerDownHandler,
                     public engine::ui::IPointerUpHandler {
public:
    UiHoldButton() : UIBehaviour(0) {}

    std::vector<engine::ui::UICall> onPress;
    std::vector<engine::ui::UICall> onRelease;
    int value = 0;

    static void Describe(engine::FieldList<UiHoldButton>& f);

    void OnPointerDown(engine::ui::PointerEventData& eventData) override;
    void OnPointerUp(engine::ui::PointerEventData& eventData) override;
    bool held() const { return isHeld; }

private:
    void Send(const std::vector<engine::ui::UICall>& calls);
    bool isHeld = false;
};

} // namespace quillory
