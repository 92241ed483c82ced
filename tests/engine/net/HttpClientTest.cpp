/*
 * Runs the HTTP client against a real server on the loopback address, covering answers, transport
 * failures, decoding, ordering and cancelling. The fixture adds its routes, starts the server on
 * its own thread and then lets each test send requests. Send only queues a callback; the test
 * thread must step the client before an answer can reach it. Most single requests go through
 * Fetch, which steps until nothing is in flight and checks for exactly one callback. Slow routes
 * wait in the server's Hold, which ends early when the server is destroyed.
 */
#include "engine/net/HttpClient.h"

#include "tests/engine/net/TestHttpServer.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using engine::HttpClient;
using engine::HttpRequest;
using engine::HttpResponse;

namespace {

// The upper limit given to StepUntilIdle, and also the milliseconds for which /hang holds its
// answer. A passing test should come nowhere near it.
constexpr int Patience = 10000;

class HttpClientTest : public ::testing::Test {
protected:
    // Routes go in before Start, because the server's thread begins listening there.
    HttpClientTest() {
        local.server.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Date", "Sun, 06 Nov 1994 08:49:37 GMT");
            res.set_header("X-Quillory-Test", "yes");
            res.set_content("hello there", "text/plain");
        });
        // Answers with what arrived, one line per header, then the body.
        local.server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            std::string text;
            for (const auto& [name, value] : req.headers) {
                text += name + "=" + value + "\n";
            }
            text += "body=" + req.body;
            res.set_content(text, "text/plain");
        });
        // The captured digits become the status, so /status/503 answers 503. One route thus serves
        // the whole table of statuses.
        local.server.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.matches[1]);
            res.set_content("status body", "text/plain");
        });
        // Half a second is long enough for /fast to overtake it, which the ordering test depends
        // on.
        local.server.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            local.Hold(500);
            res.set_content("slow", "text/plain");
        });
        local.server.Get("/fast", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("fast", "text/plain");
        });
        // The client has to give up first. At teardown the server's destructor releases the hold,
        // so joining its thread does not take the full ten seconds.
        local.server.Get("/hang", [this](const httplib::Request&, httplib::Response& res) {
            local.Hold(Patience);
            res.set_content("too late", "text/plain");
        });
        // The bytes E9 and E8 are single Latin-1 letters and not valid UTF-8 here, so the body
        // reads correctly only if the charset is honoured.
        local.server.Get("/latin1", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("caf\xE9 cr\xE8me", "text/plain; charset=ISO-8859-1");
        });
        local.server.Get("/koi8", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("\xF0\xD2\xC9", "text/plain; charset=KOI8-R");
        });
        local.Start();
    }

    // Sends and steps until the one answer arrives; counts the callbacks.
    HttpResponse Fetch(HttpRequest request) {
        std::optional<HttpResponse> answer;
        int calls = 0;
        // The callback writes to locals by reference, so the request has to finish before Fetch
        // returns.
        client.Send(std::move(request), [&](const HttpResponse& r) {
            answer = r;
            ++calls;
        });
        EXPECT_TRUE(client.StepUntilIdle(Patience));
        EXPECT_EQ(calls, 1);
        // If nothing arrived, the count check has already failed; the empty response lets the test
        // go on without reading an unset optional.
        return answer.value_or(HttpResponse{});
    }

    // Declared before the client so that it is destroyed after it: members go in reverse order,
    // and the client drops its requests while the server still runs.
    TestHttpServer local;
    HttpClient client;
};

TEST_F(HttpClientTest, GetGivesStatusReasonHeadersByAnyCaseAndBody) {
    HttpResponse r = Fetch(HttpRequest::Get(local.Url("/hello")));
    EXPECT_FALSE(r.TransportFailed()) << r.error;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.reason, "OK");
    EXPECT_EQ(r.text, "hello there");
    EXPECT_EQ(r.Header("DATE"), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(r.Header("date"), r.Header("Date"));
    EXPECT_EQ(r.Header("x-QUILLORY-test"), "yes");
    // A missing header is nullopt, which keeps it apart from a header sent with an empty value.
    EXPECT_EQ(r.Header("X-Missing"), std::nullopt);
}

