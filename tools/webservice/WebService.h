#pragma once

#include "tools/webservice/LeagueService.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quillory::webservice {

// Ways the service can misbehave on purpose, so the game's handling of each can be seen.
// They touch only the game's protocol paths, never the control path.
struct Faults {
    // Answer every request with this HTTP status (0: normal) and a body that still begins "OK: ".
    int status = 0;
    // Answer 200 with a body that does not begin "OK: ".
    bool notOk = false;
    // Keep the "OK: " line but break every line after it: lines of three or more fields lose their
    // last field; a key and value line gets a value that is no number, and comes twice.
    bool malformed = false;
    // Shift the Date header by this many seconds.
    int64_t dateSkewSeconds = 0;
    bool noDate = false;
    // Hold requests until this many have arrived, then answer them last one first.
    int reverseBatch = 0;
    // Never answer (until the fault is cleared or the service stops).
    bool hang = false;
};

// Reads "none", or a comma-separated list such as "status=500", "not-ok", "malformed",
// "date-skew=120", "no-date", "reverse=3", "hang"; none for a text it cannot read.
std::optional<Faults> ParseFaults(std::string_view text);

struct WebServiceOptions {
    LeagueServiceOptions league;
    // 0: any free port. The service only ever listens on 127.0.0.1.
    int port = 0;
    // Where the league operations are posted ("{base}?module=...&operation=...").
    std::string basePath = "/leaderboards/";
    Faults faults;
    // The service's clock in Unix seconds; the system clock when unset.
    std::function<int64_t()> clock;
};

// The league service behind an HTTP front on the loopback interface, answering on its own threads:
//   POST {basePath}?module=M&operation=O   the game's protocol (form body)
//   GET  /probe                            "OK", for the game-server connectivity probe
//   POST /get_data.php                     the multiplayer version numbers as JSON
//   GET  /news.json                        an empty news list
//   GET  /track/                           "1", accepting analytics events
//   POST /control  (form: faults=...)      switches the faults (ParseFaults) at run time
// Every answer carries a Date header (unless the no-date fault is on). Request bodies over 64 KiB
// are refused (413), a client silent for a second is dropped, and at most 128 requests are held
// by the faults at once (the next gets 503), so the control path always answers.
class WebService {
public:
    explicit WebService(WebServiceOptions options = {});
    ~WebService();
    WebService(const WebService&) = delete;
    WebService& operator=(const WebService&) = delete;

    // Binds and starts answering; false, with the reason in Error(), when it cannot.
    bool Start();
    void Stop();
    const std::string& Error() const;

    int Port() const;
    // "http://127.0.0.1:PORT"
    std::string Origin() const;
    // The address the game posts to: Origin() + basePath.
    std::string BaseUrl() const;

    void SetFaults(const Faults& faults);
    Faults CurrentFaults() const;

    // How many requests the hang and reverse faults hold right now.
    int HeldRequests() const;

    // How many league requests of this module and operation were answered since the start.
    int Handled(std::string_view module, std::string_view operation) const;

    // The league data, for tests to seed; lock with the service's own calls through WithLeague.
    void WithLeague(const std::function<void(LeagueService&)>& action);
    int64_t Now() const;

    // Blocks until Stop is called from another thread or a signal handler asks (for the program).
    void Wait();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace quillory::webservice
