#include "tools/webservice/WebService.h"

#include "engine/net/Url.h"
#include "tools/webservice/GrowingThreadPool.h"

#include <chrono>
#include <condition_variable>
#include <httplib.h>
#include <map>
#include <mutex>
#include <sys/socket.h>
#include <thread>
#include <vector>

namespace quillory::webservice {

namespace {

// At most this many requests wait behind the hang and reverse faults at once; the next is refused
// with 503, so held requests can never take every worker.
constexpr int MaxHeldRequests = 128;
// Workers: enough for every held request, the control path and the game's own requests beside them.
constexpr size_t InitialWorkers = 8;
constexpr size_t MaxWorkers = 512;
// The game's requests are small forms; anything larger is refused before it is read.
constexpr size_t MaxBodyBytes = 64 * 1024;
// A client that sends nothing for this long (between header lines, say) is dropped, so slow
// clients cannot keep workers for ever.
constexpr int ReadTimeoutSeconds = 1;

std::vector<std::string> SplitFields(std::string_view line) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        size_t at = line.find(": ", start);
        if (at == std::string_view::npos) {
            fields.emplace_back(line.substr(start));
            return fields;
        }
        fields.emplace_back(line.substr(start, at - start));
        start = at + 2;
    }
}

std::string Join(const std::vector<std::string>& fields) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        line += (i == 0 ? "" : ": ") + fields[i];
    }
    return line;
}

// The broken form of a good answer (see Faults::malformed).
std::string Malform(const std::string& answer) {
    std::string out;
    size_t start = 0;
    bool first = true;
    while (start < answer.size()) {
        size_t end = answer.find('\n', start);
        std::string line = answer.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? answer.size() : end + 1;
        if (first || line.empty()) {
            out += line + "\n";
            first = false;
            continue;
        }
        std::vector<std::string> fields = SplitFields(line);
        if (fields.size() >= 3) {
            fields.pop_back();
            out += Join(fields) + "\n";
        } else if (fields.size() == 2) {
            std::string broken = fields[0] + ": not-a-number\n";
            out += broken + broken;
        } else {
            out += line + "\n";
        }
    }
    return out;
}

} // namespace

