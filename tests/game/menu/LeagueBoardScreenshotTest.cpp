// The league board screen as the GPU draws it on SDL's offscreen driver, online against the local
// league service, at 16:9, 4:3 and 21:9 and once in Japanese: a long board with the player far
// below (the separator, the own row eased to), crowns on the top three, the tier strip under it.
// The frame is saved, key elements lie on the screen without overlapping, and no text loses lines.
// Skipped without OpenGL 3.3.
#include "engine/core/GameObject.h"
#include "engine/core/Image.h"
#include "engine/net/HttpSystem.h"
#include "engine/platform/NativePlugin.h"
#include "engine/render/RenderSystem.h"
#include "engine/text/Localization.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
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
#include "tests/game/WindowedGameFixture.h"
#include "tools/webservice/WebService.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

namespace {

using engine::GameObject;
using quillory::webservice::LeagueService;

struct Shape {
    int width, height;
    const char* language;
};

class LeagueBoardScreenshotTest : public testing_support::WindowedGameFixture,
                                  public testing::WithParamInterface<Shape> {
protected:
    void SetUp() override {
        const std::filesystem::path shipped(QUILLORY_ASSETS_DIR);
        for (const char* folder : {"templates", "animations", "text", "config"}) {
            std::filesystem::copy(shipped / folder, AssetsDir() / folder,
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing);
        }
        std::ifstream loaderIn(shipped / "scenes" / "Loader.json");
        nlohmann::json loader = nlohmann::json::parse(loaderIn);
        auto& objects = loader["objects"];
        for (auto it = objects.begin(); it != objects.end();) {
            it = (*it)["name"] == "Tutorial" || (*it)["name"] == "DailyBonusPreferences" ? objects.erase(it)
                                                                                         : it + 1;
        }
        WriteScene("Loader", loader.dump());
        std::ifstream menuIn(shipped / "scenes" / "Menu.json");
        WriteScene("Menu", std::string(std::istreambuf_iterator<char>(menuIn), {}));
        OpenWindow(GetParam().width, GetParam().height, false);
        if (IsSkipped()) {
            return;
        }
        using quillory::WebAccount::WebAccount;
        WebAccount::serverURL.clear();
        WebAccount::_serverTimeOffset = engine::TimeSpan();
        WebAccount::_isServerTimeSynced = false;
        quillory::InternetConnectionStatus::ResetState();
        reachability.Pin(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        previousReachability = engine::Reachability::Install(&reachability);
        http = std::make_unique<engine::HttpSystem>(Engine());
        service = std::make_unique<quillory::webservice::WebService>();
        ASSERT_TRUE(service->Start()) << service->Error();
        quillory::ServiceAddresses::SetOriginOverride(service->Origin());
        service->WithLeague([&](LeagueService& league) { demo = league.AddDemoPlayers(99, service->Now()); });
    }
    void TearDown() override {
        http.reset();
        service.reset();
        quillory::ServiceAddresses::SetOriginOverride(std::nullopt);
        if (previousReachability) {
            engine::Reachability::Install(previousReachability);
        }
        quillory::WebAccount::WebAccount::serverURL.clear();
        quillory::InternetConnectionStatus::ResetState();
    }

    bool AwaitThat(const std::function<bool()>& done, int frames = 3000) {
        return StepUntil(
            [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
                return done();
            },
            frames);
    }
    engine::Rect OnImage(const GameObject* go) {
        const auto* rect = go ? go->GetComponent<engine::ui::RectTransform>() : nullptr;
        if (!rect) {
            return {};
        }
        const engine::Rect world = rect->LaidOutFrame().World();
        return {world.xMin(), static_cast<float>(GetParam().height) - world.yMax(), world.width,
                world.height};
    }
    bool Inside(const engine::Rect& r) {
        return r.xMin() >= -0.5f && r.yMin() >= -0.5f && r.xMax() <= GetParam().width + 0.5f &&
               r.yMax() <= GetParam().height + 0.5f && r.width > 0 && r.height > 0;
    }
    static bool Overlap(const engine::Rect& a, const engine::Rect& b) {
        return a.xMin() < b.xMax() - 0.5f && b.xMin() < a.xMax() - 0.5f && a.yMin() < b.yMax() - 0.5f &&
               b.yMin() < a.yMax() - 0.5f;
    }

    engine::DesktopReachability reachability;
    engine::Reachability* previousReachability = nullptr;
    std::unique_ptr<engine::HttpSystem> http;
    std::unique_ptr<quillory::webservice::WebService> service;
    std::vector<int> demo;
};

TEST_P(LeagueBoardScreenshotTest, TheBoardAndItsStripFitAndShowTheirRows) {
    const Shape shape = GetParam();
    ASSERT_TRUE(LoadScene("Loader"));
    ASSERT_TRUE(AwaitThat([] {
        const quillory::LoginInfo* login = quillory::LoginInfo::getInstance();
        const quillory::MultiplayerData* data = quillory::MultiplayerData::Instance();
        return quillory::UiManagerMenu::Instance() && login && login->IsPlayerLoggedIn() && data &&
               data->multiplayerSettingsLoaded();
    }));
    engine::Localization::SetCurrentLanguage(shape.language);
    const int me = quillory::LoginInfo::getInstance()->GetPlayerID();
    service->WithLeague([&](LeagueService& league) {
        const int64_t now = service->Now();
        league.SetScore("CommonLeaderboard", league.RoundId("CommonLeaderboard", now), me, 1000 - 7 * 40 + 3,
                        5, 1, now);
    });
    quillory::MultiplayerData* data = quillory::MultiplayerData::Instance();
    data->playersWithCrown =
        std::vector<quillory::MultiplayerData::PlayerWithCrown>{{demo[0], 1}, {demo[1], 2}, {demo[2], 3}};
    data->leaderboardProgressCommon = 3;

    quillory::UiManagerMenu* menu = quillory::UiManagerMenu::Instance();
    auto* screen = dynamic_cast<quillory::UiScreenMpLeaderboard*>(menu->uiScreenMpLeaderboard.Get());
    ASSERT_NE(screen, nullptr);
    screen->startLeaderboardType = quillory::LeagueBoard::Common;
    menu->IsPreviousScreenMpMain = true;
    menu->SwitchToScreen(quillory::Screens::MpLeaderboard, 0.3f);
    ASSERT_TRUE(AwaitThat([&] { return screen->leaderboardController->isLoaded; }));
    ASSERT_TRUE(AwaitThat([&] { return screen->tierRewardController->scrollRectCenter->activated; }));
    StepFrames(200);
    ASSERT_EQ(menu->CurrentScreen, quillory::Screens::MpLeaderboard);

    const engine::Image image = render->ReadLastFrame();
    const std::string name = "quillory-leagueboard-" + std::to_string(shape.width) + "x" +
                             std::to_string(shape.height) + "-" + shape.language + ".png";
    EXPECT_TRUE(image.SavePng(std::filesystem::path(testing::TempDir()) / name));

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
    ASSERT_EQ(list.lines.size(), 31u);
    ASSERT_TRUE(list.separatorObject);
    const engine::Rect own = OnImage(list.lines[20]->gameObject);
    EXPECT_GE(own.yMin(), board.yMin() - 1.0f);
    EXPECT_LE(own.yMax(), board.yMax() + 1.0f);
    for (engine::ui::Text* text :
         GameObject::Find("MenuCanvas/MpLeaderboard")->GetComponentsInChildren<engine::ui::Text>()) {
        if (text->gameObject->activeInHierarchy() && !text->DisplayedText().empty()) {
            EXPECT_FALSE(text->LastLayout().truncated)
                << text->gameObject->name << ": " << text->DisplayedText();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, LeagueBoardScreenshotTest,
                         testing::Values(Shape{1920, 1080, "English"}, Shape{1024, 768, "English"},
                                         Shape{2560, 1080, "English"}, Shape{1920, 1080, "Japanese"}),
                         [](const testing::TestParamInfo<Shape>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height) + "_" + info.param.language;
                         });

} // namespace
