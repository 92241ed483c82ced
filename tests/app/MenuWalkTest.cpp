// The menu walked as a player walks it, from a fresh start of the game in a data folder of its own,
// online against the local league service in this process (seeded with made-up players): every
// screen of the walk's table and back, the league hub and its three boards included, once by pad only
// and once by taps and clicks only. Each arrival is checked by the walk (screen, focus, top bar, back
// stack, a board's league and lines); here the walk must end without a complaint and the log without
// an error.
#include "app/MenuWalk.h"

#include "app/GameHost.h"
#include "engine/core/Log.h"
#include "engine/input/InputScript.h"
#include "engine/platform/NativePlugin.h"
#include "game/online/AndroidPlugin.h"
#include "game/online/InternetConnectionStatus.h"
#include "game/online/ServiceAddresses.h"
#include "game/online/WebAccount.h"
#include "tests/support/TempDir.h"
#include "tools/webservice/WebService.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

using quillory::Screens;

// The board rows' made-up players: every board shows that many lines, drawn whole.
constexpr int kDemoPlayers = 31;

struct Walked {
    std::string error;
    std::vector<quillory::MenuArrival> arrivals;
    std::vector<std::string> logErrors;
};

Walked Walk(quillory::MenuWalkInput input) {
    Walked walked;
    quillory::webservice::WebService service;
    EXPECT_TRUE(service.Start()) << service.Error();
    if (!service.Error().empty()) {
        return walked;
    }
    service.WithLeague([&](quillory::webservice::LeagueService& league) {
        league.AddDemoPlayers(kDemoPlayers, service.Now());
    });
    // A fresh process's view of the services, whatever a walk before this one left; the network is
    // there, as on a player's machine.
    quillory::WebAccount::WebAccount::serverURL.clear();
    quillory::WebAccount::WebAccount::_serverTimeOffset = engine::TimeSpan();
    quillory::WebAccount::WebAccount::_isServerTimeSynced = false;
    quillory::WebAccount::WebAccount::ResetPushState();
    quillory::InternetConnectionStatus::ResetState();
    quillory::AndroidPlugin::ForgetNativeClass();
    engine::DesktopReachability reachability;
    reachability.Pin(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    engine::Reachability* previousReachability = engine::Reachability::Install(&reachability);

    testing_support::TempDir data;
    quillory::CommandLine options;
    options.headless = true;
    options.dataDir = data.Path().string();
    options.serviceOrigin = service.Origin();
    quillory::HostRules rules;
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
    quillory::ServiceAddresses::SetOriginOverride(std::nullopt);
    engine::Reachability::Install(previousReachability);
    quillory::InternetConnectionStatus::ResetState();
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
    size_t builtRows = 0;
    std::vector<quillory::MenuWalkLeague> leagues;
    for (const quillory::MenuWalkRow& row : quillory::MenuWalkRows()) {
        builtRows += row.built ? 1 : 0;
        if (row.built && row.league != quillory::MenuWalkLeague::None) {
            leagues.push_back(row.league);
        }
    }
    EXPECT_EQ(walked.arrivals.size(), 2 * builtRows);
    // Every board row showed its own league's board, whole.
    std::vector<quillory::MenuWalkLeague> boards;
    for (const quillory::MenuArrival& arrival : walked.arrivals) {
        if (arrival.league != quillory::MenuWalkLeague::None) {
            boards.push_back(arrival.league);
            EXPECT_EQ(arrival.boardLines, kDemoPlayers) << quillory::MenuWalkLeagueName(arrival.league);
        }
    }
    EXPECT_EQ(boards, leagues);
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
// menu or an earlier row), has a way in and out for both inputs, and no screen (a board: no league)
// has two rows. Taps are on the menu, or in the popup the row's way in goes through.
TEST(MenuWalkTable, EveryRowIsReachableAndHasBothWays) {
    std::set<Screens> seen{Screens::MainMenu};
    std::set<std::pair<Screens, quillory::MenuWalkLeague>> rows;
    for (const quillory::MenuWalkRow& row : quillory::MenuWalkRows()) {
        SCOPED_TRACE(std::string(quillory::ScreenName(row.screen)) + " " +
                     quillory::MenuWalkLeagueName(row.league));
        EXPECT_TRUE(seen.count(row.from)) << "opened from a screen not reached before it";
        EXPECT_TRUE(rows.insert({row.screen, row.league}).second) << "a second row";
        EXPECT_EQ(row.league != quillory::MenuWalkLeague::None, row.screen == Screens::MpLeaderboard);
        seen.insert(row.screen);
        EXPECT_FALSE(row.pad.empty());
        EXPECT_FALSE(row.taps.empty());
        for (const std::string& tap : row.taps) {
            const bool inPopup = !row.popup.empty() && tap.rfind("PopupCanvas/" + row.popup + "/", 0) == 0;
            EXPECT_TRUE(tap.rfind("MenuCanvas/", 0) == 0 || inPopup) << tap;
        }
        EXPECT_EQ(row.tapBack.rfind("MenuCanvas/", 0), 0u);
        if (row.via != Screens::None) {
            EXPECT_EQ(row.tapOnward.rfind("MenuCanvas/", 0), 0u) << "a way back through another screen";
        }
        EXPECT_FALSE(row.focus.empty());
    }
}

// The checked-in input script plays the pad walk in a window (quillory --input-script): it is the
// walk's own pad presses, so it cannot drift from the table. A script cannot spend the batteries, so
// it leaves out the rows whose way in needs them spent (the league hub and its boards).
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
            if (row.built && !row.spentBatteries && row.from == from) {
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
