/*
 * Runs one car card: InitAsStoreItem fills it from the car table, Update shows and scales it by
 * its distance from the centre, and the button handlers buy, unlock or open the skin mode. The
 * member state is what the card displays and can lag behind the car's own state while a badge is
 * pending. SetVisualContent and SetSkinVisual store the cost they display in price and blueprints,
 * and the purchase handlers charge those, so content must be refreshed before a purchase. Routines
 * that lock the menu release it when they finish.
 */
#include "game/menu/UiStoreItemCar.h"

#include "engine/animation/Animation.h"
#include "engine/animation/Animator.h"
#include "engine/core/Application.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/text/Format.h"
#include "engine/text/Localization.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/audio/MusicManager.h"
#include "game/menu/UiCarSelector.h"
#include "game/menu/UiManagerMenu.h"
#include "game/menu/UiScreenStoreCars.h"
#include "game/menu/UiSkinAnimator.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/GameSettings.h"
#include "game/settings/LevelPreferences.h"
#include "game/ui/Controller.h"
#include "game/ui/PadController.h"
#include "game/ui/RateAppManager.h"
#include "game/ui/UiNavigation.h"
#include "game/ui/UiScrollRectCenter.h"
#include "game/ui/popups/PopupManager.h"
#include "game/utility/Functions.h"

#include <algorithm>
#include <cmath>

