/*
 * Runs HTTP transfers on one curl multi handle, driven by repeated calls to Step. Send configures
 * an easy handle and stores a Transfer under an id; during Step curl feeds OnHeader and OnBody,
 * Finish completes the response, and the callback comes last. Failures that Send finds itself join
 * the same finished queue. No lock guards the shared map and queue, so calls on one client must
 * not overlap across threads.
 */
#include "engine/net/HttpClient.h"

#include "engine/net/BodyText.h"
#include "engine/net/Url.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <curl/curl.h>
#include <map>
#include <mutex>
#include <vector>

namespace engine {

namespace {

// curl_global_init must precede other curl use and is not thread-safe in every libcurl build;
// call_once runs it once however many clients are made.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

struct HttpClient::Impl {
    struct Transfer {
        uint64_t id = 0;
        CURL* easy = nullptr;
        curl_slist* headerList = nullptr;
        HttpCallback callback;
        HttpOwnerCheck ownerAlive;
        HttpResponse response;
        char errorBuffer[CURL_ERROR_SIZE] = {};
        bool finished = false;

        // curl does not copy the header list, so it must outlive the easy handle. Detach has to
        // run first, as this destructor leaves that handle alone.
        ~Transfer() { curl_slist_free_all(headerList); }
    };

    CURLM* multi = nullptr;
    uint64_t nextId = 1;
    // unique_ptr: curl keeps pointers into the transfer (error buffer, write target) while it runs.
    std::map<uint64_t, std::unique_ptr<Transfer>> transfers;
    // Ids in the order their transfers ended, waiting for their callbacks.
    std::vector<uint64_t> finishedOrder;
    std::string noProxy;

    // Called once per received piece of the body. Returning any other count than the one offered
    // makes curl abort the transfer.
    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
        auto* transfer = static_cast<Transfer*>(user);
        transfer->response.bytes.append(data, size * count);
        return size * count;
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        auto* transfer = static_cast<Transfer*>(user);
        std::string_view line = TrimBlanks(std::string_view(data, size * count));
        HttpResponse& response = transfer->response;
        if (line.substr(0, 5) == "HTTP/") {
            // A new status line (after an interim 100, say): only the final answer's headers count.
            response.headers.clear();
            response.reason.clear();
            size_t codeStart = line.find(' ');
            if (codeStart != std::string_view::npos) {
                // In HTTP/1.1 404 Not Found the second blank follows the code, and the rest is the
                // reason. An HTTP/2 line has none, so Finish fills it in.
                size_t reasonStart = line.find(' ', codeStart + 1);
                if (reasonStart != std::string_view::npos) {
                    response.reason = std::string(TrimBlanks(line.substr(reasonStart + 1)));
                }
            }
            return size * count;
        }
        // Splitting at the first colon keeps later ones in the value, such as those of a time. The
        // blank line that ends the headers has no colon and adds nothing.
        size_t colon = line.find(':');
        if (colon != std::string_view::npos && colon > 0) {
            response.headers.emplace_back(std::string(line.substr(0, colon)),
                                          std::string(TrimBlanks(line.substr(colon + 1))));
        }
        return size * count;
    }

    // An easy handle must leave the multi handle before its cleanup. The null makes a second call
    // do nothing.
    void Detach(Transfer& transfer) {
        if (transfer.easy != nullptr) {
            curl_multi_remove_handle(multi, transfer.easy);
            curl_easy_cleanup(transfer.easy);
            transfer.easy = nullptr;
        }
    }

    // Completes the response and queues the id for its callback. A failure wipes status, headers
    // and partial body, leaving just the error. The status is read from the easy handle, so Detach
    // comes after it.
    void Finish(Transfer& transfer, CURLcode result) {
        HttpResponse& response = transfer.response;
        if (result != CURLE_OK) {
            response.error =
                transfer.errorBuffer[0] != '\0' ? transfer.errorBuffer : curl_easy_strerror(result);
            response.status = 0;
            response.reason.clear();
            response.headers.clear();
            response.bytes.clear();
            response.text.reset();
        } else {
            long status = 0;
            curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
            response.status = static_cast<int>(status);
            if (response.reason.empty()) {
                response.reason = std::string(StandardReasonPhrase(response.status));
            }
            response.text = DecodeBodyText(response.bytes, response.Header("Content-Type").value_or(""));
        }
        Detach(transfer);
        transfer.finished = true;
        finishedOrder.push_back(transfer.id);
    }

