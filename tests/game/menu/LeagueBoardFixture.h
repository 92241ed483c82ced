#pragma once

#include "engine/core/Object.h"
#include "engine/input/InputScript.h"
#include "engine/input/InputSystem.h"
#include "engine/net/HttpSystem.h"
#include "engine/platform/NativePlugin.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/menu/UiLeaderboardController.h"
#include "game/menu/UiLeaderboardLine.h"
#include "game/menu/UiManagerMenu.h"
#include "game/menu/UiScreenMpLeaderboard.h"
#include "game/menu/UiTierRewardController.h"
#include "game/online/AndroidPlugin.h"
#include "game/online/InternetConnectionStatus.h"
#include "game/online/LoginInfo.h"
#include "game/online/MultiplayerData.h"
#include "game/online/ServiceAddresses.h"
#include "game/online/WebAccount.h"
#include "tests/game/ui/PopupFixture.h"
#include "tests/game/ui/ProbeScreen.h"
#include "tools/webservice/WebService.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace league_board_tests {

using quillory::LeagueBoard;
using quillory::webservice::LeagueService;
using quillory::webservice::WebService;

// The shipped start-up and menu scenes, online against the local league service in this process
// on the fixture's pinned clock: the game logs in as it starts, the service is seeded with made-up
// players (and, where a case asks, the player's own line at a place of the board), and the league
// board screen is opened through the hub as the league hub does.
class LeagueBoardFixture : public popup_tests::PopupFixture {
protected:
    static constexpr const char* kScreen = "MenuCanvas/MpLeaderboard";
    static constexpr const char* kBoard = "MenuCanvas/MpLeaderboard/League/Board";

