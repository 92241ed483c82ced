// The game's league web service for local play and tests, on the loopback interface only:
//   quillory-webservice --port 8080 --db leagues.sqlite [--faults LIST] [--common-round SECONDS]
//                       [--special-round SECONDS] [--base-path /leaderboards/] [--demo-players N]
#include "tools/webservice/WebService.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Usage() {
    std::fprintf(
        stderr, "usage: quillory-webservice [--port N] [--db FILE] [--faults LIST] [--common-round SECONDS]\n"
                "                           [--special-round SECONDS] [--base-path PATH] [--demo-players N]\n"
                "  --port N        port on 127.0.0.1 (default 8080; 0 picks a free one)\n"
                "  --db FILE       SQLite database of players and boards (default: kept in memory)\n"
                "  --faults LIST   none, or e.g. status=500,not-ok,malformed,date-skew=120,no-date,\n"
                "                  reverse=3,hang; POST /control with faults=LIST changes them later\n"
                "  --demo-players N  adds N made-up players with scores on all three boards\n");
}

// Accepts a value only if the whole text is one decimal number above zero: `end == text` catches
// text with no digits, and the `*end` test catches a tail, as in "30s". On failure `out` keeps its
// old value.
bool ReadPositive(const char* text, int64_t& out) {
    char* end = nullptr;
    long long value = std::strtoll(text, &end, 10);
    if (end == text || *end != '\0' || value <= 0) {
        return false;
    }
    out = value;
    return true;
}

} // namespace

// Returns 0 for help or a normal end, 1 when the service fails to start and 2 for a bad command
// line. Options are read in order, so a repeated one overrides the earlier value.
int main(int argc, char** argv) {
    quillory::webservice::WebServiceOptions options;
    options.port = 8080;
    int64_t demoPlayers = 0;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--help" || arg == "-h") {
            Usage();
            return 0;
        }
        // Help is tested first because it is the only option without a value; any other argument
        // in last place ends here.
        if (value == nullptr) {
            Usage();
            return 2;
        }
        // Steps over the value, so from here on the option's name is `argv[i - 1]`.
        ++i;
        if (arg == "--port") {
            char* end = nullptr;
            long port = std::strtol(value, &end, 10);
            // Zero must pass here, which is why `ReadPositive` isn't used for the port.
            if (end == value || *end != '\0' || port < 0 || port > 65535) {
                std::fprintf(stderr, "quillory-webservice: bad port '%s'\n", value);
                return 2;
            }
            options.port = static_cast<int>(port);
        } else if (arg == "--db") {
            options.league.databasePath = value;
        } else if (arg == "--faults") {
            std::optional<quillory::webservice::Faults> faults = quillory::webservice::ParseFaults(value);
            if (!faults) {
                std::fprintf(stderr, "quillory-webservice: unknown faults '%s'\n", value);
                return 2;
            }
            options.faults = *faults;
        } else if (arg == "--common-round" && ReadPositive(value, options.league.commonRoundSeconds)) {
        } else if (arg == "--special-round" && ReadPositive(value, options.league.specialRoundSeconds)) {
        } else if (arg == "--demo-players" && ReadPositive(value, demoPlayers) && demoPlayers <= 10000) {
        } else if (arg == "--base-path" && value[0] == '/') {
            options.basePath = value;
        } else {
            // The empty branches above do their work in the condition, where `ReadPositive` stores
            // the number. A known option with a bad value therefore falls through to here too:
            // `--demo-players 20000` parses, fails the 10000 limit and is reported.
            std::fprintf(stderr, "quillory-webservice: bad option %s %s\n", argv[i - 1], value);
            Usage();
            return 2;
        }
    }
    quillory::webservice::WebService service(options);
    if (!service.Start()) {
        std::fprintf(stderr, "quillory-webservice: %s\n", service.Error().c_str());
        return 1;
    }
    // The limit of 10000 checked during parsing keeps the cast to int from losing anything.
    if (demoPlayers > 0) {
        service.WithLeague([&](quillory::webservice::LeagueService& league) {
            league.AddDemoPlayers(static_cast<int>(demoPlayers), service.Now());
        });
    }
    // Printed only after `Start` succeeds, as port 0 leaves the choice of port until then.
    std::printf("quillory-webservice: answering at %s\n", service.BaseUrl().c_str());
    // Output to a pipe or file is usually block-buffered, so without the flush a script waiting
    // for the address might not see it while `Wait` runs.
    std::fflush(stdout);
    service.Wait();
    return 0;
}
