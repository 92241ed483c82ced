/*
 * Switches on the faults the web service can simulate and checks what a client then sees. Most
 * tests use the in-process service of ServiceFixture and set faults through SetFaults or through
 * the control path over HTTP, with a player who logged in beforehand. Two raw socket helpers stand
 * in for clients that never finish their headers. The last two tests do without the fixture: one
 * feeds fault lists to the parser, the other starts the real program several times on one database
 * file.
 */
#include "engine/net/Url.h"
#include "tests/tools/webservice/ServiceFixture.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <gmock/gmock.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using quillory::webservice::Faults;
using quillory::webservice::ParseFaults;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

extern char** environ;

namespace {

class FaultsTest : public ServiceFixture {
protected:
    // The login is itself a request to the service, so it has to be done before a test sets a
    // fault that would spoil its answer.
    void SetUp() override { player = Login("device-a"); }

    std::string Settings() {
        // An answer without text becomes an empty string, which then fails the caller's prefix
        // check instead of throwing.
        return Post("CommonLeaderboard", "load_settings", player.Pairs()).text.value_or("");
    }

    Session player;
};

TEST_F(FaultsTest, AnErrorStatusComesWithAGoodLookingBody) {
    for (int status : {404, 500, 503}) {
        service->SetFaults({.status = status});
        engine::HttpResponse r = Post("CommonLeaderboard", "load_settings", player.Pairs());
        EXPECT_FALSE(r.TransportFailed());
        EXPECT_EQ(r.status, status);
        // The body still claims success, so a client that reads only the text would take the
        // failure for a good answer. The status alone tells them apart.
        EXPECT_THAT(r.text.value_or(""), StartsWith("OK: "));
    }
}

TEST_F(FaultsTest, ABodyThatIsNotOk) {
    service->SetFaults({.notOk = true});
    engine::HttpResponse r = Post("CommonLeaderboard", "load_settings", player.Pairs());
    // The reverse of the test above: the status is fine and only the text shows the failure.
    EXPECT_EQ(r.status, 200);
    EXPECT_THAT(r.text.value_or(""), Not(StartsWith("OK: ")));
}

TEST_F(FaultsTest, MalformedLinesBreakEveryReadableLineAfterTheFirst) {
    // The score goes straight into the league, as score 5 with car 1 and skin 2. An intact line
    // would end in ": US: 1: 2"; the fault cuts the last field, so the board below ends in ": US:
    // 1".
    service->WithLeague(
        [&](auto& league) { league.SetScore("LegendaryLeaderboard", 0, player.id, 5, 1, 2, now); });
    service->SetFaults({.malformed = true});
    std::string board = Post("LegendaryLeaderboard", "get_leaderboard2", player.Pairs()).text.value_or("");
    std::string id = std::to_string(player.id);
    EXPECT_EQ(board, "OK: leaderboard\n1: 5: " + id + ": Player" + id + ": 2: US: 1\n");
    std::string settings = Settings();
    // An intact answer has one id_setting line followed by next_round_starts. Under the fault two
    // id_setting lines with no number are expected in a row, and the first reward line keeps its 1
    // but loses the reward.
    EXPECT_THAT(settings, HasSubstr("\nid_setting: not-a-number\nid_setting: not-a-number\n"));
    EXPECT_THAT(settings, HasSubstr("\nreward_line: 1\n"));
    // Refusals stay refusals.
    EXPECT_EQ(Text("Player", "change_nickname", player.Pairs() + "&nickname=a%3a+b"), "E: wrong nickname");
}

TEST_F(FaultsTest, TheDateHeaderCanBeSkewedOrLeftOut) {
    engine::HttpResponse plain = Post("CommonLeaderboard", "load_settings", player.Pairs());
    // Equality to the second is possible because the service reads the test's clock, which stands
    // still until a test moves it.
    EXPECT_EQ(engine::ParseHttpDate(plain.Header("Date").value_or("")), now.load());
    service->SetFaults({.dateSkewSeconds = 120});
    engine::HttpResponse ahead = Post("CommonLeaderboard", "load_settings", player.Pairs());
    EXPECT_EQ(engine::ParseHttpDate(ahead.Header("Date").value_or("")), now + 120);
    service->SetFaults({.noDate = true});
    EXPECT_EQ(Post("CommonLeaderboard", "load_settings", player.Pairs()).Header("Date"), std::nullopt);
    // Even an address the service does not know is answered with a date.
    service->SetFaults({});
    engine::HttpResponse unknown;
    // Sent by hand because Post can only reach addresses below the service's base URL.
    client.Send(engine::HttpRequest::Get(service->Origin() + "/nothing-here"),
                [&](const engine::HttpResponse& r) { unknown = r; });
    ASSERT_TRUE(client.StepUntilIdle(10000));
    EXPECT_EQ(unknown.status, 404);
    EXPECT_TRUE(unknown.Header("Date").has_value());
}

TEST_F(FaultsTest, HeldRequestsAreAnsweredLastOneFirst) {
    // The batch size equals the number of requests sent below, so the third one completes the
    // batch and releases all three.
    service->SetFaults({.reverseBatch = 3});
    std::vector<std::string> order;
    for (const char* league : {"CommonLeaderboard", "SpecialLeaderboard", "LegendaryLeaderboard"}) {
        // league is captured by value, since the callback may run after the loop has moved on.
        // order is shared by reference and outlives the requests, which are finished before it is
        // read.
        client.Send(Request(league, "get_total_players", player.Pairs()),
                    [&order, league](const engine::HttpResponse&) { order.push_back(league); });
        // Each must reach the service before the next, so the arrival order is the sending order.
        for (int i = 0; i < 10; ++i) {
            client.Step();
            client.Wait(10);
        }
    }
    ASSERT_TRUE(client.StepUntilIdle(20000));
    EXPECT_EQ(order,
              (std::vector<std::string>{"LegendaryLeaderboard", "SpecialLeaderboard", "CommonLeaderboard"}));
}

TEST_F(FaultsTest, AnAnswerThatNeverComesTimesOutAtTheClient) {
    service->SetFaults({.hang = true});
    // The client's own limit of 0.3 seconds ends the request, long before the wait inside Post
    // gives up.
    engine::HttpResponse r = Post("CommonLeaderboard", "load_settings", player.Pairs(), 0.3);
    EXPECT_TRUE(r.TransportFailed());
    EXPECT_THAT(r.error, HasSubstr("timed out"));
    // Clearing the fault lets the service answer again.
    service->SetFaults({});
    EXPECT_THAT(Settings(), StartsWith("OK: settings"));
}

TEST_F(FaultsTest, TheControlPathSwitchesFaultsWhileRunning) {
    // Posts a fault list to the control path and returns the answer. The list goes into a form
    // body as it stands, so the caller must escape it: status%3d500%2cno-date arrives as
    // status=500,no-date.
    auto control = [&](const std::string& faults) {
        engine::HttpRequest request =
            engine::HttpRequest::Post(service->Origin() + "/control", "faults=" + faults);
        request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
        engine::HttpResponse answer;
        client.Send(request, [&](const engine::HttpResponse& r) { answer = r; });
        EXPECT_TRUE(client.StepUntilIdle(10000));
        return answer;
    };
    EXPECT_EQ(control("status%3d500%2cno-date").status, 200);
    engine::HttpResponse failed = Post("CommonLeaderboard", "load_settings", player.Pairs());
    EXPECT_EQ(failed.status, 500);
    EXPECT_FALSE(failed.Header("Date").has_value());
    // A list that cannot be read is refused as a whole and leaves the current faults in force,
    // here status 500. The control path itself still answers 400 and 200 meanwhile, so the status
    // fault does not apply to it; otherwise a fault could not be switched off again.
    EXPECT_EQ(control("explode").status, 400);
    EXPECT_EQ(service->CurrentFaults().status, 500);
    EXPECT_EQ(control("none").status, 200);
    EXPECT_EQ(Post("CommonLeaderboard", "load_settings", player.Pairs()).status, 200);
}

// A raw connection to the service, for clients that misbehave on the wire.
int Connect(int port) {
    // The caller owns the returned descriptor and has to close it.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    return fd;
}

// True when the service closed the connection (after whatever it answered) within the time given.
bool ClosedWithin(int fd, int milliseconds) {
    // The steady clock keeps the deadline right even if the system time is changed during the
    // wait.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        pollfd entry{fd, POLLIN, 0};
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        // The cast rounds down, so with 0.4 ms left it gives 0; adding 1 makes poll sleep briefly
        // instead of spinning. A result of 0 is a timeout and a negative one an error, and both
        // count as not closed.
        if (poll(&entry, 1, static_cast<int>(left.count()) + 1) <= 0) {
            return false;
        }
        char buffer[512];
        // 0 means the peer closed in order and a negative result that the connection broke, for
        // instance by a reset. Received bytes are dropped and the loop waits on for the close.
        if (recv(fd, buffer, sizeof(buffer), 0) <= 0) {
            return true;
        }
    }
    return false;
}

