#pragma once

#include "game/ui/popups/PopupTemplate.h"

namespace quillory {

// The store-rating request. Closing it without rating starts the wait before the next request.
class RateAppPopup : public PopupTemplate {
public:
    bool ratedUs = false;

    static void Describe(engine::FieldList<RateAppPopup>& f);
    void ExecuteRateUs();
    // The store page of the profile's platform (iOS or Android); elsewhere nothing.
    void OpenRatingWindow();
    void Hide() override;
};

} // namespace quillory
