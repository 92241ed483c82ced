#pragma once

#include "game/utility/Singleton.h"

#include <deque>
#include <string>

namespace quillory {

enum class PopupType : int32_t {
    Simple = 0,
    DailyBonus = 1,
    RateApp = 2,
    EnergyRefill = 3,
    LastSave = 5,
    UnlockItemCar = 6,
    UnlockItemCarSkin = 7,
    InsufficientCurrency = 8,
    LeavingCarSale = 10,
    iCloud = 11,
    FreeCar = 12,
    Quit = 13,
    MpRewardCommon = 14,
    MpRewardSpecial = 15,
    GDPR = 16,
    Count = 17,
};

// The one queue of modal popups. Until the popups themselves are built it keeps the requests in
// order, so the rules that ask for popups can be followed and checked.
class PopupManager : public Singleton<PopupManager> {
public:
    struct Request {
        PopupType type = PopupType::Simple;
        std::string title;
        std::string text;
    };

    std::deque<Request> queue;

    void Awake() override { instance = this; }

    // Adds nothing while a daily-bonus popup is already queued.
    void ShowDailyBonusPopup();
    void ShowSimplePopup(const std::string& title, const std::string& text);
    bool IsShowingPopUp() const { return false; }
    bool IsQueued(PopupType type) const;
};

} // namespace quillory