std::optional<Faults> ParseFaults(std::string_view text) {
    Faults faults;
    if (text.empty() || text == "none") {
        return faults;
    }
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        std::string item(
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        std::string name = item.substr(0, item.find('='));
        std::string value = item.find('=') == std::string::npos ? "" : item.substr(item.find('=') + 1);
        auto number = [&](int64_t& target) {
            try {
                size_t used = 0;
                target = std::stoll(value, &used);
                return used == value.size();
            } catch (const std::exception&) {
                return false;
            }
        };
        int64_t n = 0;
        if (name == "status" && number(n) && n >= 100 && n <= 599) {
            faults.status = static_cast<int>(n);
        } else if (name == "not-ok" && value.empty()) {
            faults.notOk = true;
        } else if (name == "malformed" && value.empty()) {
            faults.malformed = true;
        } else if (name == "date-skew" && number(n)) {
            faults.dateSkewSeconds = n;
        } else if (name == "no-date" && value.empty()) {
            faults.noDate = true;
        } else if (name == "reverse" && number(n) && n >= 2 && n <= 16) {
            faults.reverseBatch = static_cast<int>(n);
        } else if (name == "hang" && value.empty()) {
            faults.hang = true;
        } else {
            return std::nullopt;
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return faults;
}

struct WebService::Impl {
    WebServiceOptions options;
    LeagueService league;
    httplib::Server server;
    std::thread thread;
    int port = 0;
    socket_t listenSocket = -1;
    std::string error;

    mutable std::mutex leagueMutex;
    std::map<std::string, int> handled;

    // Faults and the requests they hold back.
    mutable std::mutex faultMutex;
    std::condition_variable faultChanged;
    Faults faults;
    bool stopping = false;
    // The reverse fault: requests of the current batch wait for their turn, highest ticket first.
    uint64_t batch = 0;
    int arrived = 0;
    int turn = -1;
    int held = 0;
    std::chrono::steady_clock::time_point lastRelease;

    explicit Impl(WebServiceOptions opts) : options(std::move(opts)), league(options.league) {
        faults = options.faults;
    }

    int64_t Now() const {
        if (options.clock) {
            return options.clock();
        }
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }

    void StampDate(httplib::Response& res, const Faults& active) {
        if (active.noDate || res.has_header("Date")) {
            return;
        }
        res.set_header("Date", engine::FormatHttpDate(Now() + active.dateSkewSeconds));
    }

    Faults Snapshot() {
        std::lock_guard lock(faultMutex);
        return faults;
    }

    // Holds the request as the hang and reverse faults ask; returns the faults to answer with.
    // When MaxHeldRequests already wait, the request is not held but answered as unavailable.
    Faults Hold() {
        std::unique_lock lock(faultMutex);
        if (!stopping && (faults.hang || faults.reverseBatch >= 2) && held >= MaxHeldRequests) {
            Faults refused = faults;
            refused.status = 503;
            refused.notOk = true;
            return refused;
        }
        ++held;
        struct Release {
            int& count;
            ~Release() { --count; }
        } release{held};
        faultChanged.wait(lock, [&] { return stopping || !faults.hang; });
        if (stopping || faults.reverseBatch < 2) {
            return faults;
        }
        uint64_t myBatch = batch;
        int ticket = arrived++;
        int size = faults.reverseBatch;
        if (arrived == size) {
            // The batch is complete: later requests start the next one.
            ++batch;
            arrived = 0;
            turn = size - 1;
            faultChanged.notify_all();
        }
        faultChanged.wait(lock, [&] { return stopping || (batch != myBatch && turn == ticket); });
        // A gap between answers, so each reaches the client before the next is written.
        lock.unlock();
        std::this_thread::sleep_until(lastRelease + std::chrono::milliseconds(60));
        lock.lock();
        lastRelease = std::chrono::steady_clock::now();
        turn = ticket - 1;
        faultChanged.notify_all();
        return faults;
    }

    void Answer(const httplib::Request& req, httplib::Response& res) {
        Faults active = Hold();
        std::string module = req.get_param_value("module");
        std::string operation = req.get_param_value("operation");
        std::string answer;
        {
            std::lock_guard lock(leagueMutex);
            answer = league.Handle(module, operation, FormData::Parse(req.body), Now());
            ++handled[module + "." + operation];
        }
        if (active.malformed && answer.rfind("OK: ", 0) == 0) {
            answer = Malform(answer);
        }
        if (active.notOk) {
            answer = "Service temporarily unavailable";
        }
        if (active.status != 0) {
            res.status = active.status;
        }
        res.set_content(answer, "text/plain; charset=utf-8");
        StampDate(res, active);
    }

    void Routes() {
        server.Post(options.basePath,
                    [this](const httplib::Request& req, httplib::Response& res) { Answer(req, res); });
        server.Get("/probe", [this](const httplib::Request&, httplib::Response& res) {
            Faults active = Hold();
            res.status = active.status != 0 ? active.status : 200;
            res.set_content(active.notOk ? "down" : "OK", "text/plain");
            StampDate(res, active);
        });
        server.Post("/get_data.php", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"multiplayerVersionIOS":1,"multiplayerVersionAndroid":1})",
                            "application/json");
            StampDate(res, Snapshot());
        });
        server.Get("/news.json", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content("[]", "application/json");
            StampDate(res, Snapshot());
        });
        server.Get("/track/", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content("1", "text/plain");
            StampDate(res, Snapshot());
        });
        server.Post("/control", [this](const httplib::Request& req, httplib::Response& res) {
            std::optional<Faults> parsed =
                ParseFaults(FormData::Parse(req.body).Get("faults").value_or("none"));
            if (!parsed) {
                res.status = 400;
                res.set_content("unknown fault\n", "text/plain");
            } else {
                SetFaults(*parsed);
                res.set_content("OK: faults set\n", "text/plain");
            }
            res.set_header("Date", engine::FormatHttpDate(Now()));
        });
        server.set_error_handler(
            [this](const httplib::Request&, httplib::Response& res) { StampDate(res, Snapshot()); });
    }

    void SetFaults(const Faults& next) {
        {
            std::lock_guard lock(faultMutex);
            faults = next;
            // Requests held by a reverse batch that can no longer fill are let go.
            if (next.reverseBatch < 2 && arrived > 0) {
                ++batch;
                turn = arrived - 1;
                arrived = 0;
            }
        }
        faultChanged.notify_all();
    }
};

