#include "game/menu/UiScreenStoreCars.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Toggle.h"
#include "game/menu/UiManagerMenu.h"
#include "game/menu/UiStoreBar.h"
#include "game/menu/UiStoreItemCar.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/GameSettings.h"
#include "game/ui/Controller.h"
#include "game/ui/PadController.h"
#include "game/ui/UiLoader.h"
#include "game/ui/UiScrollRectCenter.h"
#include "game/ui/popups/UnlockItemPopup.h"

#include <algorithm>

namespace quillory {

ENGINE_COMPONENT(UiScreenStoreCars);

namespace {

CarPreferences* Cars() {
    GameSettings* hub = GameSettings::Instance();
    return hub ? hub->carPreferences.Get() : nullptr;
}

} // namespace

void UiScreenStoreCars::Describe(engine::FieldList<UiScreenStoreCars>& f) {
    f.Base<UiScreen>();
    f.Field("storeItemPrefab", &UiScreenStoreCars::storeItemPrefab)
        .Field("scrollContent", &UiScreenStoreCars::scrollContent)
        .Field("uiScrollRectCenter", &UiScreenStoreCars::uiScrollRectCenter);
}

// Null for a position outside the row and for a card not built yet, so callers can pass c - 1 or c
// + 1 unchecked and test only the result.
UiStoreItemCar* UiScreenStoreCars::Item(int position) const {
    return position >= 0 && position < itemCounts() ? items[static_cast<size_t>(position)].Get() : nullptr;
}

bool UiScreenStoreCars::SaleActive() const {
    return carSaleManager && carSaleManager->IsActive();
}

void UiScreenStoreCars::SetDragging(bool enabled) {
    UiScrollRectCenter* carousel = uiScrollRectCenter.Get();
    if (auto* view = carousel ? carousel->GetComponent<engine::ui::ScrollRect>() : nullptr) {
        view->enabled = enabled;
    }
}

// A non-empty holder means a step of this screen has the menu's input off. Its name is kept for
// the warning ScreenDeactivation logs when the hold was not released.
void UiScreenStoreCars::HoldInput(const char* step) {
    holder = step;
    if (UiManagerMenu* menu = UiManagerMenu::Instance()) {
        menu->SetAllowInputs(false);
    }
}

void UiScreenStoreCars::ReleaseInput() {
    holder.clear();
    // A running switch owns the flag and turns it on when its new screen is shown.
    if (UiManagerMenu* menu = UiManagerMenu::Instance(); menu && !menu->isSwitching) {
        menu->SetAllowInputs(true);
    }
}

void UiScreenStoreCars::LinkToStoreBar(UiStoreItemCar& card) {
    // The card's buttons lead down to the store tabs, which are no part of its template.
    const UiManagerMenu* menu = UiManagerMenu::Instance();
    const UiStoreBar* bar = menu ? menu->uiStoreBar.Get() : nullptr;
    engine::ui::Toggle* tab = bar ? bar->toggleCars.Get() : nullptr;
    if (!tab) {
        return;
    }
    for (const engine::Ref<engine::GameObject>& focusable : card.focusableObjects) {
        auto* control = focusable ? focusable->GetComponent<engine::ui::Selectable>() : nullptr;
        if (control && control->navigation.mode == engine::ui::NavigationMode::Explicit) {
            control->navigation.selectOnDown = tab;
        }
    }
}

bool UiScreenStoreCars::BuildCard(int position) {
    const CarPreferences* cars = Cars();
    UiScrollRectCenter* carousel = uiScrollRectCenter.Get();
    const auto p = static_cast<size_t>(position);
    if (!cars || !carousel || p >= cars->order.size() || p >= items.size() || p >= carousel->items.size()) {
        return false;
    }
    engine::GameObject* made = engine::Object::Instantiate(storeItemPrefab.name, scrollContent.Get());
    UiStoreItemCar* card = made ? made->GetComponent<UiStoreItemCar>() : nullptr;
    if (!card) {
        engine::Log::Error("UiScreenStoreCars: template \"{}\" made no UiStoreItemCar", storeItemPrefab.name);
        if (made) {
            engine::Object::Destroy(made);
        }
        return false;
    }
    items[p] = card;
    card->transform->SetParent(scrollContent.Get(), false);
    card->transform->SetLocalScale({1.0f, 1.0f, 1.0f});
    if (engine::GameObject* standIn = p < standIns.size() ? standIns[p].Get() : nullptr) {
        card->transform->SetSiblingIndex(standIn->transform->GetSiblingIndex());
        // The card takes its stand-in's laid-out place at once: the carousel measures distances and
        // its spacing before the row is laid out again.
        auto* place = standIn->GetComponent<engine::ui::RectTransform>();
        if (auto* rect = card->GetComponent<engine::ui::RectTransform>(); rect && place && standInsShaped) {
            rect->anchorMin = place->anchorMin;
            rect->anchorMax = place->anchorMax;
            rect->pivot = place->pivot;
            rect->anchoredPosition = place->anchoredPosition;
            rect->sizeDelta = place->sizeDelta;
            card->transform->SetLocalPosition(standIn->transform->localPosition());
        }
        // Off at once: the row is laid out again before the end of the frame takes it away.
        standIn->SetActive(false);
        engine::Object::Destroy(standIn);
        // Emptied so that ClearStandIns passes over it.
        standIns[p] = nullptr;
    }
    card->store = this;
    card->uiScrollRectCenter = carousel;
    card->InitAsStoreItem(cars->order[p], position);
    carousel->items[p] = made;
    if (position == 0) {
        carousel->distanceObject1 = made;
    } else if (position == 1) {
        carousel->distanceObject2 = made;
    }
    LinkToStoreBar(*card);
    return true;
}

void UiScreenStoreCars::BuildPendingCards(int count) {
    for (int made = 0; made < count && !pendingCards.empty(); ++made) {
        // The position is taken off the list before the attempt, so a failed one is not tried
        // again.
        const int position = pendingCards.back();
        pendingCards.pop_back();
        if (!BuildCard(position)) {
            // The template makes no card: the rest would fail alike; their stand-ins keep the row.
            pendingCards.clear();
        }
    }
    // Even with the row complete, dragging stays off in skin mode and during a sale.
    if (pendingCards.empty() && !isSkinMode && !SaleActive()) {
        SetDragging(true);
    }
}

void UiScreenStoreCars::FinishBuilding() {
    // The size is read before the loop begins to shrink the list, so the count covers every
    // pending card.
    BuildPendingCards(static_cast<int>(pendingCards.size()));
}

void UiScreenStoreCars::ClearStandIns() {
    for (const engine::Ref<engine::GameObject>& standIn : standIns) {
        if (engine::GameObject* go = standIn.Get()) {
            go->SetActive(false);
            engine::Object::Destroy(go);
        }
    }
    standIns.clear();
    pendingCards.clear();
}

void UiScreenStoreCars::ScreenActivation() {
    CarPreferences* cars = Cars();
    GameSettings* hub = GameSettings::Instance();
    if (!cars || !hub) {
        engine::Log::Error("UiScreenStoreCars: no car table; the store stays empty");
        return;
    }
    cars->CheckAndSetStates();
    isSkinMode = false;
    // Has to be set before the first SaleActive call below, which helps to pick the centre.
    carSaleManager = &cars->carSaleManager;
    UiScrollRectCenter* carousel = uiScrollRectCenter.Get();
    if (!carousel) {
        engine::Log::Error("UiScreenStoreCars: no carousel; the store stays empty");
        return;
    }
    carousel->Clear();
    ClearStandIns();
    items.clear();
    standInsShaped = false;
    // A reference into the save record, so clearing show further down changes the record itself.
    SL_CarIconNotification& badge = hub->data.carIconNotification;
    UiLoader* loader = UiLoader::Instance();
    // The first that applies wins: the car on sale, the badge's car, a car asked for through the
    // loader, then the selected car. Each is a car index turned into a position: with an order of
    // {3, 0, 5}, car 0 is at position 1.
    const int centre = SaleActive() ? cars->GetCarOrderIndex(carSaleManager->CarIndex())
                       : badge.show ? cars->GetCarOrderIndex(badge.index)
                       : loader && loader->loadScreenWithCar >= 0
                           ? cars->GetCarOrderIndex(loader->loadScreenWithCar)
                           : cars->GetCarOrderIndex(cars->SelectedCarIndex());
    const int count = static_cast<int>(cars->order.size());
    // Sized at once with empty references, so cards can be filled in out of order and Item gives
    // null for the gaps.
    items.resize(cars->order.size());
    standIns.reserve(cars->order.size());
    pendingCards.reserve(cars->order.size());
    engine::Transform* row = scrollContent.Get();
    for (int p = 0; p < count; ++p) {
        engine::GameObject* standIn = engine::GameObject::Create("CardStandIn");
        standIn->transform->SetParent(row, false);
        standIn->AddComponent<engine::ui::RectTransform>();
        standIns.emplace_back(standIn);
        carousel->items.emplace_back(standIn);
    }
    // The first card is made before the others are planned: a template that makes none leaves the
    // store empty, and its size is the one the stand-ins take.
    const int first = count > 0 ? std::clamp(centre, 0, count - 1) : 0;
    // The clamp keeps first within the row, so a centre of -1 builds position 0. It is skipped for
    // an empty table, where its upper bound of -1 would lie below the lower one.
    if (count > 0 && !BuildCard(first)) {
        ClearStandIns();
        items.clear();
        carousel->Clear();
        return;
    }
    if (const auto* shape = count > 0
                                ? items[static_cast<size_t>(first)]->GetComponent<engine::ui::RectTransform>()
                                : nullptr) {
        for (const engine::Ref<engine::GameObject>& standIn : standIns) {
            if (auto* place = standIn ? standIn->GetComponent<engine::ui::RectTransform>() : nullptr) {
                place->anchorMin = shape->anchorMin;
                place->anchorMax = shape->anchorMax;
                place->pivot = shape->pivot;
                place->sizeDelta = shape->sizeDelta;
            }
        }
    }
    standInsShaped = true;
    // Outwards from the centre, the next one last.
    for (int step = count; step >= 1; --step) {
        // For five cars with first at 2 the list ends up as 4, 0, 3, 1. BuildPendingCards takes
        // from the back and so builds 1, 3, 0, 4.
        if (first + step < count) {
            pendingCards.push_back(first + step);
        }
        if (first - step >= 0) {
            pendingCards.push_back(first - step);
        }
    }
    if (count >= 2) {
        carousel->distanceObject1 = carousel->items[0];
        carousel->distanceObject2 = carousel->items[1];
    }
    // Must come before the next call, which turns dragging on again if it completes the row
    // outside a sale.
    SetDragging(false);
    // Covers both sides: with NEIGHBOURS_FIRST at 1, the five-car example gets positions 1 and 3
    // now. With first at an end of the row, both cards come from the one side.
    BuildPendingCards(2 * NEIGHBOURS_FIRST);
    carousel->Activate();
    // The carousel remembers the last visit's centre: the first centring is announced afresh.
    carousel->currentMinButton = -1;
    // A sale outranks the badge and uses it up without its animation.
    if (SaleActive()) {
        badge.show = false;
    } else if (badge.show) {
        StartCoroutine("IE_Notify", IE_Notify());
    }
    carousel->CenterOn(centre, CENTER_SPEED);
    // The request counts for one visit; -1 marks that there is none.
    if (loader) {
        loader->loadScreenWithCar = -1;
    }
    // The handler captures this screen, so it must not outlive the visit; ScreenDeactivation
    // clears it.
    carousel->onCenter = [this](int index, engine::GameObject* centered) { OnCenter(index, centered); };
}

void UiScreenStoreCars::OnEnable() {
    // The unlock popup has paid blueprints for a car or a skin of this store.
    unlockSubscription = UnlockItemPopup::OnItemUnlocked.Add([this] { UpdateVisual(); });
}

// The subscription captures this screen too and has to end with the enabled state, or an unlock
// would still call into it.
void UiScreenStoreCars::OnDisable() {
    UnlockItemPopup::OnItemUnlocked.Remove(unlockSubscription);
}

void UiScreenStoreCars::ScreenDeactivation() {
    // The badge goes out on leaving, even if its animation never played.
    if (GameSettings* hub = GameSettings::Instance()) {
        hub->data.carIconNotification.show = false;
    }
    // Stopped before the cards go, since the routine would otherwise keep waiting for one of them.
    StopCoroutine("IE_Notify");
    notifying = false;
    if (UiScrollRectCenter* carousel = uiScrollRectCenter.Get()) {
        carousel->Deactivate();
        carousel->onCenter = nullptr;
        carousel->items.clear();
    }
    for (const engine::Ref<UiStoreItemCar>& item : items) {
        if (UiStoreItemCar* card = item.Get()) {
            // A destroyed card lasts until the end of the frame; without this link it cannot reach
            // the screen in the meantime.
            card->store = nullptr;
            engine::Object::Destroy(card->gameObject);
        }
    }
    items.clear();
    ClearStandIns();
    if (!holder.empty()) {
        // A routine that turned the input off goes with its card: the menu must not stay locked.
        engine::Log::Warning("UiScreenStoreCars: left while \"{}\" held the menu input; it is given back",
                             holder);
        holder.clear();
        UiManagerMenu* menu = UiManagerMenu::Instance();
        // A running switch owns the flag and turns it on when its new screen is shown.
        if (menu && !menu->isSwitching) {
            menu->SetAllowInputs(true);
        }
    }
}

// True means the step back was spent on closing skin mode; false means there was nothing to close
// here.
bool UiScreenStoreCars::StepBack() {
    if (!isSkinMode) {
        return false;
    }
    SetIsSkinMode(false);
    return true;
}

void UiScreenStoreCars::SetIsSkinMode(bool value) {
    // A repeated value must not slide the neighbours or switch the card a second time.
    if (value == isSkinMode) {
        return;
    }
    isSkinMode = value;
    if (value) {
        ActivateSkinMode();
    } else {
        DeactivateSkinMode();
    }
}

void UiScreenStoreCars::ActivateSkinMode() {
    UiScrollRectCenter* carousel = uiScrollRectCenter.Get();
    const int c = carousel ? carousel->currentCenteredIndex : 0;
    // At an end of the row one neighbour is absent: with c at 0, Item(-1) is null and only the
    // right card moves aside.
    if (UiStoreItemCar* left = Item(c - 1)) {
        left->MoveToPosition(-SKIN_SLIDE_X, 0.0f);
    }
    if (UiStoreItemCar* right = Item(c + 1)) {
        right->MoveToPosition(SKIN_SLIDE_X, 0.0f);
    }
    if (UiStoreItemCar* card = Item(c)) {
        card->ActivateSkinMode();
    }
    SetDragging(false);
}

void UiScreenStoreCars::DeactivateSkinMode() {
    UiScrollRectCenter* carousel = uiScrollRectCenter.Get();
    // This screen stops dragging and pad steps in skin mode, so the centred index normally still
    // names the opened card and the same neighbours slide back.
    const int c = carousel ? carousel->currentCenteredIndex : 0;
    if (UiStoreItemCar* left = Item(c - 1)) {
        left->MoveToPosition(0.0f, 0.0f);
    }
    if (UiStoreItemCar* right = Item(c + 1)) {
        right->MoveToPosition(0.0f, 0.0f);
    }
    if (UiStoreItemCar* card = Item(c)) {
        card->DeactivateSkinMode();
    }
    // Cards may still be pending when the mode ends; BuildPendingCards then turns dragging on
    // after the last one, unless a sale runs.
    SetDragging(AllCardsBuilt());
}

void UiScreenStoreCars::UpdateVisual() {
    UiScrollRectCenter* carousel = uiScrollRectCenter.Get();
    // In skin mode only the centred card is redrawn, through its skin view, and the rest of the
    // row is left as it is.
    if (isSkinMode) {
        if (UiStoreItemCar* card = Item(carousel ? carousel->currentCenteredIndex : 0)) {
            card->SetSkinVisual();
        }
        return;
    }
    const CarPreferences* cars = Cars();
    if (!cars) {
        return;
    }
    for (int p = 0; p < itemCounts() && static_cast<size_t>(p) < cars->order.size(); ++p) {
        // Cards still pending are null and skipped; they are set up from the table when they are
        // built.
        if (UiStoreItemCar* card = Item(p)) {
            card->InitAsStoreItem(cars->order[static_cast<size_t>(p)], p);
        }
    }
    if (!SaleActive()) {
        SetDragging(AllCardsBuilt());
    }
}

void UiScreenStoreCars::OnCenter(int index, engine::GameObject*) {
    CarPreferences* cars = Cars();
    // Goes from position to car index to settings: with an order of {3, 0, 5}, position 1 is car 0
    // and carSettings[0] is read. A car that is not bought can be centred, but the selected car
    // then stays the earlier one.
    if (cars && index >= 0 && static_cast<size_t>(index) < cars->order.size()) {
        const int car = cars->order[static_cast<size_t>(index)];
        if (cars->IsCarIndex(car) && cars->carSettings[static_cast<size_t>(car)].state == CarState::bought) {
            cars->SetSelectedCarIndex(car);
        }
    }
    // Every built card is told, so the one selected before is cleared in the same pass.
    for (int p = 0; p < itemCounts(); ++p) {
        if (UiStoreItemCar* card = Item(p)) {
            card->SetIsSelected(p == index);
        }
    }
}

void UiScreenStoreCars::FocusMovedUpFromStoreBar() {
    // With no card selected, as before the first centring, the loop ends without touching
    // anything.
    for (const engine::Ref<UiStoreItemCar>& item : items) {
        if (UiStoreItemCar* card = item.Get(); card && card->isSelected()) {
            card->SetIsSelected(true);
            return;
        }
    }
}

void UiScreenStoreCars::SelectFocusOnScreen() {
    FocusMovedUpFromStoreBar();
}

void UiScreenStoreCars::Update() {
    if (!pendingCards.empty()) {
        // No pad step while cards are still to come.
        BuildPendingCards(CARDS_PER_FRAME);
        return;
    }
    UiScrollRectCenter* carousel = uiScrollRectCenter.Get();
    if (items.empty() || !carousel || !Controller::IsEnabled() || isSkinMode || SaleActive()) {
        return;
    }
    const int c = carousel->currentCenteredIndex;
    // The pad moves the row only from a card: the focus has to be on the carousel itself or on a
    // control of the centred card. With the focus elsewhere, such as on the store tabs, a sideways
    // press does not step the cars.
    bool focusOnCard = carousel->isSelectedByPad();
    if (UiStoreItemCar* card = Item(c); card && !focusOnCard) {
        focusOnCard = card->isSelectedFocusableObject();
    }
    const Controller* focus = Controller::Instance();
    PadController* pad = focus ? focus->pad() : nullptr;
    if (!focusOnCard || !pad) {
        return;
    }
    const int l = pad->GetDirection(ControllerAnalogs::LSX);
    const int r = pad->GetDirection(ControllerAnalogs::RSX);
    // Either stick or the pad's cross gives a step. The row does not wrap: with five cards, right
    // at position 4 and left at position 0 do nothing.
    if (l == 1 || r == 1 || pad->isPressed(ControllerButtons::DPAD_RIGHT)) {
        if (c + 1 < itemCounts()) {
            carousel->CenterOn(c + 1, STEP_SPEED);
        }
    }
    if (l == -1 || r == -1 || pad->isPressed(ControllerButtons::DPAD_LEFT)) {
        if (c - 1 >= 0) {
            carousel->CenterOn(c - 1, STEP_SPEED);
        }
    }
}

// Keeps the menu's input off while it looks once a frame for the badge's card to be both centred
// and visible.
engine::Routine UiScreenStoreCars::IE_Notify() {
    notifying = true;
    HoldInput("the badge animation");
    co_await engine::WaitForSeconds(0.5f);
    // The wait just made counts towards the time-out.
    float waited = 0.5f;
    for (;;) {
        // Looked up afresh on each pass, since a wait lies between passes and the objects may have
        // changed or gone.
        const GameSettings* hub = GameSettings::Instance();
        const CarPreferences* cars = Cars();
        UiScrollRectCenter* carousel = uiScrollRectCenter.Get();
        if (hub && cars && carousel) {
            const int position = cars->GetCarOrderIndex(hub->data.carIconNotification.index);
            UiStoreItemCar* card = Item(position);
            if (card && carousel->currentCenteredIndex == position && card->IsVisible()) {
                // The input is not released on this path: holder stays set as the card's animation
                // starts, so leaving the screen during it still gives the input back.
                notifying = false;
                card->PlayNotificationAnimation();
                co_return;
            }
        }
        if (waited >= NOTIFY_TIME_OUT) {
            // The badge card never came to the centre (a drag held it off, or it is hidden).
            engine::Log::Warning(
                "UiScreenStoreCars: the badge card was not centred within {} s; input is on again",
                NOTIFY_TIME_OUT);
            notifying = false;
            ReleaseInput();
            co_return;
        }
        co_await engine::WaitForEndOfFrame{};
        waited += engine::Time::deltaTime;
    }
}

} // namespace quillory
