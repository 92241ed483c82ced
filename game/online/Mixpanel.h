#pragma once

#include "engine/core/Result.h"

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillory {

// Sends analytics events to the tracking service, one GET each with the event as Base64 JSON in
// the query. Nothing is sent while Token is empty, and nothing in the game sets it.
class Mixpanel {
public:
    using Properties = std::vector<std::pair<std::string, nlohmann::json>>;

    static inline std::string Token;
    static inline std::string DistinctID;
    static inline std::map<std::string, nlohmann::json> SuperProperties;

    // The tracking address with "{0}" where the encoded event goes (the service addresses'
    // "analytics" and "?data={0}").
    static std::string API_URL_FORMAT();

    static void SendEvent(const std::string& eventName);
    // False when nothing was sent: no token, or a property name that comes twice.
    static bool SendEvent(const std::string& eventName, const std::optional<Properties>& properties);
    // Base64 of the text with every character outside 7-bit ASCII written as "?".
    static std::string EncodeTo64(const std::string& text);
    // The event as it is sent, before encoding; an error names a property that comes twice.
    static engine::Result<std::string> Payload(const std::string& eventName,
                                               const std::optional<Properties>& properties);
};

} // namespace quillory
