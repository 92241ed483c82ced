// The popup queue as a player meets it: popups one at a time in request order, the dimmer, Back,
// presses during a fade-out, and templates that are damaged or missing.
#include "engine/input/InputScript.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "game/menu/UiManagerMenu.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/DailyBonusPreferences.h"
#include "game/ui/Controller.h"
#include "game/ui/popups/DailyBonusPopup.h"
#include "tests/game/ui/PopupFixture.h"

#include <functional>
#include <optional>
#include <vector>

namespace popup_tests {
namespace {

using quillory::PopupType;

class PopupQueueTest : public PopupFixture {};

TEST_F(PopupQueueTest, RequestsShowOneAtATimeInOrderEachAfterThePreviousFadeOut) {
    Start(ShippedLoaderOnTelevision());
    auto* menu = quillory::UiManagerMenu::Instance();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(StepUntil([&] { return menu->CurrentScreen == quillory::Screens::MainMenu; }, 60));
    std::vector<std::string> continued;
    popups->ShowSimplePopup("QUIT TITLE", "QUIT DESC", [&] { continued.push_back("first"); });
    popups->ShowSimplePopup("RATE TITLE", "RATE DESC", [&] { continued.push_back("second"); });
    popups->ShowSimplePopup("GDPR TITLE", "GDPR DESC", nullptr);
    EXPECT_EQ(popups->popupPool.size(), 3u);

    ASSERT_NE(WaitForPopup("SimplePopup"), nullptr);
    EXPECT_TRUE(popups->IsShowingPopUp());
    EXPECT_EQ(Shown("PopupCanvas/SimplePopup/Panel/Title"), "QUIT?");
    EXPECT_EQ(Shown("PopupCanvas/SimplePopup/Panel/Text"), "Do you really want to leave the game?");
    // The dimmer follows the popup's scale up to 0.7.
    EXPECT_TRUE(ActiveAt("PopupCanvas/Background"));
    StepFrames(1);
    EXPECT_NEAR(Find("PopupCanvas/Background")->GetComponent<engine::ui::Image>()->color.a, 0.7f, 0.01f);
    // The pad starts on Continue.
    EXPECT_EQ(engine::ui::EventSystem::current()->currentSelectedGameObject(),
              Find("PopupCanvas/SimplePopup/Panel/Continue"));

    Tap("PopupCanvas/SimplePopup/Panel/Continue");
    EXPECT_EQ(continued, std::vector<std::string>{"first"});
    // Hiding: no longer showing, but still the popup on screen until its fade-out ends.
    EXPECT_FALSE(popups->IsShowingPopUp());
    ASSERT_NE(popups->GetActualPopup(), nullptr);
    // The menu's current screen takes the pad's focus back, on its default control.
    EXPECT_EQ(engine::ui::EventSystem::current()->currentSelectedGameObject(), Find("Menu/MainMenu/Play"));
    // A second press during the fade-out does nothing.
    Tap("PopupCanvas/SimplePopup/Panel/Continue");
    popups->GetActualPopup()->SendMessage("ExecuteContinue");
    EXPECT_EQ(continued, std::vector<std::string>{"first"});
    // A request made now waits behind the two queued ones.
    popups->ShowSimplePopup("TEXT POPUP1 TITLE", "TEXT POPUP1 DESC", nullptr);
    EXPECT_EQ(popups->popupPool.size(), 3u);

    ASSERT_TRUE(WaitUntilNoPopup());
    EXPECT_FALSE(ActiveAt("PopupCanvas/SimplePopup"));
    ASSERT_NE(WaitForPopup("SimplePopup"), nullptr);
    EXPECT_EQ(Shown("PopupCanvas/SimplePopup/Panel/Title"), "ENJOYING THE GAME?");
    Tap("PopupCanvas/SimplePopup/Panel/Continue");
    ASSERT_TRUE(WaitUntilNoPopup());
    ASSERT_NE(WaitForPopup("SimplePopup"), nullptr);
    EXPECT_EQ(Shown("PopupCanvas/SimplePopup/Panel/Title"), "YOUR PRIVACY");
    EXPECT_EQ(continued, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(popups->popupPool.size(), 1u);
    // Popups live across scene loads, and so does the queue.
    EXPECT_TRUE(Find("PopupCanvas")->isKeptAlive());
}

TEST_F(PopupQueueTest, BackHidesMostPopupsButNotTheConsentOrADailyBonusStillToBeTaken) {
    Start(ShippedLoaderOnTelevision(), true);
    auto* bonus = quillory::DailyBonusPreferences::Instance();
    ASSERT_NE(bonus, nullptr);
    // The menu's first screen queued today's bonus.
    ASSERT_NE(WaitForPopup("DailyBonusPopup", 120), nullptr);
    ASSERT_TRUE(bonus->isAvailableToday);
    const int coins = hub->data.coins;
    const std::string days = "PopupCanvas/DailyBonusPopup/Panel/Days/";
    EXPECT_EQ(Shown(days + "Day1/Label"), "Today");
    EXPECT_EQ(Shown(days + "Day2/Label"), "Tomorrow");
    EXPECT_EQ(Shown(days + "Day3/Label"), "Day 3");
    EXPECT_EQ(Shown(days + "Day1/Reward"), bonus->daySlots[0].text);
    EXPECT_FALSE(bonus->daySlots[0].text.empty());

    popups->HideActualPopupByTappingElsewhere();
    StepFrames(30);
    EXPECT_TRUE(popups->IsShowingPopUp());
    EXPECT_EQ(popups->GetActualPopup()->gameObject->name, "DailyBonusPopup");
    // A second request while it shows is dropped.
    popups->ShowDailyBonusPopup();
    EXPECT_FALSE(popups->IsQueued(PopupType::DailyBonus));

    // The intro has the pad's focus and ends on pad A; the claim then pays once, however often
    // it is pressed.
    EXPECT_EQ(engine::ui::EventSystem::current()->currentSelectedGameObject(),
              Find("PopupCanvas/DailyBonusPopup/BigPicture"));
    ui.Input().Submit();
    StepFrames(1);
    EXPECT_FALSE(ActiveAt("PopupCanvas/DailyBonusPopup/BigPicture"));
    Tap("PopupCanvas/DailyBonusPopup/Panel/Claim");
    Tap("PopupCanvas/DailyBonusPopup/Panel/Claim");
    auto* popup = dynamic_cast<quillory::DailyBonusPopup*>(popups->GetActualPopup());
    ASSERT_NE(popup, nullptr);
    popup->AcceptReward();
    EXPECT_FALSE(bonus->isAvailableToday);
    const int granted = hub->data.coins - coins;
    EXPECT_GT(granted, 0);
    // During the fade-out a new request is still dropped.
    popups->ShowDailyBonusPopup();
    EXPECT_FALSE(popups->IsQueued(PopupType::DailyBonus));
    ASSERT_TRUE(WaitUntilNoPopup());
    EXPECT_EQ(hub->data.coins - coins, granted);

    // Looking from the main menu: nothing to take, and Back closes it.
    bonus->justLooking = true;
    popups->ShowDailyBonusPopup();
    ASSERT_NE(WaitForPopup("DailyBonusPopup"), nullptr);
    EXPECT_EQ(Shown("PopupCanvas/DailyBonusPopup/Panel/Claim/Label"), "CLOSE");
    popups->HideActualPopupByTappingElsewhere();
    ASSERT_TRUE(WaitUntilNoPopup());
    EXPECT_EQ(hub->data.coins - coins, granted);
    EXPECT_FALSE(bonus->justLooking);

    // The consent popup ignores Back; the quit popup hides on it.
    popups->ShowGDPRPopup();
    ASSERT_NE(WaitForPopup("GDPRPopup"), nullptr);
    popups->HideActualPopupByTappingElsewhere();
    StepFrames(30);
    EXPECT_TRUE(popups->IsShowingPopUp());
    Tap("PopupCanvas/GDPRPopup/Panel/Ok");
    EXPECT_TRUE(hub->data.gdprAccepted);
    ASSERT_TRUE(WaitUntilNoPopup());
    popups->ShowQuitPopup();
    ASSERT_NE(WaitForPopup("QuitPopup"), nullptr);
    popups->HideActualPopupByTappingElsewhere();
    EXPECT_FALSE(popups->IsShowingPopUp());
    EXPECT_TRUE(WaitUntilNoPopup());
}

TEST_F(PopupQueueTest, ARequestWithoutAPopupShowsNothingAndTheQueueGoesOn) {
    // A loader without the league reward popup.
    nlohmann::json scene = ShippedLoader();
    for (auto& object : scene["objects"]) {
        for (auto& component : object["components"]) {
            if (component["type"] == "PopupManager") {
                component.erase("mpRewardPopup");
            }
        }
    }
    Start(scene);
    popups->ShowLastSavePopup();
    popups->ShowMpRewardCommonPopup(3, "coins:100");
    popups->ShowQuitPopup();
    StepFrames(1);
    EXPECT_FALSE(popups->IsShowingPopUp());
    EXPECT_EQ(popups->GetActualPopup(), nullptr);
    ASSERT_NE(WaitForPopup("QuitPopup"), nullptr);
    EXPECT_TRUE(popups->popupPool.empty());
}

TEST_F(PopupQueueTest, ADamagedTemplateIsReportedByNameAndShowsWhatItCan) {
    // The simple popup lost its text and names a term the table does not have; the quit popup's
    // template is gone.
    nlohmann::json simple;
    {
        std::ifstream in(AssetsDir() / "templates" / "SimplePopup.json");
        simple = nlohmann::json::parse(in);
    }
    auto& children = simple["objects"][0]["children"][0]["children"];
    for (auto it = children.begin(); it != children.end(); ++it) {
        if ((*it)["name"] == "Text") {
            children.erase(it);
            break;
        }
    }
    WriteTemplate("SimplePopup", simple.dump());
    std::filesystem::remove(AssetsDir() / "templates" / "QuitPopup.json");

    engine::LogCapture log;
    Start();
    EXPECT_TRUE(log.Contains("Popup SimplePopup: missing child \"Panel/Text\""));
    EXPECT_TRUE(log.Contains("QuitPopup"));

    popups->ShowQuitPopup();
    popups->ShowSimplePopup("NO SUCH TERM", "QUIT DESC", nullptr);
    ASSERT_NE(WaitForPopup("SimplePopup"), nullptr);
    EXPECT_EQ(Shown("PopupCanvas/SimplePopup/Panel/Title"), "NO SUCH TERM");
    Tap("PopupCanvas/SimplePopup/Panel/Continue");
    EXPECT_TRUE(WaitUntilNoPopup());
}

// Back on the menu as the player presses it: Escape on the keyboard, B on a pad.
class MenuBackTest : public PopupFixture {
protected:
    MenuBackTest() { input.emplace(Engine(), ShippedInputOptions()); }
    ~MenuBackTest() override { input.reset(); }
    void Press(const std::function<void(engine::InputScript&)>& add) {
        engine::InputScript script;
        add(script);
        input->Play(script);
        StepFrames(script.Length() + 1);
    }
    void Escape() {
        Press([](engine::InputScript& s) {
            s.KeyDown(0, engine::KeyCode::Escape).KeyUp(1, engine::KeyCode::Escape);
        });
    }
    void PadB() {
        Press([](engine::InputScript& s) {
            s.PadButtonDown(0, 0, engine::GamepadButton::East).PadButtonUp(2, 0, engine::GamepadButton::East);
        });
    }
    std::optional<engine::InputSystem> input;
};

TEST_F(MenuBackTest, BackOnTheMainMenuAsksToQuitAndBackOnAPopupHidesIt) {
    Start(ShippedLoaderOnTelevision());
    auto* menu = quillory::UiManagerMenu::Instance();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(StepUntil([&] { return menu->CurrentScreen == quillory::Screens::MainMenu; }, 60));
    Press([](engine::InputScript& s) { s.PadConnect(0, 0); });

    // Escape twice before the popup shows asks once.
    Escape();
    Escape();
    ASSERT_NE(WaitForPopup("QuitPopup"), nullptr);
    EXPECT_TRUE(popups->popupPool.empty());
    // On the popup, Back hides it and asks for nothing else.
    Escape();
    EXPECT_FALSE(popups->IsShowingPopUp());
    ASSERT_TRUE(WaitUntilNoPopup());
    EXPECT_TRUE(popups->popupPool.empty());
    // The pad's B does the same.
    PadB();
    ASSERT_NE(WaitForPopup("QuitPopup"), nullptr);
    PadB();
    ASSERT_TRUE(WaitUntilNoPopup());
    EXPECT_TRUE(popups->popupPool.empty());

    // On the car store Back asks about leaving only while a car is on sale.
    menu->CurrentScreen = quillory::Screens::StoreCars;
    Escape();
    StepFrames(10);
    EXPECT_EQ(popups->GetActualPopup(), nullptr);
    hub->data.carSale.foundCar = true;
    hub->data.carSale.carIndex = 1;
    ASSERT_TRUE(hub->carPreferences->carSaleManager.IsActive());
    Escape();
    EXPECT_NE(WaitForPopup("LeavingCarSalePopup"), nullptr);
}

} // namespace
} // namespace popup_tests

namespace popup_tests {
namespace {

// A pad plugged in while a popup shows takes the popup's focus, never the screen's behind it,
// where its A would act unseen; once the popup goes the screen's default focus follows.
TEST_F(MenuBackTest, APadPluggedInUnderAPopupFocusesThePopup) {
    Start();
    auto* menu = quillory::UiManagerMenu::Instance();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(StepUntil([&] { return menu->CurrentScreen == quillory::Screens::MainMenu; }, 60));
    Escape();
    ASSERT_NE(WaitForPopup("QuitPopup"), nullptr);
    ASSERT_FALSE(quillory::Controller::IsEnabled());

    Press([](engine::InputScript& s) { s.PadConnect(0, 0); });
    ASSERT_TRUE(quillory::Controller::IsEnabled());
    EXPECT_EQ(engine::ui::EventSystem::current()->currentSelectedGameObject(),
              Find("PopupCanvas/QuitPopup/Panel/No"));
    // A on it answers the popup, and the menu's default focus comes back.
    Press([](engine::InputScript& s) {
        s.PadButtonDown(0, 0, engine::GamepadButton::South).PadButtonUp(2, 0, engine::GamepadButton::South);
    });
    ASSERT_TRUE(WaitUntilNoPopup());
    EXPECT_EQ(engine::ui::EventSystem::current()->currentSelectedGameObject(), Find("Menu/MainMenu/Play"));
}

} // namespace
} // namespace popup_tests