    // Dropped transfers get no callback; an empty ownerAlive means the transfer stays. An id
    // already in finishedOrder may lose its transfer here, and Step then skips it.
    void DropAbandoned() {
        for (auto it = transfers.begin(); it != transfers.end();) {
            Transfer& transfer = *it->second;
            if (transfer.ownerAlive && !transfer.ownerAlive()) {
                Detach(transfer);
                it = transfers.erase(it);
            } else {
                ++it;
            }
        }
    }
};

HttpClient::HttpClient() : impl(std::make_unique<Impl>()) {
    GlobalInit();
    // Setting the option replaces the environment's list, so that list is kept in it.
    const char* listed = std::getenv("no_proxy") ? std::getenv("no_proxy") : std::getenv("NO_PROXY");
    impl->noProxy = "localhost,127.0.0.1,::1";
    // The lower-case variable wins even when it is empty, in which case the local names alone
    // remain.
    if (listed != nullptr && *listed != '\0') {
        impl->noProxy = impl->noProxy + "," + listed;
    }
    impl->multi = curl_multi_init();
}

HttpClient::~HttpClient() {
    CancelAll();
    curl_multi_cleanup(impl->multi);
}

// Returns at once; the network work is done in Step. Ids count up from 1 and are not reused, so a
// stale id cannot name a later transfer.
uint64_t HttpClient::Send(HttpRequest request, HttpCallback callback, HttpOwnerCheck ownerAlive) {
    auto transfer = std::make_unique<Impl::Transfer>();
    transfer->id = impl->nextId++;
    transfer->callback = std::move(callback);
    transfer->ownerAlive = std::move(ownerAlive);

    CURL* easy = curl_easy_init();
    transfer->easy = easy;
    // Leads Step from a finished easy handle back to its Transfer. The address stays valid when
    // the unique_ptr moves into the map.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps curl from using signals, which affect the whole process and can upset a multithreaded
    // program.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Whatever proxy the environment names, this machine is reached directly.
    curl_easy_setopt(easy, CURLOPT_NOPROXY, impl->noProxy.c_str());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
    // Peer and host checked against the system's certificate store (curl's defaults, said out loud).
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Zero or less means the default here, whereas curl would read 0 as no limit. The limit covers
    // the whole transfer: 2.5 seconds is passed as 2500.
    double timeout =
        request.timeoutSeconds > 0.0 ? request.timeoutSeconds : HttpRequest::DefaultTimeoutSeconds;
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout * 1000.0));

    if (request.method == HttpMethod::Post) {
        // The size must be set first, because COPYPOSTFIELDS copies that many bytes at the call. A
        // body may thus contain zero bytes, and the request need not outlive Send.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, request.body.data());
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    // The caller's headers exactly; a large POST must not wait for a 100 Continue.
    for (const auto& [name, value] : request.headers) {
        // curl takes a name with a colon and no value as an order to leave that header out; a
        // semicolon sends it empty.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        transfer->headerList = curl_slist_append(transfer->headerList, line.c_str());
    }
    transfer->headerList = curl_slist_append(transfer->headerList, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headerList);

    uint64_t id = transfer->id;
    // Checked here rather than left to curl, which would guess a scheme for a bare host name.
    CURLMcode added = CURLM_OK;
    // The id may be queued before the map holds its transfer, since the queue is only read in
    // Step. The caller thus has the id before its callback can run.
    if (!ParseHttpUrl(request.url)) {
        transfer->response.error = "Not an http or https address: \"" + request.url + "\"";
        impl->Detach(*transfer);
        transfer->finished = true;
        impl->finishedOrder.push_back(id);
    } else if ((added = curl_multi_add_handle(impl->multi, easy)) != CURLM_OK) {
        // Reported like any other transport failure, from the next Step.
        transfer->response.error = curl_multi_strerror(added);
        impl->Detach(*transfer);
        transfer->finished = true;
        impl->finishedOrder.push_back(id);
    }
    impl->transfers.emplace(id, std::move(transfer));
    return id;
}

// No callback follows. False means the id is unknown, was dropped or cancelled, or has already
// been handed over by Step.
bool HttpClient::Cancel(uint64_t id) {
    auto it = impl->transfers.find(id);
    if (it == impl->transfers.end()) {
        return false;
    }
    impl->Detach(*it->second);
    impl->transfers.erase(it);
    return true;
}

void HttpClient::CancelAll() {
    for (auto& [id, transfer] : impl->transfers) {
        impl->Detach(*transfer);
    }
    impl->transfers.clear();
    impl->finishedOrder.clear();
}

// Returns how many responses were handed over, counting those sent without a callback.
int HttpClient::Step() {
    impl->DropAbandoned();
    int running = 0;
    curl_multi_perform(impl->multi, &running);

    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(impl->multi, &left)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        Impl::Transfer* transfer = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
        CURLcode result = message->data.result;
        // The message points into the handle, which Finish releases.
        if (transfer != nullptr) {
            impl->Finish(*transfer, result);
        }
    }

    // Callbacks run after curl is done with this step, so they may send and cancel freely; the
    // ids are taken first because a callback can end more transfers.
    std::vector<uint64_t> done;
    done.swap(impl->finishedOrder);
    int calls = 0;
    for (uint64_t id : done) {
        auto it = impl->transfers.find(id);
        // An earlier callback in this loop may have cancelled this one.
        if (it == impl->transfers.end()) {
            continue;
        }
        // Taken out of the map first, so a CancelAll inside the callback cannot free the response
        // it is reading, and Cancel on its own id returns false.
        std::unique_ptr<Impl::Transfer> transfer = std::move(it->second);
        impl->transfers.erase(it);
        // Asked again, as the owner may have gone since DropAbandoned, for example through an
        // earlier callback.
        if (transfer->ownerAlive && !transfer->ownerAlive()) {
            continue;
        }
        if (transfer->callback) {
            transfer->callback(transfer->response);
        }
        ++calls;
    }
    return calls;
}

// Sleeps until curl sees activity or the time is up, even with no transfers; the data itself moves
// in Step.
void HttpClient::Wait(int milliseconds) {
    curl_multi_poll(impl->multi, nullptr, 0, milliseconds, nullptr);
}

// Also waits for transfers that callbacks send meanwhile. Step runs before the clock is checked,
// so 0 milliseconds still gives one round. On false the rest stay in flight.
bool HttpClient::StepUntilIdle(int milliseconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (true) {
        Step();
        if (impl->transfers.empty()) {
            return true;
        }
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            return false;
        }
        auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        // Short waits let Step notice dead owners while the network is quiet: with 120 ms left it
        // sleeps 50 at most, then steps again.
        Wait(static_cast<int>(std::min<long long>(remaining, 50)));
    }
}

size_t HttpClient::InFlight() const {
    return impl->transfers.size();
}

} // namespace engine
