#pragma once

#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UICall.h"

namespace engine::ui {

// A selectable that fires on a click or a submit while interactable. Authored fields, beside the
// selectable's:
//   onClick  [UICall…]  named methods called on each press
// Code listens on clicked (the same moment).
class Button : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    std::vector<UICall> onClick;
    Event<> clicked;

    // What a click does, when the button is active and interactable.
    void Press();

    void OnPointerClick(PointerEventData& eventData) override;
    void OnSubmit(BaseEventData& eventData) override;

    static void Describe(FieldList<Button>& f);
};

} // namespace engine::ui