namespace quillory {

ENGINE_COMPONENT(UiStoreItemCar);
ENGINE_COMPONENT(UiStoreItemCarContent);

namespace {

// Asked for on each use, so a missing hub or preferences simply gives null to the caller.
CarPreferences* Cars() {
    GameSettings* hub = GameSettings::Instance();
    return hub ? hub->carPreferences.Get() : nullptr;
}

// This helper and the ones below ignore an empty reference, so a card lacking one of its parts
// still works with the rest.
void SetActive(const engine::Ref<engine::GameObject>& object, bool active) {
    if (engine::GameObject* go = object.Get()) {
        go->SetActive(active);
    }
}

void EnableButton(const engine::Ref<engine::ui::Button>& button, bool enabled) {
    if (engine::ui::Button* b = button.Get()) {
        b->enabled = enabled;
    }
}

void Write(const engine::Ref<engine::ui::Text>& text, const std::string& value) {
    if (engine::ui::Text* t = text.Get()) {
        t->text = value;
    }
}

void Play(const engine::Ref<engine::Animation>& clip) {
    if (engine::Animation* a = clip.Get()) {
        a->Play();
    }
}

// Parents the moved part under its place for the layout, at its origin.
void PlaceUnder(engine::Transform* moved, engine::Transform* target) {
    if (!moved || !target) {
        return;
    }
    // With false the part keeps its local values instead of its place in the world; the position
    // is then zeroed so that it sits exactly on its placeholder.
    moved->SetParent(target, false);
    if (auto* rect = moved->gameObject->GetComponent<engine::ui::RectTransform>()) {
        // The layout owns an element's local position: its place is its anchored position.
        rect->anchoredPosition = {0.0f, 0.0f};
    } else {
        moved->SetLocalPosition({0.0f, 0.0f, 0.0f});
    }
}

void PlaceUnder(const engine::Ref<engine::Transform>& part, const engine::Ref<engine::Transform>& place) {
    PlaceUnder(part.Get(), place.Get());
}

void Sound(MusicManager::SoundType type) {
    MusicManager::OneShot(type);
}

// Index -1, the car's own look, gives null just like an index past the end, so callers that must
// tell them apart test for -1 themselves. The pointer goes into the car's skin list and holds only
// while that list is not resized.
SkinSettings* SkinOf(CarSettings* car, int skin) {
    if (!car || skin < 0 || static_cast<size_t>(skin) >= car->skinSettings.size()) {
        return nullptr;
    }
    return &car->skinSettings[static_cast<size_t>(skin)];
}

engine::ui::Selectable* SelectableOf(const engine::Ref<UiScrollRectCenter>& carousel) {
    const UiScrollRectCenter* c = carousel.Get();
    return c ? c->selectable.Get() : nullptr;
}

} // namespace

// The SCALE_ entries are ordinary fields despite their capitals: authored values apply unless
// InitAsStoreItem replaces them on a 16:9 screen. The strings are the names these members are
// known by in authored data, so they have to stay as spelled.
void UiStoreItemCar::Describe(engine::FieldList<UiStoreItemCar>& f) {
    f.Field("mainContainer", &UiStoreItemCar::mainContainer)
        .Field("name", &UiStoreItemCar::name)
        .Field("capacity", &UiStoreItemCar::capacity)
        .Field("carImage", &UiStoreItemCar::carImage)
        .Field("ribbonRare", &UiStoreItemCar::ribbonRare)
        .Field("ribbonSale", &UiStoreItemCar::ribbonSale)
        .Field("ribbonCrazy", &UiStoreItemCar::ribbonCrazy)
        .Field("lockObject", &UiStoreItemCar::lockObject)
        .Field("contentBought", &UiStoreItemCar::contentBought)
        .Field("contentUnlocked", &UiStoreItemCar::contentUnlocked)
        .Field("contentLocked", &UiStoreItemCar::contentLocked)
        .Field("contentSale", &UiStoreItemCar::contentSale)
        .Field("blueprintUnlockObject", &UiStoreItemCar::blueprintUnlockObject)
        .Field("unlockedPrice", &UiStoreItemCar::unlockedPrice)
        .Field("lockedPrice", &UiStoreItemCar::lockedPrice)
        .Field("lockedPriceEarlyAccess", &UiStoreItemCar::lockedPriceEarlyAccess)
        .Field("salePriceOld", &UiStoreItemCar::salePriceOld)
        .Field("salePriceNew", &UiStoreItemCar::salePriceNew)
        .Field("blueprintPrice", &UiStoreItemCar::blueprintPrice)
        .Field("textComplete", &UiStoreItemCar::textComplete)
        .Field("textEarlyAccess", &UiStoreItemCar::textEarlyAccess)
        .Field("carButton", &UiStoreItemCar::carButton)
        .Field("skinButton", &UiStoreItemCar::skinButton)
        .Field("animator", &UiStoreItemCar::animator)
        .Field("coinScaleAnimation", &UiStoreItemCar::coinScaleAnimation)
        .Field("earlyCoinScaleAnimation", &UiStoreItemCar::earlyCoinScaleAnimation)
        .Field("blueprintsAnimation", &UiStoreItemCar::blueprintsAnimation)
        .Field("uiCenterOnChild", &UiStoreItemCar::uiCenterOnChild)
        .Field("skinScrollRectCenter", &UiStoreItemCar::skinScrollRectCenter)
        .Field("yellowElipseImage", &UiStoreItemCar::yellowElipseImage)
        .Field("buyButtonUnlocked", &UiStoreItemCar::buyButtonUnlocked)
        .Field("buyButtonEarly", &UiStoreItemCar::buyButtonEarly)
        .Field("buyButtonSale", &UiStoreItemCar::buyButtonSale)
        .Field("blueprintButton", &UiStoreItemCar::blueprintButton)
        .Field("lightLeft", &UiStoreItemCar::lightLeft)
        .Field("lightRight", &UiStoreItemCar::lightRight)
        .Field("outline", &UiStoreItemCar::outline)
        .Field("infoPlaceholder", &UiStoreItemCar::infoPlaceholder)
        .Field("scalablePlaceholder", &UiStoreItemCar::scalablePlaceholder)
        .Field("scalableObject", &UiStoreItemCar::scalableObject)
        .Field("infoObject", &UiStoreItemCar::infoObject)
        .Field("panelPlaceholder", &UiStoreItemCar::panelPlaceholder)
        .Field("panelTransform", &UiStoreItemCar::panelTransform)
        .Field("contentsPlaceholder", &UiStoreItemCar::contentsPlaceholder)
        .Field("contentsTransform", &UiStoreItemCar::contentsTransform)
        .Field("clBuyTransform", &UiStoreItemCar::clBuyTransform)
        .Field("clBuyTransformPlaceholder", &UiStoreItemCar::clBuyTransformPlaceholder)
        .Field("clLockEarlyTransform", &UiStoreItemCar::clLockEarlyTransform)
        .Field("clLockEarlyPlaceholder", &UiStoreItemCar::clLockEarlyPlaceholder)
        .Field("saleBuyTransform", &UiStoreItemCar::saleBuyTransform)
        .Field("saleBuyTransformPlaceholder", &UiStoreItemCar::saleBuyTransformPlaceholder)
        .Field("saleOffTransform", &UiStoreItemCar::saleOffTransform)
        .Field("saleOffPlaceholder", &UiStoreItemCar::saleOffPlaceholder)
        .Field("contentUnlockedPlaceholder", &UiStoreItemCar::contentUnlockedPlaceholder)
        .Field("contentUnlockedTransform", &UiStoreItemCar::contentUnlockedTransform)
        .Field("contentBoughtPlaceholder", &UiStoreItemCar::contentBoughtPlaceholder)
        .Field("contentBoughtTransform", &UiStoreItemCar::contentBoughtTransform)
        .Field("skinPlaceholder", &UiStoreItemCar::skinPlaceholder)
        .Field("scaleBottom", &UiStoreItemCar::scaleBottom)
        .Field("scaleTop", &UiStoreItemCar::scaleTop)
        .Field("skin", &UiStoreItemCar::skin)
        .Field("skinAnimatior", &UiStoreItemCar::skinAnimatior)
        .Field("focusableObjects", &UiStoreItemCar::focusableObjects)
        .Field("stars", &UiStoreItemCar::stars)
        .Field("canisters", &UiStoreItemCar::canisters)
        .Field("skinColoredRect", &UiStoreItemCar::skinColoredRect)
        .Field("skinOutlines", &UiStoreItemCar::skinOutlines)
        .Field("skinOutlinesBlink", &UiStoreItemCar::skinOutlinesBlink)
        .Field("SCALE_BOTTOM", &UiStoreItemCar::SCALE_BOTTOM)
        .Field("SCALE_TOP", &UiStoreItemCar::SCALE_TOP)
        .Field("SCALE_MAX_INCREASE", &UiStoreItemCar::SCALE_MAX_INCREASE)
        .Field("SCALE_DISTANCE", &UiStoreItemCar::SCALE_DISTANCE);
    f.Method("ExecuteButtonUnlockedBuy", &UiStoreItemCar::ExecuteButtonUnlockedBuy)
        .Method("ExecuteButtonLockedButy", &UiStoreItemCar::ExecuteButtonLockedButy)
        .Method("ExecuteButtonSaleBuy", &UiStoreItemCar::ExecuteButtonSaleBuy)
        .Method("ExecuteButtonUnlockForBlueprints", &UiStoreItemCar::ExecuteButtonUnlockForBlueprints)
        .Method("ExecuteButtonSelectCar", &UiStoreItemCar::ExecuteButtonSelectCar)
        .Method("ExecuteSkinButton", &UiStoreItemCar::ExecuteSkinButton)
        .Method("OnMoveFromSkinRect", &UiStoreItemCar::OnMoveFromSkinRect)
        .Method("PlayCarLightAnimation", &UiStoreItemCar::PlayCarLightAnimation);
}

// The bounds check makes every use of the car table through this method safe from a bad index;
// null means there is no such car. The settings are the shared ones, so a write through the
// pointer changes the game's state and not just this card.
CarSettings* UiStoreItemCar::Car() const {
    CarPreferences* cars = Cars();
    return cars && cars->IsCarIndex(currentCarIndex)
               ? &cars->carSettings[static_cast<size_t>(currentCarIndex)]
               : nullptr;
}

bool UiStoreItemCar::SaleForThisCar() const {
    return carSaleManager && carSaleManager->IsActive() && carSaleManager->CarIndex() == currentCarIndex;
}

bool UiStoreItemCar::StoreInSkinMode() const {
    return store && store->IsSkinMode();
}

void UiStoreItemCar::SetMenuInput(bool allow, const char* step) {
    // A card in the store holds input through it, so the step's name is recorded; a card without a
    // store switches the menu directly and the name is unused.
    if (store) {
        if (allow) {
            store->ReleaseInput();
        } else {
            store->HoldInput(step);
        }
    } else if (UiManagerMenu* menu = UiManagerMenu::Instance()) {
        menu->SetAllowInputs(allow);
    }
}

// ---- filling

void UiStoreItemCar::InitAsStoreItem(int carIndex, int listOrder) {
    SetActive(lightLeft, false);
    SetActive(lightRight, false);
    const UiManagerMenu* menu = UiManagerMenu::Instance();
    // Has to come before the layout choice below, which copies one of these scales into
    // referenceScale.
    if (menu && menu->screenAspectRatio == UiManagerMenu::ScreenAspectRatio::_16_9) {
        SCALE_BOTTOM = 0.7f;
        SCALE_TOP = 0.7f;
        SCALE_MAX_INCREASE = 0.2f;
        SCALE_DISTANCE = 350.0f;
    }
    // Neighbouring cards alternate between two layouts: list positions 0, 2 and 4 move the panel,
    // contents and price parts, while 1, 3 and 5 move the picture and info instead. isCarInTop
    // remembers the choice for the skin mode, which grows a different part and expects a different
    // pad direction in each layout.
    if (listOrder % 2 == 0) {
        PlaceUnder(panelTransform, panelPlaceholder);
        PlaceUnder(contentsTransform, contentsPlaceholder);
        PlaceUnder(clBuyTransform, clBuyTransformPlaceholder);
        PlaceUnder(clLockEarlyTransform, clLockEarlyPlaceholder);
        PlaceUnder(saleBuyTransform, saleBuyTransformPlaceholder);
        PlaceUnder(saleOffTransform, saleOffPlaceholder);
        PlaceUnder(contentUnlockedTransform, contentUnlockedPlaceholder);
        PlaceUnder(contentBoughtTransform, contentBoughtPlaceholder);
        isCarInTop = false;
        referenceScale = SCALE_BOTTOM;
    } else {
        PlaceUnder(scalableObject, scalablePlaceholder);
        PlaceUnder(infoObject, infoPlaceholder);
        isCarInTop = true;
        referenceScale = SCALE_TOP;
    }
    CarPreferences* cars = Cars();
    currentCarIndex = carIndex;
    // This is the index the carousel is asked about in Update; listOrder decides the layout and
    // stands in here when there are no preferences.
    currentCarOrderIndex = cars ? cars->GetCarOrderIndex(carIndex) : listOrder;
    carSaleManager = cars ? &cars->carSaleManager : nullptr;
    CarSettings* car = Car();
    // Returns before the skin strip is connected, leaving a locked card whose buttons have no car
    // to act on.
    if (!car) {
        engine::Log::Error("UiStoreItemCar: car {} is not in the car table", carIndex);
        SetVisualContent(CarState::locked);
        return;
    }
    skinPreviewIndex = car->selectedSkin;
    // ChangeSkin also switches the content panels for the skin's state, so it must run before
    // SetVisualContent below, which then sets them for the car.
    ChangeSkin(skinPreviewIndex);
    Write(name, car->name);
    Write(capacity, car->engine);
    SetStars(car->stars);
    SetCanisters(car->fuelCapacity);
    SetActive(ribbonRare, car->rare);
    SetActive(ribbonCrazy, car->crazy);
    // While a badge is pending the card opens in the old state, so that the badge animation has a
    // change to show. A car that went from earlyAccess to unlocked first appears as earlyAccess,
    // and ChangeContent later shows unlocked. During an offer the real state is used at once.
    CarState shown = car->state;
    if (const GameSettings* hub = GameSettings::Instance()) {
        const SL_CarIconNotification& badge = hub->data.carIconNotification;
        if (badge.show && badge.index == carIndex && !(carSaleManager && carSaleManager->IsActive())) {
            shown = badge.previousState;
        }
    }
    SetVisualContent(shown);
    if (UiScrollRectCenter* skins = skinScrollRectCenter.Get()) {
        skins->onCenter = [this](int index, engine::GameObject* centered) { OnCenter(index, centered); };
    }
    // Swatch 0 is the car's own look and swatch i belongs to skin i - 1, so swatch 2 reads skin 1.
    // A sprite wins over a colour and is drawn in white so that it keeps its own colours; a swatch
    // with no skin behind it turns white.
    for (size_t i = 0; i < skinColoredRect.size(); ++i) {
        engine::ui::Image* swatch = skinColoredRect[i].Get();
        if (!swatch) {
            continue;
        }
        const std::string* sprite = &car->skinRectSprite;
        engine::Color color = car->skinColor;
        if (i > 0) {
            const SkinSettings* s = SkinOf(car, static_cast<int>(i) - 1);
            sprite = s ? &s->skinRectSprite : nullptr;
            color = s ? s->skinColor : engine::Color::white;
        }
        if (sprite && !sprite->empty()) {
            swatch->color = engine::Color::white;
            swatch->sprite = *sprite;
        } else {
            swatch->color = color;
        }
    }
    // A crazy car has no skin mode to open, so the button is off whatever the state;
    // UpdateButtonInteractability keeps to the same rule.
    if (car->crazy) {
        EnableButton(carButton, false);
    }
}

void UiStoreItemCar::SetStars(float value) {
    UiCarSelector::FillBar(stars, value);
}

void UiStoreItemCar::SetCanisters(float value) {
    UiCarSelector::FillBar(canisters, value);
}

// Changes the display and the card's own state, not the car's. Everything is switched off first
// and then the parts of one state are switched on, so moving between any two states leaves nothing
// behind. The bought and locked cases do not touch price, which keeps its last value.
void UiStoreItemCar::SetVisualContent(CarState shown) {
    state = shown;
    for (const auto* part : {&contentSale, &contentBought, &contentUnlocked, &contentLocked, &lockObject,
                             &blueprintUnlockObject, &ribbonSale}) {
        SetActive(*part, false);
    }
    if (engine::ui::Image* ellipse = yellowElipseImage.Get()) {
        ellipse->enabled = false;
    }
    if (skinButton) {
        skinButton->gameObject->SetActive(false);
    }
    const CarSettings* car = Car();
    if (!car) {
        SetActive(lockObject, true);
        EnableButton(carButton, false);
        return;
    }
    switch (shown) {
    case CarState::locked:
        SetActive(lockObject, true);
        EnableButton(carButton, false);
        break;
    case CarState::earlyAccess: {
        SetActive(blueprintUnlockObject, true);
        SetActive(contentLocked, true);
        Write(lockedPrice, Functions::GetCurrencyFormat(car->coinPrice));
        Write(lockedPriceEarlyAccess, Functions::GetCurrencyFormat(car->coinPriceEarlyAccess));
        Write(blueprintPrice, std::to_string(car->blueprintPrice));
        // The full price is only displayed; what a press charges is the early access price.
        // blueprints is the separate cost of unlocking instead.
        price = car->coinPriceEarlyAccess;
        blueprints = car->blueprintPrice;
        int level = 0;
        int percent = 0;
        const GameSettings* hub = GameSettings::Instance();
        const LevelPreferences* levels = hub ? hub->levelPreferences.Get() : nullptr;
        // ExistReward fills level and percent by reference. They go into the text with percent
        // first and level second, so a translation's placeholders must follow that order.
        if (levels && levels->ExistReward(Rewards::UnlockCarPrice, false, level, percent)) {
            Write(textComplete,
                  engine::Format::Composite(engine::Localization::GetTranslation("COMPLETE PERCENT IN"),
                                            percent, level));
        } else {
            Write(textComplete, engine::Localization::GetTranslation("EARLY ACCESS PRICE"));
        }
        EnableButton(carButton, false);
        break;
    }
    case CarState::unlocked:
        // Applies to the one car on offer: it shows both prices but stores the sale price, which
        // ExecuteButtonSaleBuy then charges.
        if (SaleForThisCar()) {
            SetActive(contentSale, true);
            SetActive(ribbonSale, true);
            Write(salePriceOld, Functions::GetCurrencyFormat(car->coinPrice));
            price = carSaleManager->SalePrice();
            Write(salePriceNew, Functions::GetCurrencyFormat(price));
        } else {
            SetActive(contentUnlocked, true);
            Write(unlockedPrice, Functions::GetCurrencyFormat(car->coinPrice));
            price = car->coinPrice;
        }
        EnableButton(carButton, false);
        break;
    case CarState::bought:
        SetActive(contentBought, true);
        if (engine::ui::Image* ellipse = yellowElipseImage.Get()) {
            ellipse->enabled = true;
        }
        if (skinButton) {
            // The whole object goes off here, while UpdateButtonInteractability switches only the
            // button; the button is usable when both are on.
            skinButton->gameObject->SetActive(!car->crazy);
        }
        EnableButton(carButton, !car->crazy);
        break;
    }
}

// Previewing and choosing are separate: any skin can be shown, but selectedSkin changes only for
// the own look or a bought skin. With skin 0 selected, looking at an unbought skin 1 changes the
// picture while selectedSkin stays 0, which is what leaving the skin mode goes back to.
void UiStoreItemCar::ChangeSkin(int skinIndex) {
    CarSettings* car = Car();
    if (!car) {
        return;
    }
    const SkinSettings* s = SkinOf(car, skinIndex);
    if (skinIndex == -1 || (s && s->state == SkinState::bought)) {
        car->selectedSkin = skinIndex;
    }
    // A car without a sprite keeps the picture it has, and an index with no skin falls back to the
    // car's own picture.
    if (engine::ui::Image* picture = carImage.Get(); picture && !car->uiSprite.empty()) {
        picture->sprite = skinIndex == -1 || !s ? car->uiSprite : s->uiSprite;
    }
    SetSkinVisual(skinIndex);
}

void UiStoreItemCar::SetSkinVisual() {
    SetSkinVisual(skinPreviewIndex);
}

// Does for a skin what SetVisualContent does for the car, on the same panels and in the same price
// and blueprints fields. The card's state is left alone, so the car's content can be restored from
// it afterwards.
void UiStoreItemCar::SetSkinVisual(int skinIndex) {
    skinPreviewIndex = skinIndex;
    for (const auto* part : {&blueprintUnlockObject, &contentLocked, &contentBought, &contentUnlocked}) {
        SetActive(*part, false);
    }
    const SkinSettings* s = SkinOf(Car(), skinIndex);
    // An index with no skin is treated as owned, so no price panel appears for something that
    // cannot be bought.
    if (skinIndex == -1 || !s || s->state == SkinState::bought) {
        SetActive(contentBought, true);
    } else if (s->state == SkinState::unlocked) {
        SetActive(contentUnlocked, true);
        Write(unlockedPrice, Functions::GetCurrencyFormat(s->coinPrice));
        price = s->coinPrice;
    } else {
        SetActive(blueprintUnlockObject, true);
        SetActive(contentLocked, true);
        Write(lockedPrice, Functions::GetCurrencyFormat(s->coinPrice));
        Write(lockedPriceEarlyAccess, Functions::GetCurrencyFormat(s->coinPriceEarlyAccess));
        price = s->coinPriceEarlyAccess;
        Write(blueprintPrice, std::to_string(s->blueprintPrice));
        blueprints = s->blueprintPrice;
    }
}

// ---- every frame

void UiStoreItemCar::SetIsVisible(bool value) {
    // Called each frame, so the object is switched only on a change. It is the inner container
    // that goes off, not the card itself; Update would stop with the card and could not show it
    // again.
    if (value == mIsVisible) {
        return;
    }
    mIsVisible = value;
    SetActive(mainContainer, value);
}

void UiStoreItemCar::Update() {
    const UiScrollRectCenter* carousel = uiScrollRectCenter.Get();
    // Without a carousel the distance is 0, which makes the card visible and full size.
    const float distance = carousel ? carousel->GetAbsDistanceFromCenter(currentCarOrderIndex) : 0.0f;
    if (carSaleManager && carSaleManager->IsActive()) {
        SetIsVisible(carSaleManager->CarIndex() == currentCarIndex);
    } else {
        // The limit is 80 percent of the screen's width: 1536 on a screen 1920 wide.
        SetIsVisible(distance <= static_cast<float>(engine::Screen::width()) / 1000.0f * 800.0f);
    }
    if (!mIsVisible) {
        return;
    }
    // Falls in a straight line from 1 at the centre to 0 at SCALE_DISTANCE. With the 16:9 values a
    // card 175 away gets 0.5 and so a scale of 0.7 + 0.5 * 0.2 = 0.8; the centred one gets 0.9,
    // and cards from 350 outwards 0.7.
    const float a = distance <= SCALE_DISTANCE ? 1.0f - distance / SCALE_DISTANCE : 0.0f;
    const float s = referenceScale + a * SCALE_MAX_INCREASE;
    if (engine::Transform* picture = scalableObject.Get()) {
        // z stays 1: a flat scale would make the picture's hit test singular.
        picture->SetLocalScale({s, s, 1.0f});
    }
    UpdateButtonInteractability();
    if (Controller::IsEnabled()) {
        engine::GameObject* selected = Controller::selectedObject();
        // The outline depends on the focused object, so it is recomputed when that changes instead
        // of every frame. The remembered pointer is used for this comparison only.
        if (selected != focusLastSelectedObject) {
            focusLastSelectedObject = selected;
            UpdatePadSelection();
        }
        const engine::ui::Selectable* skinSelectable = SelectableOf(skinScrollRectCenter);
        const bool onSkinStrip =
            mIsSelected && StoreInSkinMode() && skinSelectable && skinSelectable->gameObject == selected;
        if (onSkinStrip) {
            // Draws the outline once on arrival; after that OnCenter moves it from swatch to
            // swatch. Skin numbers start at -1, hence the added 1.
            if (!isFocusedSkinScroll) {
                isFocusedSkinScroll = true;
                SetSkinOutline(skinPreviewIndex + 1);
            }
            const Controller* focus = Controller::Instance();
            PadController* pad = focus ? focus->pad() : nullptr;
            UiScrollRectCenter* skins = skinScrollRectCenter.Get();
            if (pad && skins) {
                const int l = pad->GetDirection(ControllerAnalogs::LSX);
                const int r = pad->GetDirection(ControllerAnalogs::RSX);
                // Either stick or the d-pad moves one place from the centred swatch. The number of
                // outlines serves as the strip's length: with three of them the targets stay
                // within 0 to 2, so the strip does not wrap around.
                const int c = skins->currentCenteredIndex;
                if ((l == 1 || r == 1 || pad->isPressed(ControllerButtons::DPAD_RIGHT)) &&
                    c + 1 < static_cast<int>(skinOutlines.size())) {
                    skins->CenterOn(c + 1, UiScreenStoreCars::STEP_SPEED);
                }
                if ((l == -1 || r == -1 || pad->isPressed(ControllerButtons::DPAD_LEFT)) && c - 1 >= 0) {
                    skins->CenterOn(c - 1, UiScreenStoreCars::STEP_SPEED);
                }
            }
            // Leaves before the block below, which would clear the outline while the strip still
            // has focus.
            return;
        }
    }
    // Reached when focus has left the strip, the skin mode has ended or the pad is no longer in
    // use; the flag makes the clearing happen once.
    if (isFocusedSkinScroll) {
        isFocusedSkinScroll = false;
        SetSkinOutline(-1);
    }
}

void UiStoreItemCar::UpdateButtonInteractability() {
    const UiScrollRectCenter* carousel = uiScrollRectCenter.Get();
    const bool centred = carousel && carousel->onCenterIndex() == currentCarOrderIndex;
    if (UiCenterOnChild* tap = uiCenterOnChild.Get()) {
        // Tapping to centre is useful on side cards only; on the centred card it goes off and the
        // card's own buttons take over.
        tap->enabled = !centred;
    }
    const CarSettings* car = Car();
    if (centred) {
        // Skipped for a bought crazy car, whose button was switched off when the card was filled
        // and must stay so.
        if (!(state == CarState::bought && car && car->crazy)) {
            EnableButton(carButton, state == CarState::bought);
        }
    } else {
        EnableButton(carButton, false);
    }
    // The purchase, blueprint and skin buttons work on the centred card alone, so a press on a
    // neighbour cannot spend anything. The sale button is not in this list and does not depend on
    // centring.
    for (const auto* button : {&buyButtonEarly, &buyButtonUnlocked, &blueprintButton, &skinButton}) {
        EnableButton(*button, centred);
    }
}

// ---- selection and pad focus

void UiStoreItemCar::SetIsSelected(bool value) {
    // Stored first, because UpdatePadSelection reads it on both paths. Losing the selection
    // updates only the outline and leaves the focus where it is.
    mIsSelected = value;
    if (!value) {
        UpdatePadSelection();
        return;
    }
    engine::GameObject* target = nullptr;
    engine::ui::Selectable* storeSelectable = SelectableOf(uiScrollRectCenter);
    if (StoreInSkinMode()) {
        engine::ui::Selectable* skins = SelectableOf(skinScrollRectCenter);
        target = skins ? skins->gameObject : nullptr;
    } else {
        // Brought up to date before focus moves, so that a card which has just become centred has
        // its button switched on by then.
        UpdateButtonInteractability();
        const CarSettings* car = Car();
        engine::ui::Button* chosen = nullptr;
        // An active offer comes before the card's state. A locked card or a bought crazy one has
        // no button to offer, so chosen stays null and focus falls to the carousel itself.
        if (carSaleManager && carSaleManager->IsActive()) {
            chosen = buyButtonSale.Get();
        } else if (state == CarState::earlyAccess) {
            chosen = buyButtonEarly.Get();
        } else if (state == CarState::bought && car && !car->crazy) {
            chosen = skinButton.Get();
        } else if (state == CarState::unlocked) {
            chosen = buyButtonUnlocked.Get();
        }
        if (chosen) {
            // The carousel's own selectable is off while a card button has the focus, so that the
            // two do not compete for the pad, and comes back on for a card without a button.
            if (storeSelectable) {
                storeSelectable->enabled = false;
            }
            target = chosen->gameObject;
        } else if (storeSelectable) {
            storeSelectable->enabled = true;
            target = storeSelectable->gameObject;
        }
    }
    // Touch play has no focus to move. The outline is updated after this step because it depends
    // on the object selected here.
    if (Controller::IsEnabled()) {
        Controller::SetSelectedObject(target);
    }
    UpdatePadSelection();
}

bool UiStoreItemCar::isSelectedFocusableObject() const {
    if (!mIsVisible) {
        return false;
    }
    const engine::GameObject* selected = Controller::selectedObject();
    return selected && std::any_of(focusableObjects.begin(), focusableObjects.end(),
                                   [selected](const auto& go) { return go.Get() == selected; });
}

void UiStoreItemCar::UpdatePadSelection() {
    const engine::ui::Selectable* storeSelectable = SelectableOf(uiScrollRectCenter);
    // Focus on the carousel counts as focus on the selected card, since that is where
    // SetIsSelected sends it when the card has no button of its own.
    const bool onCard = (storeSelectable && storeSelectable->gameObject == Controller::selectedObject()) ||
                        isSelectedFocusableObject();
    SetActive(outline, mIsSelected && Controller::IsEnabled() && onCard);
}

// Index is a swatch position, and -1 matches none and clears them all. An outline also needs the
// strip to have the pad's focus, so a drag by touch draws none. The blink list may be shorter than
// the outline list.
void UiStoreItemCar::SetSkinOutline(int index) {
    const engine::ui::Selectable* skins = SelectableOf(skinScrollRectCenter);
    const bool focused =
        Controller::IsEnabled() && skins && skins->gameObject == Controller::selectedObject();
    for (size_t i = 0; i < skinOutlines.size(); ++i) {
        const bool on = static_cast<int>(i) == index && focused;
        SetActive(skinOutlines[i], on);
        if (i < skinOutlinesBlink.size()) {
            if (UiFocusBlink* blink = skinOutlinesBlink[i].Get()) {
                blink->isExternalFocus = on;
            }
        }
    }
}

// ---- buying

void UiStoreItemCar::ExecuteButtonUnlockedBuy() {
    BuyForCoins();
}

void UiStoreItemCar::ExecuteButtonLockedButy() {
    BuyForCoins();
}

// Shared by the normal and early access buttons: both charge price, which the last content refresh
// set to the amount on display. In skin mode the same buttons buy the previewed skin instead of
// the car.
void UiStoreItemCar::BuyForCoins() {
    GameSettings* hub = GameSettings::Instance();
    CarSettings* car = Car();
    if (!hub || !car) {
        return;
    }
    // No state changes until the payment is accepted, so a refusal leaves the card and the car as
    // they were.
    if (!hub->BuyForPrice(price)) {
        Sound(MusicManager::SoundType::NoCoins);
        return;
    }
    if (StoreInSkinMode()) {
        if (SkinSettings* s = SkinOf(car, skinPreviewIndex)) {
            s->state = SkinState::bought;
        }
        car->selectedSkin = skinPreviewIndex;
        // Switches the panels from the price to the owned look, now that the skin's state has
        // changed.
        SetSkinVisual(skinPreviewIndex);
        Sound(MusicManager::SoundType::BuyCar);
        if (car->showMenuLights) {
            PlayCarLightAnimation();
        }
        // Saved after the skin's state and selection are both set, so they are stored together.
        // The car itself is already owned in skin mode, so FinishCarPurchase is not needed.
        hub->SaveAll();
        SetIsSelected(true);
        return;
    }
    car->state = CarState::bought;
    FinishCarPurchase();
}

// The common end of normal and sale purchases. The caller must already have taken the payment and
// set the car to bought, because neither happens here.
void UiStoreItemCar::FinishCarPurchase() {
    GameSettings* hub = GameSettings::Instance();
    CarPreferences* cars = Cars();
    CarSettings* car = Car();
    if (!hub || !cars || !car) {
        return;
    }
    hub->ResetTryOldLevelsNotification();
    hub->data.boughtNewCar = true;
    RateAppManager::BoughtNewCar();
    cars->SetSelectedCarIndex(currentCarIndex);
    // The states are recalculated and the badge dropped before the store redraws its cards, so
    // that the redraw shows the result of the purchase. Saving comes after these changes so that
    // it includes them.
    cars->CheckAndSetStates();
    hub->data.carIconNotification.show = false;
    if (store) {
        store->UpdateVisual();
    }
    Sound(MusicManager::SoundType::BuyCar);
    if (engine::ui::Image* ellipse = yellowElipseImage.Get()) {
        ellipse->enabled = true;
    }
    if (car->showMenuLights) {
        PlayCarLightAnimation();
    }
    hub->SaveAll();
    // The buy button that had the focus belongs to a panel that is now off, so the pad is moved to
    // the button for the new state.
    SetIsSelected(true);
}

void UiStoreItemCar::ExecuteButtonSaleBuy() {
    GameSettings* hub = GameSettings::Instance();
    CarSettings* car = Car();
    if (!hub || !car) {
        return;
    }
    if (!hub->BuyForPrice(price)) {
        Sound(MusicManager::SoundType::NoCoins);
        return;
    }
    car->state = CarState::bought;
    if (carSaleManager) {
        // Comes before FinishCarPurchase, whose redraw and focus choice both ask again whether an
        // offer is active.
        carSaleManager->AcceptOffer();
    }
    FinishCarPurchase();
}

void UiStoreItemCar::ExecuteButtonUnlockForBlueprints() {
    GameSettings* hub = GameSettings::Instance();
    PopupManager* popups = PopupManager::Instance();
    if (!hub) {
        return;
    }
    // Compares without deducting: the popup receives the car, the cost and, in skin mode, the
    // skin, and nothing is spent or unlocked in this method. Having exactly the required number is
    // enough.
    if (hub->data.blueprints < blueprints) {
        Sound(MusicManager::SoundType::NoCoins);
        if (popups) {
            popups->ShowSimplePopup(engine::Localization::GetTranslation("TEXT POPUP1 TITLE"),
                                    engine::Localization::GetTranslation("TEXT POPUP1 DESC"));
        }
        return;
    }
    Sound(MusicManager::SoundType::Click);
    if (!popups) {
        return;
    }
    if (StoreInSkinMode()) {
        popups->ShowUnlockItemCarSkinPopup(currentCarIndex, skinPreviewIndex, blueprints);
    } else {
        popups->ShowUnlockItemCarPopup(currentCarIndex, blueprints);
    }
}

void UiStoreItemCar::ExecuteButtonSelectCar() {
    // Goes through the store rather than this card's ActivateSkinMode, because the neighbouring
    // cards have to react as well.
    if (store) {
        store->SetIsSkinMode(true);
    }
    Sound(MusicManager::SoundType::Click);
}

void UiStoreItemCar::ExecuteSkinButton() {
    ExecuteButtonSelectCar();
}

// ---- skin mode

void UiStoreItemCar::ActivateSkinMode() {
    // The two layouts grow different parts, and DeactivateSkinMode picks by the same flag, so the
    // part that grew is the one that shrinks back.
    engine::Transform* grown = isCarInTop ? scaleTop.Get() : scaleBottom.Get();
    StartCoroutine("IE_ScaleAnimation", IE_ScaleAnimation(grown, true));
    StartCoroutine("IE_SwitchInfoPanel", IE_SwitchInfoPanel(true));
    if (Controller::IsEnabled()) {
        engine::ui::Selectable* skins = SelectableOf(skinScrollRectCenter);
        Controller::SetSelectedObject(skins ? skins->gameObject : nullptr);
    }
}

void UiStoreItemCar::DeactivateSkinMode() {
    engine::Transform* grown = isCarInTop ? scaleTop.Get() : scaleBottom.Get();
    StartCoroutine("IE_ScaleAnimation", IE_ScaleAnimation(grown, false));
    StartCoroutine("IE_SwitchInfoPanel", IE_SwitchInfoPanel(false));
}

// Changes the scale by 1 per second, so going between 1.0 and 1.2 takes about 0.2 s. It starts
// from the current scale, so a change of direction halfway does not jump, and the last step is
// clamped to the exact end value.
engine::Routine UiStoreItemCar::IE_ScaleAnimation(engine::Transform* target, bool expand) {
    if (!target) {
        co_return;
    }
    for (;;) {
        const float step = engine::Time::deltaTime * (expand ? 1.0f : -1.0f);
        engine::Vector3 scale = target->localScale();
        scale = {scale.x + step, scale.y + step, scale.z + step};
        if (expand && scale.x >= 1.2f) {
            target->SetLocalScale({1.2f, 1.2f, 1.2f});
            co_return;
        }
        if (!expand && scale.x <= 1.0f) {
            target->SetLocalScale({1.0f, 1.0f, 1.0f});
            co_return;
        }
        target->SetLocalScale(scale);
        co_await engine::NextFrame{};
    }
}

// Works in three phases with the menu locked: the info panel fades out, its contents are swapped
// while invisible, then it fades in and the routine waits for the slides. Each full fade takes
// about 0.2 s at 5 per second. Without a canvas group the fades are skipped and the swap happens
// at once.
engine::Routine UiStoreItemCar::IE_SwitchInfoPanel(bool skinMode) {
    switchingPanel = true;
    SetMenuInput(false, "the skin panel");
    engine::ui::CanvasGroup* group =
        infoObject ? infoObject->gameObject->GetComponent<engine::ui::CanvasGroup>() : nullptr;
    while (group && group->alpha > 0.0f) {
        group->alpha = std::max(0.0f, group->alpha - 5.0f * engine::Time::deltaTime);
        if (group->alpha <= 0.0f) {
            break;
        }
        co_await engine::NextFrame{};
    }
    CarSettings* car = Car();
    if (skinMode) {
        // In this layout the skin strip has to move to its placeholder; a card with the car on top
        // keeps the strip where it is.
        if (!isCarInTop) {
            PlaceUnder(skin ? skin->transform : nullptr, skinPlaceholder.Get());
        }
        if (panelTransform) {
            panelTransform->gameObject->SetActive(false);
        }
        // The strip's object is switched on before the strip is activated and told to centre.
        SetActive(skin, true);
        if (UiScrollRectCenter* skins = skinScrollRectCenter.Get()) {
            skins->Activate();
        }
        if (car) {
            // Opens on the first of the first two skins that is not yet owned: with skin 0 bought
            // and skin 1 not, i becomes 1 and the strip centres on place 2. If both are owned the
            // preview stays as it was.
            for (int i = 0; i < static_cast<int>(car->skinSettings.size()) && i < 2; ++i) {
                if (car->skinSettings[static_cast<size_t>(i)].state != SkinState::bought) {
                    skinPreviewIndex = i;
                    break;
                }
            }
        }
        if (UiScrollRectCenter* skins = skinScrollRectCenter.Get()) {
            skins->CenterOn(skinPreviewIndex + 1, 13.0f);
        }
        // Called directly so that picture and prices are right at once instead of when the strip's
        // centring reports back.
        ChangeSkin(skinPreviewIndex);
        // Replaces the percentage text that the car's own early access state may have left, which
        // does not apply to a skin.
        Write(textComplete, engine::Localization::GetTranslation("EARLY ACCESS PRICE"));
        EnableButton(carButton, false);
        if (skinButton) {
            skinButton->gameObject->SetActive(false);
        }
    } else {
        SetActive(skin, false);
        if (panelTransform) {
            panelTransform->gameObject->SetActive(true);
        }
        // A skin that was only previewed is dropped in favour of the selected one.
        // SetVisualContent follows because ChangeSkin sets the panels for the skin and the car's
        // own content has to win.
        if (car && skinPreviewIndex != car->selectedSkin) {
            skinPreviewIndex = car->selectedSkin;
            ChangeSkin(skinPreviewIndex);
        }
        SetVisualContent(state);
        if (skinButton) {
            skinButton->gameObject->SetActive(state == CarState::bought && !(car && car->crazy));
        }
    }
    float waited = 0.0f;
    bool reported = false;
    for (;;) {
        if (group && group->alpha <= 1.0f) {
            group->alpha = std::min(1.0f, group->alpha + 5.0f * engine::Time::deltaTime);
        }
        const bool shown = !group || group->alpha >= 1.0f;
        // The flag is shared by the store's cards and is lowered when a slide starts and raised
        // when one arrives. Without a store there are no slides to wait for.
        const bool slid = !store || store->isCarsOnRightPosition;
        if (shown && !slid && waited >= SLIDE_TIME_OUT && !reported) {
            // A neighbour's slide that never reaches its place must not keep the menu locked.
            engine::Log::Warning(
                "UiStoreItemCar: the cards did not reach their places within {} s; input is on again",
                SLIDE_TIME_OUT);
            reported = true;
        }
        // The fade must be complete in every case; the time limit only excuses the slides. waited
        // counts from the start of this phase, so it includes the fade.
        if (shown && (slid || reported)) {
            break;
        }
        co_await engine::NextFrame{};
        waited += engine::Time::deltaTime;
    }
    switchingPanel = false;
    SetMenuInput(true, "the skin panel");
    if (!skinMode) {
        // Leaving the skin mode gives the focus back to the card's button. On entering,
        // ActivateSkinMode has already put it on the strip.
        SetIsSelected(true);
    }
}

void UiStoreItemCar::OnCenter(int index, engine::GameObject*) {
    // Strip place 0 is the own look, so place 1 becomes skin 0. This runs for drags and pad steps
    // alike.
    ChangeSkin(index - 1);
    SetSkinOutline(index);
}

void UiStoreItemCar::OnMoveFromSkinRect(int direction) {
    // The way off the strip depends on the layout: down when the car is at the bottom, up when it
    // is on top.
    const bool towardsInfo =
        (!isCarInTop && direction == static_cast<int>(engine::ui::MoveDirection::Down)) ||
        (isCarInTop && direction == static_cast<int>(engine::ui::MoveDirection::Up));
    const SkinSettings* s = SkinOf(Car(), skinPreviewIndex);
    // Of the skin states only earlyAccess is given a blueprint button to move to; for any other
    // the focus stays on the strip.
    if (!towardsInfo || !s || s->state != SkinState::earlyAccess || !blueprintButton) {
        return;
    }
    Controller::SetSelectedObject(blueprintButton->gameObject);
}

// ---- slides

void UiStoreItemCar::MoveToPosition(float x, float y) {
    // Slides the inner container and not the card, so the card keeps its place in the carousel's
    // row and its distance from the centre.
    if (engine::Transform* container = mainContainer ? mainContainer->transform : nullptr) {
        StartCoroutine("IE_MoveToPosition", IE_MoveToPosition(container, {x, y, 0.0f}));
    }
}

engine::Routine UiStoreItemCar::IE_MoveToPosition(engine::Transform* target, engine::Vector3 position) {
    // Lowered when the slide starts, so that a skin panel switch waiting on the flag does not take
    // an earlier arrival for this one.
    if (store) {
        store->isCarsOnRightPosition = false;
    }
    for (;;) {
        engine::Vector3 at = target->localPosition();
        // Each frame covers a share of the remaining way, so the slide slows towards its goal. At
        // 60 frames per second the share is about 0.117: from 1000 away, 883 remain after one
        // frame and 780 after two, and the goal is within 1 unit after about 56 frames. The clamp
        // makes a frame longer than 1/7 s land on the goal instead of overshooting.
        const float t = std::clamp(7.0f * engine::Time::deltaTime, 0.0f, 1.0f);
        at = {at.x + (position.x - at.x) * t, at.y + (position.y - at.y) * t, at.z + (position.z - at.z) * t};
        // Such an approach gets ever slower, so the last unit is closed in one step; without this
        // the flag would be raised very late.
        if (std::fabs(position.x - at.x) <= 1.0f && std::fabs(position.y - at.y) <= 1.0f) {
            target->SetLocalPosition(position);
            if (store) {
                store->isCarsOnRightPosition = true;
            }
            co_return;
        }
        target->SetLocalPosition(at);
        co_await engine::NextFrame{};
    }
}

// ---- badge and lights

void UiStoreItemCar::PlayNotificationAnimation() {
    // Each branch ends in PlayCoinsNotificationAnimation, which returns the menu's input. A badge
    // that reports only enough coins, with no change of state, goes there directly; a changed
    // state first plays the clip that swaps the card's content.
    const GameSettings* hub = GameSettings::Instance();
    const CarSettings* car = Car();
    if (!hub || !car) {
        PlayCoinsNotificationAnimation();
        return;
    }
    const SL_CarIconNotification& badge = hub->data.carIconNotification;
    if (badge.hasEnoughtCoins && badge.currentState == badge.previousState) {
        PlayCoinsNotificationAnimation();
        return;
    }
    if (car->state == CarState::unlocked) {
        Play(blueprintsAnimation);
    }
    engine::Animator* clip = animator.Get();
    // With no animator nothing would send the clip's events, so its two steps are done here in the
    // same order.
    if (!clip) {
        ChangeContent();
        EndOfAnimation();
        return;
    }
    // Set before the trigger and the watch, since the clip's end clears it and the watch would
    // stop at once if it were still false.
    clipPending = true;
    clip->SetTrigger("FadeOut");
    StartCoroutine("IE_ClipWatch", IE_ClipWatch());
}

// Guards against a clip that never reports its end, which would leave the menu locked. It stops
// quietly once EndOfAnimation clears clipPending; after CLIP_TIME_OUT it performs the clip's two
// steps itself.
engine::Routine UiStoreItemCar::IE_ClipWatch() {
    float waited = 0.0f;
    while (clipPending && waited < CLIP_TIME_OUT) {
        co_await engine::NextFrame{};
        waited += engine::Time::deltaTime;
    }
    if (clipPending) {
        engine::Log::Warning(
            "UiStoreItemCar: the card's \"FadeOut\" clip did not end within {} s; input is on again",
            CLIP_TIME_OUT);
        ChangeContent();
        EndOfAnimation();
    }
}

// Replaces the old state shown since InitAsStoreItem with the car's real one.
void UiStoreItemCar::ChangeContent() {
    if (const CarSettings* car = Car()) {
        SetVisualContent(car->state);
    }
}

void UiStoreItemCar::EndOfAnimation() {
    clipPending = false;
    PlayCoinsNotificationAnimation();
}

void UiStoreItemCar::PlayCoinsNotificationAnimation() {
    // Comes before the check for a car, so that a card without one still gives the input back.
    SetMenuInput(true, "the badge animation");
    const CarSettings* car = Car();
    if (!car) {
        return;
    }
    // The coin animation matches the price panel on display; locked and bought cars show no price
    // and play nothing.
    if (car->state == CarState::earlyAccess) {
        Play(earlyCoinScaleAnimation);
    } else if (car->state == CarState::unlocked) {
        Play(coinScaleAnimation);
    }
}

void UiStoreItemCar::PlayCarLightAnimation() {
    StartCoroutine("CarLightAnimation", CarLightAnimation());
}

// Three flashes of 0.2 s with 0.1 s before each, 0.9 s in all. The last flash skips the pause
// after it, and both lights end switched off.
engine::Routine UiStoreItemCar::CarLightAnimation() {
    co_await engine::WaitForSeconds(0.1f);
    for (int flash = 0; flash < 3; ++flash) {
        SetActive(lightLeft, true);
        SetActive(lightRight, true);
        co_await engine::WaitForSeconds(0.2f);
        SetActive(lightLeft, false);
        SetActive(lightRight, false);
        if (flash < 2) {
            co_await engine::WaitForSeconds(0.1f);
        }
    }
}

void UiStoreItemCar::OnDisable() {
    // Routines stop with the card; the store gives back an input they held when it is hidden.
    switchingPanel = false;
    // The watch has stopped with the card, so a flag left up here would have nothing to time it
    // out.
    clipPending = false;
}

// ---- the clip's companion

void UiStoreItemCarContent::Describe(engine::FieldList<UiStoreItemCarContent>& f) {
    f.Field("carItem", &UiStoreItemCarContent::carItem)
        .Field("blueprintAnimationFadeOut", &UiStoreItemCarContent::blueprintAnimationFadeOut);
    // Registered under the same names as the card's two steps, so the clip's events can reach this
    // component, which passes them on.
    f.Method("ChangeContent", &UiStoreItemCarContent::ChangeContent)
        .Method("EndOfAnimation", &UiStoreItemCarContent::EndOfAnimation);
}

void UiStoreItemCarContent::ChangeContent() {
    // An empty card reference drops the event; the card's own watch then finishes the animation
    // after its time limit.
    if (UiStoreItemCar* card = carItem.Get()) {
        card->ChangeContent();
    }
}

void UiStoreItemCarContent::EndOfAnimation() {
    if (UiStoreItemCar* card = carItem.Get()) {
        card->EndOfAnimation();
    }
}

} // namespace quillory
