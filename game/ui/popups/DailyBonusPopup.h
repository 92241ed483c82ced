#pragma once

#include "game/ui/popups/PopupTemplate.h"

#include <vector>

namespace quillory {

// The daily bonus: five day tiles, today's reward with a large intro when the claim is due, or a
// look at the streak from the main menu (justLooking), which grants nothing.
class DailyBonusPopup : public PopupTemplate {
public:
    std::vector<engine::Ref<engine::ui::Text>> dayTexts;
    std::vector<engine::Ref<engine::GameObject>> dayGOs;
    engine::Ref<engine::GameObject> background2;
    engine::Ref<engine::GameObject> bigPicture;
    engine::Ref<engine::ui::Button> claimButton;
    engine::Ref<engine::ui::Text> claimButtonText;
    std::string baseDayText;
    int animatingDay = -1;
    bool showingBigPicture = false;

    static void Describe(engine::FieldList<DailyBonusPopup>& f);
    void Awake() override;
    void Show() override;
    // Ends the large intro and plays today's reward sound.
    void HideBigPicture();
    // Claims today's bonus (unless only looking) and closes.
    void AcceptReward();
    void ChangeBG2State();
};

} // namespace quillory
