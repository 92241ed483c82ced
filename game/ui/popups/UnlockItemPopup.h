#pragma once

#include "game/ui/popups/PopupTemplate.h"

namespace quillory {

// Unlocks a car or one of its skins for blueprints; the unlock happens only when the payment does.
class UnlockItemPopup : public PopupTemplate {
public:
    engine::Ref<engine::ui::Text> price;

    static void Describe(engine::FieldList<UnlockItemPopup>& f);
    void Awake() override;
    void Show() override;
    void ExecuteYes();
    void ExecuteNo();
};

} // namespace quillory
