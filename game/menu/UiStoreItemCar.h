#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Vector3.h"
#include "game/settings/SaveData.h"

#include <string>
#include <vector>

namespace engine {
class Animation;
class Animator;
class GameObject;
class Transform;
namespace ui {
class Button;
class Image;
class Text;
} // namespace ui
} // namespace engine

namespace quillory {

class CarSaleManager;
class UiCenterOnChild;
class UiFocusBlink;
class UiScreenStoreCars;
class UiScrollRectCenter;
class UiSkinAnimator;
struct CarSettings;

// One card of the car store: a car's picture (or a skin's), name, engine text, star and canister
// bars, ribbons, and the content of its state (lock, early-access offer, coin price, sale offer,
// bought). It runs every way of getting a car or a skin: coins at the regular, early-access or
// sale price, and blueprints through the unlock popup. Every frame it hides when far from the
// centre, scales its picture by that distance and enables its buttons only while centred. Even
// display positions show the picture at the bottom, odd ones on top. Every reference is an object
// path in the card's template.
class UiStoreItemCar : public engine::Component {
public:
    // The badge card's state-change clip that never calls EndOfAnimation gives input back after this.
    static constexpr float CLIP_TIME_OUT = 2.0f;
    // The skin panel waits at most this long for the neighbouring cards' slides.
    static constexpr float SLIDE_TIME_OUT = 2.0f;

    engine::Ref<engine::GameObject> mainContainer;
    engine::Ref<engine::ui::Text> name;
    engine::Ref<engine::ui::Text> capacity;
    engine::Ref<engine::ui::Image> carImage;
    engine::Ref<engine::GameObject> ribbonRare;
    engine::Ref<engine::GameObject> ribbonSale;
    engine::Ref<engine::GameObject> ribbonCrazy;
    engine::Ref<engine::GameObject> lockObject;
    engine::Ref<engine::GameObject> contentBought;
    engine::Ref<engine::GameObject> contentUnlocked;
    engine::Ref<engine::GameObject> contentLocked;
    engine::Ref<engine::GameObject> contentSale;
    engine::Ref<engine::GameObject> blueprintUnlockObject;
    engine::Ref<engine::ui::Text> unlockedPrice;
    engine::Ref<engine::ui::Text> lockedPrice;
    engine::Ref<engine::ui::Text> lockedPriceEarlyAccess;
    engine::Ref<engine::ui::Text> salePriceOld;
    engine::Ref<engine::ui::Text> salePriceNew;
    engine::Ref<engine::ui::Text> blueprintPrice;
    engine::Ref<engine::ui::Text> textComplete;
    engine::Ref<engine::ui::Text> textEarlyAccess;
    engine::Ref<engine::ui::Button> carButton;
    engine::Ref<engine::ui::Button> skinButton;
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::Animation> coinScaleAnimation;
    engine::Ref<engine::Animation> earlyCoinScaleAnimation;
    engine::Ref<engine::Animation> blueprintsAnimation;
    engine::Ref<UiScrollRectCenter> uiScrollRectCenter;
    engine::Ref<UiCenterOnChild> uiCenterOnChild;
    engine::Ref<UiScrollRectCenter> skinScrollRectCenter;
    engine::Ref<engine::ui::Image> yellowElipseImage;
    engine::Ref<engine::ui::Button> buyButtonUnlocked;
    engine::Ref<engine::ui::Button> buyButtonEarly;
    engine::Ref<engine::ui::Button> buyButtonSale;
    engine::Ref<engine::ui::Button> blueprintButton;
    engine::Ref<engine::GameObject> lightLeft;
    engine::Ref<engine::GameObject> lightRight;
    engine::Ref<engine::GameObject> outline;
    engine::Ref<engine::Transform> infoPlaceholder;
    engine::Ref<engine::Transform> scalablePlaceholder;
    engine::Ref<engine::Transform> scalableObject;
    engine::Ref<engine::Transform> infoObject;
    engine::Ref<engine::Transform> panelPlaceholder;
    engine::Ref<engine::Transform> panelTransform;
    engine::Ref<engine::Transform> contentsPlaceholder;
    engine::Ref<engine::Transform> contentsTransform;
    engine::Ref<engine::Transform> clBuyTransform;
    engine::Ref<engine::Transform> clBuyTransformPlaceholder;
    engine::Ref<engine::Transform> clLockEarlyTransform;
    engine::Ref<engine::Transform> clLockEarlyPlaceholder;
    engine::Ref<engine::Transform> saleBuyTransform;
    engine::Ref<engine::Transform> saleBuyTransformPlaceholder;
    engine::Ref<engine::Transform> saleOffTransform;
    engine::Ref<engine::Transform> saleOffPlaceholder;
    engine::Ref<engine::Transform> contentUnlockedPlaceholder;
    engine::Ref<engine::Transform> contentUnlockedTransform;
    engine::Ref<engine::Transform> contentBoughtPlaceholder;
    engine::Ref<engine::Transform> contentBoughtTransform;
    engine::Ref<engine::Transform> skinPlaceholder;
    engine::Ref<engine::Transform> scaleBottom;
    engine::Ref<engine::Transform> scaleTop;
    engine::Ref<engine::GameObject> skin;
    engine::Ref<UiSkinAnimator> skinAnimatior;
    std::vector<engine::Ref<engine::GameObject>> focusableObjects;
    std::vector<engine::Ref<engine::ui::Image>> stars;
    std::vector<engine::Ref<engine::ui::Image>> canisters;
    std::vector<engine::Ref<engine::ui::Image>> skinColoredRect;
    std::vector<engine::Ref<engine::GameObject>> skinOutlines;
    std::vector<engine::Ref<UiFocusBlink>> skinOutlinesBlink;
    CarSaleManager* carSaleManager = nullptr;
    // The car store that made the card.
    UiScreenStoreCars* store = nullptr;

