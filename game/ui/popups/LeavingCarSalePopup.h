#pragma once

#include "game/ui/popups/PopupTemplate.h"

namespace quillory {

// Asks before the half-price car offer is left for good.
class LeavingCarSalePopup : public PopupTemplate {
public:
    static constexpr float LOBBY_SWITCH_DELAY = 0.3f;

    static void Describe(engine::FieldList<LeavingCarSalePopup>& f);
    void ExecuteYes();
    void ExecuteNo();
};

} // namespace quillory
