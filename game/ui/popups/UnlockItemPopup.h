#pragma once

#include "engine/core/Event.h"
#include "game/ui/popups/PopupTemplate.h"

namespace quillory {

// Unlocks a car or one of its skins for blueprints; the unlock happens only when the payment does,
// and nothing is paid for a car or skin the table does not hold.
class UnlockItemPopup : public PopupTemplate {
public:
    // A car or skin was unlocked: the car store shows it.
    static inline engine::Event<> OnItemUnlocked;

    engine::Ref<engine::ui::Text> price;

    static void Describe(engine::FieldList<UnlockItemPopup>& f);
    void Awake() override;
    void Show() override;
    void ExecuteYes();
    void ExecuteNo();
};

} // namespace quillory