    CarState state = CarState::bought;
    int price = 0;
    int blueprints = 0;
    float referenceScale = 1.0f;
    float SCALE_BOTTOM = 0.8f;
    float SCALE_TOP = 0.8f;
    float SCALE_MAX_INCREASE = 0.2f;
    float SCALE_DISTANCE = 350.0f;
    bool isCarInTop = false;
    int skinPreviewIndex = -1;
    int currentCarIndex = 0;
    int currentCarOrderIndex = 0;

    static void Describe(engine::FieldList<UiStoreItemCar>& f);

    void Update() override;
    void OnDisable() override;

    void InitAsStoreItem(int carIndex, int listOrder);
    bool isSelected() const { return mIsSelected; }
    void SetIsSelected(bool value);
    bool IsVisible() const { return mIsVisible; }
    void SetIsVisible(bool value);
    bool isSelectedFocusableObject() const;
    void ActivateSkinMode();
    void DeactivateSkinMode();
    void MoveToPosition(float x, float y);
    void SetSkinVisual(int skinIndex);
    void SetSkinVisual();
    void PlayNotificationAnimation();
    void PlayCoinsNotificationAnimation();
    void PlayCarLightAnimation();

    void ExecuteButtonUnlockedBuy();
    void ExecuteButtonLockedButy();
    void ExecuteButtonSaleBuy();
    void ExecuteButtonUnlockForBlueprints();
    void ExecuteButtonSelectCar();
    void ExecuteSkinButton();
    void OnMoveFromSkinRect(int direction);
    void OnCenter(int index, engine::GameObject* centered);

    void SetVisualContent(CarState shown);
    void ChangeSkin(int skinIndex);
    void SetStars(float value);
    void SetCanisters(float value);
    void UpdateButtonInteractability();
    void UpdatePadSelection();
    void SetSkinOutline(int index);

    // Called by the state-change clip's events (through UiStoreItemCarContent).
    void ChangeContent();
    void EndOfAnimation();

    // The card's car; none when the index is outside the car table.
    CarSettings* Car() const;
    // A mode change of the card is still running (scale, panel or slide).
    bool IsSwitchingPanel() const { return switchingPanel; }

private:
    engine::Routine IE_ScaleAnimation(engine::Transform* target, bool expand);
    engine::Routine IE_MoveToPosition(engine::Transform* target, engine::Vector3 position);
    engine::Routine IE_SwitchInfoPanel(bool skinMode);
    engine::Routine CarLightAnimation();
    engine::Routine IE_ClipWatch();
    // The coin path shared by the regular and early-access price.
    void BuyForCoins();
    void FinishCarPurchase();
    bool SaleForThisCar() const;
    bool StoreInSkinMode() const;
    void SetMenuInput(bool allow, const char* step);

    bool mIsVisible = true;
    bool mIsSelected = false;
    engine::GameObject* focusLastSelectedObject = nullptr;
    bool isFocusedSkinScroll = false;
    bool switchingPanel = false;
    bool clipPending = false;
};

// Receives the events of a card's state-change clip "FadeOut": the content change-over point and
// the clip's end. Authored field: carItem (object path of the card).
class UiStoreItemCarContent : public engine::Component {
public:
    engine::Ref<UiStoreItemCar> carItem;
    engine::Ref<engine::Animation> blueprintAnimationFadeOut;

    static void Describe(engine::FieldList<UiStoreItemCarContent>& f);

    void ChangeContent();
    void EndOfAnimation();
};

} // namespace quillory