TEST_F(HttpClientTest, PostSendsExactlyTheGivenHeadersAndAFixedLength) {
    // Longer than curl's threshold for asking 100-continue, which must not be asked.
    std::string body = "name=Ann+%26+Lee&" + std::string(2000, 'x');
    HttpRequest request = HttpRequest::Post(local.Url("/echo"), body);
    request.headers = {{"User-Agent", "Tarvelin/1.0 Quillory/0.1"},
                       {"Content-Type", "application/x-www-form-urlencoded"}};
    HttpResponse r = Fetch(request);
    ASSERT_EQ(r.status, 200) << r.error;
    const std::string& text = r.text.value();
    EXPECT_NE(text.find("User-Agent=Tarvelin/1.0 Quillory/0.1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Content-Type=application/x-www-form-urlencoded\n"), std::string::npos) << text;
    // The body is 17 characters plus 2000, so the echoed line must read Content-Length=2017. A
    // chunked upload would show Transfer-Encoding instead, which the next check rules out.
    EXPECT_NE(text.find("Content-Length=" + std::to_string(body.size()) + "\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Transfer-Encoding"), std::string::npos) << text;
    EXPECT_EQ(text.find("Expect"), std::string::npos) << text;
    // The echo puts the body last, so everything after the five characters of "body=" must match
    // what was sent, with its plus signs and %26 untouched.
    EXPECT_EQ(text.substr(text.find("body=") + 5), body);
}

TEST_F(HttpClientTest, ErrorStatusesAreAnswersWithTheirReasonPhrase) {
    struct Case {
        int status;
        std::string line;
    };
    // TransportFailed is about whether an answer came, not about its status: a 500 is still an
    // answer, with an empty-handed connection being the other case.
    for (const Case& c : std::vector<Case>{{404, "404 Not Found"},
                                           {500, "500 Internal Server Error"},
                                           {503, "503 Service Unavailable"},
                                           {204, "204 No Content"}}) {
        HttpResponse r = Fetch(HttpRequest::Get(local.Url("/status/" + std::to_string(c.status))));
        EXPECT_FALSE(r.TransportFailed()) << c.status << ": " << r.error;
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.StatusLine(), c.line);
    }
}

TEST_F(HttpClientTest, AnswersArriveInTheOrderTheyFinishNotTheOrderSent) {
    std::vector<std::string> order;
    // Falls back to the error text, so a failed request shows its cause in the compared list.
    auto record = [&](const HttpResponse& r) { order.push_back(r.text.value_or(r.error)); };
    client.Send(HttpRequest::Get(local.Url("/slow")), record);
    client.Send(HttpRequest::Get(local.Url("/fast")), record);
    // Both count as in flight straight after Send, before the first step.
    EXPECT_EQ(client.InFlight(), 2u);
    ASSERT_TRUE(client.StepUntilIdle(Patience));
    EXPECT_EQ(order, (std::vector<std::string>{"fast", "slow"}));
}

TEST_F(HttpClientTest, AnAnswerThatNeverComesEndsAsATimeOutTransportError) {
    HttpRequest request = HttpRequest::Get(local.Url("/hang"));
    // A fifth of a second against a ten-second hold, so the request's own limit is what ends it,
    // well before StepUntilIdle runs out.
    request.timeoutSeconds = 0.2;
    HttpResponse r = Fetch(request);
    EXPECT_TRUE(r.TransportFailed());
    EXPECT_NE(r.error.find("timed out"), std::string::npos) << r.error;
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text, std::nullopt);
}

TEST_F(HttpClientTest, ARefusedConnectionIsATransportError) {
    HttpResponse r =
        Fetch(HttpRequest::Get("http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/"));
    EXPECT_TRUE(r.TransportFailed());
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.headers.empty());
    EXPECT_EQ(r.text, std::nullopt);
}

