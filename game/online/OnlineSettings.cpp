#include "game/online/OnlineSettings.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/net/HttpSystem.h"
#include "game/online/ServiceAddresses.h"

#include <charconv>
#include <nlohmann/json.hpp>

namespace quillory {

ENGINE_COMPONENT(OnlineSettings);

void OnlineSettings::Describe(engine::FieldList<OnlineSettings>& f) {
    f.Field("mpVersionIOS", &OnlineSettings::mpVersionIOS)
        .Field("mpVersionAndroid", &OnlineSettings::mpVersionAndroid);
}

std::string OnlineSettings::GET_DATA_SERVER_HOSTNAME() {
    engine::Result<ServiceAddresses> addresses = ServiceAddresses::Load();
    return addresses ? addresses.value().dataServer : std::string();
}

void OnlineSettings::Start() {
    InternetConnectionStatus::RegisterListener(this);
}

void OnlineSettings::getOnlineSettings() {
    engine::HttpSystem* http = engine::HttpSystem::Current();
    const std::string address = GET_DATA_SERVER_HOSTNAME();
    if (http == nullptr || address.empty()) {
        engine::Log::Warning("OnlineSettings: no data server to ask");
        return;
    }
    engine::HttpRequest request = engine::HttpRequest::Post(address, "true=1");
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    gettingData = true;
    http->Send(this, std::move(request), [this](const engine::HttpResponse& answer) {
        if (!answer.TransportFailed() && answer.text) {
            ReadAnswer(*answer.text);
        }
        gettingData = false;
    });
}

void OnlineSettings::ReadAnswer(const std::string& body) {
    nlohmann::json root = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (!root.is_object()) {
        return;
    }
    // Each value is read through its text, so "6" and 6 both count and anything else reads 0.
    auto read = [&](const char* key, int& field) {
        auto it = root.find(key);
        if (it == root.end()) {
            return;
        }
        const std::string text = it->is_string() ? it->get<std::string>() : it->dump();
        int value = 0;
        auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        field = (ec == std::errc() && ptr == text.data() + text.size() && !text.empty()) ? value : 0;
    };
    read("multiplayerVersionIOS", mpVersionIOS);
    read("multiplayerVersionAndroid", mpVersionAndroid);
}

} // namespace quillory
