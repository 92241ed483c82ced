/*
 * Turns the coins, blueprints and battery values of GameSettings into text and counts the
 * refreshes. Without a GameSettings instance the old text stays but the counter still rises, so a
 * counter tells of calls, not of changed text.
 */
#include "game/menu/UiMainBar.h"

#include "engine/core/ComponentRegistry.h"
#include "game/settings/GameSettings.h"
#include "game/utility/Functions.h"

namespace quillory {

ENGINE_COMPONENT(UiMainBar);

void UiMainBar::UpdateCoins(bool, bool) {
    if (GameSettings* hub = GameSettings::Instance()) {
        coinsText = Functions::GetCurrencyFormat(hub->data.coins);
    }
    ++coinRefreshes;
}

void UiMainBar::UpdateBlueprints(bool, bool) {
    if (GameSettings* hub = GameSettings::Instance()) {
        blueprintsText = Functions::GetCurrencyFormat(hub->data.blueprints);
    }
    ++blueprintRefreshes;
}

void UiMainBar::UpdateBattery() {
    if (GameSettings* hub = GameSettings::Instance()) {
        // The casts cut off fractions, so 4.9 of 10 reads as 4 / 10.
        batteryText = std::to_string(static_cast<int>(hub->data.battery)) + " / " +
                      std::to_string(static_cast<int>(hub->data.maxBattery));
    }
    ++batteryRefreshes;
}

void UiMainBar::SetBatteryTextColor(float, engine::Color color) {
    batteryTextColor = color;
}

} // namespace quillory
