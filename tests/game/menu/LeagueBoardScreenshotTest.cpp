// The league board screen as the GPU draws it on SDL's offscreen driver, online against the local
// league service, at 16:9, 4:3 and 21:9 and once in Japanese: a long board with the player far
// below (the separator, the own row eased to), crowns on the top three, the tier strip under it.
// The frame is saved, key elements lie on the screen without overlapping, and no text loses lines.
// Skipped without OpenGL 3.3.
#include "engine/core/GameObject.h"
#include "engine/core/Image.h"
#include "engine/net/HttpSystem.h"
#include "engine/platform/NativePlugin.h"
#include "game/menu/UiLeaderboardController.h"
#include "game/menu/UiLeaderboardLine.h"
#include "game/menu/UiManagerMenu.h"
#include "game/menu/UiScreenMpLeaderboard.h"
#include "game/menu/UiTierRewardController.h"
#include "game/online/InternetConnectionStatus.h"
#include "game/online/LoginInfo.h"
#include "game/online/MultiplayerData.h"
#include "game/online/ServiceAddresses.h"
#include "game/online/WebAccount.h"
#include "game/ui/UiScrollRectCenter.h"
#include "tests/game/menu/MenuShotFixture.h"
#include "tools/webservice/WebService.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using engine::GameObject;
using quillory::webservice::LeagueService;

