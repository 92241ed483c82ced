#pragma once

#include "game/ui/popups/PopupTemplate.h"

namespace quillory {

// Privacy consent at the first start where the profile asks for it; nothing loads until OK. Back
// does not close it.
class GDPRPopup : public PopupTemplate {
public:
    static void Describe(engine::FieldList<GDPRPopup>& f);
    // Stores the consent, saves the record, closes and goes on with the start-up.
    void OnGDPROkayButton();
    // Opens the privacy page.
    void OnGDPRToSButton();
    void Hide() override;
};

} // namespace quillory
