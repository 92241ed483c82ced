// The web-service client's developer panel and the league round check, against the local service.
#include "engine/core/GameObject.h"
#include "engine/core/WallClock.h"
#include "engine/ui/ImmediateGui.h"
#include "game/menu/UiManagerMenu.h"
#include "game/menu/UiScreenMainMenu.h"
#include "game/settings/BuildPreferences.h"
#include "game/ui/UiLoader.h"
#include "game/ui/popups/PopupManager.h"
#include "tests/game/online/WebServiceFixture.h"

#include <gtest/gtest.h>

using engine::ui::ImmediateGui;
using quillory::BuildPreferences;
using quillory::Operations;
using quillory::webservice::LeagueService;

namespace {

class DeveloperPanelTest : public online_tests::WebServiceFixture {
protected:
    ~DeveloperPanelTest() override { BuildPreferences::SetProfileOverride(""); }

    void MakeBuild(const char* profile) {
        BuildPreferences::SetProfileOverride(profile);
        engine::GameObject::Create("BuildPreferences")->AddComponent<BuildPreferences>();
    }
    // One frame of the panel on an 800 × 600 screen.
    engine::ui::UIDrawList Frame() {
        gui.BeginFrame({800.0f, 600.0f});
        account->OnGUI(gui);
        return gui.EndFrame();
    }
    // A tap at a point given from the top-left corner, as the panel's rectangles are.
    void Tap(float x, float y) {
        gui.PointerDown({x, 600.0f - y});
        gui.PointerUp({x, 600.0f - y});
    }
    // The player's line on the common board, in the form that carries car and skin.
    std::optional<Operations::LeaderboardLine> OwnCommonLine() {
        std::optional<Operations::LeaderboardLine> own;
        int calls = 0;
        Operations::GetInstance().GetCommonLeaderboard2(
            false, [&](const std::optional<Operations::OperationError>&,
                       const std::optional<std::vector<Operations::LeaderboardLine>>& lines) {
                ++calls;
                for (const auto& line : lines.value_or(std::vector<Operations::LeaderboardLine>{})) {
                    if (line.player.id_player == Login().GetPlayerID()) {
                        own = line;
                    }
                }
            });
        EXPECT_TRUE(Await(calls));
        return own;
    }

    ImmediateGui gui;
};

TEST_F(DeveloperPanelTest, APlayersBuildNeverDrawsThePanelWhateverItsSwitchSays) {
    for (const char* profile : {"", "AndroidMobile", "IOS"}) {
        SCOPED_TRACE(profile);
        MakeBuild(profile);
        StartAccount();
        ASSERT_TRUE(account->isLoggedIn());
        EXPECT_FALSE(account->showGui);
        EXPECT_FALSE(ImmediateGui::HasDrawers()) << "nothing is asked of the interface's frames";
        EXPECT_TRUE(Frame().quads.empty());
        // As a scene or the main menu's debug button could set it.
        account->showGui = true;
        Tap(70, 120);
        EXPECT_TRUE(Frame().quads.empty());
        EXPECT_EQ(http->Client().InFlight(), 0u);
        engine::Object::Destroy(account->gameObject);
        engine::Object::Destroy(BuildPreferences::Instance()->gameObject);
        StepFrames(1);
    }
}

TEST_F(DeveloperPanelTest, TheDevelopmentProfileShowsItAndItsButtonsSaveScoresWhileLoggedIn) {
    MakeBuild("Editor");
    StartAccount();
    ASSERT_TRUE(account->isLoggedIn());
    EXPECT_TRUE(account->showGui);
    EXPECT_TRUE(ImmediateGui::HasDrawers());
    EXPECT_FALSE(Frame().quads.empty());
    EXPECT_EQ(http->Client().InFlight(), 0u);

    // "+2" saves 2 in the common and the special league with the selected car (none here: car 0,
    // its own look).
    Tap(70, 120);
    Frame();
    EXPECT_EQ(http->Client().InFlight(), 2u);
    ASSERT_TRUE(AwaitIdle());
    std::optional<Operations::LeaderboardLine> own = OwnCommonLine();
    ASSERT_TRUE(own);
    EXPECT_EQ(own->score, 2);
    EXPECT_EQ(own->carIndex, 0);
    EXPECT_EQ(own->skinIndex, -1);

    // The main menu's debug button hides it; logged out there is nothing to show either.
    account->showGui = false;
    EXPECT_TRUE(Frame().quads.empty());
    account->showGui = true;
    Login().Logout();
    Tap(70, 120);
    EXPECT_TRUE(Frame().quads.empty());
    EXPECT_EQ(http->Client().InFlight(), 0u);
}

// The round check in the menu scene, with a pinned device clock two minutes behind the service.
class LeagueRoundCheckTest : public online_tests::WebServiceFixture {
protected:
    LeagueRoundCheckTest() { serviceNow = DeviceSeconds() + 120; }

    int64_t DeviceSeconds() const {
        return static_cast<int64_t>(
            (engine::DateTime::UtcNow() - engine::DateTime::UnixEpoch).TotalSeconds());
    }
    // The device and the service move on together.
    void Later(int64_t seconds) {
        clock.Advance(engine::TimeSpan::FromSeconds(static_cast<double>(seconds)));
        serviceNow += seconds;
    }
    int64_t RoundEnd(const char* league) {
        int64_t end = 0;
        service->WithLeague([&](LeagueService& l) { end = l.RoundEnd(league, serviceNow); });
        return end;
    }
    int64_t RoundId(const char* league) {
        int64_t id = 0;
        service->WithLeague([&](LeagueService& l) { id = l.RoundId(league, serviceNow); });
        return id;
    }

