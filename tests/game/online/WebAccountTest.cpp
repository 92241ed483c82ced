/*
 * Checks the game's web-service client from the encoding of a form up to whole requests answered
 * by a local league service. The first three tests call the form, answer and board readers
 * directly and need no engine. The others start with a component that has already logged in, send
 * requests through it and step frames until the callbacks come. What the service answers is
 * steered with SetFaults, whose setting stays until the next call, and its clock is serviceNow.
 * The session, the server address and the time offset outlive a single request, so a test that
 * needs another starting state sets it first.
 */
#include "game/online/WebAccount.h"

#include "engine/core/GameObject.h"
#include "engine/net/HttpSystem.h"
#include "game/online/LoginInfo.h"
#include "game/online/Operations.h"
#include "tests/game/online/WebServiceFixture.h"

#include <chrono>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <thread>

using quillory::LoginInfo;
using quillory::Operations;
using namespace quillory::WebAccount;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// A form without pairs becomes one blank, not an empty body. Escapes work on bytes with lower-case
// hex digits, so the two UTF-8 bytes C3 A9 give %c3%a9, while a space becomes a plus. A missing
// value is written like an empty one, and a repeated name is kept twice in the order added.
TEST(WebForm, EscapesAndJoinsPairsAsTheServiceReadsThem) {
    struct Case {
        std::vector<HTTPParameter> pairs;
        std::string body;
    };
    for (const Case& c : std::vector<Case>{
             {{}, " "},
             {{{"nickname", "Ann & Lee"}}, "nickname=Ann+%26+Lee"},
             {{{"e", "\xC3\xA9"}, {"star", "*~-._()"}}, "e=%c3%a9&star=*~-._()"},
             {{{"missing", std::nullopt}, {"missing", ""}}, "missing=&missing="},
             {{{"all", "@&;:<>=?\"'/\\!#%+$,{}|^[]`"}},
              "all=%40%26%3b%3a%3c%3e%3d%3f%22%27%2f%5c%21%23%25%2b%24%2c%7b%7d%7c%5e%5b%5d%60"},
             {{{"line", "a\nb\x7F"}}, "line=a%0ab%7f"},
         }) {
        HTTPParameters form;
        for (const HTTPParameter& pair : c.pairs) {
            form.Add(pair);
        }
        EXPECT_EQ(form.toByteArray(), c.body);
    }
}

// The mark has to stand at the very start, in capitals and with its blank. An error overrules even
// a good text.
TEST(WebAnswer, OnlyOkColonBlankIsGoodAndKeyLinesReadTrimmed) {
    for (const char* good : {"OK: ", "OK: logged in\nid: 1"}) {
        EXPECT_TRUE((HTTPResponse{std::nullopt, good}).IsOK()) << good;
    }
    for (const char* bad : {"OK:", "OK", "ok: fine", "", " OK: "}) {
        EXPECT_FALSE((HTTPResponse{std::nullopt, bad}).IsOK()) << bad;
    }
    EXPECT_FALSE((HTTPResponse{"500 Internal Server Error", "OK: "}).IsOK());
    EXPECT_FALSE((HTTPResponse{std::nullopt, std::nullopt}).IsOK());

    // A line is split at its first colon, so "nickname: a:b" gives "a:b". Blanks and the carriage
    // return around key and value go, and the line without a colon is dropped, which leaves three
    // pairs.
    auto pairs =
        HTTPResponse{std::nullopt, "OK: hi\nnickname: a:b\n  id  :  5 \r\nno colon here\n"}.AsDictionary();
    ASSERT_TRUE(pairs);
    EXPECT_EQ(pairs->at("OK"), "hi");
    EXPECT_EQ(pairs->at("nickname"), "a:b");
    EXPECT_EQ(pairs->at("id"), "5");
    EXPECT_EQ(pairs->size(), 3u);
    // A key that comes twice spoils the whole answer; neither value wins.
    EXPECT_FALSE((HTTPResponse{std::nullopt, "OK: \nid: 1\nid: 2"}).AsDictionary());
}