    LeagueBoardFixture() {
        input.emplace(Engine(), ShippedInputOptions());
        const std::filesystem::path shipped(QUILLORY_ASSETS_DIR);
        std::filesystem::copy(shipped / "config", AssetsDir() / "config",
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        WriteScene("Menu", MenuWithProbes().dump());

        using quillory::WebAccount::WebAccount;
        WebAccount::serverURL.clear();
        WebAccount::_serverTimeOffset = engine::TimeSpan();
        WebAccount::_isServerTimeSynced = false;
        WebAccount::ResetPushState();
        quillory::InternetConnectionStatus::ResetState();
        quillory::AndroidPlugin::ForgetNativeClass();
        reachability.Pin(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        previousReachability = engine::Reachability::Install(&reachability);
        options.clock = [this] { return DeviceSeconds() + skewSeconds; };
    }
    ~LeagueBoardFixture() override {
        input.reset();
        quillory::ServiceAddresses::SetOriginOverride(std::nullopt);
        engine::Reachability::Install(previousReachability);
        quillory::WebAccount::WebAccount::serverURL.clear();
        quillory::InternetConnectionStatus::ResetState();
    }

    // The shipped menu; the slots the board screen leads to that hold no screen on this build get a
    // probe, so that a switch there arrives and can be seen.
    static nlohmann::json MenuWithProbes() {
        std::ifstream in(std::string(QUILLORY_ASSETS_DIR) + "/scenes/Menu.json");
        nlohmann::json scene = nlohmann::json::parse(in);
        nlohmann::json& canvas = scene["objects"][0];
        nlohmann::json* hub = nullptr;
        for (auto& component : canvas["components"]) {
            if (component["type"] == "UiManagerMenu") {
                hub = &component;
            }
        }
        for (auto& slot : canvas["children"]) {
            const std::string name = slot["name"];
            if (name != "MpMain" && name != "MpAfter" && name != "StoreCars") {
                continue;
            }
            bool filled = false;
            for (const auto& component : slot["components"]) {
                filled = filled || component["type"].get<std::string>().rfind("UiScreen", 0) == 0;
            }
            if (!filled && hub) {
                slot["components"].push_back({{"type", "ProbeScreen"}});
                (*hub)["uiScreen" + name] = "MenuCanvas/" + name;
            }
        }
        return scene;
    }

    int64_t DeviceSeconds() const {
        return static_cast<int64_t>(
            (engine::DateTime::UtcNow() - engine::DateTime::UnixEpoch).TotalSeconds());
    }

    // The service with that many made-up players on every board, and the game started and logged in.
    void StartOnline(int demoPlayers, nlohmann::json loader = {}) {
        service = std::make_unique<WebService>(options);
        ASSERT_TRUE(service->Start()) << service->Error();
        quillory::ServiceAddresses::SetOriginOverride(service->Origin());
        service->WithLeague(
            [&](LeagueService& league) { demo = league.AddDemoPlayers(demoPlayers, service->Now()); });
        Start(std::move(loader));
        const auto online = [] {
            const quillory::LoginInfo* login = quillory::LoginInfo::getInstance();
            const quillory::MultiplayerData* data = quillory::MultiplayerData::Instance();
            return login && login->IsPlayerLoggedIn() && data && data->multiplayerSettingsLoaded();
        };
        for (int attempt = 0; attempt < 4 && !AwaitThat(online, 1500); ++attempt) {
            // A start-up check lost to a busy machine: on the pinned clock the game checks again
            // only when it comes back from the background, as a player's would.
            clock.Advance(engine::TimeSpan::FromSeconds(12));
            Engine().SendApplicationPause(true);
            Engine().SendApplicationPause(false);
        }
        ASSERT_TRUE(online());
        ASSERT_TRUE(AwaitIdle());
        StepFrames(30);
    }

    int PlayerId() const { return quillory::LoginInfo::getInstance()->GetPlayerID(); }

    // The player's own line at that position (0-based) of every board: its score lies between the
    // made-up players' (theirs fall by 7 a place, from 1000, 2000 and 5000).
    void PlacePlayer(int position) {
        const int id = PlayerId();
        service->WithLeague([&](LeagueService& league) {
            const int64_t now = service->Now();
            league.SetScore("CommonLeaderboard", league.RoundId("CommonLeaderboard", now), id,
                            1000 - 7 * position + 3, 4, 0, now);
            league.SetScore("SpecialLeaderboard", league.RoundId("SpecialLeaderboard", now), id,
                            2000 - 7 * position + 3, 4, 0, now);
            league.SetScore("LegendaryLeaderboard", 0, id, 5000 - 7 * position + 3, 4, 0, now);
        });
    }

    // The hub switches to the board screen on that league, as the league hub does.
    void OpenBoard(LeagueBoard league = LeagueBoard::Common, bool fromHub = true) {
        quillory::UiManagerMenu* menu = quillory::UiManagerMenu::Instance();
        ASSERT_NE(menu, nullptr);
        screen =
            dynamic_cast<quillory::UiScreenMpLeaderboard*>(menu->ScreenFor(quillory::Screens::MpLeaderboard));
        ASSERT_NE(screen, nullptr);
        list = screen->leaderboardController.Get();
        strip = screen->tierRewardController.Get();
        ASSERT_NE(list, nullptr);
        ASSERT_NE(strip, nullptr);
        screen->startLeaderboardType = league;
        menu->IsPreviousScreenMpMain = fromHub;
        menu->SwitchToScreen(quillory::Screens::MpLeaderboard, 0.3f);
        ASSERT_TRUE(StepUntil(
            [&] { return menu->CurrentScreen == quillory::Screens::MpLeaderboard && !menu->isSwitching; },
            200));
    }
    bool AwaitBoard() {
        return AwaitThat([&] { return list->isLoaded; });
    }

    bool AwaitThat(const std::function<bool()>& done, int frames = 3000) {
        return StepUntil(
            [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
                return done();
            },
            frames);
    }
    bool AwaitIdle() {
        for (int round = 0; round < 3; ++round) {
            if (!AwaitThat([&] { return http.Client().InFlight() == 0; })) {
                return false;
            }
            StepFrames(2);
        }
        return http.Client().InFlight() == 0;
    }

    // The rows as drawn, in list order: "rank name score", a "---" for the separator.
    std::vector<std::string> Rows() const {
        std::vector<std::string> shown;
        engine::Transform* content = list->content->transform;
        for (int i = 0; i < content->childCount(); ++i) {
            engine::GameObject* child = content->GetChild(i)->gameObject;
            if (child == list->separatorObject.Get()) {
                shown.emplace_back("---");
            } else if (auto* row = child->GetComponent<quillory::UiLeaderboardLine>()) {
                shown.push_back(row->rank->DisplayedText() + " " + row->name->DisplayedText() + " " +
                                row->cupsText->DisplayedText());
            }
        }
        return shown;
    }
    std::vector<int> Ranks() const {
        std::vector<int> ranks;
        for (const auto& row : list->lines) {
            ranks.push_back(std::stoi(row->rank->DisplayedText()));
        }
        return ranks;
    }
    quillory::UiLeaderboardLine* OwnRow() const {
        for (const auto& row : list->lines) {
            if (row->name->color.r == row->colorMyName.r && row->name->color.b == row->colorMyName.b) {
                return row.Get();
            }
        }
        return nullptr;
    }
    // A finger on the element as the frame lays it out: a control shown this visit has its place
    // only once the interface is laid out again, which a drawn frame does.
    void Tap(const std::string& path) {
        ui.Rebuild();
        PopupFixture::Tap(path);
    }
    engine::ui::Toggle* ToggleOf(LeagueBoard league) const {
        switch (league) {
        case LeagueBoard::Common:
            return screen->toggleCommon.Get();
        case LeagueBoard::Special:
            return screen->toggleSpecial.Get();
        case LeagueBoard::Legendary:
            return screen->toggleLegendary.Get();
        }
        return nullptr;
    }
    std::string Text(const std::string& path) { return Shown(std::string(kScreen) + "/" + path); }

    void SetFaults(const std::string& faults) {
        std::optional<quillory::webservice::Faults> parsed = quillory::webservice::ParseFaults(faults);
        ASSERT_TRUE(parsed) << faults;
        service->SetFaults(*parsed);
    }

    engine::DesktopReachability reachability;
    engine::Reachability* previousReachability = nullptr;
    engine::HttpSystem http{Engine()};
    std::optional<engine::InputSystem> input;
    quillory::webservice::WebServiceOptions options;
    std::unique_ptr<WebService> service;
    int64_t skewSeconds = 0;
    std::vector<int> demo;
    quillory::UiScreenMpLeaderboard* screen = nullptr;
    quillory::UiLeaderboardController* list = nullptr;
    quillory::UiTierRewardController* strip = nullptr;
};

} // namespace league_board_tests
