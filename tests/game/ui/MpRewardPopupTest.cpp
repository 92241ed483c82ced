// The league reward popup as the player meets it: the rank with its suffix, the reward each string
// shows, what a claim grants and saves, and strings that must show and grant nothing.
#include "game/ui/popups/MpRewardPopup.h"

#include "engine/input/InputScript.h"
#include "engine/input/InputSystem.h"
#include "engine/storage/SettingsStore.h"
#include "engine/ui/Image.h"
#include "game/menu/UiManagerMenu.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/SaveRecordStore.h"
#include "tests/game/ui/PopupFixture.h"

#include <functional>
#include <optional>
#include <vector>

namespace popup_tests {
namespace {

using quillory::CarState;
using quillory::RewardFlight;
using quillory::RewardIcon;
using quillory::SkinState;

// Ends in a slash so that Path can append to it directly. The popup object itself is looked up
// without the slash.
constexpr const char* kPopup = "PopupCanvas/MpRewardPopup/";
// ShownPanels looks at these names and no others, and returns them in this order. A reward panel
// left out here could be on screen without a test noticing.
const std::vector<std::string> kPanels = {"RewardCoins",         "RewardBlueprints", "RewardBattery",
                                          "RewardBatteryRefill", "RewardCar",        "RewardCarSkin",
                                          "RewardUnlockNextCar"};

// Each test calls Start, asks for a popup, waits for it with WaitForPopup, closes it and waits
// until none is left before asking for the next. The fixture records every reward flight raised
// meanwhile in flights.
class MpRewardPopupTest : public PopupFixture {
protected:
    MpRewardPopupTest() {
        input.emplace(Engine(), ShippedInputOptions());
        // The event is static and outlives the fixture, while the callback holds this. The id is
        // kept so that the destructor can take the callback off again.
        flightSubscription = quillory::MpRewardPopup::OnRewardFlight.Add(
            [this](const RewardFlight& flight) { flights.push_back(flight); });
    }
    ~MpRewardPopupTest() override {
        // Without this, a flight raised in a later test would call back into a destroyed fixture
        // and write to its vector.
        quillory::MpRewardPopup::OnRewardFlight.Remove(flightSubscription);
        input.reset();
    }
    // Back on the keyboard: the menu hands it to the popup on screen.
    void Escape() {
        // The key goes down at 0 and up at 1. One frame more than the script's length is stepped,
        // so the frame after its end has run when the caller checks the result.
        engine::InputScript script;
        script.KeyDown(0, engine::KeyCode::Escape).KeyUp(1, engine::KeyCode::Escape);
        input->Play(script);
        StepFrames(script.Length() + 1);
    }

    std::string Path(const std::string& rest) { return std::string(kPopup) + rest; }
    // For the reward panels and what lies in them. Rank, titles and the Claim button sit directly
    // under Background and are reached with Path instead.
    std::string Content(const std::string& rest) { return Path("Background/Content/" + rest); }
    // The reward panels on screen.
    std::vector<std::string> ShownPanels() {
        std::vector<std::string> shown;
        for (const std::string& panel : kPanels) {
            if (ActiveAt(Content(panel))) {
                shown.push_back(panel);
            }
        }
        return shown;
    }
    quillory::CarPreferences& Cars() { return *hub->carPreferences.Get(); }
    // Reads the record afresh instead of looking at hub->data, so a reward that was granted but
    // not saved is noticed. If the read fails, the test is marked failed and default data comes
    // back, so the caller can still finish its comparisons.
    quillory::SaveData Stored() {
        auto read = quillory::SaveRecordStore(engine::SettingsStore::Shared()).Read();
        EXPECT_TRUE(read);
        return read ? read.value().data : quillory::SaveData{};
    }
    // The main menu of the menu scene is current.
    void OnMainMenu() {
        auto* menu = quillory::UiManagerMenu::Instance();
        // An ASSERT leaves the function with a plain return, which is why this helper returns
        // void.
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(StepUntil([&] { return menu->CurrentScreen == quillory::Screens::MainMenu; }, 60));
    }

