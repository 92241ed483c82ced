// The popups that sell, unlock, save to the cloud or ask for a rating, driven by taps.
#include "engine/platform/CloudSaves.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/menu/UiManagerMenu.h"
#include "game/online/InternetConnectionStatus.h"
#include "game/settings/CarPreferences.h"
#include "game/ui/RateAppManager.h"
#include "game/ui/UiLoader.h"
#include "tests/game/ui/PopupFixture.h"

namespace popup_tests {
namespace {

using quillory::InternetConnectionStatus;

// Drives the popups through taps on their object paths and then compares three things: the texts
// and buttons shown, the pad's focus, and the saved data in hub->data. A test first calls Start,
// sets the data its case needs, shows a popup and waits for it before tapping, because the paths
// resolve only once the popup exists. The connection state is static and shared with the rest of
// the program, so the fixture sets it to online before each test and resets it afterwards. Before
// a second popup is opened, most tests wait until the first has gone.
class StorePopupsTest : public PopupFixture {
protected:
    // Online, as the connectivity monitor finds it once its probes answer.
    StorePopupsTest() {
        InternetConnectionStatus::SetInternetConnection(true);
        InternetConnectionStatus::SetDovetrixServerOnline(true);
    }
    ~StorePopupsTest() override { InternetConnectionStatus::ResetState(); }
    engine::Color ColourAt(const std::string& path) { return TextAt(path)->color; }
    // The path must lead to an object with a Button; neither lookup is checked for null.
    bool Interactable(const std::string& path) {
        return Find(path)->GetComponent<engine::ui::Button>()->IsInteractable();
    }
    engine::GameObject* Selected() { return engine::ui::EventSystem::current()->currentSelectedGameObject(); }
};

// Ends in a slash so that a child's name can follow. It is a plain character pointer, so it has to
// be wrapped in std::string before a literal can be added to it.
constexpr const char* kRefill = "PopupCanvas/EnergyRefillPopup/Panel/";

TEST_F(StorePopupsTest, BatteriesSellForCoinsAtTheNextStepAndTooFewCoinsFlashThePriceOnce) {
    Start();
    hub->data.battery = 0;
    hub->data.batteryRefillTime = engine::DateTime::UtcNow().AddHours(1);
    // 50 short of the first price of 200, so the first taps on Buy have to be refused.
    hub->data.coins = 150;
    popups->ShowEnergyRefillPopup(false);
    ASSERT_NE(WaitForPopup("EnergyRefillPopup"), nullptr);
    EXPECT_EQ(Shown(std::string(kRefill) + "Buy/Price"), "200");
    EXPECT_EQ(Shown(std::string(kRefill) + "Coins/Count"), "150");
    // With no battery held, both offers show 1 of 8 and not 0.
    EXPECT_EQ(Shown(std::string(kRefill) + "Buy/Amount"), "Charge one battery\n1 / 8");
    EXPECT_EQ(Shown(std::string(kRefill) + "Video/Amount"), "Free battery\n1 / 8");
    EXPECT_TRUE(ActiveAt(std::string(kRefill) + "Multiplayer"));

    Tap(std::string(kRefill) + "Buy");
    EXPECT_TRUE(popups->IsShowingPopUp());
    EXPECT_EQ(static_cast<int>(hub->data.battery), 0);
    // Lands in the middle of the flash: red has to be strictly between black and full. The value
    // is kept to compare with after the second tap.
    StepFrames(5);
    const engine::Color during = ColourAt(std::string(kRefill) + "Buy/Price");
    EXPECT_GT(during.r, 0.1f);
    EXPECT_LT(during.r, 1.0f);
    // A second tap during the flash does not start it again.
    Tap(std::string(kRefill) + "Buy");
    // Red must have gone on falling from the value read before the tap. A restarted flash would
    // have brought it back up.
    EXPECT_LT(ColourAt(std::string(kRefill) + "Buy/Price").r, during.r);
    StepFrames(12);
    // Both the price and the coin count have to end on exact black, not merely near it, so no tint
    // is left behind.
    EXPECT_EQ(ColourAt(std::string(kRefill) + "Buy/Price"), engine::Color(0, 0, 0, 1));
    EXPECT_EQ(ColourAt(std::string(kRefill) + "Coins/Count"), engine::Color(0, 0, 0, 1));

    hub->data.coins = 500;
    Tap(std::string(kRefill) + "Buy");
    // The second tap comes after the battery has been paid for and must not charge again: 500 -
    // 200 leaves 300, where a second 200 would leave 100.
    Tap(std::string(kRefill) + "Buy");
    EXPECT_EQ(static_cast<int>(hub->data.battery), 1);
    EXPECT_EQ(static_cast<int>(hub->data.coins), 300);
    EXPECT_EQ(static_cast<int>(hub->data.batteriesBought), 1);
    ASSERT_TRUE(WaitUntilNoPopup());
    // The next battery costs the next step.
    popups->ShowEnergyRefillPopup(false);
    ASSERT_NE(WaitForPopup("EnergyRefillPopup"), nullptr);
    // The step follows from batteriesBought: 200 with none bought, 350 after one.
    EXPECT_EQ(Shown(std::string(kRefill) + "Buy/Price"), "350");
}

TEST_F(StorePopupsTest, WithoutABatteryPriceLadderTheCoinOfferGivesNothing) {
    nlohmann::json loader = ShippedLoader();
    // Edits the loader's json in place through references, before Start reads it. An object
    // without components yields null here, and iterating over null does nothing.
    for (auto& object : loader["objects"]) {
        for (auto& component : object["components"]) {
            if (component["type"] == "GameSettings") {
                component["batteryPrices"] = nlohmann::json::array();
            }
        }
    }
    Start(loader);
    hub->data.battery = 0;
    hub->data.batteryRefillTime = engine::DateTime::UtcNow().AddHours(1);
    // Enough for any price that falls back to zero. If the missing price counted as 0, the tap
    // below would hand out a battery and leave the 150 coins untouched.
    hub->data.coins = 150;
    popups->ShowEnergyRefillPopup(false);
    ASSERT_NE(WaitForPopup("EnergyRefillPopup"), nullptr);
    EXPECT_EQ(Shown(std::string(kRefill) + "Buy/Price"), "");
    Tap(std::string(kRefill) + "Buy");
    EXPECT_TRUE(popups->IsShowingPopUp());
    EXPECT_EQ(static_cast<int>(hub->data.battery), 0) << "never a free battery";
    EXPECT_EQ(static_cast<int>(hub->data.coins), 150);
    EXPECT_EQ(static_cast<int>(hub->data.batteriesBought), 0);
}

TEST_F(StorePopupsTest, GoingOfflineShowsTheNoticeAndTurnsTheVideoOffUntilBackOnline) {
    // The tests that look at Selected() all start with this loader.
    Start(ShippedLoaderOnTelevision());
    // The monitor's first result has to arrive before the flags are set by hand, or it would
    // overwrite them.
    StepFrames(1);
    // The start-up's connectivity monitor finds no network in a test; the player is online here.
    InternetConnectionStatus::SetInternetConnection(true);
    InternetConnectionStatus::SetDovetrixServerOnline(true);
    popups->ShowEnergyRefillPopup(false);
    ASSERT_NE(WaitForPopup("EnergyRefillPopup"), nullptr);
    EXPECT_FALSE(ActiveAt(std::string(kRefill) + "NoInternet"));
    EXPECT_TRUE(Interactable(std::string(kRefill) + "Video"));

    // No frame is stepped before the checks, so the open popup has to react within this call and
    // not at its next update.
    InternetConnectionStatus::SetInternetConnection(false);
    EXPECT_TRUE(ActiveAt(std::string(kRefill) + "NoInternet"));
    EXPECT_FALSE(Interactable(std::string(kRefill) + "Video"));
    // The focus must not rest on the video button, which can no longer be pressed.
    EXPECT_EQ(Selected(), Find(std::string(kRefill) + "Buy"));
    // Offline, the multiplayer button only tells the player so, through the menu's toast.
    Tap(std::string(kRefill) + "Multiplayer");
    EXPECT_EQ(Shown("Menu/Toast/Label"), "NO INTERNET");
    EXPECT_NEAR(Find("Menu/Toast")->GetComponent<quillory::UiQuickPopUp>()->delay, 1.5f, 0.1f)
        << "held for 1.5 s";
    EXPECT_FLOAT_EQ(Find("Menu/Toast")->GetComponent<engine::ui::CanvasGroup>()->alpha, 1.0f);
    ASSERT_TRUE(WaitUntilNoPopup());

    // Opened while already offline, the popup gets no change to react to and has to read the state
    // as it opens. Going back online must then undo the notice and the disabled button in the open
    // popup.
    popups->ShowEnergyRefillPopup(false);
    ASSERT_NE(WaitForPopup("EnergyRefillPopup"), nullptr);
    EXPECT_TRUE(ActiveAt(std::string(kRefill) + "NoInternet"));
    InternetConnectionStatus::SetInternetConnection(true);
    EXPECT_FALSE(ActiveAt(std::string(kRefill) + "NoInternet"));
    EXPECT_TRUE(Interactable(std::string(kRefill) + "Video"));

    // The video pays one battery on the menu's pre-round screen.
    quillory::UiManagerMenu::Instance()->CurrentScreen = quillory::Screens::Lobby;
    hub->data.battery = 0;
    hub->data.batteryRefillTime = engine::DateTime::UtcNow().AddHours(1);
    Tap(std::string(kRefill) + "Video");
    StepFrames(2);
    // Exactly one rewarded advert for one tap, and the battery is there within two frames of it.
    EXPECT_EQ(adverts.rewardedShown, 1);
    EXPECT_EQ(static_cast<int>(hub->data.battery), 1);
}

TEST_F(StorePopupsTest, TheMultiplayerButtonActsOnlyWhereTheMenuHubIs) {
    Start();
    WriteScene("MPLocalLobby", R"({"objects": [{"name": "Lobby"}]})");
    quillory::UiLoader::Instance()->LoadMpLocalLobby(false);
    ASSERT_TRUE(StepUntil([&] { return Find("Lobby") != nullptr; }, 10));
    popups->ShowEnergyRefillPopup(true);
    ASSERT_NE(WaitForPopup("EnergyRefillPopup"), nullptr);
    EXPECT_FALSE(ActiveAt(std::string(kRefill) + "Multiplayer"));
    EXPECT_EQ(popups->GetActualPopup()->popupData.carIndex, 1);
    EXPECT_EQ(popups->GetActualPopup()->popupData.blueprints, 1);
    // The button is hidden and cannot be tapped, so its handler is called by name. The popup
    // staying open shows that the handler did nothing here.
    popups->GetActualPopup()->SendMessage("ExecuteMultiplayer");
    EXPECT_TRUE(popups->IsShowingPopUp());
}

TEST_F(StorePopupsTest, ABlueprintUnlockHappensOnlyWhenThePaymentDoes) {
    Start();
    quillory::CarPreferences* cars = hub->carPreferences;
    ASSERT_NE(cars, nullptr);
    // A reference into the settings, so the checks below see the state the popup writes.
    auto& skin = cars->carSettings[1].skinSettings[0];
    skin.state = quillory::SkinState::earlyAccess;
    // Three short of the price of 5: the tap must change neither the skin nor the count, and the
    // popup stays open for another try.
    hub->data.blueprints = 2;
    popups->ShowUnlockItemCarSkinPopup(1, 0, 5);
    ASSERT_NE(WaitForPopup("UnlockItemPopup"), nullptr);
    EXPECT_EQ(Shown("PopupCanvas/UnlockItemPopup/Panel/Price/Value"), "5");

    Tap("PopupCanvas/UnlockItemPopup/Panel/Yes");
    EXPECT_EQ(skin.state, quillory::SkinState::earlyAccess);
    EXPECT_EQ(static_cast<int>(hub->data.blueprints), 2);
    EXPECT_TRUE(popups->IsShowingPopUp());

    // 7 - 5 leaves 2. The second tap finds the skin already unlocked and must take nothing more.
    hub->data.blueprints = 7;
    Tap("PopupCanvas/UnlockItemPopup/Panel/Yes");
    Tap("PopupCanvas/UnlockItemPopup/Panel/Yes");
    EXPECT_EQ(skin.state, quillory::SkinState::unlocked);
    EXPECT_EQ(static_cast<int>(hub->data.blueprints), 2);
    EXPECT_FALSE(popups->IsShowingPopUp());
}

// A car or skin outside the car table takes no blueprints: they would be paid for nothing.
TEST_F(StorePopupsTest, AnUnlockOfACarOrSkinOutsideTheTableTakesNoBlueprints) {
    Start();
    quillory::CarPreferences* cars = hub->carPreferences;
    ASSERT_NE(cars, nullptr);
    // The size is the first index past the end of the table.
    const int carCount = static_cast<int>(cars->carSettings.size());
    struct Case {
        const char* what;
        int car;
        int skin;
    };
    for (const Case& c : {Case{"skin past the car's two", 1, 2}, Case{"negative skin", 1, -1},
                          Case{"car past the table", carCount, 0}}) {
        SCOPED_TRACE(c.what);
        // More than the price of 3, so a refusal can only come from the bad index; a wrong charge
        // would leave 6. Set again for each case so that one failure does not spoil the next.
        hub->data.blueprints = 9;
        popups->ShowUnlockItemCarSkinPopup(c.car, c.skin, 3);
        ASSERT_NE(WaitForPopup("UnlockItemPopup"), nullptr);
        Tap("PopupCanvas/UnlockItemPopup/Panel/Yes");
        EXPECT_EQ(static_cast<int>(hub->data.blueprints), 9);
        // Unlike a purchase with too few blueprints, this one closes the popup, as no later try
        // could succeed.
        EXPECT_TRUE(WaitUntilNoPopup());
    }
    hub->data.blueprints = 9;
    // Unlocking a whole car has its own Show call, so the index check is tried on that way in as
    // well.
    popups->ShowUnlockItemCarPopup(carCount, 3);
    ASSERT_NE(WaitForPopup("UnlockItemPopup"), nullptr);
    Tap("PopupCanvas/UnlockItemPopup/Panel/Yes");
    EXPECT_EQ(static_cast<int>(hub->data.blueprints), 9);
}

constexpr const char* kCloud = "PopupCanvas/iCloudPopup/Panel/";

TEST_F(StorePopupsTest, TheCloudPopupWaitsForTheCloudAndTellsAFailureApart) {
    Start(ShippedLoaderOnTelevision());
    popups->ShowiCloudPopup();
    ASSERT_NE(WaitForPopup("iCloudPopup"), nullptr);
    EXPECT_EQ(Shown(std::string(kCloud) + "Data"), "Cloud save: none");
    EXPECT_FALSE(ActiveAt(std::string(kCloud) + "Confirm"));
    // Confirm without a chosen action does nothing.
    popups->GetActualPopup()->SendMessage("ExecuteConfirm");
    EXPECT_FALSE(ActiveAt(std::string(kCloud) + "Status"));

    Tap(std::string(kCloud) + "Save");
    EXPECT_TRUE(ActiveAt(std::string(kCloud) + "Confirm"));
    // Choosing one action locks the other until it is confirmed or cancelled. The focus goes to
    // Cancel, so a hasty press on the pad does not confirm.
    EXPECT_FALSE(Interactable(std::string(kCloud) + "Load"));
    EXPECT_EQ(Selected(), Find(std::string(kCloud) + "Cancel"));
    Tap(std::string(kCloud) + "Cancel");
    EXPECT_FALSE(ActiveAt(std::string(kCloud) + "Confirm"));
    EXPECT_TRUE(Interactable(std::string(kCloud) + "Load"));
    // After a cancel the focus lands on Load, even though Save was the action chosen.
    EXPECT_EQ(Selected(), Find(std::string(kCloud) + "Load"));

    Tap(std::string(kCloud) + "Save");
    Tap(std::string(kCloud) + "Confirm");
    // The result comes in later than the tap, so the test waits up to 60 frames for the status to
    // appear.
    ASSERT_TRUE(StepUntil([&] { return ActiveAt(std::string(kCloud) + "Status"); }, 60));
    EXPECT_EQ(Shown(std::string(kCloud) + "Status"), "SAVED!");
    EXPECT_EQ(Shown(std::string(kCloud) + "Data"), "Cloud save: " + hub->data.saveDate);
    // Keeps the comparison above from passing on an empty date on both sides.
    EXPECT_FALSE(hub->data.saveDate.empty());
    EXPECT_EQ(Selected(), Find(std::string(kCloud) + "Close"));
    Tap(std::string(kCloud) + "Close");
    ASSERT_TRUE(WaitUntilNoPopup());

    // A cloud that is unreachable.
    engine::ScriptedCloudSaves failing;
    failing.openError = "offline";
    // Install hands back the cloud that was in place. The failing one lives on this test's stack,
    // so the previous one has to be installed again before the test returns.
    engine::CloudSaves* previous = engine::CloudSaves::Install(&failing);
    popups->ShowiCloudPopup();
    ASSERT_NE(WaitForPopup("iCloudPopup"), nullptr);
    const std::string before = Shown(std::string(kCloud) + "Data");
    Tap(std::string(kCloud) + "Load");
    Tap(std::string(kCloud) + "Confirm");
    ASSERT_TRUE(StepUntil([&] { return ActiveAt(std::string(kCloud) + "Status"); }, 60));
    EXPECT_EQ(Shown(std::string(kCloud) + "Status"), "FAILED! Try again later.");
    // A failed load leaves the date line as it was when the popup opened.
    EXPECT_EQ(Shown(std::string(kCloud) + "Data"), before);
    // A save that fails keeps the date of the last save that reached the cloud.
    const std::string lastDate = hub->data.saveDate;
    // With the clock a day further on, a date written by mistake during the failed save would
    // differ from the old one. At an unchanged time the two could look alike.
    clock.Advance(engine::TimeSpan(1, 0, 0, 0));
    Tap(std::string(kCloud) + "X");
    ASSERT_TRUE(WaitUntilNoPopup());
    popups->ShowiCloudPopup();
    ASSERT_NE(WaitForPopup("iCloudPopup"), nullptr);
    Tap(std::string(kCloud) + "Save");
    Tap(std::string(kCloud) + "Confirm");
    ASSERT_TRUE(StepUntil([&] { return ActiveAt(std::string(kCloud) + "Status"); }, 60));
    EXPECT_EQ(Shown(std::string(kCloud) + "Status"), "FAILED! Try again later.");
    EXPECT_EQ(hub->data.saveDate, lastDate);
    EXPECT_EQ(Shown(std::string(kCloud) + "Data"), "Cloud save: " + lastDate);
    engine::CloudSaves::Install(previous);
}

TEST_F(StorePopupsTest, ClosingTheRatingRequestStartsTheWaitAndRatingEndsTheRequests) {
    Start();
    popups->ShowRateAppPopup();
    ASSERT_NE(WaitForPopup("RateAppPopup"), nullptr);
    Tap("PopupCanvas/RateAppPopup/Panel/Later");
    // Compared to the tick, which works only because the test's clock stands still between the tap
    // and this line.
    EXPECT_EQ(quillory::RateAppManager::RemainingTime().Ticks(), engine::TimeSpan(12, 0, 0).Ticks());
    ASSERT_TRUE(WaitUntilNoPopup());

    // Clears the twelve hours begun by Later, so the wait measured at the end can only come from
    // the tap on Rate.
    hub->data.rateApp.time = engine::DateTime();
    popups->ShowRateAppPopup();
    ASSERT_NE(WaitForPopup("RateAppPopup"), nullptr);
    Tap("PopupCanvas/RateAppPopup/Panel/Rate");
    EXPECT_TRUE(hub->data.rateApp.ratedUs);
    // Rating starts no new wait; the ratedUs flag is what ends the requests.
    EXPECT_LE(quillory::RateAppManager::RemainingTime().Ticks(), 0);
}

} // namespace
} // namespace popup_tests