TEST_F(HttpClientTest, AddressesTheClientCannotUseFailThroughTheCallback) {
    // Unusable addresses are reported like other failures, through one callback, so callers need
    // no second error path. Fetch checks that the callback came once for each.
    for (std::string url : {"not an address", "ftp://127.0.0.1/file", "file:///etc/passwd", ""}) {
        HttpResponse r = Fetch(HttpRequest::Get(url));
        EXPECT_TRUE(r.TransportFailed()) << url;
    }
}

TEST_F(HttpClientTest, TlsToAServerThatSpeaksPlainHttpFailsTheHandshake) {
    HttpRequest request = HttpRequest::Get("https://127.0.0.1:" + std::to_string(local.port) + "/hello");
    // Bounds the wait in case neither side ends the failed handshake by itself.
    request.timeoutSeconds = 5.0;
    HttpResponse r = Fetch(request);
    EXPECT_TRUE(r.TransportFailed());
    EXPECT_EQ(r.text, std::nullopt);
}

TEST_F(HttpClientTest, BodiesAreDecodedByTheirCharset) {
    EXPECT_EQ(Fetch(HttpRequest::Get(local.Url("/latin1"))).text, "caf\u00E9 cr\u00E8me");
    HttpResponse unknown = Fetch(HttpRequest::Get(local.Url("/koi8")));
    EXPECT_FALSE(unknown.TransportFailed());
    // A charset the client does not decode is no transport failure: text is nullopt, while bytes
    // keeps the body exactly as it came.
    EXPECT_EQ(unknown.text, std::nullopt);
    EXPECT_EQ(unknown.bytes, "\xF0\xD2\xC9");
}

TEST_F(HttpClientTest, CancelledRequestsNeverCallBack) {
    int calls = 0;
    bool ownerAlive = true;
    // Two ways to silence a request are tried side by side: this one is cancelled by its id, the
    // next by a check that reports whether its owner is still alive.
    uint64_t byId = client.Send(HttpRequest::Get(local.Url("/fast")), [&](const HttpResponse&) { ++calls; });
    client.Send(
        HttpRequest::Get(local.Url("/slow")), [&](const HttpResponse&) { ++calls; },
        [&] { return ownerAlive; });
    EXPECT_TRUE(client.Cancel(byId));
    // The id is spent after the first Cancel, so a second one returns false and does no harm.
    EXPECT_FALSE(client.Cancel(byId));
    client.Step();
    // The owner goes away while its answer is on the way.
    ownerAlive = false;
    // The orphaned request must still leave the in-flight set, or this would run to its limit.
    EXPECT_TRUE(client.StepUntilIdle(Patience));
    EXPECT_EQ(calls, 0);
}

TEST_F(HttpClientTest, CallbacksMaySendAndCancelRequests) {
    std::vector<std::string> seen;
    // Captured by reference because the id is not known yet. The first callback reads it while
    // stepping, after the second Send has filled it in.
    uint64_t victim = 0;
    client.Send(HttpRequest::Get(local.Url("/fast")), [&](const HttpResponse& r) {
        seen.push_back(r.text.value_or("?"));
        client.Cancel(victim);
        // Changes the set of requests from inside a callback. The same StepUntilIdle must also
        // wait for this new one, since its answer is expected below.
        client.Send(HttpRequest::Get(local.Url("/hello")),
                    [&](const HttpResponse& next) { seen.push_back(next.text.value_or("?")); });
    });
    victim = client.Send(HttpRequest::Get(local.Url("/slow")),
                         [&](const HttpResponse&) { seen.push_back("victim"); });
    ASSERT_TRUE(client.StepUntilIdle(Patience));
    EXPECT_EQ(seen, (std::vector<std::string>{"fast", "hello there"}));
}

TEST_F(HttpClientTest, DestroyingTheClientDropsEverythingInFlight) {
    int calls = 0;
    {
        // The inner scope destroys the client while /hang is still held. The counter lives outside
        // it, so a callback made during destruction would be counted.
        HttpClient doomed;
        doomed.Send(HttpRequest::Get(local.Url("/hang")), [&](const HttpResponse&) { ++calls; });
        doomed.Step();
    }
    EXPECT_EQ(calls, 0);
}

} // namespace