TEST(BoardLines, ANicknameHoldingTheSeparatorStaysWholeAndShiftsNothing) {
    auto board = Operations::ReadBoard("OK: leaderboard\n1: 50: 7: Ann: the Great: 2: GB: 3: 1\n"
                                       "2: 40: 8: Bob: 1: US: 0: 0\n3: 30: 9: : : 2: DE: 1: 2\n",
                                       true);
    ASSERT_TRUE(board) << board.error();
    ASSERT_EQ(board.value().size(), 3u);
    const Operations::LeaderboardLine& ann = board.value()[0];
    EXPECT_EQ(ann.player.nickname, "Ann: the Great");
    EXPECT_EQ(ann.player.platform, Operations::Platform::Android);
    EXPECT_EQ(ann.player.country_code, "GB");
    EXPECT_EQ(ann.carIndex, 3);
    EXPECT_EQ(ann.skinIndex, 1);
    EXPECT_EQ(board.value()[1].player.nickname, "Bob");
    EXPECT_EQ(board.value()[1].player.id_player, 8);
    EXPECT_EQ(board.value()[2].player.nickname, ": ");

    // With false the lines end after the country, so only two fields are taken from the right and
    // the car index stays 0.
    auto six = Operations::ReadBoard("OK: \n1: 5: 4: Zo: e: 1: FR\n", false);
    ASSERT_TRUE(six) << six.error();
    EXPECT_EQ(six.value()[0].player.nickname, "Zo: e");
    EXPECT_EQ(six.value()[0].player.country_code, "FR");
    EXPECT_EQ(six.value()[0].carIndex, 0);

    EXPECT_TRUE(Operations::ReadBoard("OK: \n", true).value().empty());
    // The first line has seven fields where eight are the least, the second has a letter where a
    // number belongs, and the third has country and platform swapped. One such line fails the
    // whole board.
    for (const char* bad : {"OK: \n1: 5: 4: Ann: 2: GB: 3", "OK: \n1: x: 4: Ann: 2: GB: 3: 1",
                            "OK: \n1: 5: 4: Ann: GB: 2: 3: 1"}) {
        EXPECT_FALSE(Operations::ReadBoard(bad, true)) << bad;
    }
}

class WebAccountTest : public online_tests::WebServiceFixture {
protected:
    // A fatal failure while waiting for the first login keeps the test body from running.
    void SetUp() override { StartAccount(); }

    // Returns every answer that came, so a caller's check for size 1 also proves that the callback
    // ran once. After a failed wait the list may be empty, hence the callers assert the size
    // before indexing.
    std::vector<HTTPResponse> Request(std::string module, std::string operation, HTTPParameters form = {}) {
        std::vector<HTTPResponse> answers;
        int calls = 0;
        account->MakeRequest(module, operation, form, [&](const HTTPResponse& r) {
            answers.push_back(r);
            ++calls;
        });
        EXPECT_TRUE(Await(calls));
        // A late second callback would show here.
        StepFrames(3);
        return answers;
    }

    // Sends nothing: it only checks that the session is there, made by SetUp or by the test
    // itself.
    void LogIn() { ASSERT_TRUE(account->isLoggedIn()); }
};

TEST_F(WebAccountTest, AfterLoginEveryRequestCarriesTheSession) {
    // SetUp has logged in already, so the session must be dropped to see the refusal.
    Login().Logout();
    std::vector<HTTPResponse> before = Request("Player", "get_online_players_count");
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0].text, "E: not logged in");
    EXPECT_FALSE(before[0].IsOK());
    Login().TryLogin();
    ASSERT_TRUE(AwaitIdle());
    LogIn();
    EXPECT_EQ(LoginInfo::getInstance(), account->loginInfo());
    EXPECT_EQ(account->loginInfo()->GetPlayerNickname(),
              "Player" + std::to_string(account->loginInfo()->GetPlayerID()));
    std::vector<HTTPResponse> after = Request("Player", "get_online_players_count");
    ASSERT_EQ(after.size(), 1u);
    EXPECT_TRUE(after[0].IsOK()) << after[0].text.value_or("");
}

TEST_F(WebAccountTest, AnUnreadableLoginAnswerLeavesThePlayerLoggedOut) {
    Login().Logout();
    service->SetFaults({.malformed = true});
    Login().TryLogin();
    // The flag is up as soon as the attempt is made, before any frame, and has to fall again when
    // the answer turns out useless.
    EXPECT_TRUE(Login().IsTryingLogin());
    ASSERT_TRUE(AwaitIdle());
    EXPECT_FALSE(Login().IsTryingLogin());
    EXPECT_FALSE(account->isLoggedIn());
    EXPECT_EQ(account->loginInfo()->GetPlayerID(), 0);
}

