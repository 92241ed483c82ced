/*
 * Turns an event name and its properties into JSON, encodes that as Base64 and sends it in the
 * query of a GET request. SendEvent drives the whole path: it settles the distinct id, has Payload
 * build the text, puts the encoded result into the address and hands the request to the HTTP
 * system. Token, DistinctID and SuperProperties are static state that Payload reads as it stands,
 * so the id must be filled in before it runs.
 */
#include "game/online/Mixpanel.h"

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/crypto/Base64.h"
#include "engine/net/HttpSystem.h"
#include "engine/storage/SettingsStore.h"
#include "game/online/ServiceAddresses.h"

#include <random>
#include <set>

namespace quillory {

namespace {

// The stored id is found by this name, so renaming it makes SendEvent create a new one.
constexpr const char* DistinctIdKey = "mixpanel_distinct_id";

// The object the event requests belong to; it lives from the first send to the end of the run.
class MixpanelSender : public engine::Component {};

// The low four bits of each draw pick one digit, and the 32 digits are cut 8-4-4-4-12. All of them
// are random, so no version or variant digit is fixed.
std::string NewGuid() {
    std::random_device device;
    std::string hex;
    static constexpr char digits[] = "0123456789abcdef";
    for (int i = 0; i < 32; ++i) {
        hex += digits[device() & 0xFu];
    }
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) +
           "-" + hex.substr(20);
}

// Created on the first call and then reused; the reference is tested each time, so a sender that
// is gone gets replaced.
engine::Component* Sender() {
    static engine::Ref<MixpanelSender> sender;
    if (sender.Get() == nullptr) {
        engine::GameObject* object = engine::GameObject::Create("Mixpanel");
        engine::Object::DontDestroyOnLoad(object);
        sender = object->AddComponent<MixpanelSender>();
    }
    return sender.Get();
}

// Values keep their order of members; numbers are held as doubles already, so a float goes out
// widened.
nlohmann::ordered_json Widened(const nlohmann::json& value) {
    return nlohmann::ordered_json::parse(value.dump());
}

} // namespace

std::string Mixpanel::API_URL_FORMAT() {
    engine::Result<ServiceAddresses> addresses = ServiceAddresses::Load();
    return addresses ? addresses.value().analytics + "?data={0}" : std::string();
}

std::string Mixpanel::EncodeTo64(const std::string& text) {
    std::string ascii = text;
    for (char& c : ascii) {
        if (static_cast<unsigned char>(c) > 0x7F) {
            c = '?';
        }
    }
    return engine::Base64::Encode(std::string_view(ascii));
}

engine::Result<std::string> Mixpanel::Payload(const std::string& eventName,
                                              const std::optional<Properties>& properties) {
    nlohmann::ordered_json props = nlohmann::ordered_json::object();
    std::set<std::string> names;
    // One set of names covers the fixed, super and event properties, so an event property called
    // "token" is refused instead of overwriting the real one.
    auto add = [&](const std::string& name, nlohmann::ordered_json value) -> bool {
        if (!names.insert(name).second) {
            return false;
        }
        props[name] = std::move(value);
        return true;
    };
    add("distinct_id", DistinctID);
    add("token", Token);
    for (const auto& [name, value] : SuperProperties) {
        if (!add(name, Widened(value))) {
            return engine::Error("the property \"" + name + "\" comes twice");
        }
    }
    for (const auto& [name, value] : properties.value_or(Properties{})) {
        if (!add(name, Widened(value))) {
            return engine::Error("the property \"" + name + "\" comes twice");
        }
    }
    nlohmann::ordered_json event = nlohmann::ordered_json::object();
    event["event"] = eventName;
    event["properties"] = std::move(props);
    return event.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void Mixpanel::SendEvent(const std::string& eventName) {
    SendEvent(eventName, std::nullopt);
}

bool Mixpanel::SendEvent(const std::string& eventName, const std::optional<Properties>& properties) {
    // Checked first, so that no id is created or stored while there is no token.
    if (Token.empty()) {
        return false;
    }
    if (DistinctID.empty()) {
        engine::SettingsStore& store = engine::SettingsStore::Shared();
        if (!store.HasKey(DistinctIdKey)) {
            store.SetString(DistinctIdKey, NewGuid());
        }
        DistinctID = store.GetString(DistinctIdKey);
    }
    engine::Result<std::string> payload = Payload(eventName, properties);
    if (!payload) {
        engine::Log::Error("Mixpanel: the event {} was not sent: {}", eventName, payload.error());
        return false;
    }
    std::string address = API_URL_FORMAT();
    engine::HttpSystem* http = engine::HttpSystem::Current();
    // When the service addresses cannot be loaded the address is empty and has no "{0}", so the
    // send ends here.
    const size_t at = address.find("{0}");
    if (http == nullptr || at == std::string::npos) {
        return false;
    }
    address.replace(at, 3, EncodeTo64(payload.value()));
    // The reply is ignored: true means the request was handed over, not that it arrived.
    http->Send(Sender(), engine::HttpRequest::Get(std::move(address)), [](const engine::HttpResponse&) {});
    return true;
}

} // namespace quillory
