// The shipped start-up scenes going online against the local league service, as a player's run
// does: the native bridge's start-up host loads the loader scene, whose keep-alive managers log in
// with the desktop stand-in's device id, load the league settings, keep the server time and follow
// the connection as the service goes down and comes back.
#include "engine/animation/AnimationSystem.h"
#include "engine/core/Object.h"
#include "engine/core/WallClock.h"
#include "engine/net/HttpSystem.h"
#include "engine/platform/NativePlugin.h"
#include "engine/text/Localization.h"
#include "engine/ui/UISystem.h"
#include "game/online/AndroidPlugin.h"
#include "game/online/InternetConnectionStatus.h"
#include "game/online/LoginInfo.h"
#include "game/online/MultiplayerData.h"
#include "game/online/ServiceAddresses.h"
#include "game/online/WebAccount.h"
#include "game/ui/UiLoader.h"
#include "tests/game/GameFixture.h"
#include "tests/support/TempDir.h"
#include "tools/webservice/WebService.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <nlohmann/json.hpp>
#include <thread>

using quillory::InternetConnectionStatus;
using quillory::LoginInfo;
using quillory::MultiplayerData;
using quillory::WebAccount::WebAccount;
using quillory::webservice::LeagueService;
using quillory::webservice::WebService;

namespace {

class Heard : public InternetConnectionStatus::Listener {
public:
    void InternetConnectionChanged(bool from, bool to) override { Add("internet", from, to); }
    void DovetrixServerOnlineChanged(bool from, bool to) override { Add("server", from, to); }
    void InternetReachabilityChanged(engine::NetworkReachability, engine::NetworkReachability) override {}
    void Add(const char* what, bool from, bool to) {
        lines.push_back(std::string(what) + (from ? " 1>" : " 0>") + (to ? "1" : "0"));
    }
    std::vector<std::string> lines;
};

class StartUpOnlineTest : public testing_support::GameFixture {
protected:
    static inline const engine::DateTime kStart{2026, 3, 10, 12, 0, 0, engine::DateTimeKind::Utc};
    // The service's clock runs two minutes ahead of the device's.
    static constexpr int64_t kSkewSeconds = 120;

