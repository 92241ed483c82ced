// The menu hub as the player moves through it: each switch's leaving and arriving rules, back by
// Escape along the back stack, the top bar's buttons by where the player came from, the input gate,
// and the ways a switch could otherwise leave two screens shown or the menu locked.
#include "engine/animation/Animator.h"
#include "engine/core/Transform.h"
#include "engine/ui/InputField.h"
#include "game/settings/BuildPreferences.h"
#include "tests/game/menu/MenuFixture.h"

#include <gtest/gtest.h>
#include <initializer_list>

namespace menu_tests {
namespace {

using quillory::Screens;
using quillory::UiManagerMenu;

// Unlike FilledMenu, which puts a ProbeScreen in a slot and drops its children, the helper here
// leaves the slot and its children in place and takes out just the screen component and the hub's
// link to it.
class MenuHubTest : public MenuFixture {
protected:
    // The shipped menu with the slots' screens taken out, as a slot whose screen is not built yet.
    static nlohmann::json ShippedMenuWithEmpty(std::initializer_list<const char*> slots) {
        nlohmann::json scene = ShippedMenu();
        nlohmann::json& canvas = scene["objects"][0];
        nlohmann::json& hub = Component(canvas, "UiManagerMenu");
        for (const char* slot : slots) {
            // Both ends of the link have to go: the hub's field, whose key is uiScreen plus the
            // slot name (StoreMaps gives uiScreenStoreMaps), and below it the component the field
            // leads to.
            hub.erase(std::string("uiScreen") + slot);
            nlohmann::json& components = Child(canvas, slot)["components"];
            for (auto it = components.begin(); it != components.end();) {
                // rfind with position 0 is a prefix test, so other components such as the Animator
                // stay. erase returns the iterator after the removed element; stepping on after an
                // erase as well would skip a component.
                it = (*it)["type"].get<std::string>().rfind("UiScreen", 0) == 0 ? components.erase(it)
                                                                                : it + 1;
            }
        }
        return scene;
    }
};

// One move of a walk: a switch to a screen, or a back press (None).
struct Move {
    Screens to;
};
constexpr Move Back{Screens::None};

// A row gives the screen the menu opens on, the moves played in order, and then what must hold
// once the last move has settled.
struct WalkCase {
    const char* name;
    Screens start;
    std::vector<Move> moves;
    Screens arrived;
    // Oldest entry first: MainMenu to Lobby to a store screen leaves {MainMenu, Lobby}, and a back
    // press from there goes to Lobby.
    std::vector<Screens> stack;
    bool barShown;
    // This flag and the two below are compared with the objects' own active state, not with what
    // can be seen. They can be true while the bar is hidden, as in StartOnTheMainMenu, where the
    // bar is off but home and battery are on.
    bool homeShown;
    bool backShown;
    bool batteryShown;
};

class MenuWalkTest : public MenuFixture, public testing::WithParamInterface<WalkCase> {};

// Plays one row of kWalks and checks the end state alone. Forward moves must arrive on the way,
// while a back press is judged by where the walk ends.
TEST_P(MenuWalkTest, ArrivesWithTheStackAndTheTopBarItsMovesLeave) {
    const WalkCase& c = GetParam();
    EnterMenu(c.start);
    for (const Move& move : c.moves) {
        if (move.to == Screens::None) {
            // The Lobby slot arrives with input off, as the check near the end of this test shows,
            // so input has to be turned on before Escape is pressed there.
            if (Menu()->CurrentScreen == Screens::Lobby) {
                // As the level carousel does once it has settled.
                Menu()->SetAllowInputs(true);
            }
            Escape();
            // Waits for the end of a switch and not for a certain screen, because a back press may
            // lead nowhere, as in BackOnTheResultsDoesNothing. The Settled call after the loop
            // decides whether the walk ended in the right place.
            StepUntil([&] { return !Menu()->isSwitching; }, 120);
        } else {
            ASSERT_TRUE(SwitchTo(move.to)) << static_cast<int>(move.to);
        }
    }
    // Needed even when the last move has already been waited for: after a back press no show clips
    // have been played out yet, and the 16 extra frames in Settled let the bar finish before its
    // visibility is read.
    ASSERT_TRUE(Settled(c.arrived));
    UiManagerMenu* menu = Menu();
    EXPECT_EQ(menu->screensStack, c.stack);
    EXPECT_EQ(menu->uiMainBar->visibility(), c.barShown);
    EXPECT_EQ(menu->uiMainBar->buttonHome->activeSelf(), c.homeShown);
    EXPECT_EQ(menu->uiMainBar->buttonBack->activeSelf(), c.backShown);
    EXPECT_EQ(menu->uiMainBar->batteryObject->activeSelf(), c.batteryShown);
    EXPECT_TRUE(menu->allowInputs() || c.arrived == Screens::Lobby) << "input comes back on arrival";
    // The stricter of the two checks: input must be on everywhere but on Lobby, and off there. The
    // slot holds a probe in these tests, so nothing turns input on after arrival.
    EXPECT_EQ(menu->allowInputs(), c.arrived != Screens::Lobby) << "the level carousel turns it on there";
    // Exactly the arrived screen is shown.
    for (const auto& slot : menu->screenObjects) {
        // Comparing both sides as booleans catches two failures at once: a screen left on after
        // the switch, and an arrived screen that is not on.
        EXPECT_EQ(slot->activeSelf(), menu->ScreenFor(c.arrived)->gameObject == slot.Get()) << slot->name;
    }
}

// The four flags at the end of a row are bar, home, back and battery, in that order. Traced for
// PlayThenStoreTabsThenBack: leaving MainMenu and then Lobby pushes both, going from StoreCars to
// StoreMaps pushes nothing, and back from StoreMaps arrives on Lobby and pops it, which leaves
// {MainMenu}.
const std::vector<WalkCase> kWalks = {
    {"StartOnTheMainMenu", Screens::MainMenu, {}, Screens::MainMenu, {}, false, true, false, true},
    {"StartOnThePreRoundScreen",
     Screens::Lobby,
     {},
     Screens::Lobby,
     {Screens::MainMenu},
     true,
     true,
     false,
     true},
    {"BackFromThePreRoundScreenAfterARound",
     Screens::Lobby,
     {Back},
     Screens::MainMenu,
     {Screens::Lobby},
     false,
     true,
     false,
     true},
    {"PlayThenStoreTabsThenBack",
     Screens::MainMenu,
     {{Screens::Lobby}, {Screens::StoreCars}, {Screens::StoreMaps}, Back},
     Screens::Lobby,
     {Screens::MainMenu},
     true,
     true,
     false,
     true},
    {"StoreFromTheMainMenuShowsBack",
     Screens::MainMenu,
     {{Screens::StoreCars}},
     Screens::StoreCars,
     {Screens::MainMenu},
     true,
     false,
     true,
     true},
    {"BackFromTheStoreReachedFromTheMainMenu",
     Screens::MainMenu,
     {{Screens::StoreCars}, Back},
     Screens::MainMenu,
     {},
     false,
     true,
     false,
     true},
    {"StoreTabsLeaveTheStackAlone",
     Screens::MainMenu,
     {{Screens::Lobby}, {Screens::StoreBattery}, {Screens::StoreCars}, {Screens::StoreMaps}},
     Screens::StoreMaps,
     {Screens::MainMenu, Screens::Lobby},
     true,
     false,
     true,
     true},
    {"AchievementsNeverEnterTheStack",
     Screens::MainMenu,
     {{Screens::Achievements}, {Screens::Options}},
     Screens::Options,
     {Screens::MainMenu},
     false,
     true,
     false,
     true},
    {"OptionsFromThePreRoundScreen",
     Screens::MainMenu,
     {{Screens::Lobby}, {Screens::Options}},
     Screens::Options,
     {Screens::MainMenu, Screens::Lobby},
     true,
     false,
     true,
     true},
    {"LeagueHubHidesTheBatteries",
     Screens::MainMenu,
     {{Screens::MpMain}},
     Screens::MpMain,
     {Screens::MainMenu},
     true,
     true,
     false,
     false},
    {"BoardFromTheLeagueHubShowsBack",
     Screens::MainMenu,
     {{Screens::MpMain}, {Screens::MpLeaderboard}},
     Screens::MpLeaderboard,
     {Screens::MainMenu, Screens::MpMain},
     true,
     false,
     true,
     false},
    {"BoardFromElsewhereShowsNeitherHomeNorBack",
     Screens::MainMenu,
     {{Screens::MpLeaderboard}},
     Screens::MpLeaderboard,
     {Screens::MainMenu},
     true,
     false,
     false,
     false},
    {"BackOnTheBoardOpensTheLeagueHubWhateverIsOnTop",
     Screens::MainMenu,
     {{Screens::MpMain}, {Screens::Options}, {Screens::MpLeaderboard}, Back},
     Screens::MpMain,
     // The board left is pushed as it is left; only arriving on the stack's top pops it.
     {Screens::MainMenu, Screens::MpMain, Screens::MpLeaderboard},
     true,
     true,
     false,
     false},
    // Emptied by the press, the stack then takes the hub as it is left.
    {"BackOnTheLeagueHubEmptiesTheStack",
     Screens::MainMenu,
     {{Screens::Lobby}, {Screens::MpMain}, Back},
     Screens::MainMenu,
     {Screens::MpMain},
     false,
     true,
     false,
     true},
    {"BackOnTheResultsDoesNothing",
     Screens::MainMenu,
     {{Screens::MpAfter}, Back},
     Screens::MpAfter,
     {Screens::MainMenu},
     false,
     true,
     false,
     false},
};

INSTANTIATE_TEST_SUITE_P(Walks, MenuWalkTest, testing::ValuesIn(kWalks),
                         [](const testing::TestParamInfo<WalkCase>& info) {
                             // The row's name becomes part of the test's name, so googletest needs
                             // it to be unique in the table and made of letters, digits or
                             // underscores.
                             return std::string(info.param.name);
                         });

// Needs no fixture, because AspectRatioOf is static and works from the ratio alone.
TEST(MenuAspectRatio, BandsIncludeTheirBounds) {
    using Band = UiManagerMenu::ScreenAspectRatio;
    // Each band is tried at both bounds and inside, and the gaps between bands must give Other:
    // 1.4 is still 4:3, 1.42 is nothing, 1.45 is already 3:2. Above 1.8 there is no gap, so 1.81
    // is already the wide band. The values are floats on purpose of the edge: 1.3f lies just below
    // the double 1.3, so a bound compared in double would shut it out.
    const std::vector<std::pair<float, Band>> cases = {
        {1.25f, Band::Other},
        {1.3f, Band::_4_3},
        {4.0f / 3.0f, Band::_4_3},
        {1.4f, Band::_4_3},
        {1.42f, Band::Other},
        {1.45f, Band::_3_2},
        {1.5f, Band::_3_2},
        {1.55f, Band::_3_2},
        {1.6f, Band::Other},
        {1.7f, Band::_16_9},
        {16.0f / 9.0f, Band::_16_9},
        {1.8f, Band::_16_9},
        {1.81f, Band::_widerThen_16_9},
        {21.0f / 9.0f, Band::_widerThen_16_9},
    };
    for (const auto& [ratio, band] : cases) {
        EXPECT_EQ(UiManagerMenu::AspectRatioOf(ratio), band) << ratio;
    }
}

TEST_F(MenuHubTest, TheHubFindsItsBandAndItsFocusRoots) {
    EnterMenu();
    // The fixture's screen is 1920 x 1080, a ratio of about 1.78, which lies between the bounds
    // 1.7 and 1.8.
    EXPECT_EQ(Menu()->screenAspectRatio, UiManagerMenu::ScreenAspectRatio::_16_9);
    const auto& roots = quillory::Controller::Instance()->canvasRootObjects;
    // Asserted, not just expected, because the next lines index both entries. Their order counts
    // too: the menu's canvas comes first, the popup canvas second.
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[0].Get(), Menu()->gameObject);
    EXPECT_EQ(roots[1]->name, "PopupCanvas");
}

TEST_F(MenuHubTest, ASwitchAskedForDuringASwitchRunsAfterItAndOnlyTheLatestWaits) {
    EnterMenu();
    UiManagerMenu* menu = Menu();
    menu->SwitchToScreen(Screens::Options, 0.3f);
    // Five frames leave the switch to Options still running, so the two requests that follow both
    // have to wait, and StoreCars takes the place of Lobby.
    StepFrames(5);
    menu->SwitchToScreen(Screens::Lobby, 0.3f);
    menu->SwitchToScreen(Screens::StoreCars, 0.3f);
    // Never two screens on at once, apart from the one whose hide clip still plays.
    int maxShown = 0;
    // Steps one frame at a time, because two screens could overlap for a single frame and a check
    // at the end would miss it.
    for (int frame = 0; frame < 120; ++frame) {
        StepFrames(1);
        int shown = 0;
        for (const auto& slot : menu->screenObjects) {
            quillory::UiScreen* screen = slot->GetComponent<quillory::UiScreen>();
            // A screen that is deactivating is left out of the count, since its hide clip may
            // still play while the next one comes. A slot without a UiScreen counts as not shown.
            shown += screen && screen->IsActivated() && !screen->IsDeactivating() ? 1 : 0;
        }
        maxShown = std::max(maxShown, shown);
    }
    EXPECT_LE(maxShown, 1);
    ASSERT_TRUE(Settled(Screens::StoreCars));
    EXPECT_EQ(Probe("Lobby")->activations, 0) << "the request overtaken while waiting never runs";
    EXPECT_EQ(Probe("StoreCars")->activations, 1);
    // MainMenu was pushed on leaving for Options, and Options on leaving for StoreCars. Lobby
    // leaves no trace, as it was overtaken before it ran.
    EXPECT_EQ(menu->screensStack, (std::vector<Screens>{Screens::MainMenu, Screens::Options}));
}

TEST_F(MenuHubTest, AHideClipThatNeverEndsIsCutShortAndTheInputComesBack) {
    // The car store's clips carry no end event.
    nlohmann::json scene = FilledMenu();
    // With the bar's controller the screen plays clips that do not report their end, so the hub's
    // wait for the hide clip can end by its time-out alone.
    Component(Child(scene["objects"][0], "StoreCars"), "Animator")["controller"] = "MainBar";
    // Has to come before EnterMenu, since it replaces the scene that the fixture's constructor
    // wrote and the loader is about to open.
    WriteScene("Menu", scene.dump());
    EnterMenu();
    ASSERT_TRUE(SwitchTo(Screens::StoreCars));
    // Opened after the arrival on StoreCars, so the count at the end covers just the switch that
    // leaves it.
    engine::LogCapture log;
    Menu()->SwitchToScreen(Screens::Options, 0.3f);
    StepFrames(60);
    EXPECT_FALSE(Menu()->allowInputs()) << "still waiting for the hide clip";
    // The time-out is in seconds and the wait in frames, at 60 frames a second; 30 more leave room
    // for the switch to finish. The 60 frames already stepped come off the time-out as well.
    ASSERT_TRUE(Settled(Screens::Options, static_cast<int>(UiManagerMenu::HIDE_TIME_OUT * 60) + 30));
    EXPECT_TRUE(Menu()->allowInputs());
    EXPECT_TRUE(PadInputAllowed());
    // Cutting the clip short must still switch the old screen's object off, or it would stay
    // visible behind Options.
    EXPECT_FALSE(Probe("StoreCars")->gameObject->activeSelf());
    EXPECT_EQ(log.Count("StoreCars screen did not end its hide clip"), 1u);
}

TEST_F(MenuHubTest, AMenuLeftWithInputOffGivesThePadItsInputBack) {
    EnterMenu();
    Menu()->SwitchToScreen(Screens::Options, 0.3f);
    // Two frames are enough for the switch to have turned input off and too few for it to end, so
    // the menu is left in the middle of it.
    StepFrames(2);
    ASSERT_FALSE(PadInputAllowed());
    engine::LogCapture log;
    // An empty scene is enough here: what matters is that the menu goes away, not what takes its
    // place.
    WriteScene("MPLobby", R"({"objects": []})");
    quillory::UiLoader::Instance()->LoadMpLobby();
    ASSERT_TRUE(StepUntil([] { return UiManagerMenu::Instance() == nullptr; }, 30));
    // PadInputAllowed is false when there is no Controller or pad, so this also shows that they
    // outlive the menu scene.
    EXPECT_TRUE(PadInputAllowed());
    EXPECT_EQ(log.Count("input is on again"), 1u);
}

TEST_F(MenuHubTest, ASwitchToAnEmptySlotIsRefusedWithOneLogLine) {
    WriteScene("Menu", ShippedMenuWithEmpty({"StoreMaps"}).dump());
    EnterMenu();
    engine::LogCapture log;
    Menu()->SwitchToScreen(Screens::StoreMaps, 0.3f);
    // Gives a switch that was wrongly started time to show itself before the screen is read.
    StepFrames(40);
    EXPECT_EQ(Menu()->CurrentScreen, Screens::MainMenu);
    EXPECT_TRUE(Menu()->allowInputs());
    EXPECT_EQ(log.Count("no StoreMaps screen"), 1u);
    // The total is checked besides the matching line, so that a second message of another wording
    // would fail the test too.
    EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(MenuHubTest, AMenuOpenedOnAScreenItLacksOpensOnTheMainMenu) {
    WriteScene("Menu", ShippedMenuWithEmpty({"StoreBattery"}).dump());
    EnterMenu();
    // Calls LoadMenu directly, because EnterMenu would assert an arrival on StoreBattery, which
    // cannot happen here.
    quillory::UiLoader::Instance()->LoadMenu(Screens::StoreBattery);
    // The menu that is about to be replaced already rests on MainMenu, so Settled alone could pass
    // before the new one has opened. Waiting for a running switch first shows that the opening has
    // begun.
    ASSERT_TRUE(
        StepUntil([] { return UiManagerMenu::Instance() && UiManagerMenu::Instance()->isSwitching; }, 60));
    ASSERT_TRUE(Settled(Screens::MainMenu));
    // Falling back to MainMenu must not leave MainMenu on the stack as well, although a start on
    // another screen puts it there, as StartOnThePreRoundScreen expects.
    EXPECT_TRUE(Menu()->screensStack.empty());
}

TEST_F(MenuHubTest, EscapeHidesAShownPopupEvenDuringASwitchButPadBDoesNot) {
    EnterMenu(Screens::MainMenu, ShippedLoaderOnTelevision());
    Press([](engine::InputScript& s) { s.PadConnect(0, 0); });
    // The Escape round has to come first: it ends on Options, from where the pad round then
    // switches back to MainMenu.
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "pad B");
        popups->ShowSimplePopup("QUIT TITLE", "QUIT DESC", nullptr);
        ASSERT_NE(WaitForPopup("SimplePopup"), nullptr);
        // The target differs by round so that it is never the current screen, and a real switch
        // runs each time.
        Menu()->SwitchToScreen(escape ? Screens::Options : Screens::MainMenu, 0.3f);
        StepFrames(2);
        ASSERT_TRUE(Menu()->isSwitching);
        if (escape) {
            Escape();
        } else {
            PadB();
        }
        // In the Escape round the popup must be gone while the switch still runs; in the pad round
        // it must still be up.
        EXPECT_EQ(popups->IsShowingPopUp(), !escape);
        ASSERT_TRUE(StepUntil([&] { return !Menu()->isSwitching; }, 60));
        // Pad B has left the popup open, so it is closed by hand here; otherwise the wait below
        // could not succeed.
        if (!escape) {
            popups->HideActualPopupByTappingElsewhere();
        }
        ASSERT_TRUE(WaitUntilNoPopup());
    }
}