// The menu online, against the local league service with 99 demo players.
class LeagueBoardScreenshotTest : public testing_support::MenuShotFixture {
protected:
    // The base fixture comes first, as it may skip the test. A skip returns before anything here
    // is made, and TearDown still runs then, so it has to cope with null pointers and a
    // reachability that was not put in.
    void SetUp() override {
        MenuShotFixture::SetUp();
        if (IsSkipped()) {
            return;
        }
        using quillory::WebAccount::WebAccount;
        // This account state is static and outlives a test, so an address or clock offset left by
        // an earlier one is cleared before the menu goes online.
        WebAccount::serverURL.clear();
        WebAccount::_serverTimeOffset = engine::TimeSpan();
        WebAccount::_isServerTimeSynced = false;
        quillory::InternetConnectionStatus::ResetState();
        reachability.Pin(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        previousReachability = engine::Reachability::Install(&reachability);
        reachabilityInstalled = true;
        http = std::make_unique<engine::HttpSystem>(Engine());
        service = std::make_unique<quillory::webservice::WebService>();
        // A failed start ends SetUp here and GoogleTest skips the body. The origin override below
        // takes its address from the running service, so it has to follow the start.
        ASSERT_TRUE(service->Start()) << service->Error();
        quillory::ServiceAddresses::SetOriginOverride(service->Origin());
        service->WithLeague([&](LeagueService& league) { demo = league.AddDemoPlayers(99, service->Now()); });
    }
    void TearDown() override {
        // The HTTP system goes before the service it talks to, and the address override after
        // both, so the next test does not send requests to a service that is gone.
        http.reset();
        service.reset();
        quillory::ServiceAddresses::SetOriginOverride(std::nullopt);
        // The previous one is often none (the desktop default): it is put back all the same, or the
        // next test reads this fixture's reachability after it is gone.
        if (reachabilityInstalled) {
            engine::Reachability::Install(previousReachability);
            reachabilityInstalled = false;
        }
        quillory::WebAccount::WebAccount::serverURL.clear();
        quillory::InternetConnectionStatus::ResetState();
    }

    // Each check sleeps 3 ms first, because the service answers in real time while frames alone
    // could run through far faster. At one check a frame, 3000 frames give it nine seconds at
    // least.
    bool AwaitThat(const std::function<bool()>& done, int frames = 3000) {
        return StepUntil(
            [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
                return done();
            },
            frames);
    }

    engine::DesktopReachability reachability;
    engine::Reachability* previousReachability = nullptr;
    // Says whether an install happened at all; previousReachability cannot tell, since null is a
    // valid previous value.
    bool reachabilityInstalled = false;
    std::unique_ptr<engine::HttpSystem> http;
    std::unique_ptr<quillory::webservice::WebService> service;
    // The demo players' ids as AddDemoPlayers returned them; the test gives crowns to the first
    // three.
    std::vector<int> demo;
};

TEST_P(LeagueBoardScreenshotTest, TheBoardAndItsStripFitAndShowTheirRows) {
    ASSERT_TRUE(LoadScene("Loader"));
    // Polled from the first frames on, when the instances may not exist yet, hence the null checks
    // before each use.
    const auto online = [] {
        const quillory::LoginInfo* login = quillory::LoginInfo::getInstance();
        const quillory::MultiplayerData* data = quillory::MultiplayerData::Instance();
        return quillory::UiManagerMenu::Instance() && login && login->IsPlayerLoggedIn() && data &&
               data->multiplayerSettingsLoaded();
    };
    // Up to four rounds of 1000 frames, with a forced check after each round that fails; the
    // assertion below decides.
    for (int attempt = 0; attempt < 4 && !AwaitThat(online, 1000); ++attempt) {
        // A start-up check lost to a busy machine: check again at once.
        quillory::InternetConnectionStatus::ReCheckConnection(true);
    }
    ASSERT_TRUE(online());
    engine::Localization::SetCurrentLanguage(GetParam().language);
    const int me = quillory::LoginInfo::getInstance()->GetPlayerID();
    service->WithLeague([&](LeagueService& league) {
        const int64_t now = service->Now();
        // The score is 723, far enough down for a cut board and with at least ten players below.
        // The row checks at the end rest on it: a much better or worse score would change the
        // number of rows.
        league.SetScore("CommonLeaderboard", league.RoundId("CommonLeaderboard", now), me, 1000 - 7 * 40 + 3,
                        5, 1, now);
    });
    quillory::MultiplayerData* data = quillory::MultiplayerData::Instance();
    data->playersWithCrown =
        std::vector<quillory::MultiplayerData::PlayerWithCrown>{{demo[0], 1}, {demo[1], 2}, {demo[2], 3}};
    data->leaderboardProgressCommon = 3;

    menu = quillory::UiManagerMenu::Instance();
    auto* screen = dynamic_cast<quillory::UiScreenMpLeaderboard*>(menu->uiScreenMpLeaderboard.Get());
    ASSERT_NE(screen, nullptr);
    screen->startLeaderboardType = quillory::LeagueBoard::Common;
    menu->IsPreviousScreenMpMain = true;
    menu->SwitchToScreen(quillory::Screens::MpLeaderboard, 0.3f);
    ASSERT_TRUE(AwaitThat([&] { return screen->leaderboardController->isLoaded; }));
    ASSERT_TRUE(AwaitThat([&] { return screen->tierRewardController->scrollRectCenter->activated; }));
    // The two waits cover the data; these frames let the fade and the easing come to rest, or the
    // picture and the rectangles would be taken in mid-motion.
    StepFrames(200);
    ASSERT_EQ(menu->CurrentScreen, quillory::Screens::MpLeaderboard);

    // Saved before the layout checks, so there is a picture to look at when one of them fails.
    Shot("leagueboard");

    const std::string root = "MenuCanvas/MpLeaderboard/";
    for (const char* path : {"Tabs/TabCommon", "Tabs/TabSpecial", "Tabs/TabLegendary", "League/Info/Name",
                             "League/Info/Timer", "League/Info/Players", "League/Board", "League/Strip"}) {
        EXPECT_TRUE(Inside(OnImage(GameObject::Find(root + path)))) << path << " leaves the screen";
    }
    const engine::Rect bar = OnImage(GameObject::Find("MenuCanvas/MainBar"));
    const engine::Rect tabs = OnImage(GameObject::Find(root + "Tabs/TabCommon"));
    const engine::Rect board = OnImage(GameObject::Find(root + "League/Board"));
    const engine::Rect strip = OnImage(GameObject::Find(root + "League/Strip"));
    const engine::Rect info = OnImage(GameObject::Find(root + "League/Info"));
    EXPECT_FALSE(Overlap(bar, tabs)) << "top bar and tabs";
    EXPECT_FALSE(Overlap(tabs, info)) << "tabs and league line";
    EXPECT_FALSE(Overlap(info, board)) << "league line and board";
    EXPECT_FALSE(Overlap(board, strip)) << "board and strip";
    for (const char* left : {"Info/Timer", "Info/Name"}) {
        EXPECT_FALSE(Overlap(OnImage(GameObject::Find(root + "League/" + left)),
                             OnImage(GameObject::Find(root + "League/Info/Players"))))
            << left;
    }
    EXPECT_FALSE(Overlap(OnImage(GameObject::Find(root + "League/Info/Timer")),
                         OnImage(GameObject::Find(root + "League/Info/Name"))));
    // The player's row, eased to, lies inside the board.
    const quillory::UiLeaderboardController& list = *screen->leaderboardController;
    // Ten top rows and a window of 21, ten on either side of the player, make 31. The separator is
    // not among the lines, so the own row has index 10 + 10 = 20. The assertion also guards that
    // index.
    ASSERT_EQ(list.lines.size(), 31u);
    ASSERT_TRUE(list.separatorObject);
    const engine::Rect own = OnImage(list.lines[20]->gameObject);
    EXPECT_GE(own.yMin(), board.yMin() - 1.0f);
    EXPECT_LE(own.yMax(), board.yMax() + 1.0f);
    ExpectNoTextCut("MenuCanvas/MpLeaderboard");
}

INSTANTIATE_TEST_SUITE_P(Shapes, LeagueBoardScreenshotTest, testing_support::MenuShapes(),
                         testing_support::ShapeName);

} // namespace
