/*
 * Builds the set of service addresses from a JSON file or from a single origin, and accepts one
 * only if it parses as http or https and passes the private-channel check. Load reads the file
 * first; when an origin override exists, it drops those values and derives the set from the origin
 * instead. Failures travel back as error results, so a caller gets a checked set or none. The
 * override sits in a process-wide slot and affects only the loads that come after it is set.
 */
#include "game/online/ServiceAddresses.h"

#include "engine/core/Files.h"
#include "engine/core/Paths.h"
#include "engine/net/Url.h"

#include <cstdlib>
#include <nlohmann/json.hpp>

namespace quillory {

namespace {

// The slot is made on first use, so it is ready even when another file's static initialiser asks
// for it. Returning a reference lets the setter and the reader share it.
std::optional<std::string>& OriginChoice() {
    static std::optional<std::string> origin;
    return origin;
}

// A variable that is set but empty counts as unset, so callers fall back to their default.
std::optional<std::string> Environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::string(value);
}

engine::Result<void> CheckAddress(std::string_view address, std::string_view origin, std::string_view key) {
    if (!engine::ParseHttpUrl(address)) {
        return engine::Error(std::string(origin) + ": \"" + std::string(key) +
                             "\" is not an http or https address");
    }
    if (!engine::IsPrivateChannel(address)) {
        return engine::Error(std::string(origin) + ": \"" + std::string(key) +
                             "\" must use https (plain http only to this machine): " + std::string(address));
    }
    return engine::Ok();
}

} // namespace

std::filesystem::path ServiceAddresses::DefaultPath() {
    return engine::Paths::AssetsDir() / "config" / "online.json";
}

engine::Result<ServiceAddresses> ServiceAddresses::Load() {
    std::optional<std::string> file = Environment("QUILLORY_ONLINE_CONFIG");
    // The file has to load even when an override will replace its contents: a missing or malformed
    // file ends Load before the override is looked at.
    engine::Result<ServiceAddresses> loaded = LoadFile(file ? std::filesystem::path(*file) : DefaultPath());
    if (!loaded) {
        return loaded;
    }
    if (std::optional<std::string> origin = OriginOverride()) {
        return AtOrigin(*origin);
    }
    return loaded;
}

engine::Result<ServiceAddresses> ServiceAddresses::LoadFile(const std::filesystem::path& file) {
    engine::Result<std::string> text = engine::ReadFile(file);
    if (!text) {
        return engine::Error("cannot read the service addresses: " + text.error());
    }
    return Parse(text.value(), file.string());
}

engine::Result<ServiceAddresses> ServiceAddresses::Parse(std::string_view json, std::string_view origin) {
    engine::Result<nlohmann::json> parsed = engine::ParseJson(json, origin);
    if (!parsed) {
        return engine::Error(parsed.error());
    }
    const nlohmann::json& root = parsed.value();
    if (!root.is_object()) {
        return engine::Error(std::string(origin) + " must hold an object");
    }
    ServiceAddresses addresses;
    struct Single {
        const char* key;
        std::string* target;
    };
    // Each row ties a JSON key to the member it fills. The rows are tried in this order and the
    // first bad one ends the parse, so an error names one key at a time.
    for (const Single& field :
         {Single{"webService", &addresses.webService}, Single{"dataServer", &addresses.dataServer},
          Single{"news", &addresses.news}, Single{"analytics", &addresses.analytics}}) {
        auto it = root.find(field.key);
        if (it == root.end() || !it->is_string()) {
            return engine::Error(std::string(origin) + " needs a text \"" + field.key + "\"");
        }
        *field.target = it->get<std::string>();
        if (auto checked = CheckAddress(*field.target, origin, field.key); !checked) {
            return engine::Error(checked.error());
        }
    }
    struct List {
        const char* key;
        std::vector<std::string>* target;
    };
    for (const List& field : {List{"connectivityProbes", &addresses.connectivityProbes},
                              List{"gameServerProbes", &addresses.gameServerProbes}}) {
        auto it = root.find(field.key);
        if (it == root.end() || !it->is_array()) {
            return engine::Error(std::string(origin) + " needs a list \"" + field.key + "\"");
        }
        // An empty list is accepted. The index goes into the key, so a bad second probe is
        // reported as "connectivityProbes[1]".
        for (size_t i = 0; i < it->size(); ++i) {
            std::string key = std::string(field.key) + "[" + std::to_string(i) + "]";
            if (!(*it)[i].is_string()) {
                return engine::Error(std::string(origin) + ": \"" + key + "\" is not a text");
            }
            // Storing before checking is harmless, since a failed check returns an error and the
            // half-filled local set is discarded.
            field.target->push_back((*it)[i].get<std::string>());
            if (auto checked = CheckAddress(field.target->back(), origin, key); !checked) {
                return engine::Error(checked.error());
            }
        }
    }
    return addresses;
}

engine::Result<ServiceAddresses> ServiceAddresses::AtOrigin(std::string_view origin) {
    std::string base(origin);
    // Trailing slashes go because the paths below start with their own: an origin ending in
    // "8080//" becomes "8080", and webService then ends in "8080/leaderboards/".
    while (!base.empty() && base.back() == '/') {
        base.pop_back();
    }
    std::optional<engine::UrlParts> parts = engine::ParseHttpUrl(base);
    if (!parts || !engine::IsPrivateChannel(base)) {
        return engine::Error("the service origin \"" + std::string(origin) +
                             "\" must be an https address, or plain http to this machine");
    }
    ServiceAddresses addresses;
    // The closing slash matters, since requests append their query straight to this base.
    addresses.webService = base + "/leaderboards/";
    addresses.connectivityProbes = {base + "/probe"};
    // A single origin has no separate game server, so this list stays empty and users of it must
    // cope with no probes.
    addresses.gameServerProbes = {};
    addresses.dataServer = base + "/get_data.php";
    addresses.news = base + "/news.json";
    addresses.analytics = base + "/track/";
    return addresses;
}

void ServiceAddresses::SetOriginOverride(std::optional<std::string> origin) {
    OriginChoice() = std::move(origin);
}

// The environment is read anew on each call without an explicit choice, so clearing the choice
// brings the variable back into effect.
std::optional<std::string> ServiceAddresses::OriginOverride() {
    if (OriginChoice()) {
        return OriginChoice();
    }
    return Environment("QUILLORY_SERVICE_ORIGIN");
}

} // namespace quillory