TEST_F(WebAccountTest, ANicknameWithTheSeparatorNoLongerEmptiesTheBoard) {
    LogIn();
    service->WithLeague([&](auto& league) {
        // The score 9 against 4 puts the odd name first. Its car 1 and skin 2 differ from each
        // other, so a field shifted by the separator would show below.
        int odd = league.AddPlayer("device-odd", "Ann: the Great");
        league.SetScore("CommonLeaderboard", league.RoundId("CommonLeaderboard", serviceNow), odd, 9, 1, 2,
                        serviceNow);
        league.SetScore("CommonLeaderboard", league.RoundId("CommonLeaderboard", serviceNow),
                        account->loginInfo()->GetPlayerID(), 4, 3, 0, serviceNow);
    });
    int calls = 0;
    std::optional<Operations::OperationError> error;
    std::vector<Operations::LeaderboardLine> lines;
    Operations::GetInstance().GetCommonLeaderboard2(false, [&](const auto& e, const auto& list) {
        ++calls;
        error = e;
        lines = list.value_or(std::vector<Operations::LeaderboardLine>{});
    });
    ASSERT_TRUE(Await(calls));
    ASSERT_FALSE(error) << error->message;
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].player.nickname, "Ann: the Great");
    EXPECT_EQ(lines[0].player.country_code, "US");
    EXPECT_EQ(lines[0].carIndex, 1);
    EXPECT_EQ(lines[0].skinIndex, 2);
    EXPECT_EQ(lines[1].player.id_player, account->loginInfo()->GetPlayerID());
    EXPECT_EQ(lines[1].rank, 2);
}

TEST_F(WebAccountTest, EveryFaultEndsInOneCallbackWithTheRightError) {
    LogIn();
    struct Case {
        quillory::webservice::Faults faults;
        std::optional<std::string> error;
        std::string textStart;
    };
    // A bad status comes as the error; the other two faults leave the error empty and show only in
    // the text. The malformed answer still starts like a good one, so only the reader of its lines
    // can find it out.
    for (const Case& c : std::vector<Case>{
             {{.status = 404}, "404 Not Found", ""},
             {{.status = 500}, "500 Internal Server Error", ""},
             {{.notOk = true}, std::nullopt, "Service temporarily unavailable"},
             {{.malformed = true}, std::nullopt, "OK: leaderboard"},
         }) {
        service->SetFaults(c.faults);
        std::vector<HTTPResponse> answers = Request("LegendaryLeaderboard", "get_leaderboard2");
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].error, c.error);
        EXPECT_THAT(answers[0].text.value_or(""), StartsWith(c.textStart));
        EXPECT_FALSE(answers[0].IsOK() && c.error);
    }
    // The operations turn them into their error texts.
    service->SetFaults({.status = 404});
    int calls = 0;
    std::string message;
    Operations::GetInstance().GetLegendaryLeaderboard2(false, [&](const auto& e, const auto&) {
        ++calls;
        message = e ? e->message : "";
    });
    ASSERT_TRUE(Await(calls));
    EXPECT_EQ(message, "ERROR!\nHTTP: 404 Not Found\nAPP: ");

    // The board needs a line for the fault to spoil, since a good heading alone reads as an empty
    // board.
    service->WithLeague([&](auto& league) {
        league.SetScore("LegendaryLeaderboard", 0, account->loginInfo()->GetPlayerID(), 3, 0, 0, serviceNow);
    });
    service->SetFaults({.malformed = true});
    Operations::GetInstance().GetLegendaryLeaderboard2(false, [&](const auto& e, const auto& list) {
        ++calls;
        message = e ? e->message : "";
        EXPECT_FALSE(list);
    });
    // The counter goes on from the first request, so this one is done at two.
    ASSERT_TRUE(Await(calls, 2));
    EXPECT_THAT(message, StartsWith("Error parsing legendary leaderboard data: "));
}

