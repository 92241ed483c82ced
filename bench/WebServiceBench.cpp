// Small league requests against the local web service through the engine's HTTP client, with many
// in flight at once as the league screens send them; reports requests per second.
#include "engine/net/HttpClient.h"
#include "tools/webservice/WebService.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <string>

namespace {

// Holds one running service and one logged-in player for the whole benchmark run. When Start
// fails, pairs stays empty, and RequestsInFlight uses its length to tell that there is no session.
struct LocalService {
    quillory::webservice::WebService service;
    std::string pairs;

    LocalService() {
        if (!service.Start()) {
            return;
        }
        engine::HttpClient client;
        std::string text;
        client.Send(engine::HttpRequest::Post(service.BaseUrl() + "?module=player&operation=login",
                                              "udid=bench&gamecenterid=&gamecentername=&id_platform=2"),
                    [&](const engine::HttpResponse& r) { text = r.text.value_or(""); });
        client.StepUntilIdle(10000);
        // Reads one value from a reply of "key: value" lines. The leading newline ties the match
        // to the start of a line, so "id" can't match the tail of a longer key. For "\nid: 42\n",
        // at is 0, the value starts at 0 + 2 + 3 = 5 and its length is 7 - 0 - 2 - 3 = 2. A
        // missing key gives an empty string.
        auto value = [&](const std::string& key) {
            size_t at = text.find("\n" + key + ": ");
            return at == std::string::npos
                       ? ""
                       : text.substr(at + key.size() + 3, text.find('\n', at + 1) - at - key.size() - 3);
        };
        pairs = "id_player=" + value("id") + "&session_token=" + value("session_token");
    }
};

LocalService& Service() {
    static LocalService local;
    return local;
}

void RequestsInFlight(benchmark::State& state) {
    LocalService& local = Service();
    // The fixed text of pairs alone is 25 characters, so a login that returned neither value falls
    // below 30, as does a service that never started.
    if (local.pairs.size() < 30) {
        state.SkipWithError("the local web service did not start or log in");
        return;
    }
    const int inFlight = static_cast<int>(state.range(0));
    engine::HttpClient client;
    engine::HttpRequest request = engine::HttpRequest::Post(
        local.service.BaseUrl() + "?module=CommonLeaderboard&operation=get_total_players", local.pairs);
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    int64_t good = 0;
    for (auto _ : state) {
        for (int i = 0; i < inFlight; ++i) {
            client.Send(request, [&](const engine::HttpResponse& r) { good += r.status == 200 ? 1 : 0; });
        }
        // As a frame loop would: step, and let the network wake the thread.
        while (client.InFlight() > 0) {
            client.Step();
            client.Wait(1);
        }
    }
    state.SetItemsProcessed(state.iterations() * inFlight);
    if (good != state.iterations() * inFlight) {
        state.SkipWithError("some requests failed");
    }
}
BENCHMARK(RequestsInFlight)->Arg(1)->Arg(8)->Arg(32)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