TEST_F(FaultsTest, ManyHeldRequestsLeaveTheControlPathAndOtherClientsAnswered) {
    service->SetFaults({.hang = true});
    constexpr int heldCount = 150;
    std::atomic<int> answered = 0;
    for (int i = 0; i < heldCount; ++i) {
        // The 30 seconds let the held requests outlive the checks below; with a short limit they
        // would time out and free their places.
        client.Send(Request("CommonLeaderboard", "load_settings", player.Pairs(), 30.0),
                    [&](const engine::HttpResponse& r) { answered += r.status == 200 ? 1 : 0; });
    }
    // Until the bound is reached (a busy machine takes a while to connect them all).
    for (int i = 0; i < 2000 && service->HeldRequests() < 128; ++i) {
        client.Step();
        client.Wait(10);
    }
    // 150 requests were sent and 128 may be held, so the other 22 have no place. The exact number
    // shows that the bound is both reached and kept.
    ASSERT_EQ(service->HeldRequests(), 128);
    // Past the bound a held request is refused at once rather than taking a worker.
    engine::HttpClient other;
    // A second client, because StepUntilIdle on the first one would also have to wait for all its
    // held requests.
    engine::HttpResponse refused;
    other.Send(Request("CommonLeaderboard", "load_settings", player.Pairs(), 5.0),
               [&](const engine::HttpResponse& r) { refused = r; });
    ASSERT_TRUE(other.StepUntilIdle(10000));
    EXPECT_EQ(refused.status, 503);
    engine::HttpRequest control = engine::HttpRequest::Post(service->Origin() + "/control", "faults=none");
    control.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    control.timeoutSeconds = 5.0;
    engine::HttpResponse cleared;
    other.Send(control, [&](const engine::HttpResponse& r) { cleared = r; });
    ASSERT_TRUE(other.StepUntilIdle(10000));
    EXPECT_EQ(cleared.status, 200);
    ASSERT_TRUE(client.StepUntilIdle(30000));
    // Of the 150 requests, the 128 held ones can now be answered, while the rest may have been
    // refused with 503. 100 is therefore a floor with some slack, not an exact count.
    EXPECT_GE(answered.load(), 100);
    EXPECT_THAT(Settings(), StartsWith("OK: settings"));
}

