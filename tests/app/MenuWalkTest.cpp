// The menu walked as a player walks it, from a fresh start of the game in a data folder of its own:
// every screen of the walk's table and back, once by pad only and once by taps and clicks only. Each
// arrival is checked by the walk (screen, focus, top bar, back stack); here the walk must end
// without a complaint and the log without an error.
#include "app/MenuWalk.h"

#include "app/GameHost.h"
#include "engine/core/Log.h"
#include "engine/input/InputScript.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

using quillory::Screens;

struct Walked {
    std::string error;
    std::vector<quillory::MenuArrival> arrivals;
    std::vector<std::string> logErrors;
};

Walked Walk(quillory::MenuWalkInput input) {
    testing_support::TempDir data;
    quillory::CommandLine options;
    options.headless = true;
    options.dataDir = data.Path().string();
    quillory::HostRules rules;
    rules.online = false;
    Walked walked;
    engine::LogCapture log;
    {
        quillory::GameHost host(options, "test_menu_walk", rules);
        EXPECT_TRUE(host.ok());
        if (!host.ok()) {
            return walked;
        }
        walked.error = quillory::EnterMainMenu(host.Engine(), host.Devices(), input);
        if (walked.error.empty()) {
            quillory::MenuWalk walk(host.Engine(), host.Devices(), input);
            walk.steadyFrames = 5;
            walked.error = walk.Run();
            walked.arrivals = walk.Arrivals();
        }
        host.Shutdown();
    }
    for (const auto& line : log.Lines()) {
        if (line.level == engine::Log::Level::Error) {
            walked.logErrors.push_back(line.text);
        }
    }
    return walked;
}

// The screens every walk must reach: each built row's screen, and the main menu it returns to.
std::set<Screens> BuiltScreens() {
    std::set<Screens> screens{Screens::MainMenu};
    for (const quillory::MenuWalkRow& row : quillory::MenuWalkRows()) {
        if (row.built) {
            screens.insert(row.screen);
        }
    }
    return screens;
}

class MenuWalkTest : public testing::TestWithParam<quillory::MenuWalkInput> {};

TEST_P(MenuWalkTest, EveryScreenIsReachedAndLeftAsTheHubsRulesSay) {
    const Walked walked = Walk(GetParam());
    EXPECT_EQ(walked.error, "");
    std::set<Screens> reached;
    for (const quillory::MenuArrival& arrival : walked.arrivals) {
        reached.insert(arrival.screen);
    }
    EXPECT_EQ(reached, BuiltScreens());
    // Each row is one arrival there and one on the way back.
    EXPECT_EQ(walked.arrivals.size(), 2 * (BuiltScreens().size() - 1));
    std::string errors;
    for (const std::string& line : walked.logErrors) {
        errors += "\n  " + line;
    }
    EXPECT_TRUE(walked.logErrors.empty()) << errors;
}

INSTANTIATE_TEST_SUITE_P(Inputs, MenuWalkTest,
                         testing::Values(quillory::MenuWalkInput::Pad, quillory::MenuWalkInput::Pointer),
                         [](const auto& info) {
                             return info.param == quillory::MenuWalkInput::Pad ? "PadOnly"
                                                                               : "TapsAndClicksOnly";
                         });

// The walk's table is sound: every row is opened from a screen the walk reaches before it (the main
// menu or an earlier row), has a way in and out for both inputs, and no screen has two rows.
TEST(MenuWalkTable, EveryRowIsReachableAndHasBothWays) {
    std::set<Screens> seen{Screens::MainMenu};
    for (const quillory::MenuWalkRow& row : quillory::MenuWalkRows()) {
        SCOPED_TRACE(quillory::ScreenName(row.screen));
        EXPECT_TRUE(seen.count(row.from)) << "opened from a screen not reached before it";
        EXPECT_FALSE(seen.count(row.screen)) << "a second row";
        seen.insert(row.screen);
        EXPECT_FALSE(row.pad.empty());
        EXPECT_FALSE(row.taps.empty());
        for (const std::string& tap : row.taps) {
            EXPECT_EQ(tap.rfind("MenuCanvas/", 0), 0u) << tap;
        }
        EXPECT_EQ(row.tapBack.rfind("MenuCanvas/", 0), 0u);
        if (row.via != Screens::None) {
            EXPECT_EQ(row.tapOnward.rfind("MenuCanvas/", 0), 0u) << "a way back through another screen";
        }
        EXPECT_FALSE(row.focus.empty());
    }
}

// The checked-in input script plays the pad walk in a window (quillory --input-script): it is the
// walk's own pad presses, so it cannot drift from the table.
TEST(MenuWalkTable, TheInputScriptFileIsThePadWalk) {
    const std::filesystem::path file =
        std::filesystem::path(QUILLORY_ASSETS_DIR).parent_path() / "tests/app/MenuWalkPad.json";
    auto script = engine::InputScript::Load(file);
    ASSERT_TRUE(script) << script.error();
    std::vector<engine::GamepadButton> pressed;
    for (const engine::InputScriptEvent& event : script.value().Events()) {
        if (event.type == engine::InputScriptEvent::Type::PadButtonDown) {
            pressed.push_back(event.button);
        }
    }
    std::vector<engine::GamepadButton> walk;
    // Depth first, as the walk visits: a row's presses, its tour, its children, then B.
    std::function<void(Screens)> visit = [&](Screens from) {
        for (const quillory::MenuWalkRow& row : quillory::MenuWalkRows()) {
            if (row.built && row.from == from) {
                walk.insert(walk.end(), row.pad.begin(), row.pad.end());
                walk.insert(walk.end(), row.tour.begin(), row.tour.end());
                visit(row.screen);
                walk.push_back(engine::GamepadButton::East);
            }
        }
    };
    visit(Screens::MainMenu);
    EXPECT_EQ(pressed, walk);
}

} // namespace
