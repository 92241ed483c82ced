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
// made when the screen is shown and destroyed when it is hidden. Making all of them in one frame
// stalls the switch, so the centred card and two neighbours each side (all a wide screen shows)
// come with the screen and the rest over the next frames, stand-ins holding their places in the
// row; the carousel takes drags and pad steps once every card is made. The centred card is the one the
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
    // Cards either side of the centred one made with the screen.
    static constexpr int NEIGHBOURS_FIRST = 2;
    // Cards made in each following frame.
    static constexpr int CARDS_PER_FRAME = 3;

    engine::TemplateRef storeItemPrefab;
    engine::Ref<engine::Transform> scrollContent;
    engine::Ref<UiScrollRectCenter> uiScrollRectCenter;
    bool isSkinMode = false;
    CarSaleManager* carSaleManager = nullptr;
    // The cards; index = display position; empty where a card is still to be made.
    std::vector<engine::Ref<UiStoreItemCar>> items;
    // False from a card's slide start until a slide reaches its goal.
    bool isCarsOnRightPosition = false;

    static void Describe(engine::FieldList<UiScreenStoreCars>& f);

    int itemCounts() const { return static_cast<int>(items.size()); }
    UiStoreItemCar* Item(int position) const;
    // No card is still to be made.
    bool AllCardsBuilt() const { return pendingCards.empty(); }
    // Makes the cards still to come at once, for code that needs every card now.
    void FinishBuilding();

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
    // Makes the card of a display position in its stand-in's place; false when the template made none.
    bool BuildCard(int position);
    void BuildPendingCards(int count);
    void ClearStandIns();

    bool notifying = false;
    std::string holder;
    int unlockSubscription = 0;
    // Display positions still to be made, the next one last.
    std::vector<int> pendingCards;
    // The empty objects holding the unmade cards' places in the row; index = display position.
    std::vector<engine::Ref<engine::GameObject>> standIns;
    // The stand-ins have the cards' size (taken from the first card made).
    bool standInsShaped = false;
};

} // namespace quillory
