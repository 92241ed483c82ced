/*
 * Turns tab toggles into screen switches and keeps the strip matching the open screen. The toggle
 * handlers meet in OpenTab, which ignores a tab going off and a tab whose screen is already open;
 * Init depends on the second check when it sets a toggle itself. While a car offer is active,
 * SetVisualForCarSale takes the maps and battery tabs away, and a subscription held between
 * OnEnable and OnDisable restores them once the offer is accepted.
 */
#include "game/menu/UiStoreBar.h"

#include "engine/animation/Animator.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventData.h"
#include "engine/ui/Toggle.h"
#include "game/audio/MusicManager.h"
#include "game/menu/UiManagerMenu.h"
#include "game/menu/UiScreenStoreCars.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/CarSaleManager.h"
#include "game/settings/GameSettings.h"

namespace quillory {

ENGINE_COMPONENT(UiStoreBar);

void UiStoreBar::Describe(engine::FieldList<UiStoreBar>& f) {
    f.Field("animator", &UiStoreBar::animator)
        .Field("canvasGroup", &UiStoreBar::canvasGroup)
        .Field("toggleCars", &UiStoreBar::toggleCars)
        .Field("toggleMaps", &UiStoreBar::toggleMaps)
        .Field("toggleBattery", &UiStoreBar::toggleBattery);
    f.Method("ExecuteToggleCars", &UiStoreBar::ExecuteToggleCars)
        .Method("ExecuteToggleMaps", &UiStoreBar::ExecuteToggleMaps)
        .Method("ExecuteToggleBattery", &UiStoreBar::ExecuteToggleBattery)
        .Method("StoreBarEventMove", &UiStoreBar::StoreBarEventMove);
}

void UiStoreBar::OnEnable() {
    // Buying the car on sale opens the other tabs again.
    offerAccepted = CarSaleManager::OnOfferAccepted.Add([this] { SetVisualForCarSale(false); });
}

void UiStoreBar::OnDisable() {
    // The callback captures this bar, so it must be removed by the id from OnEnable, or an
    // accepted offer would still reach a bar that is off or gone.
    CarSaleManager::OnOfferAccepted.Remove(offerAccepted);
}

void UiStoreBar::SetVisibility(bool visible) {
    // The bar's object stays on so that its hide clip can play.
    if (!gameObject->activeSelf()) {
        gameObject->SetActive(true);
    }
    if (engine::ui::CanvasGroup* group = canvasGroup.Get()) {
        // Both flags are needed: interactable stops the controls from answering, and
        // blocksRaycasts lets taps pass through the hidden bar to what lies behind it.
        group->interactable = visible;
        group->blocksRaycasts = visible;
    }
    visibility = visible;
    if (engine::Animator* clip = animator.Get()) {
        clip->SetBool("Visible", visible);
    }
}

void UiStoreBar::Init(Screens screen) {
    engine::ui::Toggle* tab = nullptr;
    switch (screen) {
    case Screens::StoreCars:
        tab = toggleCars.Get();
        break;
    case Screens::StoreMaps:
        tab = toggleMaps.Get();
        break;
    case Screens::StoreBattery:
        tab = toggleBattery.Get();
        break;
    // Any other screen leaves the toggles as they are, but the sale look and battery tab below are
    // still applied.
    default:
        break;
    }
    if (tab) {
        // The hub set CurrentScreen first, so the handlers this calls switch nothing.
        tab->SetIsOn(true);
    }
    GameSettings* hub = GameSettings::Instance();
    CarPreferences* cars = hub ? hub->carPreferences.Get() : nullptr;
    // A borrowed pointer to a member of the car preferences, so the bar must not delete it. It is
    // null without a hub or preferences, which counts as no sale.
    carSaleManager = cars ? &cars->carSaleManager : nullptr;
    SetVisualForCarSale(carSaleManager && carSaleManager->IsActive());
    if (engine::ui::Toggle* battery = toggleBattery.Get()) {
        // With unlimited batteries the tab's whole object goes off, unlike in a sale, where it
        // stays active but transparent. Without a hub the tab is shown.
        battery->gameObject->SetActive(!(hub && hub->UnlimitedBatteries()));
    }
}

// Raycasts, alpha and the toggle's own enabled flag change together, since a transparent tab would
// otherwise still take taps or remain a working control.
void UiStoreBar::SetVisualForCarSale(bool enabled) {
    for (engine::ui::Toggle* tab : {toggleMaps.Get(), toggleBattery.Get()}) {
        if (!tab) {
            continue;
        }
        if (auto* group = tab->gameObject->GetComponent<engine::ui::CanvasGroup>()) {
            group->blocksRaycasts = !enabled;
            group->alpha = enabled ? 0.0f : 1.0f;
        }
        tab->enabled = !enabled;
    }
}

void UiStoreBar::OpenTab(const engine::ui::Toggle* tab, Screens screen) {
    // The tab that goes off as another goes on calls too: only the one switched on opens a screen.
    UiManagerMenu* menu = UiManagerMenu::Instance();
    // Going from cars to maps calls two handlers: the cars one stops here because isOn is false,
    // and the maps one goes on. A missing toggle skips that test, so its handler can still open
    // the screen.
    if (!menu || (tab && !tab->isOn) || menu->CurrentScreen == screen) {
        return;
    }
    MusicManager::OneShot(MusicManager::SoundType::Click);
    menu->SwitchToScreen(screen, 0.3f);
}

void UiStoreBar::ExecuteToggleCars() {
    OpenTab(toggleCars.Get(), Screens::StoreCars);
}

void UiStoreBar::ExecuteToggleMaps() {
    OpenTab(toggleMaps.Get(), Screens::StoreMaps);
}

void UiStoreBar::ExecuteToggleBattery() {
    OpenTab(toggleBattery.Get(), Screens::StoreBattery);
}

// Only an upward move on the car store is handled; other directions and screens are left alone.
void UiStoreBar::StoreBarEventMove(int direction) {
    UiManagerMenu* menu = UiManagerMenu::Instance();
    if (!menu || menu->CurrentScreen != Screens::StoreCars ||
        direction != static_cast<int>(engine::ui::MoveDirection::Up)) {
        return;
    }
    // A screen of another type gives null from the cast and the move is dropped.
    if (auto* store = dynamic_cast<UiScreenStoreCars*>(menu->uiScreenStoreCars.Get())) {
        store->FocusMovedUpFromStoreBar();
    }
}

} // namespace quillory