TEST_F(FaultsTest, ABodyOverTheLimitIsRefusedWhateverItsType) {
    // The library bounds form bodies itself; a body of any other type was read whole and stored.
    for (const char* type : {"application/x-www-form-urlencoded", "text/plain", "application/octet-stream"}) {
        // The value alone is 1 << 20 = 1,048,576 bytes, and the session pairs in front of it push
        // the body beyond that.
        engine::HttpRequest request =
            Request("player", "register_gcmid", player.Pairs() + "&gcmid=" + std::string(1 << 20, 'g'));
        // Replaces the form type that Request has set.
        request.headers = {{"Content-Type", type}};
        engine::HttpResponse r;
        client.Send(request, [&](const engine::HttpResponse& answer) { r = answer; });
        ASSERT_TRUE(client.StepUntilIdle(20000));
        EXPECT_EQ(r.status, 413) << type;
    }
    EXPECT_THAT(Settings(), StartsWith("OK: settings"));
}

TEST_F(FaultsTest, ClientsThatTrickleTheirHeadersAreDroppedAndStarveNobody) {
    std::vector<int> slow;
    for (int i = 0; i < 60; ++i) {
        int fd = Connect(service->Port());
        // One request line and one header, but no blank line to end the headers, so the service is
        // left waiting for more.
        const char line[] = "GET /probe HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        // One less than sizeof leaves out the closing zero byte. MSG_NOSIGNAL turns a write to a
        // closed connection into an error instead of a SIGPIPE that would end the test program.
        EXPECT_EQ(send(fd, line, sizeof(line) - 1, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof(line) - 1));
        slow.push_back(fd);
    }
    // While they hang on, the game is answered.
    EXPECT_THAT(Settings(), StartsWith("OK: settings"));
    // Their next header line would come after two seconds; by then each was dropped.
    for (int fd : slow) {
        // The sockets are waited for in turn, each with its own 3 seconds. Those dropped during an
        // earlier wait return at once.
        EXPECT_TRUE(ClosedWithin(fd, 3000));
        close(fd);
    }
}

