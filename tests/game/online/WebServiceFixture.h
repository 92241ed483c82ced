#pragma once

#include "engine/core/GameObject.h"
#include "engine/net/HttpSystem.h"
#include "engine/platform/NativePlugin.h"
#include "game/online/AndroidPlugin.h"
#include "game/online/InternetConnectionStatus.h"
#include "game/online/LoginInfo.h"
#include "game/online/MultiplayerData.h"
#include "game/online/Operations.h"
#include "game/online/WebAccount.h"
#include "tests/game/GameFixture.h"
#include "tools/webservice/WebService.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace online_tests {

// A running game's web-service component in front of the local league service, on a device whose
// native plug-in and push registration are this machine's stand-ins with a fixed device id. The
// component logs in when it starts; the fixture waits for that login and what follows it.
class WebServiceFixture : public testing_support::GameFixture {
protected:
    WebServiceFixture() {
        options.clock = [this] { return serviceNow.load(); };
        service = std::make_unique<quillory::webservice::WebService>(options);
        EXPECT_TRUE(service->Start()) << service->Error();
        using quillory::WebAccount::WebAccount;
        WebAccount::serverURL = service->BaseUrl();
        WebAccount::_serverTimeOffset = engine::TimeSpan();
        WebAccount::_isServerTimeSynced = false;
        WebAccount::ResetPushState();
        quillory::InternetConnectionStatus::ResetState();
        quillory::AndroidPlugin::ForgetNativeClass();
        native.SetDeviceId("device-a");
        previousNative = engine::NativePlugin::Install(&native);
        previousPush = engine::PushRegistration::Install(&push);
        http = std::make_unique<engine::HttpSystem>(Engine());
        data = engine::GameObject::Create("MultiplayerData")->AddComponent<quillory::MultiplayerData>();
    }
    ~WebServiceFixture() override {
        http.reset();
        engine::NativePlugin::Install(previousNative);
        engine::PushRegistration::Install(previousPush);
        quillory::WebAccount::WebAccount::serverURL.clear();
        quillory::WebAccount::WebAccount::requestTimeoutSeconds = 30.0;
        quillory::InternetConnectionStatus::ResetState();
    }

    // Makes the component, which sends the first login as it starts, and waits until nothing is
    // in flight any more.
    void StartAccount() {
        account = engine::GameObject::Create("WebAccount")->AddComponent<quillory::WebAccount::WebAccount>();
        StepFrames(1);
        ASSERT_TRUE(AwaitIdle());
    }

    // Steps frames in real time until the callbacks have come.
    bool Await(const int& calls, int wanted = 1) {
        return AwaitThat([&] { return calls >= wanted; });
    }
    bool AwaitThat(const std::function<bool()>& done) {
        return StepUntil(
            [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                return done();
            },
            5000);
    }
    // Until no request is in flight, and one more frame so the per-frame steps have run.
    bool AwaitIdle() {
        bool idle = AwaitThat([&] { return http->Client().InFlight() == 0; });
        StepFrames(2);
        return idle && AwaitThat([&] { return http->Client().InFlight() == 0; });
    }

    quillory::LoginInfo& Login() { return *account->loginInfo(); }

    std::atomic<int64_t> serviceNow{1700000000};
    quillory::webservice::WebServiceOptions options;
    std::unique_ptr<quillory::webservice::WebService> service;
    engine::DesktopNativePlugin native;
    engine::DesktopPushRegistration push;
    engine::NativePlugin* previousNative = nullptr;
    engine::PushRegistration* previousPush = nullptr;
    std::unique_ptr<engine::HttpSystem> http;
    quillory::MultiplayerData* data = nullptr;
    quillory::WebAccount::WebAccount* account = nullptr;
};

} // namespace online_tests
