/*
 * Probes a list of addresses over HTTP and condenses the answers into two flags, kept next to the
 * platform's reachability value. Start, focus, resume and the repeating coroutine lead to
 * ReCheckConnection, which limits the rate and hands over to the component; it sends one request
 * per address. Each answer writes its entry in a results map and runs RecalcStates, which works
 * the flags out again and tells listeners when a flag differs from before. The state is static,
 * but requests and coroutines need a live component, which Self finds.
 */
#include "game/online/InternetConnectionStatus.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/DateTime.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/net/HttpSystem.h"
#include "game/online/ServiceAddresses.h"

#include <algorithm>
#include <fmt/format.h>
#include <utility>

namespace quillory {

ENGINE_COMPONENT(InternetConnectionStatus);

std::vector<std::string> InternetConnectionStatus::testServers;
std::vector<std::string> InternetConnectionStatus::testDovetrixServers;
std::map<std::string, bool> InternetConnectionStatus::testServersResults;
std::map<std::string, bool> InternetConnectionStatus::testDovetrixServersResults;
bool InternetConnectionStatus::isInternetConnection = false;
bool InternetConnectionStatus::isDovetrixServerOnline = false;
engine::NetworkReachability InternetConnectionStatus::internetReachability =
    engine::NetworkReachability::NotReachable;
double InternetConnectionStatus::lastRecheckTime = 0.0;

namespace {

// Built on first use, so it does not depend on the order in which static objects of different
// source files are constructed.
engine::Ref<InternetConnectionStatus>& Cached() {
    static engine::Ref<InternetConnectionStatus> self;
    return self;
}

// Also built on first use, so a listener can register early. Entries can be null while a
// notification runs, so each loop over the list has to allow for that.
std::vector<InternetConnectionStatus::Listener*>& Listeners() {
    static std::vector<InternetConnectionStatus::Listener*> listeners;
    return listeners;
}

// While listeners are being told, a leaving listener only leaves a gap; the gaps close afterwards.
int notifying = 0;

// Erasing during a notification would shift later entries down and make the running loop skip one,
// so nothing is erased until the outermost Notify has finished.
void CloseGaps() {
    if (notifying == 0) {
        auto& listeners = Listeners();
        listeners.erase(std::remove(listeners.begin(), listeners.end(), nullptr), listeners.end());
    }
}

// Loops by index and reads the size anew each time, because a callback may register a listener and
// make the vector reallocate; the newcomer is then called in the same pass. The depth is a
// counter, not a bool, since a callback may cause a nested Notify. If the first of three listeners
// removes the second, the list becomes first, null, third: index 1 is skipped and the third is
// still reached at index 2.
template <typename Call> void Notify(Call call) {
    ++notifying;
    auto& listeners = Listeners();
    for (size_t i = 0; i < listeners.size(); ++i) {
        if (InternetConnectionStatus::Listener* listener = listeners[i]) {
            call(*listener);
        }
    }
    --notifying;
    CloseGaps();
}

} // namespace

// Clears all entries of this listener, not just the first, because RegisterListener accepts
// duplicates and a leftover entry would dangle.
InternetConnectionStatus::Listener::~Listener() {
    for (Listener*& entry : Listeners()) {
        if (entry == this) {
            entry = nullptr;
        }
    }
    CloseGaps();
}

// There is no duplicate check: a listener registered twice is called twice per change and needs
// two UnregisterListener calls.
void InternetConnectionStatus::RegisterListener(Listener* listener) {
    Listeners().push_back(listener);
}

// Removes the first matching entry only; a pointer that is not in the list changes nothing.
void InternetConnectionStatus::UnregisterListener(Listener* listener) {
    auto& listeners = Listeners();
    auto it = std::find(listeners.begin(), listeners.end(), listener);
    if (it != listeners.end()) {
        *it = nullptr;
        CloseGaps();
    }
}

size_t InternetConnectionStatus::ListenerCount() {
    return static_cast<size_t>(
        std::count_if(Listeners().begin(), Listeners().end(), [](Listener* l) { return l != nullptr; }));
}

// A millisecond is 10,000 ticks. The integer division drops the rest before the conversion to
// seconds: 12,345,678 ticks give 1234 ms, hence 1.234.
double InternetConnectionStatus::currentTimestamp() {
    const int64_t ticks = engine::DateTime::UtcNow().Ticks() - engine::DateTime::UnixEpochTicks;
    return static_cast<double>(ticks / 10'000) / 1000.0;
}

// Writes the fields directly, so listeners are not told of this reset.
void InternetConnectionStatus::ResetState() {
    testServers.clear();
    testDovetrixServers.clear();
    testServersResults.clear();
    testDovetrixServersResults.clear();
    isInternetConnection = false;
    isDovetrixServerOnline = false;
    internetReachability = engine::NetworkReachability::NotReachable;
    lastRecheckTime = 0.0;
}

// The new value is stored before the listeners run, so one that reads the flag back sees it. The
// value lasts until the next RecalcStates, which derives the flag from the probe results again.
void InternetConnectionStatus::SetInternetConnection(bool value) {
    const bool old = std::exchange(isInternetConnection, value);
    if (old != value) {
        Notify([&](Listener& l) { l.InternetConnectionChanged(old, value); });
    }
}

void InternetConnectionStatus::SetDovetrixServerOnline(bool value) {
    const bool old = std::exchange(isDovetrixServerOnline, value);
    if (old != value) {
        Notify([&](Listener& l) { l.DovetrixServerOnlineChanged(old, value); });
    }
}

void InternetConnectionStatus::SetInternetReachability(NetworkReachability value) {
    const NetworkReachability old = std::exchange(internetReachability, value);
    if (old != value) {
        Notify([&](Listener& l) { l.InternetReachabilityChanged(old, value); });
    }
}

// A failed search is not remembered: while there is no component, each call searches the scene
// again.
InternetConnectionStatus* InternetConnectionStatus::Self() {
    if (InternetConnectionStatus* cached = Cached().Get()) {
        return cached;
    }
    Cached() = engine::Object::FindObjectOfType<InternetConnectionStatus>();
    return Cached().Get();
}

void InternetConnectionStatus::ReCheckConnection(bool forceRecheck) {
    const double now = currentTimestamp();
    // With the last recheck at 100.0, an unforced call at 104.9 returns here and one at 105.0 goes
    // through.
    if (!forceRecheck && now < lastRecheckTime + minTimeToRecheck) {
        return;
    }
    // Stamped when the probes start, not when their answers arrive, so slow answers do not
    // lengthen the pause between rechecks.
    lastRecheckTime = now;
    if (InternetConnectionStatus* self = Self()) {
        self->DoReCheckConnection();
    }
}

// The wait runs as a coroutine of the component; without a component the request is dropped. The
// rate limit is tested after the wait, not at this call.
void InternetConnectionStatus::ReCheckConnectionAfter(float time, bool forceRecheck) {
    if (InternetConnectionStatus* self = Self()) {
        self->StartCoroutine(self->WaitThenRecheck(time, forceRecheck));
    }
}

engine::Routine InternetConnectionStatus::WaitThenRecheck(float time, bool forceRecheck) {
    co_await engine::WaitForSeconds(time);
    ReCheckConnection(forceRecheck);
}

// Stops the earlier loop first, so a second call replaces the interval instead of running two
// loops. Starting and stopping must use the same coroutine name.
void InternetConnectionStatus::StartCheckingConnection(float interval) {
    StopCheckingConnection();
    if (InternetConnectionStatus* self = Self()) {
        self->StartCoroutine("IE_StartCheckingConnection", self->IE_StartCheckingConnection(interval));
    }
}

void InternetConnectionStatus::StopCheckingConnection() {
    if (InternetConnectionStatus* self = Self()) {
        self->StopCoroutine("IE_StartCheckingConnection");
    }
}

// The first recheck comes at once, before any wait. It is forced, so an interval shorter than
// minTimeToRecheck still probes every time.
engine::Routine InternetConnectionStatus::IE_StartCheckingConnection(float interval) {
    while (true) {
        ReCheckConnection(true);
        co_await engine::WaitForSeconds(interval);
    }
}

void InternetConnectionStatus::Start() {
    Cached() = this;
    // Addresses filled in beforehand are kept; one non-empty list is enough to skip loading.
    if (testServers.empty() && testDovetrixServers.empty()) {
        engine::Result<ServiceAddresses> addresses = ServiceAddresses::Load();
        if (addresses) {
            testServers = addresses.value().connectivityProbes;
            testDovetrixServers = addresses.value().gameServerProbes;
        } else {
            engine::Log::Error("InternetConnectionStatus: {}; the connection counts as down",
                               addresses.error());
        }
    }
    // Starts the results over, which also drops entries of addresses no longer listed. Each
    // address counts as down until its own answer arrives.
    testServersResults.clear();
    testDovetrixServersResults.clear();
    for (const std::string& address : testServers) {
        testServersResults[address] = false;
    }
    for (const std::string& address : testDovetrixServers) {
        testDovetrixServersResults[address] = false;
    }
    ReCheckConnection(false);
}

// A newer component may have put itself into the cache in its Start, so only the cached one may
// clear it.
void InternetConnectionStatus::OnDestroy() {
    if (Cached().Get() == this) {
        Cached() = nullptr;
    }
}

void InternetConnectionStatus::OnApplicationFocus(bool focused) {
    if (focused) {
        ReCheckConnection(false);
    }
}

// On resume it probes at once and again 11 seconds later. As 11 is more than minTimeToRecheck, the
// first try does not block the second, but another recheck shortly before it can.
void InternetConnectionStatus::OnApplicationPause(bool paused) {
    if (!paused) {
        ReCheckConnection(false);
        ReCheckConnectionAfter(static_cast<float>(secondTryTime), false);
    }
}

void InternetConnectionStatus::DoReCheckConnection() {
    engine::Log::Info("InternetConnectionStatus: Rechecking connection");
    internetReachability = engine::Reachability::Active().Read();
    for (const std::string& address : testServers) {
        DoCheckConnection(address, false, &testServersResults);
    }
    for (const std::string& address : testDovetrixServers) {
        DoCheckConnection(address, true, &testDovetrixServersResults);
    }
}

// The callback outlives this call, so it holds its own copy of the address; the results pointer
// stays valid because both maps are static. With checkOK the body must also begin with "OK": "OK
// 12" passes, while "ok", "O" and an empty body fail.
void InternetConnectionStatus::DoCheckConnection(const std::string& address, bool checkOK,
                                                 std::map<std::string, bool>* results) {
    engine::HttpSystem* http = engine::HttpSystem::Current();
    if (http == nullptr) {
        (*results)[address] = false;
        RecalcStates();
        return;
    }
    // The changing time makes each URL different, so a cache keyed by URL does not answer for the
    // server. The address must not have a query of its own.
    const std::string url = fmt::format("{}?t={}", address, currentTimestamp());
    http->Send(this, engine::HttpRequest::Get(url),
               [address, checkOK, results](const engine::HttpResponse& answer) {
                   // An HTTP error status fails a probe like a transport error does.
                   bool ok = !answer.TransportFailed() && answer.status < 400;
                   if (ok && checkOK) {
                       const std::string& body = answer.text.value_or("");
                       ok = body.size() >= 2 && body.compare(0, 2, "OK") == 0;
                   }
                   (*results)[address] = ok;
                   RecalcStates();
               });
}

// Runs after every single answer, so the flags can change several times within one recheck. One
// good internet probe is enough, provided the network is reachable, while the server flag needs
// every server probe to pass. With results true and false in both lists, the internet flag is up
// and the server flag down.
void InternetConnectionStatus::RecalcStates() {
    const engine::NetworkReachability oldReachability = internetReachability;
    const bool oldInternet = isInternetConnection;
    const bool oldServer = isDovetrixServerOnline;
    internetReachability = engine::Reachability::Active().Read();
    bool anyUp = false;
    for (const std::string& address : testServers) {
        auto it = testServersResults.find(address);
        anyUp = anyUp || (it != testServersResults.end() && it->second);
    }
    isInternetConnection = anyUp && internetReachability != engine::NetworkReachability::NotReachable;
    // Starts as true, so with an empty server list the server flag simply follows the internet
    // flag.
    bool allUp = true;
    for (const std::string& address : testDovetrixServers) {
        auto it = testDovetrixServersResults.find(address);
        allUp = allUp && it != testDovetrixServersResults.end() && it->second;
    }
    isDovetrixServerOnline = isInternetConnection && allUp;
    // Listeners are called only after all three values are stored, so a callback that reads the
    // other two does not see a half-updated set.
    if (internetReachability != oldReachability) {
        Notify([&](Listener& l) { l.InternetReachabilityChanged(oldReachability, internetReachability); });
    }
    if (isInternetConnection != oldInternet) {
        Notify([&](Listener& l) { l.InternetConnectionChanged(oldInternet, isInternetConnection); });
    }
    if (isDovetrixServerOnline != oldServer) {
        Notify([&](Listener& l) { l.DovetrixServerOnlineChanged(oldServer, isDovetrixServerOnline); });
    }
}

} // namespace quillory
