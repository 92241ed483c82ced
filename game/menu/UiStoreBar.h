#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "game/core/Screens.h"

namespace engine {
class Animator;
namespace ui {
class CanvasGroup;
class Toggle;
} // namespace ui
} // namespace engine

namespace quillory {

class CarSaleManager;

// The store's tab strip under the top bar, one toggle per store screen. The hub shows it on the
// store screens and tells it which one it opened; during a car sale only the cars tab shows. The
// maps and battery tabs each carry a canvas group of their own. Authored fields: animator (bool
// "Visible"), canvasGroup, toggleCars, toggleMaps, toggleBattery.
class UiStoreBar : public engine::Component {
public:
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::ui::CanvasGroup> canvasGroup;
    bool visibility = false;
    engine::Ref<engine::ui::Toggle> toggleCars;
    engine::Ref<engine::ui::Toggle> toggleMaps;
    engine::Ref<engine::ui::Toggle> toggleBattery;
    CarSaleManager* carSaleManager = nullptr;

    static void Describe(engine::FieldList<UiStoreBar>& f);

    void OnEnable() override;
    void OnDisable() override;

    bool Visibility() const { return visibility; }
    void SetVisibility(bool visible);
    // The hub opened this screen: its tab goes on, the sale look and the battery tab are applied.
    void Init(Screens screen);
    // Hides (true) or brings back (false) the maps and battery tabs.
    void SetVisualForCarSale(bool enabled);
    void ExecuteToggleCars();
    void ExecuteToggleMaps();
    void ExecuteToggleBattery();
    // The move event of the bar's controls: up from the bar on the car store goes to its card.
    void StoreBarEventMove(int direction);

private:
    void OpenTab(const engine::ui::Toggle* tab, Screens screen);

    int offerAccepted = 0;
};

} // namespace quillory
