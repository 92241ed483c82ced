/*
 * Runs the web service inside the test process and wraps the calls tests make to it. Construction
 * installs the test's clock and starts the service; Login then gives a Session, whose Pairs lead
 * the body of later calls. Request only builds a post, Post also sends it and steps the client
 * until the answer is in, and Text reduces that answer to its body.
 */
#pragma once

#include "engine/net/HttpClient.h"
#include "tools/webservice/WebService.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

// The league service in this process on a free loopback port, a clock the test moves, and the
// engine's HTTP client to talk to it as the game would.
class ServiceFixture : public ::testing::Test {
protected:
    static constexpr int64_t Start = 1700000000; // 2023-11-14 22:13:20 UTC

    explicit ServiceFixture(quillory::webservice::WebServiceOptions options = {}) {
        options.clock = [this] { return now.load(); };
        service = std::make_unique<quillory::webservice::WebService>(std::move(options));
        EXPECT_TRUE(service->Start()) << service->Error();
    }

    // A form post of the game's shape; waits for the answer.
    engine::HttpResponse Post(const std::string& module, const std::string& operation,
                              const std::string& body, double timeoutSeconds = 10.0) {
        // The callback writes to this local through a reference, so the request has to be over
        // before the function returns.
        engine::HttpResponse answer;
        client.Send(Request(module, operation, body, timeoutSeconds),
                    [&](const engine::HttpResponse& r) { answer = r; });
        EXPECT_TRUE(client.StepUntilIdle(20000));
        return answer;
    }

    engine::HttpRequest Request(const std::string& module, const std::string& operation,
                                const std::string& body, double timeoutSeconds = 10.0) const {
        // Nothing is escaped here: body must already be form-encoded, as in nickname=Ann+%26+Lee.
        engine::HttpRequest request = engine::HttpRequest::Post(
            service->BaseUrl() + "?module=" + module + "&operation=" + operation, body);
        request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
        request.timeoutSeconds = timeoutSeconds;
        return request;
    }

    std::string Text(const std::string& module, const std::string& operation, const std::string& body) {
        return Post(module, operation, body).text.value_or("<no text>");
    }

    struct Session {
        int id = 0;
        std::string token;
        std::string nickname;
        // The pairs every operation after the login carries.
        std::string Pairs() const { return "id_player=" + std::to_string(id) + "&session_token=" + token; }
    };

    // Logs a device in and reads the answer's key lines.
    Session Login(const std::string& udid) {
        std::string text =
            Text("player", "login", "udid=" + udid + "&gamecenterid=&gamecentername=&id_platform=2");
        Session session;
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            // On a last line without a newline, end is npos; substr then stops at the end of the
            // text, and the next statement ends the loop.
            std::string line = text.substr(at, end - at);
            at = end == std::string::npos ? text.size() : end + 1;
            auto value = [&](const std::string& key) -> std::optional<std::string> {
                // The key must stand at the line's start with a colon and a space after it. For
                // the key id, the line "id: 7" gives 7, while "id_setting: 7" gives nothing.
                return line.rfind(key + ": ", 0) == 0 ? std::optional(line.substr(key.size() + 2))
                                                      : std::nullopt;
            };
            if (auto id = value("id")) {
                session.id = std::stoi(*id);
            } else if (auto token = value("session_token")) {
                session.token = *token;
            } else if (auto nickname = value("nickname")) {
                session.nickname = *nickname;
            }
        }
        EXPECT_NE(session.id, 0) << text;
        return session;
    }

    // Atomic because the service may read the clock from its own threads while a test moves it.
    // Declared before service and so destroyed after it, which keeps the clock valid while the
    // service shuts down.
    std::atomic<int64_t> now{Start};
    std::unique_ptr<quillory::webservice::WebService> service;
    engine::HttpClient client;
};
