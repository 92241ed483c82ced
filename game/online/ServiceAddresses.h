#pragma once

#include "engine/core/Result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// The base address of every outside service the game talks to, from assets/config/online.json, so
// that no host is baked into code and tests and local play can point everything at this machine.
// Every address is https; plain http is accepted only for a loopback host (127.0.0.1, localhost, ::1).
struct ServiceAddresses {
    // The league web service's base; requests append "?module=...&operation=...".
    std::string webService;
    // Public sites whose answer shows the internet is there.
    std::vector<std::string> connectivityProbes;
    // The game server's own test addresses, which answer "OK".
    std::vector<std::string> gameServerProbes;
    std::string dataServer;
    std::string news;
    std::string analytics;

    static std::filesystem::path DefaultPath();
    // The file $QUILLORY_ONLINE_CONFIG names, else the default one; then, when an origin override
    // is set (SetOriginOverride, else $QUILLORY_SERVICE_ORIGIN), every service moved to it.
    static engine::Result<ServiceAddresses> Load();
    static engine::Result<ServiceAddresses> LoadFile(const std::filesystem::path& file);
    static engine::Result<ServiceAddresses> Parse(std::string_view json, std::string_view origin);

    // Every service at one origin ("http://127.0.0.1:8080"), at the paths the local web service
    // answers: /leaderboards/, /probe, /get_data.php, /news.json, /track/.
    static engine::Result<ServiceAddresses> AtOrigin(std::string_view origin);

    // The command line's choice; it wins over the environment. None clears it.
    static void SetOriginOverride(std::optional<std::string> origin);
    static std::optional<std::string> OriginOverride();
};

} // namespace quillory
