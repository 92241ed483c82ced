#pragma once

#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/TemplateRef.h"
#include "game/menu/UiScreen.h"

#include <string>
#include <vector>

namespace engine {
class GameObject;
class Transform;
} // namespace engine

namespace quillory {

class CarSaleManager;
class UiScrollRectCenter;
class UiStoreItemCar;

// The car store: one card per car of the car table in display order on a snap-to-centre carousel,
// made when the screen is shown and destroyed when it is hidden. The centred card is the one the
// player buys, unlocks or selects; a bought car's card opens the skin mode, in which its neighbours
// slide off screen. While a half-price offer stands only the offered car shows and nothing drags.
// Authored fields: storeItemPrefab (the card's template), scrollContent, uiScrollRectCenter.
class UiScreenStoreCars : public UiScreen {
public:
    // Longest the badge animation waits for its card to be centred and shown.
    static constexpr float NOTIFY_TIME_OUT = 3.0f;
    static constexpr float CENTER_SPEED = 100.0f;
    static constexpr float STEP_SPEED = 5.0f;
    static constexpr float SKIN_SLIDE_X = 1000.0f;

    engine::TemplateRef storeItemPrefab;
    engine::Ref<engine::Transform> scrollContent;
    engine::Ref<UiScrollRectCenter> uiScrollRectCenter;
    bool isSkinMode = false;
    CarSaleManager* carSaleManager = nullptr;
    // The cards; index = display position.
    std::vector<engine::Ref<UiStoreItemCar>> items;
    // False from a card's slide start until a slide reaches its goal.
    bool isCarsOnRightPosition = false;

    static void Describe(engine::FieldList<UiScreenStoreCars>& f);

    int itemCounts() const { return static_cast<int>(items.size()); }
    UiStoreItemCar* Item(int position) const;

    void OnEnable() override;
    void OnDisable() override;
    void SelectFocusOnScreen() override;
    void ScreenActivation() override;
    void ScreenDeactivation() override;
    // A back press in skin mode leaves the skin mode.
    bool StepBack() override;
    // Pad stepping through the cards.
    void Update() override;

    bool IsSkinMode() const { return isSkinMode; }
    void SetIsSkinMode(bool value);
    void ActivateSkinMode();
    void DeactivateSkinMode();
    // The cards after a purchase or an unlock.
    void UpdateVisual();
    void OnCenter(int index, engine::GameObject* centered);
    void FocusMovedUpFromStoreBar();
    // The badge animation is waiting for its card.
    bool IsNotifying() const { return notifying; }

    // The menu's input flag, switched by the store's routines; each step that turns it off names
    // itself, so an input held when the screen goes is reported.
    void HoldInput(const char* step);
    void ReleaseInput();
    const std::string& inputHeldBy() const { return holder; }

private:
    engine::Routine IE_Notify();
    bool SaleActive() const;
    void LinkToStoreBar(UiStoreItemCar& card);
    void SetDragging(bool enabled);

    bool notifying = false;
    std::string holder;
    int unlockSubscription = 0;
};

} // namespace quillory
