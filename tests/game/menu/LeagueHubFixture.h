#pragma once

#include "engine/core/DateTime.h"
#include "engine/input/InputScript.h"
#include "engine/input/InputSystem.h"
#include "engine/net/HttpSystem.h"
#include "engine/platform/NativePlugin.h"
#include "engine/text/fonts/Utf8.h"
#include "engine/ui/InputField.h"
#include "game/menu/UiLeaderboardControllerMini.h"
#include "game/menu/UiLeaderboardLineMini.h"
#include "game/menu/UiLeaderboardPanelMini.h"
#include "game/menu/UiManagerMenu.h"
#include "game/menu/UiScreenMpMain.h"
#include "game/online/AndroidPlugin.h"
#include "game/online/InternetConnectionStatus.h"
#include "game/online/LoginInfo.h"
#include "game/online/MultiplayerData.h"
#include "game/online/RoomService.h"
#include "game/online/ServiceAddresses.h"
#include "game/online/WebAccount.h"
#include "game/ui/Controller.h"
#include "game/ui/UiTextWidgets.h"
#include "tests/game/ui/PopupFixture.h"
#include "tools/webservice/WebService.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace league_hub_tests {

// The shipped start-up and menu scenes online against the local league service, run in-process
// on the loopback interface with its clock on the device's pinned one (2026-06-01 10:00 UTC: the
// common round ends in 14 h, the special one in 6 d 14 h). The player's device is "device-hub";
// a test seeds the service before it starts the game. The league board screen's slot holds a
// probe, so a switch there can be seen.
class LeagueHubFixture : public popup_tests::PopupFixture {
protected:
    static constexpr const char* kDevice = "device-hub";
    static constexpr const char* kHub = "MenuCanvas/MpMain";

