#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"

#include <string>
#include <vector>

namespace engine::ui {
class Button;
class Text;
} // namespace engine::ui

namespace quillory {

// The tips panel of the league hub's news tab: one gameplay tip at a time, the next one at every
// activation, wrapping after the last. The position is the record's lastTip, so successive visits
// and sessions show successive tips. A panel without tips hides itself. Authored fields: text,
// buttonLeft, buttonRight, localizedTips (terms, in the order shown).
class UiTips : public engine::Component {
public:
    engine::Ref<engine::ui::Text> text;
    engine::Ref<engine::ui::Button> buttonLeft;
    engine::Ref<engine::ui::Button> buttonRight;
    std::vector<std::string> localizedTips;

    static void Describe(engine::FieldList<UiTips>& f);

    // Advances to the next tip and shows it.
    void Activate();
    void Deactivate();
    void ExecuteButtonRight();
    void ExecuteButtonLeft();

private:
    int& StoredTip();
    // The record's tip index, brought back into the list when it lies outside.
    int& LastTip();
    void ShowTip();
};

} // namespace quillory