    void SetUpMenu() {
        engine::GameObject* loaderObject = engine::GameObject::Create("UiLoader");
        loaderObject->AddComponent<quillory::UiLoader>()->sceneLoaded = quillory::SceneType::Menu;
        // The menu hub wants the loader scene's managers, and opens the main menu as it arrives.
        engine::GameObject::Create("GameSettings")->tag = "GameSettings";
        menu = engine::GameObject::Create("Menu")->AddComponent<quillory::UiManagerMenu>();
        menu->uiScreenMainMenu =
            engine::GameObject::Create("MainMenu")->AddComponent<quillory::UiScreenMainMenu>();
        menu->SwitchToScreen(quillory::Screens::MainMenu, 0.3f);
        StepFrames(30);
        menu->CurrentScreen = quillory::Screens::StoreCars;
        popups = engine::GameObject::Create("PopupCanvas")->AddComponent<quillory::PopupManager>();
        // Held, so the requests stay in the queue to be read.
        popups->enabled = false;
    }
    // Steps in real time, for the given seconds of game time.
    void RunFor(float seconds) {
        const int frames = static_cast<int>(seconds * 60.0f);
        for (int i = 0; i < frames; ++i) {
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            StepFrames(1);
        }
        ASSERT_TRUE(AwaitIdle());
    }

    engine::FixedWallClock clock{engine::DateTime{2026, 3, 10, 12, 0, 0, engine::DateTimeKind::Utc}};
    engine::ScopedWallClock pinned{clock};
    quillory::UiManagerMenu* menu = nullptr;
    quillory::PopupManager* popups = nullptr;
};

TEST_F(LeagueRoundCheckTest, ARoundEndBringsFreshSettingsTheMainMenuAndTheRewardsOfTheRoundThatEnded) {
    SetUpMenu();
    StartAccount();
    ASSERT_TRUE(data->multiplayerSettingsLoaded());
    const int endedCommon = data->commonSettings->id;
    const int endedSpecial = data->specialSettings->id;
    // The player is first in the common round and has no place in the special one.
    service->WithLeague([&](LeagueService& l) {
        l.SetScore("CommonLeaderboard", endedCommon, Login().GetPlayerID(), 500, 1, 0, serviceNow);
    });

    data->StartCoroutine(data->IE_CheckNewEvent());
    RunFor(2.0f);
    EXPECT_EQ(data->lastSettingIdCommon, 0);
    EXPECT_EQ(menu->CurrentScreen, quillory::Screens::StoreCars);

    // The common round ends first (the special one lasts a week).
    ASSERT_LT(RoundEnd("CommonLeaderboard"), RoundEnd("SpecialLeaderboard"));
    Later(RoundEnd("CommonLeaderboard") - serviceNow + 1);
    RunFor(1.5f);
    // The ids recorded are those of the rounds that just ended; fresh settings have come.
    EXPECT_EQ(data->lastSettingIdCommon, endedCommon);
    EXPECT_EQ(data->lastSettingIsSpecial, endedSpecial);
    EXPECT_FALSE(data->needNewMpSettings);
    ASSERT_TRUE(data->multiplayerSettingsLoaded());
    EXPECT_EQ(data->commonSettings->id, RoundId("CommonLeaderboard"));
    EXPECT_NE(data->commonSettings->id, endedCommon);
    EXPECT_EQ(menu->CurrentScreen, quillory::Screens::MainMenu);
    EXPECT_TRUE(popups->popupPool.empty()) << "the rewards are asked for 3 s later";

    RunFor(3.0f);
    // First place of the common round: its popup with the first tier's reward; no place, no popup.
    ASSERT_EQ(popups->popupPool.size(), 1u);
    EXPECT_EQ(popups->popupPool.front().popupType, quillory::PopupType::MpRewardCommon);
    EXPECT_EQ(popups->popupPool.front().mpRank, 1);
    EXPECT_EQ(popups->popupPool.front().mpReward, "coins_2000");

    // Nothing more while the new rounds run.
    RunFor(3.0f);
    EXPECT_EQ(popups->popupPool.size(), 1u);
}

TEST_F(LeagueRoundCheckTest, TheCheckIdlesOutsideTheMenuAndWithoutSettings) {
    SetUpMenu();
    quillory::UiLoader::Instance()->sceneLoaded = quillory::SceneType::Game;
    StartAccount();
    data->StartCoroutine(data->IE_CheckNewEvent());
    Later(RoundEnd("CommonLeaderboard") - serviceNow + 1);
    RunFor(2.0f);
    EXPECT_FALSE(data->needNewMpSettings);
    EXPECT_EQ(data->lastSettingIdCommon, 0);
    EXPECT_EQ(menu->CurrentScreen, quillory::Screens::StoreCars);

    // Back in the menu but with the settings still on their way: nothing either.
    quillory::UiLoader::Instance()->sceneLoaded = quillory::SceneType::Menu;
    data->multiplayerSettingsLoadedSpecial = false;
    RunFor(2.0f);
    EXPECT_EQ(data->lastSettingIdCommon, 0);
    data->multiplayerSettingsLoadedSpecial = true;
    RunFor(1.5f);
    EXPECT_NE(data->lastSettingIdCommon, 0);
}

} // namespace
