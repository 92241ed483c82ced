// Walks through the menu as a player does, once by pad only (a scripted input file on a television
// build) and once by taps only: every arrival shows the screen asked for with its default focus,
// the top bar as that screen wants it and the back stack it leaves, and the log stays free of errors.
#include "engine/input/InputScript.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "tests/game/menu/MenuFixture.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace menu_tests {
namespace {

using quillory::Screens;

// Taps leave the focus to the touch rules, which these walks do not look at.
const std::string kAnyFocus = "*";

struct Arrival {
    Screens screen;
    std::string focus; // the selection on arrival; empty in touch mode, which keeps none
    bool barShown;
    std::vector<Screens> stack;
};

class MenuPlayerWalkTest : public MenuFixture {
protected:
    // Steps until nothing more happens, noting each screen the hub settles on.
    std::vector<Arrival> Watch(int frames) {
        std::vector<Arrival> arrivals;
        Screens last = Menu()->CurrentScreen;
        bool switching = false;
        for (int frame = 0; frame < frames; ++frame) {
            StepFrames(1);
            quillory::UiManagerMenu* menu = Menu();
            if (menu->isSwitching) {
                switching = true;
                continue;
            }
            if (switching || menu->CurrentScreen != last) {
                switching = false;
                last = menu->CurrentScreen;
                engine::GameObject* selected =
                    engine::ui::EventSystem::current()->currentSelectedGameObject();
                arrivals.push_back({last, selected ? selected->name : "", menu->uiMainBar->visibility(),
                                    menu->screensStack});
            }
        }
        return arrivals;
    }
    static void ExpectWalk(const std::vector<Arrival>& seen, const std::vector<Arrival>& expected) {
        ASSERT_EQ(seen.size(), expected.size());
        for (size_t i = 0; i < seen.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(seen[i].screen, expected[i].screen);
            if (expected[i].focus != kAnyFocus) {
                EXPECT_EQ(seen[i].focus, expected[i].focus);
            }
            EXPECT_EQ(seen[i].barShown, expected[i].barShown);
            EXPECT_EQ(seen[i].stack, expected[i].stack);
        }
    }
    static size_t Errors(const engine::LogCapture& log) {
        return static_cast<size_t>(
            std::count_if(log.Lines().begin(), log.Lines().end(),
                          [](const auto& line) { return line.level == engine::Log::Level::Error; }));
    }
};

TEST_F(MenuPlayerWalkTest, ByPadOnly) {
    EnterMenu(Screens::MainMenu, ShippedLoaderOnTelevision());
    auto script = engine::InputScript::Load(std::filesystem::path(QUILLORY_ASSETS_DIR).parent_path() /
                                            "tests/game/menu/MenuPadWalk.json");
    ASSERT_TRUE(script) << script.error();
    engine::LogCapture log;
    input->Play(script.value());
    // Each screen left is pushed unless it is a store; a back press pops the top it goes to. The
    // stand-in store takes no focus of its own, so the main menu's Store button keeps it.
    const std::vector<Arrival> seen = Watch(450);
    // The pad's focus is framed on the menu's own canvas.
    const engine::GameObject* frame = Find("MenuCanvas/FocusFrame");
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->GetComponent<engine::ui::Image>()->enabled);
    const engine::Rect framed = frame->GetComponent<engine::ui::RectTransform>()->LaidOutFrame().World();
    const engine::Rect play =
        Find("MenuCanvas/MainMenu/Play")->GetComponent<engine::ui::RectTransform>()->LaidOutFrame().World();
    EXPECT_TRUE(framed.Contains(play.center()));
    EXPECT_GT(framed.width, play.width);
    ExpectWalk(seen, {
                         {Screens::Options, "Back", false, {Screens::MainMenu}},
                         {Screens::MainMenu, "Play", false, {Screens::Options}},
                         {Screens::StoreCars, "Store", true, {Screens::Options, Screens::MainMenu}},
                         {Screens::MainMenu, "Play", false, {Screens::Options}},
                     });
    EXPECT_EQ(Errors(log), 0u);
}

TEST_F(MenuPlayerWalkTest, ByTapsOnly) {
    EnterMenu();
    engine::LogCapture log;
    std::vector<Arrival> seen;
    for (const char* tap :
         {"MenuCanvas/MainMenu/Options", "MenuCanvas/Options/Back", "MenuCanvas/MainMenu/Store",
          "MenuCanvas/MainBar/Back", "MenuCanvas/MainBar/Home"}) {
        SCOPED_TRACE(tap);
        Tap(tap);
        const std::vector<Arrival> arrived = Watch(60);
        ASSERT_EQ(arrived.size(), 1u);
        seen.push_back(arrived[0]);
        // The pre-round screen waits for its carousel to give the input back.
        Menu()->SetAllowInputs(true);
        StepFrames(1);
    }
    // Buttons switch forwards: every screen left (but the store) is pushed and nothing pops.
    const Screens MM = Screens::MainMenu;
    ExpectWalk(seen, {
                         {Screens::Options, kAnyFocus, false, {MM}},
                         {MM, kAnyFocus, false, {MM, Screens::Options}},
                         {Screens::StoreCars, kAnyFocus, true, {MM, Screens::Options, MM}},
                         {Screens::Lobby, kAnyFocus, true, {MM, Screens::Options, MM}},
                         {MM, kAnyFocus, false, {MM, Screens::Options, MM, Screens::Lobby}},
                     });
    EXPECT_EQ(Errors(log), 0u);
}

} // namespace
} // namespace menu_tests