TEST(ParseFaults, ReadsTheListsTheProgramAndControlPathTake) {
    std::optional<Faults> all =
        ParseFaults("status=404,not-ok,malformed,date-skew=-30,no-date,reverse=4,hang");
    ASSERT_TRUE(all);
    EXPECT_EQ(all->status, 404);
    EXPECT_TRUE(all->notOk && all->malformed && all->noDate && all->hang);
    EXPECT_EQ(all->dateSkewSeconds, -30);
    EXPECT_EQ(all->reverseBatch, 4);
    ASSERT_TRUE(ParseFaults("none"));
    // none is a readable list with no faults in it, so it gives a value with the defaults; an
    // unreadable list gives no value at all.
    EXPECT_EQ(ParseFaults("none")->status, 0);
    for (const char* bad :
         {"status=99", "status=abc", "reverse=1", "hang=1", "wobble", "date-skew=", "status=500,"}) {
        // Refused are a status below 100, words for a number, a batch of one, a flag with a value,
        // an unknown name, a missing number, and a trailing comma that leaves an empty entry.
        EXPECT_FALSE(ParseFaults(bad)) << bad;
    }
}

// The program as a player runs it: a port, a database file that keeps the players between runs.
TEST(WebServiceProgram, KeepsPlayersInItsDatabaseAcrossRuns) {
    // The process id keeps test programs running side by side apart. A leftover file is removed
    // because the ids expected below start at 1, which takes an empty database.
    std::string db = ::testing::TempDir() + "quillory-webservice-" + std::to_string(getpid()) + ".sqlite";
    std::remove(db.c_str());
    auto run = [&](const std::string& udid) {
        int out[2];
        EXPECT_EQ(pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output becomes the write end of the pipe, and its copy of the read
        // end is closed.
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // Port 0 asks the system for any free port, so the address is not known until the program
        // prints it.
        std::vector<std::string> args = {QUILLORY_WEBSERVICE, "--port", "0", "--db", db};
        std::vector<char*> argv;
        // argv points into the strings of args, so args must stay unchanged until the spawn is
        // done. The null pointer added afterwards marks the end of the list.
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, QUILLORY_WEBSERVICE, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // As long as this process kept its write end open, the loop below would never see the end
        // of the pipe if the program stopped without printing a line.
        close(out[1]);
        std::string line;
        char c = 0;
        // Blocks until the first line is complete, which doubles as the sign that the program has
        // come up far enough to give its address.
        while (read(out[0], &c, 1) == 1 && c != '\n') {
            line += c;
        }
        close(out[0]);
        std::string url = line.substr(line.find("http://"));
        engine::HttpClient client;
        engine::HttpRequest request = engine::HttpRequest::Post(url + "?module=player&operation=login",
                                                                "udid=" + udid + "&id_platform=2");
        std::string text;
        client.Send(request, [&](const engine::HttpResponse& r) { text = r.text.value_or(r.error); });
        EXPECT_TRUE(client.StepUntilIdle(10000));
        kill(pid, SIGTERM);
        int status = 0;
        // Waits until the process is gone, so the next run does not open the database while this
        // one still has it.
        waitpid(pid, &status, 0);
        // Cuts off the nickname and what follows, leaving the greeting and the id. The session
        // token changes with each login and would make two runs of the same device differ.
        return text.substr(0, text.find("\nnickname"));
    };
    std::string first = run("device-a");
    EXPECT_EQ(first, "OK: logged in\nid: 1");
    EXPECT_EQ(run("device-b"), "OK: logged in\nid: 2");
    // The same id after two restarts can only come from the file, as no process lived through all
    // the runs.
    EXPECT_EQ(run("device-a"), first);
    std::remove(db.c_str());
    // SQLite keeps these two files beside a database in write-ahead mode, and they can remain when
    // the program ends.
    std::remove((db + "-wal").c_str());
    std::remove((db + "-shm").c_str());
}

} // namespace