// Escape while typing a name ends the typing only; the next one goes back.
TEST_F(MenuHubTest, EscapeWhileATextFieldEditsEndsTheEditNotTheScreen) {
    EnterMenu(Screens::Options);
    engine::GameObject* holder = engine::GameObject::Create("NameField");
    holder->transform->SetParent(Menu()->transform, false);
    auto* field = holder->AddComponent<engine::ui::InputField>();
    field->ActivateInputField();
    // Without this the later check for no editing field could pass although the field had never
    // been edited.
    ASSERT_EQ(engine::ui::InputField::Editing(), field);

    Escape();
    // Half a second in which a switch started by the first press would become visible.
    StepFrames(30);
    EXPECT_EQ(engine::ui::InputField::Editing(), nullptr);
    EXPECT_EQ(Menu()->CurrentScreen, Screens::Options);
    EXPECT_FALSE(Menu()->isSwitching);

    Escape();
    EXPECT_TRUE(Settled(Screens::MainMenu));
}

TEST_F(MenuHubTest, WithoutTouchTheInputFlagOpensOnlyThePad) {
    EnterMenu(Screens::MainMenu, ShippedLoaderOnTelevision());
    UiManagerMenu* menu = Menu();
    for (const bool touch : {true, false}) {
        SCOPED_TRACE(touch ? "touch" : "gamepad");
        quillory::BuildPreferences::Instance()->graphicRaycaster = touch;
        // Turning input off first gives both rounds the same start, so the values read after
        // turning it on come from that call and not from the round before.
        menu->SetAllowInputs(false);
        EXPECT_FALSE(menu->allowRaycasting());
        EXPECT_FALSE(PadInputAllowed());
        menu->SetAllowInputs(true);
        // Raycasting follows the touch setting, while the pad gets its input back in both rounds.
        EXPECT_EQ(menu->allowRaycasting(), touch);
        EXPECT_TRUE(PadInputAllowed());
    }
}

TEST_F(MenuHubTest, DelayedStackRoutinesRunInTheOrderTheyStarted) {
    EnterMenu();
    UiManagerMenu* menu = Menu();
    // The three routines share one delay and so fall due together; their starting order alone
    // decides the result. Add Options, clear, add MainMenu leaves {MainMenu}, whereas running the
    // clear last would leave nothing.
    menu->AddToScreenStack(Screens::Options, 0.4f);
    menu->ClearScreenStack(0.4f);
    menu->AddToScreenStack(Screens::MainMenu, 0.4f);
    EXPECT_TRUE(menu->screensStack.empty());
    // The delay of 0.4 seconds is 24 frames at 60 a second, so 30 frames cover it.
    StepFrames(30);
    EXPECT_EQ(menu->screensStack, std::vector<Screens>{Screens::MainMenu});
    EXPECT_EQ(menu->GetLastScreenFromStack(), Screens::MainMenu);
    // A delay of zero acts at once: no frame is stepped before the next line, which also shows
    // that an empty stack answers None.
    menu->ClearScreenStack(0.0f);
    EXPECT_EQ(menu->GetLastScreenFromStack(), Screens::None);
}

} // namespace
} // namespace menu_tests
