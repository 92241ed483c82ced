/*
 * Checks how the connection monitor turns probe answers and the platform's own report into
 * announced changes. The probes are real HTTP requests to a small server on the loopback, while
 * the wall clock and the platform's reachability are pinned, so a test decides when time passes
 * and what the device claims. A test sets the sites, starts or rechecks the monitor, settles until
 * no request is in flight, then reads what the recorder heard. The monitor's state and listeners
 * are static, so the fixture resets them before and after each test.
 */
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/WallClock.h"
#include "engine/net/HttpSystem.h"
#include "engine/platform/NativePlugin.h"
#include "game/online/InternetConnectionStatus.h"
#include "tests/game/GameFixture.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <httplib.h>
#include <mutex>
#include <thread>

using quillory::InternetConnectionStatus;
using Reach = engine::NetworkReachability;

namespace {

// Writes down every change it hears, in order.
class Recorder : public InternetConnectionStatus::Listener {
public:
    void InternetConnectionChanged(bool from, bool to) override {
        heard.push_back(Line("internet", from, to));
    }
    void DovetrixServerOnlineChanged(bool from, bool to) override {
        heard.push_back(Line("server", from, to));
    }
    void InternetReachabilityChanged(Reach from, Reach to) override {
        heard.push_back("reach " + std::to_string(static_cast<int>(from)) + ">" +
                        std::to_string(static_cast<int>(to)));
    }
    // Gives the old and the new value as digits: a change from false to true of the internet reads
    // "internet 0>1".
    static std::string Line(const char* what, bool from, bool to) {
        return std::string(what) + (from ? " 1>" : " 0>") + (to ? "1" : "0");
    }
    std::vector<std::string> heard;
};

// Test sites on the loopback: "/site" answers 200 or fails, "/game" answers the set body.
class ProbeSites {
public:
    // Sets the routes, takes a free port and returns only once the server is running, so the first
    // probe cannot be refused for coming too early.
    ProbeSites() {
        server.Get("/site", [this](const httplib::Request&, httplib::Response& res) {
            ++hits;
            res.status = siteUp ? 200 : 503;
            res.set_content("hello", "text/plain");
        });
        server.Get("/game", [this](const httplib::Request& req, httplib::Response& res) {
            ++hits;
            // Each request to the game address must carry a "t" parameter.
            EXPECT_TRUE(req.has_param("t"));
            // Handlers run on the server's threads while the test changes the body, so both sides
            // take the lock.
            std::lock_guard lock(mutex);
            res.set_content(gameBody, "text/plain");
        });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~ProbeSites() {
        // Stopping comes before the join, since the thread returns only when listening ends.
        server.stop();
        thread.join();
    }
    std::string Url(const char* path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    void SetGameBody(std::string body) {
        std::lock_guard lock(mutex);
        gameBody = std::move(body);
    }

    // Atomic because the test's thread and the server's threads both use them.
    std::atomic<bool> siteUp{true};
    std::atomic<int> hits{0};

private:
    httplib::Server server;
    std::mutex mutex;
    std::string gameBody = "OK";
    int port = 0;
    std::thread thread;
};

class ConnectivityTest : public testing_support::GameFixture {
protected:
    ConnectivityTest() {
        // Clears what an earlier test left in the static state, before this test adds its own
        // addresses and listener.
        InternetConnectionStatus::ResetState();
        reachability.Pin(Reach::ReachableViaLocalAreaNetwork);
        previousReachability = engine::Reachability::Install(&reachability);
        http = std::make_unique<engine::HttpSystem>(Engine());
        InternetConnectionStatus::testServers = {sites.Url("/site")};
        InternetConnectionStatus::RegisterListener(&recorder);
    }
    ~ConnectivityTest() override {
        InternetConnectionStatus::UnregisterListener(&recorder);
        // The client goes first, while the sites its requests point at still exist; members are
        // destroyed only after this body.
        http.reset();
        engine::Reachability::Install(previousReachability);
        InternetConnectionStatus::ResetState();
    }

    void StartMonitor() {
        monitor = engine::GameObject::Create("Connectivity")->AddComponent<InternetConnectionStatus>();
        StepFrames(1);
        Settle();
    }
    // Steps in real time until every probe has answered.
    void Settle() {
        // Answers come over a real socket, so each step sleeps 2 ms to give the server time. The
        // pinned wall clock does not move meanwhile.
        ASSERT_TRUE(StepUntil(
            [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                return http->Client().InFlight() == 0;
            },
            3000));
        StepFrames(1);
    }
    // Moves only the wall clock; game time passes by stepping frames.
    void Later(double seconds) { clock.Advance(engine::TimeSpan::FromSeconds(seconds)); }

    engine::FixedWallClock clock{engine::DateTime{2026, 3, 10, 12, 0, 0, engine::DateTimeKind::Utc}};
    engine::ScopedWallClock pinned{clock};
    ProbeSites sites;
    engine::DesktopReachability reachability;
    engine::Reachability* previousReachability = nullptr;
    std::unique_ptr<engine::HttpSystem> http;
    Recorder recorder;
    InternetConnectionStatus* monitor = nullptr;
    engine::LogCapture log;
};

TEST_F(ConnectivityTest, TheFirstGoodProbeRaisesInternetThenTheServerAndARepeatTellsNobody) {
    EXPECT_FALSE(InternetConnectionStatus::IsInternetConnection());
    EXPECT_EQ(InternetConnectionStatus::InternetReachability(), Reach::NotReachable);
    StartMonitor();
    EXPECT_TRUE(log.Contains("InternetConnectionStatus: Rechecking connection"));
    // With no game-server addresses the server follows the internet, announced after it.
    EXPECT_EQ(recorder.heard, (std::vector<std::string>{"internet 0>1", "server 0>1"}));
    EXPECT_TRUE(InternetConnectionStatus::IsDovetrixServerOnline());
    // Forced, because the pinned clock has not moved since the first check and an unforced recheck
    // would be held back.
    InternetConnectionStatus::ReCheckConnection(true);
    Settle();
    EXPECT_EQ(recorder.heard.size(), 2u);

    sites.siteUp = false;
    InternetConnectionStatus::ReCheckConnection(true);
    Settle();
    EXPECT_EQ(recorder.heard,
              (std::vector<std::string>{"internet 0>1", "server 0>1", "internet 1>0", "server 1>0"}));
}

TEST_F(ConnectivityTest, ThePlatformSayingUnreachableKeepsTheInternetDownWhateverTheProbesSay) {
    reachability.Pin(Reach::NotReachable);
    StartMonitor();
    EXPECT_FALSE(InternetConnectionStatus::IsInternetConnection());
    // The probe itself succeeded, so it is the platform's word alone that keeps the internet down.
    EXPECT_TRUE(InternetConnectionStatus::testServersResults.at(sites.Url("/site")));
    EXPECT_TRUE(recorder.heard.empty());
    // A change between the recheck and an answer is announced before the internet.
    InternetConnectionStatus::ReCheckConnection(true);
    reachability.Pin(Reach::ReachableViaCarrierDataNetwork);
    Settle();
    EXPECT_EQ(recorder.heard, (std::vector<std::string>{"reach 0>1", "internet 0>1", "server 0>1"}));
}

// The answer must begin with "OK" in capitals: "OK: fine" passes, while "ok", "O" and an empty
// body fail. The internet stays up in all five cases, since it depends on the other site.
TEST_F(ConnectivityTest, TheGameServerCountsOnlyWhenEveryAddressAnswersOK) {
    InternetConnectionStatus::testDovetrixServers = {sites.Url("/game")};
    struct Case {
        const char* body;
        bool online;
    };
    StartMonitor();
    for (const Case& c :
         std::vector<Case>{{"OK", true}, {"ok", false}, {"OK: fine", true}, {"O", false}, {"", false}}) {
        sites.SetGameBody(c.body);
        InternetConnectionStatus::ReCheckConnection(true);
        Settle();
        EXPECT_EQ(InternetConnectionStatus::IsDovetrixServerOnline(), c.online) << '"' << c.body << '"';
        EXPECT_TRUE(InternetConnectionStatus::IsInternetConnection());
    }
}

TEST_F(ConnectivityTest, UnforcedRechecksWaitFiveSecondsAndAReturnFromTheBackgroundTriesAgainLater) {
    StartMonitor();
    // Hits are compared with this number, so the test doesn't depend on how many probes the start
    // took.
    const int afterStart = sites.hits;
    Later(2.0);
    monitor->OnApplicationFocus(true);
    Settle();
    EXPECT_EQ(sites.hits, afterStart);
    // 2 s and 3 s make exactly 5 s since the first check, which is already enough.
    Later(3.0);
    monitor->OnApplicationFocus(true);
    Settle();
    EXPECT_EQ(sites.hits, afterStart + 1);

    // Back from the background right after that focus: no recheck now, one 11 s later.
    monitor->OnApplicationPause(false);
    Settle();
    EXPECT_EQ(sites.hits, afterStart + 1);
    Later(11.0);
    // Game time has to pass as well as the wall clock: 700 frames at 60 a second are about 11.7 s.
    StepFrames(700);
    Settle();
    EXPECT_EQ(sites.hits, afterStart + 2);
}

TEST_F(ConnectivityTest, AListenerHearsOncePerRegistrationAndADestroyedOneIsNeverCalled) {
    Recorder twice;
    InternetConnectionStatus::RegisterListener(&twice);
    InternetConnectionStatus::RegisterListener(&twice);
    {
        Recorder shortLived;
        InternetConnectionStatus::RegisterListener(&shortLived);
    }
    // One for the fixture's recorder and two for twice; the short-lived one left the list when its
    // scope ended.
    EXPECT_EQ(InternetConnectionStatus::ListenerCount(), 3u);
    StartMonitor();
    // Two changes, internet and server, each heard through two registrations.
    EXPECT_EQ(twice.heard.size(), 4u);
    InternetConnectionStatus::UnregisterListener(&twice);
    sites.siteUp = false;
    InternetConnectionStatus::ReCheckConnection(true);
    Settle();
    // One unregister removes one registration, so the two new changes add 2 to the earlier 4.
    EXPECT_EQ(twice.heard.size(), 6u);
    InternetConnectionStatus::UnregisterListener(&twice);
}

} // namespace
