/*
 * Checks the engine's HTTP system, which ties requests to owning components and delivers answers
 * while frames step. Tests send through the system, then step frames with short real pauses,
 * because the server answers on another thread. A request with a null owner is answered as usual,
 * while one whose owner is destroyed is dropped without a callback. Shutdown empties the in-flight
 * set and clears Current.
 */
#include "engine/net/HttpSystem.h"

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "tests/engine/net/TestHttpServer.h"
#include "tests/support/EngineFixture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Has no behaviour of its own; requests just need a component as their owner.
class Asker : public engine::Component {};

class HttpSystemTest : public testing_support::EngineFixture {
protected:
    HttpSystemTest() {
        local.server.Get("/fast", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("fast", "text/plain");
        });
        local.server.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            local.Hold(200);
            res.set_content("slow", "text/plain");
        });
        local.Start();
    }

    // Real time passes while frames step, so answers from the other thread can arrive.
    bool StepWhile(const std::function<bool()>& waiting) {
        // StepUntil wants the condition to stop on, so the waiting test is negated. The 2 ms sleep
        // keeps the frames from using up the limit before the server has had time to answer.
        return StepUntil(
            [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                return !waiting();
            },
            5000);
    }

    TestHttpServer local;
};

TEST_F(HttpSystemTest, AnswersArriveInTheFramesInputPhase) {
    engine::HttpSystem http(Engine());
    EXPECT_EQ(engine::HttpSystem::Current(), &http);
    auto* asker = engine::GameObject::Create("Asker")->AddComponent<Asker>();
    std::vector<std::string> answers;
    http.Send(asker, engine::HttpRequest::Get(local.Url("/fast")),
              [&](const engine::HttpResponse& r) { answers.push_back(r.text.value_or(r.error)); });
    // Send must not call back by itself, even for a quick route; the answer needs a frame.
    EXPECT_TRUE(answers.empty());
    ASSERT_TRUE(StepWhile([&] { return answers.empty(); }));
    EXPECT_EQ(answers, std::vector<std::string>{"fast"});
}

TEST_F(HttpSystemTest, ADestroyedOwnerHearsNothingWhileOthersDo) {
    engine::HttpSystem http(Engine());
    auto* doomed = engine::GameObject::Create("Doomed")->AddComponent<Asker>();
    auto* survivor = engine::GameObject::Create("Survivor")->AddComponent<Asker>();
    std::vector<std::string> heard;
    for (auto* owner : {doomed, survivor}) {
        // The name is copied into the callback because the doomed owner may be gone when an answer
        // arrives.
        std::string name = owner->gameObject->name;
        http.Send(owner, engine::HttpRequest::Get(local.Url("/slow")),
                  [&heard, name](const engine::HttpResponse&) { heard.push_back(name); });
    }
    http.Send(nullptr, engine::HttpRequest::Get(local.Url("/fast")),
              [&](const engine::HttpResponse&) { heard.push_back("nobody's"); });
    // Destroyed after sending but before the first frame, so its request is already under way.
    engine::Object::Destroy(doomed->gameObject);
    // Waits on the in-flight count and not on the list, so that a late callback for the destroyed
    // owner would still be seen.
    ASSERT_TRUE(StepWhile([&] { return http.Client().InFlight() > 0; }));
    // The order of arrival depends on timing and is not what is tested. Capital S sorts before n,
    // which gives the expected list.
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard, (std::vector<std::string>{"Survivor", "nobody's"}));
}

TEST_F(HttpSystemTest, ShutdownDropsRequestsAndStopsStepping) {
    int calls = 0;
    {
        engine::HttpSystem http(Engine());
        http.Send(nullptr, engine::HttpRequest::Get(local.Url("/slow")),
                  [&](const engine::HttpResponse&) { ++calls; });
        // Gives the request two frames to get going, so Shutdown has something to drop.
        StepFrames(2);
        http.Shutdown();
        EXPECT_FALSE(http.IsRunning());
        EXPECT_EQ(engine::HttpSystem::Current(), nullptr);
        EXPECT_EQ(http.Client().InFlight(), 0u);
    }
    // Goes on stepping after the system is destroyed: a frame hook left behind would run here.
    StepFrames(20);
    EXPECT_EQ(calls, 0);
}

} // namespace