    StartUpOnlineTest() {
        const std::filesystem::path shipped(QUILLORY_ASSETS_DIR);
        for (const char* folder : {"templates", "animations", "text"}) {
            std::filesystem::copy(shipped / folder, AssetsDir() / folder,
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing);
        }
        std::filesystem::copy_file(shipped / "config" / "fonts.json", AssetsDir() / "config" / "fonts.json",
                                   std::filesystem::copy_options::overwrite_existing);
        std::ifstream startup(shipped / "scenes" / "Startup.json");
        WriteScene("Startup", std::string(std::istreambuf_iterator<char>(startup), {}));
        // The shipped loader; without the first-run state it opens the menu, here the hub alone.
        std::ifstream in(shipped / "scenes" / "Loader.json");
        nlohmann::json loader = nlohmann::json::parse(in);
        auto& objects = loader["objects"];
        objects.erase(std::remove_if(objects.begin(), objects.end(),
                                     [](const nlohmann::json& o) { return o["name"] == "Tutorial"; }),
                      objects.end());
        WriteScene("Loader", loader.dump());
        WriteScene("Menu", R"({"objects": [{"name": "Menu", "components": [{"type": "UiManagerMenu"}]}]})");
        engine::Localization::Load();

        // A fresh run's process-wide online state, on this machine's stand-ins.
        WebAccount::serverURL.clear();
        WebAccount::_serverTimeOffset = engine::TimeSpan();
        WebAccount::_isServerTimeSynced = false;
        WebAccount::ResetPushState();
        InternetConnectionStatus::ResetState();
        quillory::AndroidPlugin::ForgetNativeClass();
        reachability.Pin(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        previousReachability = engine::Reachability::Install(&reachability);
        InternetConnectionStatus::RegisterListener(&heard);

        options.league.databasePath = (serviceData.Path() / "leagues.sqlite").string();
        options.clock = [this] { return DeviceSeconds() + kSkewSeconds; };
    }
    ~StartUpOnlineTest() override {
        InternetConnectionStatus::UnregisterListener(&heard);
        quillory::ServiceAddresses::SetOriginOverride(std::nullopt);
        engine::Reachability::Install(previousReachability);
        WebAccount::serverURL.clear();
        InternetConnectionStatus::ResetState();
    }

    int64_t DeviceSeconds() const {
        return static_cast<int64_t>(
            (engine::DateTime::UtcNow() - engine::DateTime::UnixEpoch).TotalSeconds());
    }

    // The service on the port it had before, or on a free one the first time.
    void StartService() {
        service = std::make_unique<WebService>(options);
        ASSERT_TRUE(service->Start()) << service->Error();
        options.port = service->Port();
        // As --service-origin does: every service of the game at the local one.
        quillory::ServiceAddresses::SetOriginOverride(service->Origin());
    }
    void StopService() { service.reset(); }

    // The player's run: the start-up scene, then frames until the loader's managers are up.
    void StartGame() {
        ASSERT_TRUE(LoadScene("Startup"));
        ASSERT_TRUE(StepUntil([] { return LoginInfo::getInstance() != nullptr; }, 120));
        account = engine::Object::FindObjectOfType<WebAccount>();
        data = MultiplayerData::Instance();
        ASSERT_NE(account, nullptr);
        ASSERT_NE(data, nullptr);
        ASSERT_TRUE(AwaitIdle());
    }

    // The player sends the game to the background and comes back a while later.
    void BackgroundAndBack() {
        clock.Advance(engine::TimeSpan::FromSeconds(6));
        Engine().SendApplicationPause(true);
        Engine().SendApplicationPause(false);
        ASSERT_TRUE(AwaitIdle());
    }

    bool AwaitThat(const std::function<bool()>& done) {
        return StepUntil(
            [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                return done();
            },
            5000);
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

    std::optional<LeagueService::PlayerRecord> Player() {
        std::optional<LeagueService::PlayerRecord> record;
        service->WithLeague([&](LeagueService& league) {
            record = league.FindPlayer(engine::DesktopNativePlugin::StoredDeviceId());
        });
        return record;
    }
    int64_t RoundId(const char* league) {
        int64_t id = 0;
        service->WithLeague(
            [&](LeagueService& l) { id = l.RoundId(league, DeviceSeconds() + kSkewSeconds); });
        return id;
    }

    engine::FixedWallClock clock{kStart};
    engine::ScopedWallClock pinned{clock};
    engine::ui::UISystem ui{Engine(), engine::ui::UISystemOptions{{1920.0f, 1080.0f}}};
    engine::AnimationSystem animation{Engine()};
    engine::HttpSystem http{Engine()};
    engine::DesktopReachability reachability;
    engine::Reachability* previousReachability = nullptr;
    Heard heard;
    testing_support::TempDir serviceData;
    quillory::webservice::WebServiceOptions options;
    std::unique_ptr<WebService> service;
    WebAccount* account = nullptr;
    MultiplayerData* data = nullptr;
};

TEST_F(StartUpOnlineTest, ARunLogsInLoadsTheLeaguesKeepsTheServerTimeAndFollowsTheServiceDownAndBack) {
    StartService();
    StartGame();
    LoginInfo& login = *LoginInfo::getInstance();
    ASSERT_TRUE(login.IsPlayerLoggedIn());
    ASSERT_TRUE(Player());
    EXPECT_EQ(login.GetPlayerID(), Player()->id);
    EXPECT_EQ(login.GetUDID(), engine::DesktopNativePlugin::StoredDeviceId());
    EXPECT_EQ(Player()->platform, 2);
    ASSERT_TRUE(data->multiplayerSettingsLoaded());
    EXPECT_EQ(data->commonSettings->id, RoundId("CommonLeaderboard"));
    EXPECT_EQ(data->specialSettings->id, RoundId("SpecialLeaderboard"));
    EXPECT_TRUE(WebAccount::IsServerTimeSynced());
    EXPECT_EQ(WebAccount::ServerUtcNow() - engine::DateTime::UtcNow(),
              engine::TimeSpan::FromSeconds(kSkewSeconds));
    EXPECT_EQ(heard.lines, (std::vector<std::string>{"internet 0>1", "server 0>1"}));
    // Going online did not hold up the start: the menu is there, and the panel is off.
    EXPECT_EQ(quillory::UiLoader::Instance()->sceneLoaded, quillory::SceneType::Menu);
    EXPECT_FALSE(account->showGui);

    const std::optional<std::string> token = login.GetPlayerSessionToken();
    StopService();
    BackgroundAndBack();
    EXPECT_EQ(heard.lines,
              (std::vector<std::string>{"internet 0>1", "server 0>1", "internet 1>0", "server 1>0"}));
    EXPECT_FALSE(InternetConnectionStatus::IsInternetConnection());

    StartService();
    BackgroundAndBack();
    EXPECT_EQ(heard.lines.size(), 6u);
    EXPECT_TRUE(InternetConnectionStatus::IsDovetrixServerOnline());
    // A good login is kept for the run: the service's return sends no second one.
    EXPECT_TRUE(login.IsPlayerLoggedIn());
    EXPECT_EQ(login.GetPlayerSessionToken(), token);
    EXPECT_EQ(LoginInfo::getInstance(), &login);
}

TEST_F(StartUpOnlineTest, AFirstLoginWhileTheServiceIsDownIsFollowedByOneWhenItComesBack) {
    // The service's port is known but nothing answers on it when the game starts.
    StartService();
    StopService();
    StartGame();
    LoginInfo& login = *LoginInfo::getInstance();
    EXPECT_FALSE(login.IsPlayerLoggedIn());
    EXPECT_FALSE(login.IsTryingLogin());
    EXPECT_FALSE(data->multiplayerSettingsLoaded());
    EXPECT_TRUE(heard.lines.empty());
    EXPECT_FALSE(WebAccount::IsServerTimeSynced());

    StartService();
    EXPECT_FALSE(Player());
    BackgroundAndBack();
    EXPECT_EQ(heard.lines, (std::vector<std::string>{"internet 0>1", "server 0>1"}));
    ASSERT_TRUE(login.IsPlayerLoggedIn());
    ASSERT_TRUE(Player());
    EXPECT_EQ(login.GetPlayerID(), Player()->id);
    EXPECT_TRUE(data->multiplayerSettingsLoaded());
    EXPECT_EQ(WebAccount::ServerUtcNow() - engine::DateTime::UtcNow(),
              engine::TimeSpan::FromSeconds(kSkewSeconds));
}

} // namespace