namespace popup_tests {
namespace {

TEST_F(StorePopupsTest, TheFreeCarsLightsBlinkThreeTimesAndEndDark) {
    Start();
    // The popup takes its car from this index, so the picture must be that of car 1 in the table.
    hub->data.gotFreeCarLevel10CarIndex = 1;
    popups->ShowFreeCarPopup();
    ASSERT_NE(WaitForPopup("FreeCarPopup"), nullptr);
    EXPECT_EQ(Find("PopupCanvas/FreeCarPopup/Panel/Car")->GetComponent<engine::ui::Image>()->sprite,
              hub->carPreferences->carSettings[1].uiSprite);
    int blinks = 0;
    bool wasOn = false;
    for (int frame = 0; frame < 120; ++frame) {
        const bool on = ActiveAt("PopupCanvas/FreeCarPopup/Panel/Car/LightLeft");
        EXPECT_EQ(on, ActiveAt("PopupCanvas/FreeCarPopup/Panel/Car/LightRight"));
        // Counts the changes from dark to lit, not the lit frames: on, on, off, on makes two
        // blinks. wasOn starts false, so lights already on in the first frame count as one.
        blinks += on && !wasOn ? 1 : 0;
        wasOn = on;
        StepFrames(1);
    }
    EXPECT_EQ(blinks, 3);
    // Holds the state in the last of the 120 frames, by which time the blinking has to be over.
    EXPECT_FALSE(wasOn);
}

TEST_F(StorePopupsTest, LeavingTheCarSaleRejectsTheOfferAndOpensThePreRoundScreen) {
    Start(ShippedLoaderOnTelevision());
    auto* menu = quillory::UiManagerMenu::Instance();
    ASSERT_NE(menu, nullptr);
    // The menu has to be on its main screen first, since the focus is expected back on that
    // screen's Play button after No.
    ASSERT_TRUE(StepUntil([&] { return menu->CurrentScreen == quillory::Screens::MainMenu; }, 60));
    popups->ShowLeavingCarSalePopup();
    ASSERT_NE(WaitForPopup("LeavingCarSalePopup"), nullptr);
    // The pad starts on No, so a hasty press keeps the offer.
    EXPECT_EQ(Selected(), Find("PopupCanvas/LeavingCarSalePopup/Panel/No"));
    Tap("PopupCanvas/LeavingCarSalePopup/Panel/No");
    // Staying on the offer hands the pad back to the menu's current screen.
    EXPECT_EQ(Selected(), Find("Menu/MainMenu/Play"));
    ASSERT_TRUE(WaitUntilNoPopup());

    // Puts a sale of car 1 in place, so that there is an offer for Yes to reject.
    hub->data.carSale.foundCar = true;
    hub->data.carSale.carIndex = 1;
    popups->ShowLeavingCarSalePopup();
    ASSERT_NE(WaitForPopup("LeavingCarSalePopup"), nullptr);
    Tap("PopupCanvas/LeavingCarSalePopup/Panel/Yes");
    // The sale has to be over right after the tap, while the change to the Lobby screen may take
    // up to 30 frames.
    EXPECT_FALSE(hub->carPreferences->carSaleManager.IsActive());
    ASSERT_TRUE(StepUntil([&] { return menu->CurrentScreen == quillory::Screens::Lobby; }, 30));
}

} // namespace
} // namespace popup_tests
