#include "game/ui/UiMainBar.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/ui/CanvasGroup.h"
#include "game/settings/GameSettings.h"
#include "game/utility/Functions.h"

namespace quillory {

ENGINE_COMPONENT(UiMainBar);

void UiMainBar::Describe(engine::FieldList<UiMainBar>& f) {
    f.Field("coinsLabel", &UiMainBar::coinsLabel)
        .Field("blueprintsLabel", &UiMainBar::blueprintsLabel)
        .Field("batteryLabel", &UiMainBar::batteryLabel);
}

namespace {

void Show(const engine::Ref<engine::ui::Text>& label, const std::string& value) {
    if (engine::ui::Text* text = label.Get()) {
        text->text = value;
    }
}

} // namespace

void UiMainBar::SetVisibility(bool value) {
    visible = value;
    if (auto* group = GetComponent<engine::ui::CanvasGroup>()) {
        group->alpha = value ? 1.0f : 0.0f;
    }
}

void UiMainBar::UpdateCoins(bool, bool) {
    if (GameSettings* hub = GameSettings::Instance()) {
        coinsText = Functions::GetCurrencyFormat(hub->data.coins);
        Show(coinsLabel, coinsText);
    }
    ++coinRefreshes;
}

void UiMainBar::UpdateBlueprints(bool, bool) {
    if (GameSettings* hub = GameSettings::Instance()) {
        blueprintsText = Functions::GetCurrencyFormat(hub->data.blueprints);
        Show(blueprintsLabel, blueprintsText);
    }
    ++blueprintRefreshes;
}

void UiMainBar::UpdateBattery() {
    if (GameSettings* hub = GameSettings::Instance()) {
        batteryText = std::to_string(static_cast<int>(hub->data.battery)) + " / " +
                      std::to_string(static_cast<int>(hub->data.maxBattery));
        Show(batteryLabel, batteryText);
    }
    ++batteryRefreshes;
}

void UiMainBar::SetBatteryTextColor(float, engine::Color color) {
    batteryTextColor = color;
    if (engine::ui::Text* text = batteryLabel.Get()) {
        text->color = color;
    }
}

} // namespace quillory
