#pragma once

#include "game/ui/popups/PopupTemplate.h"

namespace quillory {

// A titled message with one button. The request's title and text are terms, shown in the current
// language; Continue runs the request's afterOk, if any, and closes.
class SimplePopup : public PopupTemplate {
public:
    engine::Ref<engine::ui::Text> title;
    engine::Ref<engine::ui::Text> text;

    static void Describe(engine::FieldList<SimplePopup>& f);
    void Awake() override;
    void Show() override;
    void ExecuteContinue();
};

} // namespace quillory
