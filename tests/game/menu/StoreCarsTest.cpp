// The car store as the player uses it: one card per car in display order, centred on the car that
// matters most, cards hidden and scaled by their distance from the centre, every way of buying a
// car or a skin, the skin mode and the half-price offer, and the menu input always coming back.
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/text/Format.h"
#include "engine/text/Localization.h"
#include "engine/ui/Image.h"
#include "game/menu/UiSkinAnimator.h"
#include "game/settings/LevelPreferences.h"
#include "game/ui/UiNavigation.h"
#include "game/ui/popups/PopupManager.h"
#include "game/utility/Functions.h"
#include "tests/game/menu/StoreFixture.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

namespace store_tests {
namespace {

using quillory::CarState;
using quillory::Screens;
using quillory::SkinState;

class StoreCarsTest : public StoreFixture {
protected:
    static size_t Warnings(const engine::LogCapture& log, const std::string& part) {
        return static_cast<size_t>(
            std::count_if(log.Lines().begin(), log.Lines().end(), [&](const auto& line) {
                return line.level == engine::Log::Level::Warning && line.text.find(part) != std::string::npos;
            }));
    }
    // Centres the carousel on the car's card as a tap on it would, and lets it settle.
    void Centre(int car) {
        store->uiScrollRectCenter->CenterOn(cars->GetCarOrderIndex(car), 100.0f);
        StepFrames(4);
        ASSERT_EQ(CentredCar(), car);
    }
};

TEST_F(StoreCarsTest, CardsFollowTheDisplayOrderAndAlternateTheirLayout) {
    StartMenu();
    OwnCars(3);
    // A display order that differs from the car indexes.
    std::vector<int> order = cars->order;
    std::swap(order[1], order[4]);
    std::swap(order[2], order[7]);
    cars->order = order;
    OpenStore();
    for (int p = 0; p < store->itemCounts(); ++p) {
        SCOPED_TRACE(p);
        quillory::UiStoreItemCar* card = store->Item(p);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->currentCarIndex, order[static_cast<size_t>(p)]);
        EXPECT_EQ(card->currentCarOrderIndex, p);
        EXPECT_EQ(TextOf(card->name), Car(order[static_cast<size_t>(p)]).name);
        EXPECT_EQ(card->isCarInTop, p % 2 == 1);
        // Odd cards carry the picture in the top group, even ones in the bottom group.
        EXPECT_EQ(card->scalableObject->parent(),
                  p % 2 == 1 ? card->scalablePlaceholder.Get() : card->scaleBottom.Get());
        EXPECT_EQ(card->infoObject->parent()->gameObject->name, p % 2 == 1 ? "InfoPlace" : "Main");
    }
    // Leaving destroys the cards; the next visit builds them again.
    ASSERT_TRUE(SwitchTo(Screens::MainMenu));
    EXPECT_EQ(store->itemCounts(), 0);
    StepFrames(2);
    EXPECT_EQ(store->scrollContent->childCount(), 0);
    EXPECT_TRUE(store->uiScrollRectCenter->items.empty());
}

struct CentreCase {
    const char* what;
    int saleCar;  // -1: no offer
    int badgeCar; // -1: no badge
    int loadWith; // UiLoader::loadScreenWithCar
    int expected;
};

class StoreCentreTest : public StoreCarsTest, public testing::WithParamInterface<CentreCase> {};

TEST_P(StoreCentreTest, OpensOnTheCarThatMattersMost) {
    const CentreCase& c = GetParam();
    StartMenu();
    OwnCars(4);
    cars->SetSelectedCarIndex(2);
    Car(6).state = CarState::unlocked;
    if (c.saleCar >= 0) {
        hub->data.carSale.foundCar = true;
        hub->data.carSale.carIndex = c.saleCar;
    }
    if (c.badgeCar >= 0) {
        hub->data.carIconNotification = {c.badgeCar, CarState::unlocked, CarState::unlocked, true};
        hub->data.carIconNotification.show = true;
    }
    quillory::UiLoader::Instance()->loadScreenWithCar = c.loadWith;
    OpenStore();
    EXPECT_EQ(CentredCar(), c.expected);
    EXPECT_EQ(quillory::UiLoader::Instance()->loadScreenWithCar, -1);
    EXPECT_EQ(Dragging(), c.saleCar < 0);
    if (c.saleCar >= 0) {
        EXPECT_FALSE(hub->data.carIconNotification.show) << "a sale clears the badge";
    }
    // The badge and the loader's car count once: the next visit opens on the selection again.
    hub->data.carSale.foundCar = false;
    StepSeconds(1.5f);
    ASSERT_TRUE(SwitchTo(Screens::MainMenu));
    OpenStore();
    EXPECT_EQ(CentredCar(), cars->SelectedCarIndex());
}

INSTANTIATE_TEST_SUITE_P(Priority, StoreCentreTest,
                         testing::Values(CentreCase{"selection", -1, -1, -1, 2},
                                         CentreCase{"loader's car over selection", -1, -1, 5, 5},
                                         CentreCase{"badge over loader's car", -1, 4, 5, 4},
                                         CentreCase{"sale over badge", 6, 4, 5, 6}),
                         [](const auto& info) {
                             std::string name = info.param.what;
                             std::replace_if(
                                 name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
                             return name;
                         });

TEST_F(StoreCarsTest, CentringABoughtCarSelectsItAndOthersLeaveTheSelection) {
    StartMenu();
    OwnCars(3);
    cars->SetSelectedCarIndex(0);
    OpenStore();
    for (const auto& [car, selected] : std::vector<std::pair<int, int>>{{1, 1}, {3, 1}, {5, 1}, {2, 2}}) {
        SCOPED_TRACE(car);
        Centre(car);
        EXPECT_EQ(cars->SelectedCarIndex(), selected);
        for (int p = 0; p < store->itemCounts(); ++p) {
            EXPECT_EQ(store->Item(p)->isSelected(), p == cars->GetCarOrderIndex(car));
        }
    }
}

struct DistanceCase {
    float distance;
    bool shown;
    float scale;
};

TEST_F(StoreCarsTest, CardsHideFarFromTheCentreAndGrowTowardIt) {
    StartMenu();
    OwnCars(3);
    OpenStore();
    ASSERT_EQ(menu->screenAspectRatio, quillory::UiManagerMenu::ScreenAspectRatio::_16_9);
    quillory::UiScrollRectCenter* carousel = store->uiScrollRectCenter.Get();
    // The carousel stops measuring, so the distances below are the ones the cards read.
    carousel->Deactivate();
    const float width = static_cast<float>(engine::Screen::width());
    quillory::UiStoreItemCar* card = store->Item(2);
    // Cards on a 16:9 screen start from 0.7 and grow by 0.2 at the centre over 350 units.
    for (const DistanceCase& c :
         {DistanceCase{0.0f, true, 0.9f}, DistanceCase{175.0f, true, 0.8f}, DistanceCase{350.0f, true, 0.7f},
          DistanceCase{900.0f, true, 0.7f}, DistanceCase{width * 0.8f, true, 0.7f},
          DistanceCase{width * 0.8f + 1.0f, false, 0.0f}}) {
        SCOPED_TRACE(c.distance);
        carousel->absDistances[2] = c.distance;
        StepFrames(1);
        EXPECT_EQ(card->IsVisible(), c.shown);
        EXPECT_EQ(Active(card->mainContainer.Get()), c.shown);
        if (c.shown) {
            EXPECT_NEAR(card->scalableObject->localScale().x, c.scale, 1e-4f);
            EXPECT_NEAR(card->scalableObject->localScale().y, c.scale, 1e-4f);
        }
    }
}

TEST_F(StoreCarsTest, OnlyTheCentredCardsButtonsAreEnabled) {
    StartMenu();
    OwnCars(3);
    OpenStore();
    Centre(3);
    quillory::UiStoreItemCar* centred = CardOf(3);
    quillory::UiStoreItemCar* beside = CardOf(4);
    EXPECT_TRUE(centred->buyButtonUnlocked->enabled);
    EXPECT_FALSE(centred->uiCenterOnChild->enabled);
    for (const auto* button : {&beside->buyButtonUnlocked, &beside->buyButtonEarly, &beside->blueprintButton,
                               &beside->skinButton, &beside->carButton}) {
        EXPECT_FALSE((*button)->enabled);
        // Disabled, not made non-interactable: the card's look does not grey out.
        EXPECT_TRUE((*button)->interactable);
    }
    EXPECT_TRUE(beside->uiCenterOnChild->enabled);
    // A tap on the neighbour only centres it.
    const int coins = 1000000;
    SetWallet(coins, 0);
    TapOn(beside->mainContainer.Get());
    StepFrames(30);
    EXPECT_EQ(CentredCar(), 4);
    EXPECT_EQ(static_cast<int>(hub->data.coins), coins);
    EXPECT_EQ(Car(4).state, CarState::earlyAccess);
}

struct BuyCase {
    const char* what;
    int car;
    CarState state;
    int coinsShort; // coins below the price
    bool paid;
};

class StoreBuyTest : public StoreCarsTest, public testing::WithParamInterface<BuyCase> {};

TEST_P(StoreBuyTest, ACoinPurchaseIsSavedBoughtAndSelectedOrChangesNothing) {
    const BuyCase& c = GetParam();
    StartMenu();
    OwnCars(3); // cars 0-2 bought, 3 unlocked, 4 early access
    cars->SetSelectedCarIndex(2);
    OpenStore();
    Centre(c.car);
    quillory::UiStoreItemCar* card = CardOf(c.car);
    const int price = c.state == CarState::unlocked ? Car(c.car).coinPrice : Car(c.car).coinPriceEarlyAccess;
    SetWallet(price - c.coinsShort, 0);
    const engine::Ref<engine::ui::Button>& button =
        c.state == CarState::unlocked ? card->buyButtonUnlocked : card->buyButtonEarly;
    TapOn(button->gameObject);
    StepFrames(10);
    if (!c.paid) {
        EXPECT_EQ(Car(c.car).state, c.state);
        EXPECT_EQ(static_cast<int>(hub->data.coins), price - c.coinsShort);
        EXPECT_EQ(cars->SelectedCarIndex(), 2);
        EXPECT_EQ(card->state, c.state);
        return;
    }
    EXPECT_EQ(Car(c.car).state, CarState::bought);
    EXPECT_EQ(static_cast<int>(hub->data.coins), 0);
    EXPECT_EQ(cars->SelectedCarIndex(), c.car);
    EXPECT_TRUE(hub->data.boughtNewCar);
    EXPECT_FALSE(hub->data.carIconNotification.show);
    // The cards were filled again before the save: the card shows the bought look.
    EXPECT_EQ(card->state, CarState::bought);
    EXPECT_TRUE(Shows(card->contentBought));
    EXPECT_TRUE(card->isSelected());
    // The record on disk has the car bought and selected and the coins taken.
    const quillory::SaveData stored = StoredRecord();
    ASSERT_GT(stored.cars.size(), static_cast<size_t>(c.car));
    EXPECT_EQ(stored.cars[static_cast<size_t>(c.car)], CarState::bought);
    EXPECT_EQ(static_cast<int>(stored.selectedCarIndex), c.car);
    EXPECT_EQ(static_cast<int>(stored.coins), 0);
    // The car after the last one owned has moved up to early access before the save.
    if (c.car == 4) {
        EXPECT_EQ(stored.cars[5], CarState::earlyAccess);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, StoreBuyTest,
                         testing::Values(BuyCase{"RegularExact", 3, CarState::unlocked, 0, true},
                                         BuyCase{"RegularOneShort", 3, CarState::unlocked, 1, false},
                                         BuyCase{"EarlyAccessExact", 4, CarState::earlyAccess, 0, true},
                                         BuyCase{"EarlyAccessOneShort", 4, CarState::earlyAccess, 1, false}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(StoreCarsTest, ABlueprintUnlockLeavesTheCarToBuyAndReachesTheDiskAtQuit) {
    StartMenu();
    OwnCars(3);
    OpenStore();
    Centre(4);
    quillory::UiStoreItemCar* card = CardOf(4);
    EXPECT_TRUE(Shows(card->blueprintUnlockObject));
    EXPECT_EQ(TextOf(card->blueprintPrice), std::to_string(Car(4).blueprintPrice));
    EXPECT_EQ(TextOf(card->lockedPrice), quillory::Functions::GetCurrencyFormat(Car(4).coinPrice));
    EXPECT_EQ(TextOf(card->lockedPriceEarlyAccess),
              quillory::Functions::GetCurrencyFormat(Car(4).coinPriceEarlyAccess));
    // The hint names the first map whose goal still lowers a car's price.
    int level = 0;
    int percent = 0;
    if (hub->levelPreferences->ExistReward(quillory::Rewards::UnlockCarPrice, false, level, percent)) {
        EXPECT_EQ(TextOf(card->textComplete),
                  engine::Format::Composite(engine::Localization::GetTranslation("COMPLETE PERCENT IN"),
                                            percent, level));
    } else {
        EXPECT_EQ(TextOf(card->textComplete), engine::Localization::GetTranslation("EARLY ACCESS PRICE"));
    }

    // Too few: the simple popup, no unlock offered.
    SetWallet(0, Car(4).blueprintPrice - 1);
    TapOn(card->blueprintButton->gameObject);
    ASSERT_NE(WaitForPopup("SimplePopup"), nullptr);
    EXPECT_EQ(Shown("PopupCanvas/SimplePopup/Panel/Title"),
              engine::Localization::GetTranslation("TEXT POPUP1 TITLE"));
    popups->HideActualPopupByTappingElsewhere();
    ASSERT_TRUE(WaitUntilNoPopup());
    // The popup's fade-out still covers the screen for a moment.
    StepSeconds(1.0f);
    EXPECT_EQ(Car(4).state, CarState::earlyAccess);

    SetWallet(0, Car(4).blueprintPrice);
    const quillory::SaveData before = StoredRecord();
    TapOn(card->blueprintButton->gameObject);
    ASSERT_NE(WaitForPopup("UnlockItemPopup"), nullptr);
    Tap("PopupCanvas/UnlockItemPopup/Panel/Yes");
    ASSERT_TRUE(WaitUntilNoPopup());
    StepFrames(2);
    EXPECT_EQ(Car(4).state, CarState::unlocked);
    EXPECT_EQ(static_cast<int>(hub->data.blueprints), 0);
    // The store shows the regular coin price, still to be paid.
    EXPECT_TRUE(Shows(card->contentUnlocked));
    EXPECT_EQ(TextOf(card->unlockedPrice), quillory::Functions::GetCurrencyFormat(Car(4).coinPrice));
    // The popup does not save; the quit does.
    EXPECT_EQ(StoredRecord().cars, before.cars);
    hub->OnApplicationQuit();
    const quillory::SaveData quit = StoredRecord();
    EXPECT_EQ(quit.cars[4], CarState::unlocked);
    EXPECT_EQ(static_cast<int>(quit.blueprints), 0);
}

TEST_F(StoreCarsTest, AHalfPriceOfferShowsOnlyItsCarUntilBought) {
    StartMenu();
    OwnCars(5);
    Car(6).state = CarState::unlocked;
    hub->data.carSale.foundCar = true;
    hub->data.carSale.carIndex = 6;
    OpenStore();
    StepFrames(2);
    for (int p = 0; p < store->itemCounts(); ++p) {
        EXPECT_EQ(store->Item(p)->IsVisible(), store->Item(p)->currentCarIndex == 6) << p;
    }
    quillory::UiStoreItemCar* card = CardOf(6);
    EXPECT_TRUE(Shows(card->contentSale));
    EXPECT_TRUE(Shows(card->ribbonSale));
    const int salePrice = cars->carSaleManager.SalePrice();
    EXPECT_EQ(TextOf(card->salePriceNew), quillory::Functions::GetCurrencyFormat(salePrice));
    EXPECT_EQ(TextOf(card->salePriceOld), quillory::Functions::GetCurrencyFormat(Car(6).coinPrice));
    // Only the cars tab shows, and nothing drags.
    for (quillory::UiStoreBar* b : {bar}) {
        EXPECT_EQ(b->toggleMaps->gameObject->GetComponent<engine::ui::CanvasGroup>()->alpha, 0.0f);
        EXPECT_FALSE(b->toggleMaps->enabled);
        EXPECT_FALSE(b->toggleBattery->enabled);
        EXPECT_TRUE(b->toggleCars->enabled);
    }
    EXPECT_FALSE(Dragging());

    SetWallet(salePrice, 0);
    TapOn(card->buyButtonSale->gameObject);
    StepFrames(5);
    EXPECT_EQ(Car(6).state, CarState::bought);
    EXPECT_FALSE(cars->carSaleManager.IsActive());
    EXPECT_EQ(hub->data.carSale.boughtCarsCount, 1);
    EXPECT_EQ(static_cast<int>(hub->data.coins), 0);
    EXPECT_EQ(cars->SelectedCarIndex(), 6);
    EXPECT_EQ(bar->toggleMaps->gameObject->GetComponent<engine::ui::CanvasGroup>()->alpha, 1.0f);
    EXPECT_TRUE(bar->toggleMaps->enabled);
    EXPECT_TRUE(bar->toggleBattery->enabled);
    EXPECT_TRUE(Dragging());
    EXPECT_TRUE(CardOf(5)->IsVisible());
    EXPECT_TRUE(CardOf(7)->IsVisible());
    EXPECT_EQ(StoredRecord().cars[6], CarState::bought);
}

struct SkinCase {
    const char* what;
    SkinState skin0;
    SkinState skin1;
    int selectedSkin;
    int preview;
};

class StoreSkinTest : public StoreCarsTest, public testing::WithParamInterface<SkinCase> {};

TEST_P(StoreSkinTest, TheSkinModeSlidesTheNeighboursAwayAndBack) {
    const SkinCase& c = GetParam();
    StartMenu();
    OwnCars(4);
    Car(1).skinSettings[0].state = c.skin0;
    Car(1).skinSettings[1].state = c.skin1;
    Car(1).selectedSkin = c.selectedSkin;
    cars->SetSelectedCarIndex(1);
    OpenStore();
    Centre(1);
    quillory::UiStoreItemCar* card = CardOf(1);
    ASSERT_TRUE(Shows(card->contentBought));
    TapOn(card->skinButton->gameObject);
    EXPECT_TRUE(store->IsSkinMode());
    EXPECT_FALSE(menu->allowInputs());
    StepSeconds(1.5f);
    EXPECT_TRUE(menu->allowInputs());
    EXPECT_NEAR(CardOf(0)->mainContainer->transform->localPosition().x, -1000.0f, 1e-3f);
    EXPECT_NEAR(CardOf(2)->mainContainer->transform->localPosition().x, 1000.0f, 1e-3f);
    EXPECT_TRUE(Shows(card->skin));
    EXPECT_FALSE(Active(card->panelTransform->gameObject));
    EXPECT_EQ(card->skinPreviewIndex, c.preview);
    EXPECT_EQ(TextOf(card->textComplete), engine::Localization::GetTranslation("EARLY ACCESS PRICE"));
    // The picture group grows: card 1 has its picture on top.
    EXPECT_NEAR(card->scaleTop->localScale().x, 1.2f, 1e-4f);
    EXPECT_FALSE(Dragging());
    if (c.preview == 0 && c.skin0 == SkinState::earlyAccess) {
        EXPECT_TRUE(Shows(card->blueprintUnlockObject));
        EXPECT_EQ(card->price, Car(1).skinSettings[0].coinPriceEarlyAccess);
    }
    // Back leaves the skin mode: the car shows its selected look again.
    PressKey(engine::KeyCode::Escape);
    EXPECT_FALSE(store->IsSkinMode());
    StepSeconds(1.5f);
    EXPECT_TRUE(menu->allowInputs());
    EXPECT_EQ(menu->CurrentScreen, Screens::StoreCars);
    EXPECT_NEAR(CardOf(0)->mainContainer->transform->localPosition().x, 0.0f, 1e-3f);
    EXPECT_NEAR(CardOf(2)->mainContainer->transform->localPosition().x, 0.0f, 1e-3f);
    EXPECT_FALSE(Shows(card->skin));
    EXPECT_TRUE(Active(card->panelTransform->gameObject));
    EXPECT_EQ(Car(1).selectedSkin, c.selectedSkin);
    EXPECT_EQ(card->skinPreviewIndex, c.selectedSkin);
    EXPECT_NEAR(card->scaleTop->localScale().x, 1.0f, 1e-4f);
    EXPECT_TRUE(Dragging());
    EXPECT_TRUE(Active(card->skinButton->gameObject));
}

INSTANTIATE_TEST_SUITE_P(
    Preview, StoreSkinTest,
    testing::Values(SkinCase{"BothBought", SkinState::bought, SkinState::bought, 1, 1},
                    SkinCase{"FirstNotBought", SkinState::earlyAccess, SkinState::bought, -1, 0},
                    SkinCase{"SecondNotBought", SkinState::bought, SkinState::unlocked, 0, 1}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(StoreCarsTest, SwipingTheSkinsSelectsOnlyBoughtOnesAndCoinsBuyTheOthers) {
    StartMenu();
    OwnCars(4);
    Car(1).skinSettings[0].state = SkinState::unlocked;
    Car(1).skinSettings[1].state = SkinState::bought;
    Car(1).selectedSkin = -1;
    cars->SetSelectedCarIndex(1);
    OpenStore();
    Centre(1);
    quillory::UiStoreItemCar* card = CardOf(1);
    TapOn(card->skinButton->gameObject);
    StepSeconds(1.5f);
    quillory::UiScrollRectCenter* skins = card->skinScrollRectCenter.Get();
    // Slot 2 is skin 1, bought: it becomes the look at once.
    skins->CenterOn(2, 100.0f);
    StepFrames(3);
    EXPECT_EQ(Car(1).selectedSkin, 1);
    EXPECT_TRUE(Shows(card->contentBought));
    // Slot 1 is skin 0, only unlocked: previewed with its price, not selected.
    skins->CenterOn(1, 100.0f);
    StepFrames(3);
    EXPECT_EQ(card->skinPreviewIndex, 0);
    EXPECT_EQ(Car(1).selectedSkin, 1);
    EXPECT_TRUE(Shows(card->contentUnlocked));
    const int price = Car(1).skinSettings[0].coinPrice;
    EXPECT_EQ(TextOf(card->unlockedPrice), quillory::Functions::GetCurrencyFormat(price));
    SetWallet(price, 0);
    TapOn(card->buyButtonUnlocked->gameObject);
    StepFrames(3);
    EXPECT_EQ(Car(1).skinSettings[0].state, SkinState::bought);
    EXPECT_EQ(Car(1).selectedSkin, 0);
    EXPECT_EQ(static_cast<int>(hub->data.coins), 0);
    EXPECT_TRUE(store->IsSkinMode()) << "buying a skin stays in the skin mode";
    const quillory::SaveData stored = StoredRecord();
    EXPECT_EQ(stored.skinState[1][0], SkinState::bought);
    EXPECT_EQ(stored.selectedSkin[1], 0);
}

TEST_F(StoreCarsTest, ABadgePlaysOnceOnItsCarWithInputOffMeanwhile) {
    StartMenu();
    OwnCars(3);
    // Car 4 just moved from locked to early access.
    hub->data.carIconNotification = {4, CarState::locked, CarState::earlyAccess, false};
    hub->data.carIconNotification.show = true;
    engine::LogCapture log;
    ASSERT_TRUE(SwitchTo(Screens::StoreCars));
    quillory::UiStoreItemCar* card = CardOf(4);
    // Built in the badge's previous state until the clip's change-over.
    EXPECT_EQ(card->state, CarState::locked);
    EXPECT_FALSE(menu->allowInputs());
    StepSeconds(0.45f);
    EXPECT_FALSE(menu->allowInputs());
    EXPECT_EQ(CentredCar(), 4);
    StepSeconds(1.5f);
    EXPECT_TRUE(menu->allowInputs());
    EXPECT_EQ(card->state, CarState::earlyAccess);
    EXPECT_TRUE(Shows(card->contentLocked));
    EXPECT_EQ(Warnings(log, "UiStoreItemCar"), 0u);
    EXPECT_EQ(Warnings(log, "UiScreenStoreCars"), 0u);
    // Closing clears the badge: the next visit plays nothing.
    ASSERT_TRUE(SwitchTo(Screens::MainMenu));
    EXPECT_FALSE(hub->data.carIconNotification.show);
    OpenStore();
    EXPECT_TRUE(menu->allowInputs());
    EXPECT_FALSE(store->IsNotifying());
}

// Every step that turns the menu input off ends: otherwise the menu locks for good.
TEST_F(StoreCarsTest, ABadgeCardNeverCentredGivesTheInputBackAfterItsTimeOut) {
    StartMenu();
    OwnCars(3);
    hub->data.carIconNotification = {4, CarState::locked, CarState::earlyAccess, false};
    hub->data.carIconNotification.show = true;
    engine::LogCapture log;
    ASSERT_TRUE(SwitchTo(Screens::StoreCars));
    // Something holds the carousel on the first card.
    store->uiScrollRectCenter->CenterOn(0, 100.0f);
    StepSeconds(quillory::UiScreenStoreCars::NOTIFY_TIME_OUT - 0.2f);
    EXPECT_FALSE(menu->allowInputs());
    StepSeconds(0.4f);
    EXPECT_TRUE(menu->allowInputs());
    EXPECT_FALSE(store->IsNotifying());
    EXPECT_EQ(Warnings(log, "badge card was not centred"), 1u);
}

TEST_F(StoreCarsTest, ACardClipWithoutItsEndEventGivesTheInputBackAfterItsTimeOut) {
    StartMenu();
    OwnCars(3);
    hub->data.carIconNotification = {4, CarState::locked, CarState::earlyAccess, false};
    hub->data.carIconNotification.show = true;
    engine::LogCapture log;
    ASSERT_TRUE(SwitchTo(Screens::StoreCars));
    quillory::UiStoreItemCar* card = CardOf(4);
    // The clip's events reach nobody.
    engine::Object::Destroy(card->GetComponent<quillory::UiStoreItemCarContent>());
    StepSeconds(0.5f + quillory::UiStoreItemCar::CLIP_TIME_OUT - 0.3f);
    EXPECT_FALSE(menu->allowInputs());
    StepSeconds(0.6f);
    EXPECT_TRUE(menu->allowInputs());
    EXPECT_EQ(card->state, CarState::earlyAccess);
    EXPECT_EQ(Warnings(log, "\"FadeOut\" clip did not end"), 1u);
}

TEST_F(StoreCarsTest, SkinSlidesThatNeverFinishGiveTheInputBackAfterTheirTimeOut) {
    StartMenu();
    OwnCars(4);
    cars->SetSelectedCarIndex(1);
    OpenStore();
    Centre(1);
    engine::LogCapture log;
    TapOn(CardOf(1)->skinButton->gameObject);
    // The right neighbour's slide stops on its way.
    CardOf(2)->StopCoroutine("IE_MoveToPosition");
    CardOf(0)->StopCoroutine("IE_MoveToPosition");
    StepSeconds(1.0f);
    EXPECT_FALSE(menu->allowInputs());
    StepSeconds(quillory::UiStoreItemCar::SLIDE_TIME_OUT);
    EXPECT_TRUE(menu->allowInputs());
    EXPECT_EQ(Warnings(log, "did not reach their places"), 1u);
}

TEST_F(StoreCarsTest, LeavingWhileAStepHoldsTheInputGivesItBack) {
    StartMenu();
    OwnCars(4);
    cars->SetSelectedCarIndex(1);
    OpenStore();
    Centre(1);
    engine::LogCapture log;
    TapOn(CardOf(1)->skinButton->gameObject);
    ASSERT_FALSE(menu->allowInputs());
    // A switch from elsewhere (a league round ending) while the skin panel fades.
    menu->SwitchToScreen(Screens::MainMenu, 0.3f);
    ASSERT_TRUE(SwitchTo(Screens::None));
    EXPECT_EQ(menu->CurrentScreen, Screens::MainMenu);
    EXPECT_TRUE(menu->allowInputs());
    EXPECT_EQ(Warnings(log, "held the menu input"), 1u);
    // The next visit starts in normal mode.
    OpenStore();
    EXPECT_FALSE(store->IsSkinMode());
    EXPECT_TRUE(menu->allowInputs());
}

TEST_F(StoreCarsTest, TheStoreBarOpensTheOtherStoresAndKeepsTheStack) {
    StartMenu();
    OwnCars(3);
    ASSERT_TRUE(SwitchTo(Screens::Options));
    OpenStore();
    const std::vector<Screens> stack = menu->screensStack;
    EXPECT_TRUE(bar->Visibility());
    EXPECT_TRUE(bar->toggleCars->isOn);
    // The current tab again: nothing.
    TapOn(bar->toggleCars->gameObject);
    EXPECT_FALSE(menu->isSwitching);
    for (const auto& [tab, screen] : std::vector<std::pair<engine::ui::Toggle*, Screens>>{
             {bar->toggleMaps.Get(), Screens::StoreMaps},
             {bar->toggleBattery.Get(), Screens::StoreBattery},
             {bar->toggleCars.Get(), Screens::StoreCars}}) {
        SCOPED_TRACE(static_cast<int>(screen));
        TapOn(tab->gameObject);
        ASSERT_TRUE(SwitchTo(Screens::None));
        EXPECT_EQ(menu->CurrentScreen, screen);
        EXPECT_TRUE(tab->isOn);
        EXPECT_TRUE(bar->Visibility());
        EXPECT_EQ(menu->screensStack, stack) << "stores never enter the stack";
        StepFrames(5);
    }
    ASSERT_TRUE(SwitchTo(Screens::MainMenu));
    EXPECT_FALSE(bar->Visibility());
}

TEST_F(StoreCarsTest, TheBatteryTabShowsOnlyWithoutUnlimitedBatteries) {
    StartMenu();
    for (const bool unlimited : {false, true, false}) {
        SCOPED_TRACE(unlimited);
        hub->SetUnlimitedBatteries(unlimited);
        OpenStore();
        EXPECT_EQ(Active(bar->toggleBattery->gameObject), !unlimited);
        EXPECT_TRUE(Active(bar->toggleMaps->gameObject));
        ASSERT_TRUE(SwitchTo(Screens::MainMenu));
    }
}

TEST_F(StoreCarsTest, PadStepsMoveBetweenCardsAndUpFromTheBarReturnsToTheCard) {
    StartMenu(true);
    ConnectPad();
    OwnCars(3);
    cars->SetSelectedCarIndex(cars->order.back() == 0 ? 1 : 0);
    OpenStore();
    ASSERT_TRUE(quillory::Controller::IsEnabled());
    ASSERT_EQ(CentredCar(), 0);
    // The bought car's card takes the focus on its skin button.
    EXPECT_EQ(quillory::Controller::selectedObject(), CardOf(0)->skinButton->gameObject);
    EXPECT_TRUE(Shows(CardOf(0)->outline));
    // Left on the first card does nothing; right steps on.
    PadPress(engine::GamepadButton::DpadLeft);
    StepFrames(30);
    EXPECT_EQ(CentredCar(), 0);
    PadPress(engine::GamepadButton::DpadRight);
    StepFrames(60);
    EXPECT_EQ(CentredCar(), 1);
    EXPECT_EQ(cars->SelectedCarIndex(), 1);
    // Down to the bar, then up again lands on the centred card.
    quillory::Controller::SetSelectedObject(bar->toggleCars->gameObject);
    StepFrames(2);
    PadPress(engine::GamepadButton::DpadUp);
    EXPECT_EQ(quillory::Controller::selectedObject(), CardOf(1)->skinButton->gameObject);
}

// In skin mode on the pad, a step along the skin strip keeps the focus on it, and the outline of the
// skin slot the pad is on is the one that blinks, once the focus has stayed four seconds; the other
// slots' highlights stay off.
TEST_F(StoreCarsTest, TheSkinSlotThePadIsOnBlinksItsOutlineAfterFourSeconds) {
    StartMenu(true);
    ConnectPad();
    OwnCars(3);
    cars->SetSelectedCarIndex(0);
    OpenStore();
    ASSERT_EQ(CentredCar(), 0);
    quillory::UiStoreItemCar* card = CardOf(0);
    ASSERT_EQ(card->skinOutlinesBlink.size(), card->skinOutlines.size());
    for (size_t i = 0; i < card->skinOutlines.size(); ++i) {
        const quillory::UiFocusBlink* blink = card->skinOutlinesBlink[i].Get();
        ASSERT_NE(blink, nullptr) << "slot " << i;
        EXPECT_EQ(blink->transform->parent(), card->skinOutlines[i]->transform) << "slot " << i;
    }
    ASSERT_EQ(quillory::Controller::selectedObject(), card->skinButton->gameObject);
    PadPress(engine::GamepadButton::South);
    StepFrames(60);
    ASSERT_TRUE(store->IsSkinMode());
    ASSERT_EQ(quillory::Controller::selectedObject(), card->skinScrollRectCenter->selectable->gameObject);
    // A step along the strip shows the next skin and keeps the pad on the strip.
    const int centred = card->skinScrollRectCenter->currentCenteredIndex;
    PadPress(engine::GamepadButton::DpadRight);
    StepFrames(60);
    EXPECT_EQ(card->skinScrollRectCenter->currentCenteredIndex, centred + 1);
    EXPECT_EQ(quillory::Controller::selectedObject(), card->skinScrollRectCenter->selectable->gameObject);
    int lit = -1;
    for (size_t i = 0; i < card->skinOutlines.size(); ++i) {
        const bool shown = Shows(card->skinOutlines[i]);
        EXPECT_EQ(card->skinOutlinesBlink[i]->isExternalFocus, shown) << "slot " << i;
        if (shown) {
            EXPECT_EQ(lit, -1) << "a second lit slot " << i;
            lit = static_cast<int>(i);
        }
    }
    ASSERT_GE(lit, 0) << "no slot is lit for the pad";
    const quillory::UiFocusBlink* blink = card->skinOutlinesBlink[static_cast<size_t>(lit)].Get();
    EXPECT_EQ(blink->image->color.a, 0.0f) << "no blink before four seconds";
    StepSeconds(quillory::UiFocusBlink::DELAY_TO_BLINK + 0.3f);
    EXPECT_GT(blink->image->color.a, 0.0f);
    EXPECT_GT(blink->transform->localScale().x, 1.0f);
}

TEST_F(StoreCarsTest, ABoughtCrazyCarHasNoSkinModeAndLeavesThePadOnTheCarousel) {
    StartMenu(true);
    ConnectPad();
    OwnCars(3);
    const int crazy = [&] {
        for (int car : cars->order) {
            if (Car(car).crazy) {
                return car;
            }
        }
        return -1;
    }();
    ASSERT_GE(crazy, 0) << "the car table has a crazy car";
    Car(crazy).state = CarState::bought;
    cars->SetSelectedCarIndex(crazy);
    OpenStore();
    ASSERT_EQ(CentredCar(), crazy);
    quillory::UiStoreItemCar* card = CardOf(crazy);
    EXPECT_TRUE(Shows(card->ribbonCrazy));
    EXPECT_TRUE(Shows(card->contentBought));
    EXPECT_FALSE(Active(card->skinButton->gameObject));
    EXPECT_FALSE(card->carButton->enabled);
    TapOn(card->carImage->gameObject);
    StepFrames(10);
    EXPECT_FALSE(store->IsSkinMode());
    EXPECT_EQ(quillory::Controller::selectedObject(), store->uiScrollRectCenter->selectable->gameObject);
}

// No code calls Init, but its contract holds: the chosen button is hidden and the others laid out.
TEST_F(StoreCarsTest, TheThreeButtonSkinChooserLaysOutAndChoosesALook) {
    StartMenu();
    OwnCars(3);
    Car(0).skinSettings[1].state = SkinState::bought;
    OpenStore();
    engine::GameObject* chooser = engine::GameObject::Create("Chooser");
    chooser->transform->SetParent(CardOf(0)->mainContainer->transform, false);
    std::vector<engine::Transform*> buttons;
    for (int i = 0; i < 3; ++i) {
        engine::GameObject* b = engine::GameObject::Create("Button" + std::to_string(i));
        b->AddComponent<engine::ui::RectTransform>();
        b->AddComponent<engine::ui::CanvasGroup>();
        b->transform->SetParent(chooser->transform, false);
        b->transform->SetLocalPosition({0.0f, 40.0f, 0.0f});
        buttons.push_back(b->transform);
    }
    auto* skins = chooser->AddComponent<quillory::UiSkinAnimator>();
    skins->car = CardOf(0);
    for (engine::Transform* t : buttons) {
        skins->buttonTransforms.emplace_back(t);
    }
    struct Layout {
        int chosen;
        float x[3];
    };
    for (const Layout& l : {Layout{0, {0.0f, 260.0f, 440.0f}}, Layout{1, {-260.0f, 260.0f, 260.0f}},
                            Layout{2, {-440.0f, -260.0f, 260.0f}}}) {
        SCOPED_TRACE(l.chosen);
        skins->Init(l.chosen);
        for (int i = 0; i < 3; ++i) {
            auto* group =
                buttons[static_cast<size_t>(i)]->gameObject->GetComponent<engine::ui::CanvasGroup>();
            EXPECT_EQ(group->alpha, i == l.chosen ? 0.0f : 1.0f);
            EXPECT_EQ(group->blocksRaycasts, i != l.chosen);
            if (i != l.chosen) {
                EXPECT_EQ(buttons[static_cast<size_t>(i)]->localPosition().x, l.x[i]);
                EXPECT_EQ(buttons[static_cast<size_t>(i)]->localPosition().y, 40.0f);
            }
        }
    }
    skins->ExecuteButton(2);
    EXPECT_FALSE(menu->allowInputs());
    StepSeconds(0.2f);
    EXPECT_FALSE(menu->allowInputs());
    StepSeconds(0.3f);
    EXPECT_TRUE(menu->allowInputs());
    EXPECT_EQ(Car(0).selectedSkin, 1);
    // Switched off half-way, it still gives the input back.
    engine::LogCapture log;
    skins->ExecuteButton(0);
    chooser->SetActive(false);
    EXPECT_TRUE(menu->allowInputs());
    EXPECT_EQ(Warnings(log, "UiSkinAnimator"), 1u);
}

// The cards come over frames: with the screen the centred card and two neighbours each side, each
// in its own place in the row; the rest in the next frames, the carousel taking no drag and no pad
// step until the last is made; and the carousel stays on its card through the building.
TEST_F(StoreCarsTest, TheCardsComeOverFramesCentreFirstAndTheCarouselWaitsForTheLast) {
    StartMenu(true);
    ConnectPad();
    OwnCars(8);
    const int centre = 5;
    cars->SetSelectedCarIndex(cars->order[centre]);
    ASSERT_TRUE(SwitchTo(Screens::StoreCars));
    const int count = static_cast<int>(cars->order.size());
    ASSERT_EQ(store->itemCounts(), count);
    for (int p = 0; p < count; ++p) {
        EXPECT_EQ(store->Item(p) != nullptr, std::abs(p - centre) <= 2) << "position " << p;
    }
    EXPECT_FALSE(store->AllCardsBuilt());
    EXPECT_FALSE(Dragging());
    // A pad step while cards are still to come moves nothing.
    engine::InputScript step;
    step.PadButtonDown(0, 0, engine::GamepadButton::DpadRight)
        .PadButtonUp(1, 0, engine::GamepadButton::DpadRight);
    input->Play(step);
    int frames = 0;
    while (!store->AllCardsBuilt() && frames < 10) {
        StepFrames(1);
        ++frames;
    }
    ASSERT_TRUE(store->AllCardsBuilt());
    EXPECT_LE(frames, 3);
    EXPECT_TRUE(Dragging());
    StepFrames(30);
    EXPECT_EQ(store->uiScrollRectCenter->currentCenteredIndex, centre);
    EXPECT_EQ(CentredCar(), cars->order[centre]);
    // Every card in its display place, in row order, no stand-in left.
    const engine::Transform* row = store->scrollContent.Get();
    int seen = 0;
    for (const engine::Transform* child : *row) {
        ASSERT_LT(seen, count);
        EXPECT_EQ(child->gameObject, store->Item(seen)->gameObject);
        EXPECT_EQ(store->Item(seen)->currentCarIndex, cars->order[static_cast<size_t>(seen)]);
        ++seen;
    }
    EXPECT_EQ(seen, count);
}

TEST_F(StoreCarsTest, FinishBuildingMakesEveryCardAtOnceAndLeavingMidwayLeavesNothing) {
    StartMenu();
    OwnCars(2);
    ASSERT_TRUE(SwitchTo(Screens::StoreCars));
    ASSERT_FALSE(store->AllCardsBuilt());
    store->FinishBuilding();
    EXPECT_TRUE(store->AllCardsBuilt());
    for (int p = 0; p < store->itemCounts(); ++p) {
        EXPECT_NE(store->Item(p), nullptr) << "position " << p;
    }
    ASSERT_TRUE(SwitchTo(Screens::MainMenu));
    // Left in the frame it opened, cards still to come: nothing of the store stays in its row.
    menu->SwitchToScreen(Screens::StoreCars, 0.0f);
    ASSERT_TRUE(
        StepUntil([&] { return menu->CurrentScreen == Screens::StoreCars && !menu->isSwitching; }, 600));
    ASSERT_FALSE(store->AllCardsBuilt());
    menu->SwitchToScreen(Screens::MainMenu, 0.0f);
    ASSERT_TRUE(SwitchTo(Screens::None));
    StepFrames(5);
    EXPECT_EQ(store->itemCounts(), 0);
    EXPECT_EQ(store->scrollContent->childCount(), 0);
}

} // namespace
} // namespace store_tests