WebService::WebService(WebServiceOptions options) : impl(std::make_unique<Impl>(std::move(options))) {}

WebService::~WebService() {
    Stop();
}

bool WebService::Start() {
    if (!impl->league.IsOpen()) {
        impl->error = impl->league.Error();
        return false;
    }
    impl->Routes();
    // Each in-flight request holds a worker (held ones too): the pool grows as they arrive.
    impl->server.new_task_queue = [] { return new GrowingThreadPool(InitialWorkers, MaxWorkers); };
    impl->server.set_payload_max_length(MaxBodyBytes);
    impl->server.set_read_timeout(ReadTimeoutSeconds, 0);
    impl->server.set_keep_alive_max_count(1000);
    // Stopping waits for every idle kept-alive connection to time out; a second, not the library's five.
    impl->server.set_keep_alive_timeout(1);
    impl->server.set_socket_options([this](socket_t sock) {
        httplib::default_socket_options(sock);
        impl->listenSocket = sock;
    });
    // Headers and body go out as separate writes; without this each answer waits on a delayed ACK.
    impl->server.set_tcp_nodelay(true);
    if (impl->options.port == 0) {
        impl->port = impl->server.bind_to_any_port("127.0.0.1");
    } else {
        impl->port = impl->server.bind_to_port("127.0.0.1", impl->options.port) ? impl->options.port : -1;
    }
    // The library listens with a backlog of 5; a burst of new connections beyond it loses SYNs and
    // waits a second for their retransmission, so the socket listens again with room for many.
    if (impl->port > 0 && impl->listenSocket >= 0) {
        ::listen(impl->listenSocket, 512);
    }
    if (impl->port <= 0) {
        impl->error = "cannot listen on 127.0.0.1:" + std::to_string(impl->options.port);
        return false;
    }
    impl->thread = std::thread([this] { impl->server.listen_after_bind(); });
    // A stop before the loop runs would be lost.
    while (!impl->server.is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void WebService::Stop() {
    {
        std::lock_guard lock(impl->faultMutex);
        impl->stopping = true;
    }
    impl->faultChanged.notify_all();
    if (impl->thread.joinable()) {
        impl->server.stop();
        impl->thread.join();
    }
}

int WebService::HeldRequests() const {
    std::lock_guard lock(impl->faultMutex);
    return impl->held;
}

int WebService::Handled(std::string_view module, std::string_view operation) const {
    std::lock_guard lock(impl->leagueMutex);
    auto it = impl->handled.find(std::string(module) + "." + std::string(operation));
    return it == impl->handled.end() ? 0 : it->second;
}

const std::string& WebService::Error() const {
    return impl->error;
}

int WebService::Port() const {
    return impl->port;
}

std::string WebService::Origin() const {
    return "http://127.0.0.1:" + std::to_string(impl->port);
}

std::string WebService::BaseUrl() const {
    return Origin() + impl->options.basePath;
}

void WebService::SetFaults(const Faults& faults) {
    impl->SetFaults(faults);
}

Faults WebService::CurrentFaults() const {
    std::lock_guard lock(impl->faultMutex);
    return impl->faults;
}

void WebService::WithLeague(const std::function<void(LeagueService&)>& action) {
    std::lock_guard lock(impl->leagueMutex);
    action(impl->league);
}

int64_t WebService::Now() const {
    return impl->Now();
}

void WebService::Wait() {
    if (impl->thread.joinable()) {
        impl->thread.join();
    }
}

} // namespace quillory::webservice
