// The game binary as a player runs it against the local league service (--service-origin): the
// first login while the service is down, the service coming up, a trip to the background and back
// (Ctrl-Z and fg) and the login that follows, then the service going down and coming back once more.
#include "engine/platform/NativePlugin.h"
#include "tests/support/TempDir.h"
#include "tools/webservice/WebService.h"

#include <cctype>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using quillory::webservice::LeagueService;
using quillory::webservice::WebService;
using Clock = std::chrono::steady_clock;

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

class OnlineRunTest : public ::testing::Test {
protected:
    // The players outlive the service going down.
    OnlineRunTest() { options.league.databasePath = (serviceData.Path() / "leagues.sqlite").string(); }
    ~OnlineRunTest() override {
        if (game > 0) {
            kill(game, SIGCONT);
            kill(game, SIGKILL);
            waitpid(game, nullptr, 0);
        }
    }

    void StartService() {
        service = std::make_unique<WebService>(options);
        ASSERT_TRUE(service->Start()) << service->Error();
        options.port = service->Port();
    }

    // The game, headless and without a frame limit, its output kept in a file.
    void StartGame() {
        output = data.Path() / "output.txt";
        const std::string origin = "http://127.0.0.1:" + std::to_string(options.port);
        game = fork();
        ASSERT_GE(game, 0);
        if (game == 0) {
            int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, 1);
            dup2(fd, 2);
            execl(QUILLORY_BINARY, QUILLORY_BINARY, "--headless", "--data-dir", data.Path().c_str(),
                  "--service-origin", origin.c_str(), nullptr);
            _exit(127);
        }
    }

    // Ctrl-Z, then fg, at least five seconds after the game's last recheck (as this test last saw it
    // appear, which is never before it happened), so the return rechecks at once.
    void BackgroundAndBack() {
        Probes();
        while (Clock::now() < lastRecheckSeen + std::chrono::milliseconds(5500)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            Probes();
        }
        ASSERT_EQ(kill(game, SIGTSTP), 0);
        int status = 0;
        ASSERT_EQ(waitpid(game, &status, WUNTRACED), game);
        ASSERT_TRUE(WIFSTOPPED(status)) << "the game stops itself after pausing";
        ASSERT_EQ(kill(game, SIGCONT), 0);
    }

    std::optional<LeagueService::PlayerRecord> Player() {
        std::string udid = ReadText(data.Path() / "device_id");
        while (!udid.empty() && std::isspace(static_cast<unsigned char>(udid.back()))) {
            udid.pop_back();
        }
        std::optional<LeagueService::PlayerRecord> record;
        if (!udid.empty()) {
            service->WithLeague([&](LeagueService& league) { record = league.FindPlayer(udid); });
        }
        return record;
    }
    // The game's connection rechecks so far, by its log.
    int Probes() {
        const int seen = static_cast<int>(Count(ReadText(output), "InternetConnectionStatus: Rechecking"));
        if (seen != probesSeen) {
            probesSeen = seen;
            lastRecheckSeen = Clock::now();
        }
        return seen;
    }
    static size_t Count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
            ++n;
        }
        return n;
    }

    testing_support::TempDir data;
    testing_support::TempDir serviceData;
    quillory::webservice::WebServiceOptions options;
    std::unique_ptr<WebService> service;
    std::filesystem::path output;
    pid_t game = -1;
    int probesSeen = 0;
    Clock::time_point lastRecheckSeen;
};

TEST_F(OnlineRunTest, TheGameLogsInWhenTheServiceComesBackAndSurvivesItGoingDownAgain) {
    if (engine::DesktopReachability().Read() == engine::NetworkReachability::NotReachable) {
        GTEST_SKIP()
            << "this machine has no network interface but loopback, so the game counts itself offline";
    }
    // The service's port is chosen, but nothing answers on it when the game starts.
    StartService();
    service.reset();
    StartGame();
    ASSERT_TRUE(WaitFor([&] { return Probes() >= 1; }, std::chrono::seconds(60))) << ReadText(output);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    StartService();
    EXPECT_FALSE(Player());
    BackgroundAndBack();
    ASSERT_TRUE(WaitFor([&] { return service->Handled("SpecialLeaderboard", "load_settings") == 1; },
                        std::chrono::seconds(30)))
        << ReadText(output);
    ASSERT_TRUE(Player());
    EXPECT_EQ(Player()->platform, 2);
    EXPECT_EQ(service->Handled("player", "login"), 1);
    EXPECT_EQ(service->Handled("CommonLeaderboard", "load_settings"), 1);
    EXPECT_GE(Probes(), 2);

    // Down and back up while logged in: the game keeps its login and plays on.
    service.reset();
    int before = Probes();
    BackgroundAndBack();
    ASSERT_TRUE(WaitFor([&] { return Probes() > before; }, std::chrono::seconds(30))) << ReadText(output);
    StartService();
    before = Probes();
    BackgroundAndBack();
    ASSERT_TRUE(WaitFor([&] { return Probes() > before; }, std::chrono::seconds(30))) << ReadText(output);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(service->Handled("player", "login"), 0) << "no second login after a good one";

    ASSERT_EQ(kill(game, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(waitpid(game, &status, 0), game);
    game = -1;
    const std::string text = ReadText(output);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
    EXPECT_EQ(text.find("ERROR"), std::string::npos) << text;
    EXPECT_EQ(text.find("runtime error"), std::string::npos) << text;
}

} // namespace