TEST_F(WebAccountTest, AnAnswerThatNeverComesIsATimeOutError) {
    LogIn();
    // Far below the wait in Request, which sleeps 2 ms in each of up to 5000 steps, about ten
    // seconds. The fixture's destructor sets the shared value back to 30.
    WebAccount::requestTimeoutSeconds = 0.3;
    service->SetFaults({.hang = true});
    std::vector<HTTPResponse> answers = Request("CommonLeaderboard", "load_settings");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_THAT(answers[0].error.value_or(""), HasSubstr("timed out"));
    // No text at all, which is different from an empty answer.
    EXPECT_EQ(answers[0].text, std::nullopt);
    service->SetFaults({});
}

TEST_F(WebAccountTest, TheServerClockFollowsTheLastDateHeader) {
    // The login at start has set the clock once already.
    EXPECT_TRUE(WebAccount::IsServerTimeSynced());
    WebAccount::_isServerTimeSynced = false;
    WebAccount::_serverTimeOffset = engine::TimeSpan();
    EXPECT_FALSE(WebAccount::IsServerTimeSynced());
    // Seconds by which the client's idea of server time is ahead of the service's clock, worked
    // out anew at each call.
    auto gap = [&] {
        return (WebAccount::ServerUtcNow() - engine::DateTime::UnixEpoch).TotalSeconds() -
               static_cast<double>(serviceNow.load());
    };
    // Without an offset the two clocks are far apart, so a gap near zero later can only come from
    // the header.
    EXPECT_GT(std::abs(gap()), 1000.0);
    Request("CommonLeaderboard", "load_settings");
    EXPECT_TRUE(WebAccount::IsServerTimeSynced());
    EXPECT_NEAR(gap(), 0.0, 2.0);
    // Shifts the header alone; serviceNow stays, so the gap becomes the 120 seconds.
    service->SetFaults({.dateSkewSeconds = 120});
    Request("CommonLeaderboard", "load_settings");
    EXPECT_NEAR(gap(), 120.0, 2.0);
    // Answers without the header, and failed ones, keep the last offset.
    service->SetFaults({.noDate = true});
    Request("CommonLeaderboard", "load_settings");
    EXPECT_NEAR(gap(), 120.0, 2.0);
    // Had the failed answer been used, the gap would be near -600.
    service->SetFaults({.status = 500, .dateSkewSeconds = -600});
    Request("CommonLeaderboard", "load_settings");
    EXPECT_NEAR(gap(), 120.0, 2.0);
}

TEST_F(WebAccountTest, ADestroyedComponentHearsNoAnswer) {
    int calls = 0;
    // The answer is held until the component is gone (a destroy takes effect at the frame's end).
    service->SetFaults({.hang = true});
    // Called directly, because Request would wait for the callback that must not come.
    account->MakeRequest("CommonLeaderboard", "load_settings", std::nullopt,
                         [&](const HTTPResponse&) { ++calls; });
    // From here on account and Login() must not be used.
    engine::Object::Destroy(account->gameObject);
    StepFrames(2);
    service->SetFaults({});
    // The request has to be over before the count means anything; otherwise zero could just mean
    // that the answer is still on its way.
    StepUntil(
        [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return http->Client().InFlight() == 0;
        },
        3000);
    StepFrames(3);
    EXPECT_EQ(calls, 0);
}

TEST_F(WebAccountTest, TheIdentityNeverGoesOutInTheClearAndUnsentRequestsStillCallBack) {
    WebAccount::serverURL = "http://services.example.org/leaderboards/";
    HTTPParameters form;
    form.Add("udid", "device-a");
    std::vector<HTTPResponse> answers = Request("player", "login", form);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_THAT(answers[0].error.value_or(""), HasSubstr("insecure"));
    // The request was refused before it was sent, yet its callback came.
    EXPECT_EQ(http->Client().InFlight(), 0u);

    WebAccount::serverURL = service->BaseUrl();
    http->Shutdown();
    int calls = 0;
    account->MakeRequest("Player", "get_online_players_count", std::nullopt, [&](const HTTPResponse& r) {
        ++calls;
        EXPECT_TRUE(r.error.has_value());
    });
    // The failure is known at once but reported in the next frame, so a caller is not called back
    // from inside MakeRequest.
    EXPECT_EQ(calls, 0);
    StepFrames(1);
    EXPECT_EQ(calls, 1);
}

} // namespace