    std::optional<engine::InputSystem> input;
    // Grows with each flight in the order raised. A test that checks several rewards in turn
    // clears it before each.
    std::vector<RewardFlight> flights;
    int flightSubscription = 0;
};

TEST_F(MpRewardPopupTest, TheRankShowsWithTheSuffixOfItsLastDigitAndTheLeaguesTitle) {
    Start();
    struct Case {
        int rank;
        bool special;
        const char* suffix;
    };
    // 11 to 13 take the "more" suffix, as everywhere in the game.
    for (const Case& c :
         {Case{1, false, "st"}, Case{11, true, "th"}, Case{12, false, "th"}, Case{20, true, "th"},
          Case{23, false, "rd"}, Case{4, false, "th"}, Case{112, true, "th"}, Case{102, false, "nd"}}) {
        if (c.special) {
            popups->ShowMpRewardSpecialPopup(c.rank, "coins_10");
        } else {
            popups->ShowMpRewardCommonPopup(c.rank, "coins_10");
        }
        // The Show calls only queue the popup, so its texts can be read once it has come up.
        ASSERT_NE(WaitForPopup("MpRewardPopup"), nullptr) << c.rank;
        EXPECT_EQ(Shown(Path("Background/Rank")), std::to_string(c.rank));
        EXPECT_EQ(Shown(Path("Background/Rank/OrdinalIndicator")), c.suffix) << c.rank;
        EXPECT_EQ(ActiveAt(Path("Background/TitleCommon")), !c.special) << c.rank;
        EXPECT_EQ(ActiveAt(Path("Background/TitleSpecial")), c.special) << c.rank;
        // Closes this popup before the next rank is queued, so that the following round reads its
        // own popup and not this one.
        Tap(Path("Background/Claim"));
        ASSERT_TRUE(WaitUntilNoPopup());
    }
}

TEST_F(MpRewardPopupTest, EachRewardStringShowsItsPanelAndAClaimGrantsItAndSavesAtOnce) {
    struct Case {
        const char* reward;
        const char* panel;
        const char* valuePath; // below the panel; empty: no text
        const char* shown;
        // Sets the starting values in the live save data just before the popup is asked for. Null
        // when the reward needs none.
        std::function<void(quillory::SaveData&)> before;
        // Runs twice, first with the live data and then with the stored record, so it must judge
        // the amounts by the data it is handed. The car preferences are the live ones both times.
        std::function<void(const quillory::SaveData&, quillory::CarPreferences&)> granted;
    };
    // The cases run in order on one save, so each sets the amounts it counts from: 100 coins and
    // "coins_2500" give 2600. "coins" without a number shows 0 and leaves the 100 as they were.
    const std::vector<Case> cases = {
        {"coins_2500", "RewardCoins", "RewardValue", " 2,500", [](auto& d) { d.coins = 100; },
         [](const auto& d, auto&) { EXPECT_EQ(static_cast<int>(d.coins), 2600); }},
        {"coins", "RewardCoins", "RewardValue", " 0", [](auto& d) { d.coins = 100; },
         [](const auto& d, auto&) { EXPECT_EQ(static_cast<int>(d.coins), 100); }},
        {"blueprints_7", "RewardBlueprints", "RewardValue", " 7", [](auto& d) { d.blueprints = 3; },
         [](const auto& d, auto&) { EXPECT_EQ(static_cast<int>(d.blueprints), 10); }},
        {"battery_1", "RewardBattery", "Text", "+1",
         [](auto& d) {
             d.battery = 3;
             d.maxBattery = 5;
             // An hour ahead, so that no timed refill comes due while the frames run and changes
             // the count being checked.
             d.batteryRefillTime = engine::DateTime::UtcNow().AddHours(1);
         },
         [](const auto& d, auto&) {
             // This reward raises the capacity from 5 to 6 and leaves the charge at 3.
             // "batteryrefill_5" does the reverse: the charge goes from 3 to 8 and the capacity
             // stays 5.
             EXPECT_EQ(static_cast<int>(d.maxBattery), 6);
             EXPECT_EQ(static_cast<int>(d.battery), 3);
         }},
        {"batteryrefill_5", "RewardBatteryRefill", "Text", "+5 BATTERIES",
         [](auto& d) {
             d.battery = 3;
             d.maxBattery = 5;
             d.batteryRefillTime = engine::DateTime::UtcNow().AddHours(1);
         },
         [](const auto& d, auto&) {
             EXPECT_EQ(static_cast<int>(d.battery), 8) << "beyond the capacity";
             EXPECT_EQ(static_cast<int>(d.maxBattery), 5);
         }},
        {"car_2", "RewardCar", "", "", nullptr,
         [](const auto& d, auto& cars) {
             EXPECT_EQ(cars.carSettings[2].state, CarState::bought);
             // Checked before indexing, since a record with fewer than three cars has no entry 2.
             ASSERT_GT(d.cars.size(), 2u);
             EXPECT_EQ(d.cars[2], CarState::bought);
             EXPECT_EQ(static_cast<int>(d.selectedCarIndex), 2);
         }},
        {"skin_2_1", "RewardCarSkin", "", "", nullptr,
         [](const auto& d, auto& cars) {
             // The car number is used as the index, but skins count from 1 in the string:
             // "skin_2_1" is car 2 and skin index 0.
             EXPECT_EQ(cars.carSettings[2].skinSettings[0].state, SkinState::bought);
             EXPECT_EQ(cars.carSettings[2].selectedSkin, 0);
             ASSERT_GT(d.skinState.size(), 2u);
             ASSERT_FALSE(d.skinState[2].empty());
             EXPECT_EQ(d.skinState[2][0], SkinState::bought);
             ASSERT_GT(d.selectedSkin.size(), 2u);
             EXPECT_EQ(d.selectedSkin[2], 0);
         }},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reward);
        if (c.before) {
            c.before(hub->data);
        }
        popups->ShowMpRewardCommonPopup(5, c.reward);
        ASSERT_NE(WaitForPopup("MpRewardPopup"), nullptr);
        // Comparing the whole list also proves that none of the other known panels is on.
        EXPECT_EQ(ShownPanels(), std::vector<std::string>{c.panel});
        if (*c.valuePath) {
            EXPECT_EQ(Shown(Content(std::string(c.panel) + "/" + c.valuePath)), c.shown);
        }
        Tap(Path("Background/Claim"));
        // Checked right after the tap, before waiting for the popup to go, so the grant may not
        // depend on the fade-out ending.
        c.granted(hub->data, Cars());
        // Saved at once: the stored record holds the reward too.
        quillory::SaveData stored = Stored();
        c.granted(stored, Cars());
        ASSERT_TRUE(WaitUntilNoPopup());
    }
}

TEST_F(MpRewardPopupTest, CarRewardsShowTheCarsPictureBlinkItsLightsAndTheLockOpensAfterASecond) {
    Start();
    popups->ShowMpRewardCommonPopup(2, "skin_3_2");
    ASSERT_NE(WaitForPopup("MpRewardPopup"), nullptr);
    auto* picture = Find(Content("RewardCarSkin/Car"))->GetComponent<engine::ui::Image>();
    // "skin_3_2" means car 3 and its second skin, which is index 1.
    EXPECT_EQ(picture->sprite, Cars().carSettings[3].skinSettings[1].uiSprite);
    const std::string light = Content("RewardCarSkin/Car/LightLeft");
    EXPECT_FALSE(ActiveAt(light));
    // Three flashes start 1.1 s after the popup showed.
    int flashes = 0;
    bool wasOn = false;
    for (int frame = 0; frame < 150; ++frame) {
        StepFrames(1);
        const bool on = ActiveAt(light);
        EXPECT_EQ(on, ActiveAt(Content("RewardCarSkin/Car/LightRight")));
        // Counts only the change from off to on, so a flash that lasts several frames counts once.
        flashes += on && !wasOn ? 1 : 0;
        wasOn = on;
    }
    EXPECT_EQ(flashes, 3);
    // The light is off again at the end, so the loop did not stop in the middle of a flash.
    EXPECT_FALSE(wasOn);
    Tap(Path("Background/Claim"));
    ASSERT_TRUE(WaitUntilNoPopup());

    // The first early-access car of the display order is the one unlocked.
    Cars().CheckAndSetStates();
    int next = -1;
    // Goes through the display order rather than the car indexes, as the two may differ and the
    // first match decides.
    for (int index : Cars().order) {
        if (Cars().carSettings[static_cast<size_t>(index)].state == CarState::earlyAccess) {
            next = index;
            break;
        }
    }
    // Stops here when no car is in early access, because -1 cast to size_t would become a huge
    // index.
    ASSERT_GE(next, 0);
    popups->ShowMpRewardCommonPopup(2, "nextcarunlock");
    ASSERT_NE(WaitForPopup("MpRewardPopup"), nullptr);
    EXPECT_EQ(ShownPanels(), std::vector<std::string>{"RewardUnlockNextCar"});
    EXPECT_FALSE(ActiveAt(Content("RewardUnlockNextCar/Scale/AnimatedLock")));
    StepFrames(66);
    EXPECT_TRUE(ActiveAt(Content("RewardUnlockNextCar/Scale/AnimatedLock")));
    Tap(Path("Background/Claim"));
    // The car becomes unlocked, not bought, unlike the one a "car_" reward gives.
    EXPECT_EQ(Cars().carSettings[static_cast<size_t>(next)].state, CarState::unlocked);
    EXPECT_EQ(Stored().cars.at(static_cast<size_t>(next)), CarState::unlocked);
    ASSERT_TRUE(WaitUntilNoPopup());

    // With every car owned there is nothing left to unlock.
    for (auto& car : Cars().carSettings) {
        car.state = CarState::bought;
    }
    popups->ShowMpRewardCommonPopup(2, "nextcarunlock");
    ASSERT_NE(WaitForPopup("MpRewardPopup"), nullptr);
    Tap(Path("Background/Claim"));
    for (auto& car : Cars().carSettings) {
        EXPECT_EQ(car.state, CarState::bought);
    }
}

TEST_F(MpRewardPopupTest, StringsItCannotShowCloseThePopupAtOnceAndGrantNothing) {
    Start();
    hub->data.batteryRefillTime = engine::DateTime::UtcNow().AddHours(1);
    // A copy taken before the first string. It is compared once after the loop, so a grant by any
    // of the strings shows up there.
    const quillory::SaveData start = hub->data;
    // Covers unknown kinds, a wrong separator, negative amounts and numbers outside the lists.
    // "skin_2_0" fails because skins count from 1.
    for (const char* reward : {"", "crown_1", "gems_5", "coins:100", "coins_-5", "batteryrefill_-1", "car_99",
                               "car_-1", "skin_2_3", "skin_2_0", "skin_40_1"}) {
        SCOPED_TRACE(reward);
        popups->ShowMpRewardSpecialPopup(3, reward);
        // An empty pool means the request has been taken from the queue. The checks after it run
        // in that same frame.
        ASSERT_TRUE(StepUntil([&] { return popups->popupPool.empty(); }, 30));
        // Gone in the frame it was taken from the queue, without waiting for a fade.
        EXPECT_EQ(popups->GetActualPopup(), nullptr);
        EXPECT_FALSE(popups->IsShowingPopUp());
        EXPECT_FALSE(ActiveAt("PopupCanvas/MpRewardPopup"));
    }
    EXPECT_EQ(static_cast<int>(hub->data.coins), static_cast<int>(start.coins));
    EXPECT_EQ(static_cast<int>(hub->data.battery), static_cast<int>(start.battery));
    EXPECT_EQ(hub->data.cars, start.cars);
    EXPECT_EQ(hub->data.skinState, start.skinState);
    EXPECT_EQ(static_cast<int>(hub->data.selectedCarIndex), static_cast<int>(start.selectedCarIndex));
    // The queue goes on: the next reward shows as usual.
    popups->ShowMpRewardSpecialPopup(3, "coins_1");
    ASSERT_NE(WaitForPopup("MpRewardPopup"), nullptr);
    EXPECT_EQ(ShownPanels(), std::vector<std::string>{"RewardCoins"});
    popups->HideActualPopupByTappingElsewhere();
    ASSERT_TRUE(WaitUntilNoPopup());
}

TEST_F(MpRewardPopupTest, BackOrATapBesideClaimsTheRewardOnceAndOnTheMainMenuItsIconsFlyToTheTopBar) {
    Start();
    OnMainMenu();
    // Starts from zero so that the total equals the reward: 250 after one claim, 500 if it were
    // granted twice.
    hub->data.coins = 0;
    popups->ShowMpRewardCommonPopup(1, "coins_250");
    ASSERT_NE(WaitForPopup("MpRewardPopup"), nullptr);
    EXPECT_TRUE(flights.empty()) << "nothing flies before the claim";
    Escape();
    EXPECT_EQ(static_cast<int>(hub->data.coins), 250);
    EXPECT_FALSE(popups->IsShowingPopUp());
    // A second tap or a claim press during the fade-out grants nothing more.
    popups->HideActualPopupByTappingElsewhere();
    // The popup no longer counts as showing, but its object is still there during the fade-out, so
    // the claim message can be sent to it directly.
    popups->GetActualPopup()->SendMessage("ExecuteClaim");
    EXPECT_EQ(static_cast<int>(hub->data.coins), 250);
    // One flight for three attempts to close or claim. The size must be right before the first
    // entry is read.
    ASSERT_EQ(flights.size(), 1u);
    EXPECT_EQ(flights[0].icon, RewardIcon::Coins);
    EXPECT_EQ(flights[0].from.Get(), Find(Content("RewardCoins/Icon"))->transform);
    EXPECT_FLOAT_EQ(flights[0].visibleSeconds, 4.0f);
    ASSERT_TRUE(WaitUntilNoPopup());

    struct Case {
        const char* reward;
        quillory::Screens screen;
        // Empty when no flight is expected.
        std::optional<RewardIcon> flies;
    };
    // The last two cases separate the two conditions: coins claimed away from the main menu send
    // no flight, and neither does a car claimed on it.
    for (const Case& c : {Case{"blueprints_2", quillory::Screens::MainMenu, RewardIcon::Blueprints},
                          Case{"battery_1", quillory::Screens::MainMenu, RewardIcon::Batteries},
                          Case{"batteryrefill_2", quillory::Screens::MainMenu, RewardIcon::Batteries},
                          Case{"coins_5", quillory::Screens::StoreCars, std::nullopt},
                          Case{"car_1", quillory::Screens::MainMenu, std::nullopt}}) {
        SCOPED_TRACE(c.reward);
        flights.clear();
        quillory::UiManagerMenu::Instance()->CurrentScreen = c.screen;
        popups->ShowMpRewardCommonPopup(1, c.reward);
        ASSERT_NE(WaitForPopup("MpRewardPopup"), nullptr);
        popups->HideActualPopupByTappingElsewhere();
        ASSERT_EQ(flights.size(), c.flies ? 1u : 0u);
        if (c.flies) {
            EXPECT_EQ(flights[0].icon, *c.flies);
        }
        ASSERT_TRUE(WaitUntilNoPopup());
    }
}

TEST_F(MpRewardPopupTest, ACarRewardRedrawsThePreRoundCardAndTheCarStore) {
    // The hub with a car store to show again.
    nlohmann::json menuScene = nlohmann::json::parse(kMenu);
    // A reference into menuScene, so the changes made through it are part of the text written
    // below.
    nlohmann::json& hubObject = menuScene["objects"][0];
    for (auto& component : hubObject["components"]) {
        if (component["type"] == "UiManagerMenu") {
            component["uiScreenStoreCars"] = "Menu/StoreCars";
        }
    }
    // The name must match the path given to uiScreenStoreCars above.
    hubObject["children"].push_back(
        {{"name", "StoreCars"}, {"components", {{{"type", "RectTransform"}}, {{"type", "ProbeScreen"}}}}});
    // Written before Start, so that the changed scene is the one the game loads.
    WriteScene("Menu", menuScene.dump());
    Start();
    OnMainMenu();
    auto* menu = quillory::UiManagerMenu::Instance();
    std::vector<int> cardRefreshes;
    const int subscription =
        quillory::CarPreferences::OnCarsChanged.Add([&](int selected) { cardRefreshes.push_back(selected); });
    menu->CurrentScreen = quillory::Screens::Lobby;
    popups->ShowMpRewardCommonPopup(1, "car_4");
    ASSERT_NE(WaitForPopup("MpRewardPopup"), nullptr);
    Tap(Path("Background/Claim"));
    ASSERT_FALSE(cardRefreshes.empty()) << "the pre-round card hears of the new car";
    // The event may be raised more than once for one claim. The last call must carry the index of
    // the new car, 4.
    EXPECT_EQ(cardRefreshes.back(), 4);
    ASSERT_TRUE(WaitUntilNoPopup());

    // On the car store the hub is asked to show the store again 0.3 s later, which redraws it.
    menu->CurrentScreen = quillory::Screens::StoreCars;
    popups->ShowMpRewardCommonPopup(1, "nextcarunlock");
    ASSERT_NE(WaitForPopup("MpRewardPopup"), nullptr);
    popups->HideActualPopupByTappingElsewhere();
    // Leaves the store at once, so that the delayed return to it can be seen. On StoreCars the
    // screen would read the same before and after.
    menu->CurrentScreen = quillory::Screens::Options;
    StepFrames(12);
    EXPECT_EQ(menu->CurrentScreen, quillory::Screens::Options) << "not before 0.3 s";
    // After 12 frames the store must not be back yet, and after 24 in all it must be, so the delay
    // has to end between the two.
    StepFrames(12);
    EXPECT_EQ(menu->CurrentScreen, quillory::Screens::StoreCars);
    // The callback refers to a vector local to this test, so it must be removed before the vector
    // goes away.
    quillory::CarPreferences::OnCarsChanged.Remove(subscription);
}

} // namespace
} // namespace popup_tests