    LeagueHubFixture() {
        input.emplace(Engine(), ShippedInputOptions());
        // The service addresses (moved to the local service below) and the menu's links.
        std::filesystem::copy(std::filesystem::path(QUILLORY_ASSETS_DIR) / "config", AssetsDir() / "config",
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        WriteScene("Menu", MenuScene().dump());
        std::ifstream lobby(std::string(QUILLORY_ASSETS_DIR) + "/scenes/MPLobby.json");
        WriteScene("MPLobby", nlohmann::json::parse(lobby).dump());
        using quillory::WebAccount::WebAccount;
        WebAccount::serverURL.clear();
        WebAccount::_serverTimeOffset = engine::TimeSpan();
        WebAccount::_isServerTimeSynced = false;
        WebAccount::ResetPushState();
        quillory::InternetConnectionStatus::ResetState();
        quillory::AndroidPlugin::ForgetNativeClass();
        quillory::RoomService::Reset();
        native.SetDeviceId(std::string(kDevice));
        previousNative = engine::NativePlugin::Install(&native);
        previousPush = engine::PushRegistration::Install(&push);
        reachability.Pin(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        previousReachability = engine::Reachability::Install(&reachability);
        options.clock = [] {
            return static_cast<int64_t>(
                (engine::DateTime::UtcNow() - engine::DateTime::UnixEpoch).TotalSeconds());
        };
        service = std::make_unique<quillory::webservice::WebService>(options);
        EXPECT_TRUE(service->Start()) << service->Error();
        quillory::ServiceAddresses::SetOriginOverride(service->Origin());
    }
    ~LeagueHubFixture() override {
        quillory::ServiceAddresses::SetOriginOverride(std::nullopt);
        service.reset();
        engine::Reachability::Install(previousReachability);
        engine::NativePlugin::Install(previousNative);
        engine::PushRegistration::Install(previousPush);
        quillory::WebAccount::WebAccount::serverURL.clear();
        quillory::InternetConnectionStatus::ResetState();
        quillory::RoomService::Reset();
        input.reset();
    }

    // The shipped menu, with a probe in the league board screen's slot; edit changes it first.
    static nlohmann::json MenuScene(const std::function<void(nlohmann::json&)>& edit = {}) {
        std::ifstream in(std::string(QUILLORY_ASSETS_DIR) + "/scenes/Menu.json");
        nlohmann::json menu = nlohmann::json::parse(in);
        nlohmann::json& root = menu["objects"][0];
        for (auto& component : root["components"]) {
            if (component["type"] == "UiManagerMenu") {
                component["uiScreenMpLeaderboard"] = "MenuCanvas/MpLeaderboard";
            }
        }
        for (auto& slot : root["children"]) {
            if (slot["name"] == "MpLeaderboard") {
                slot["components"].push_back({{"type", "ProbeScreen"}});
            }
        }
        if (edit) {
            edit(menu);
        }
        return menu;
    }

    // The player's own record on the service, made before the game logs in with it.
    int SeedPlayer(const std::string& nickname) { return AddPlayer(kDevice, nickname); }
    int AddPlayer(const std::string& device, const std::string& nickname) {
        int id = 0;
        service->WithLeague(
            [&](quillory::webservice::LeagueService& l) { id = l.AddPlayer(device, nickname); });
        return id;
    }
    // A score on the league's current round ("CommonLeaderboard", "SpecialLeaderboard").
    void SetScore(const char* league, int player, int score) {
        service->WithLeague([&](quillory::webservice::LeagueService& l) {
            const int64_t now = service->Now();
            l.SetScore(league, l.RoundId(league, now), player, score, 0, 0, now);
        });
    }
    void SetFaults(const char* faults) {
        std::optional<quillory::webservice::Faults> parsed = quillory::webservice::ParseFaults(faults);
        ASSERT_TRUE(parsed) << faults;
        service->SetFaults(*parsed);
    }

    // The game up to its menu, logged in with the league settings loaded.
    // On a television build the menu is in gamepad mode and keeps a focus.
    void StartGame(bool television = false) {
        Start(television ? ShippedLoaderOnTelevision() : nlohmann::json{});
        const auto online = [] {
            const quillory::LoginInfo* login = quillory::LoginInfo::getInstance();
            const quillory::MultiplayerData* data = quillory::MultiplayerData::Instance();
            return login && login->IsPlayerLoggedIn() && data && data->multiplayerSettingsLoaded() &&
                   quillory::UiManagerMenu::Instance() != nullptr;
        };
        for (int attempt = 0; attempt < 4 && !AwaitThat(online, 1500); ++attempt) {
            // A start-up check lost to a busy machine: check again at once, without moving the
            // pinned clock the round countdowns are read against.
            quillory::InternetConnectionStatus::ReCheckConnection(true);
        }
        ASSERT_TRUE(online());
        menu = quillory::UiManagerMenu::Instance();
        data = quillory::MultiplayerData::Instance();
        ASSERT_TRUE(AwaitIdle());
        ASSERT_TRUE(Settled(quillory::Screens::MainMenu));
    }
    // The league hub, as the energy popup's multiplayer button opens it, with its boards' answers in.
    void OpenHub(bool awaitAnswers = true) {
        ASSERT_NE(menu, nullptr) << "the game did not start";
        menu->SwitchToScreen(quillory::Screens::MpMain, 0.3f);
        ASSERT_TRUE(Settled(quillory::Screens::MpMain));
        hubScreen = dynamic_cast<quillory::UiScreenMpMain*>(menu->uiScreenMpMain.Get());
        ASSERT_NE(hubScreen, nullptr);
        if (awaitAnswers) {
            ASSERT_TRUE(AwaitIdle());
        }
    }
    // Back to the main menu, the hub hidden.
    bool SwitchBack() {
        menu->SwitchToScreen(quillory::Screens::MainMenu, 0.3f);
        return Settled(quillory::Screens::MainMenu);
    }
    bool Settled(quillory::Screens screen) {
        const bool arrived =
            StepUntil([&] { return menu->CurrentScreen == screen && !menu->isSwitching; }, 600);
        StepFrames(20);
        return arrived;
    }

    bool AwaitThat(const std::function<bool()>& done, int steps = 5000) {
        return StepUntil(
            [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                return done();
            },
            steps);
    }
    // Until nothing is in flight, including what the answers sent on.
    bool AwaitIdle() {
        for (int round = 0; round < 3; ++round) {
            if (!AwaitThat([&] { return http.Client().InFlight() == 0; })) {
                return false;
            }
            StepFrames(2);
        }
        return http.Client().InFlight() == 0;
    }

    // The player edits the name field: a tap, everything selected and typed over, Return.
    void TypeNickname(const std::string& name) {
        engine::ui::InputField* field = hubScreen->nameInputField.Get();
        ASSERT_NE(field, nullptr);
        Tap(std::string(kHub) + "/Name/Field");
        ASSERT_TRUE(field->isFocused());
        field->SetSelection(0, static_cast<int>(engine::DecodeUtf8(field->text).size()));
        field->TypeKey(engine::KeyCode::Backspace);
        field->TypeText(name);
        field->TypeKey(engine::KeyCode::Return);
        StepFrames(2);
    }

    void PadPress(engine::GamepadButton button) {
        engine::InputScript script;
        script.PadButtonDown(0, 0, button).PadButtonUp(1, 0, button);
        input->Play(script);
        StepFrames(script.Length() + 12);
    }
    std::string Focused() {
        engine::GameObject* go = quillory::Controller::selectedObject();
        return go ? go->name : "none";
    }

    // One of the hub's boards, "Common" or "Special".
    quillory::UiLeaderboardPanelMini& Board(const std::string& name) {
        // Through the hub's references: they hold also while the hub is hidden.
        auto* screen = dynamic_cast<quillory::UiScreenMpMain*>(menu->uiScreenMpMain.Get());
        quillory::UiLeaderboardControllerMini* boards =
            screen ? screen->leaderboardController.Get() : nullptr;
        quillory::UiLeaderboardPanelMini* panel =
            boards ? (name == "Common" ? boards->panelCommon.Get() : boards->panelSpecial.Get()) : nullptr;
        if (!panel) {
            ADD_FAILURE() << "no board " << name;
            std::abort();
        }
        return *panel;
    }
    // A board's lines as shown: "rank|name|score" for each shown line of 1..3 and the own line,
    // "*" marking those in the own colour; "-" for a hidden line.
    std::vector<std::string> BoardLines(const std::string& board) {
        quillory::UiLeaderboardPanelMini& panel = Board(board);
        std::vector<std::string> shown;
        std::vector<quillory::UiLeaderboardLineMini*> lines;
        for (auto& line : panel.leaderboardLines) {
            lines.push_back(line.Get());
        }
        lines.push_back(panel.leaderboardLineMyPosition.Get());
        for (quillory::UiLeaderboardLineMini* line : lines) {
            // Whether the board shows the line, also while the hub itself is hidden.
            if (!line || !line->gameObject->activeSelf()) {
                shown.emplace_back("-");
                continue;
            }
            const bool mine = line->name->color == line->colorMyName &&
                              line->position->color == line->colorMyName &&
                              line->cupsText->color == line->colorMyName;
            shown.push_back((mine ? "*" : "") + line->position->DisplayedText() + "|" +
                            line->name->DisplayedText() + "|" + line->cupsText->DisplayedText());
        }
        return shown;
    }
    bool Loading(const std::string& board) {
        engine::GameObject* mark = Board(board).loading.Get();
        return mark && mark->activeSelf();
    }
    std::string TimeLeft(const std::string& board) { return Board(board).timeText->DisplayedText(); }
    std::string ToastText(quillory::UiQuickPopUp* toast) {
        return toast && toast->text ? toast->text->text : "";
    }
    bool ToastShown(quillory::UiQuickPopUp* toast) { return toast && toast->canvasGroup->alpha > 0.0f; }
    int Handled(const char* module, const char* operation) { return service->Handled(module, operation); }

    std::optional<engine::InputSystem> input;
    engine::HttpSystem http{Engine()};
    engine::DesktopNativePlugin native;
    engine::DesktopPushRegistration push;
    engine::DesktopReachability reachability;
    engine::NativePlugin* previousNative = nullptr;
    engine::PushRegistration* previousPush = nullptr;
    engine::Reachability* previousReachability = nullptr;
    quillory::webservice::WebServiceOptions options;
    std::unique_ptr<quillory::webservice::WebService> service;
    quillory::UiManagerMenu* menu = nullptr;
    quillory::MultiplayerData* data = nullptr;
    quillory::UiScreenMpMain* hubScreen = nullptr;
};

} // namespace league_hub_tests
