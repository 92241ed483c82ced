#pragma once

#include "engine/core/Color.h"
#include "engine/core/Component.h"

#include <string>

namespace quillory {

// The top bar of the menu: coins, blueprints and batteries. Until the interface toolkit arrives it
// keeps the texts it would show, so the rules that refresh it can be checked.
class UiMainBar : public engine::Component {
public:
    std::string coinsText;
    std::string blueprintsText;
    std::string batteryText;
    engine::Color batteryTextColor{1, 1, 1, 1};
    bool visible = true;
    int coinRefreshes = 0;
    int blueprintRefreshes = 0;
    int batteryRefreshes = 0;

    void UpdateCoins(bool animation, bool withSound);
    void UpdateBlueprints(bool animation, bool withSound);
    void UpdateBattery();
    void SetBatteryTextColor(float duration, engine::Color color);
    void SetVisual() {}
    void SetVisibility(bool value) { visible = value; }
};

} // namespace quillory
