/*
 * Carries one popup request from the caller that queues it to the popup that shows it, as plain
 * data owned by value. Which fields mean something depends on popupType; each constructor fills
 * one group and leaves the rest at their defaults.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace quillory {

// The popups the queue shows (4 and 9 stay unassigned).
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

// One popup request, copied on every hand-over. The out-of-batteries request carries its
// local-multiplayer flag in both carIndex and blueprints.
struct PopupData {
    PopupType popupType = PopupType::Simple;
    std::string title;
    std::string text;
    int blueprints = 0;
    int carIndex = 0;
    int skinIndex = 0;
    std::string mpReward;
    int mpRank = 0;
    // Empty unless a request sets it. Calling an empty std::function throws, so test it first.
    std::function<void()> afterOk;

    PopupData() = default;
    PopupData(PopupType type, std::string title, std::string text, std::function<void()> afterOk)
        : popupType(type), title(std::move(title)), text(std::move(text)), afterOk(std::move(afterOk)) {}
    explicit PopupData(PopupType type) : popupType(type) {}
    PopupData(PopupType type, int carIndex, int blueprints)
        : popupType(type), blueprints(blueprints), carIndex(carIndex) {}
    // The skin index comes before the blueprints: (type, 3, 1, 20) gives car 3, skin 1, 20
    // blueprints. With only two numbers, the second is taken as blueprints.
    PopupData(PopupType type, int carIndex, int skinIndex, int blueprints)
        : popupType(type), blueprints(blueprints), carIndex(carIndex), skinIndex(skinIndex) {}
    PopupData(PopupType type, int rank, std::string mpReward)
        : popupType(type), mpReward(std::move(mpReward)), mpRank(rank) {}
};

} // namespace quillory
