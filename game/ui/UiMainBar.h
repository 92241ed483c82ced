#pragma once

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/ui/Text.h"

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
    // Where a screen shows the three counters, when it does.
    engine::Ref<engine::ui::Text> coinsLabel;
    engine::Ref<engine::ui::Text> blueprintsLabel;
    engine::Ref<engine::ui::Text> batteryLabel;

    static void Describe(engine::FieldList<UiMainBar>& f);

    void UpdateCoins(bool animation, bool withSound);
    void UpdateBlueprints(bool animation, bool withSound);
    void UpdateBattery();
    void SetBatteryTextColor(float duration, engine::Color color);
    void SetVisual() {}
    void SetVisibility(bool value);
};

} // namespace quillory
