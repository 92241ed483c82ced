#pragma once

#include "engine/net/HttpRequest.h"
#include "engine/net/HttpResponse.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace engine {

using HttpCallback = std::function<void(const HttpResponse&)>;
// Says whether whoever asked still wants the answer; checked every step and just before calling back.
using HttpOwnerCheck = std::function<bool()>;

// Many requests in flight on one thread, moved on by Step without blocking. Each request that is
// not cancelled ends in exactly one callback, made from Step in the order the answers finish:
// an HTTP answer of any status, or a transport error (including its time-out). Callbacks may send
// and cancel requests. Cancelling (by id, by the owner check failing, or by destroying the client)
// drops the request and its callback. TLS checks the peer against the system's certificate store.
class HttpClient {
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Returns the request's id (never 0). Nothing is called back before the next Step.
    uint64_t Send(HttpRequest request, HttpCallback callback, HttpOwnerCheck ownerAlive = {});
    // True when the request was still waiting for its callback.
    bool Cancel(uint64_t id);
    void CancelAll();

    // Moves every transfer on as far as it can without waiting and calls back those that ended.
    // Returns how many callbacks were made.
    int Step();
    // Blocks up to the time for network activity or a transfer's timer; for tests and tools that
    // step by hand.
    void Wait(int milliseconds);
    // Steps and waits until no request is left or the time has passed; returns whether none is left.
    bool StepUntilIdle(int milliseconds);

    // Requests sent and not yet called back or cancelled.
    size_t InFlight() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace engine
