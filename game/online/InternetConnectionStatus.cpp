#include "game/online/InternetConnectionStatus.h"

#include <algorithm>

namespace quillory {

std::vector<InternetConnectionStatus::Listener*>& InternetConnectionStatus::Listeners() {
    static std::vector<Listener*> listeners;
    return listeners;
}

void InternetConnectionStatus::UnregisterListener(Listener* listener) {
    auto& listeners = Listeners();
    if (auto found = std::find(listeners.begin(), listeners.end(), listener); found != listeners.end()) {
        listeners.erase(found);
    }
}

namespace {

// A listener may unregister itself while it is told; the copy keeps the walk safe.
template <typename Call>
void Tell(const std::vector<InternetConnectionStatus::Listener*>& listeners, Call call) {
    const std::vector<InternetConnectionStatus::Listener*> copy = listeners;
    for (InternetConnectionStatus::Listener* listener : copy) {
        call(*listener);
    }
}

} // namespace

void InternetConnectionStatus::SetInternetConnection(bool value) {
    const bool old = isInternetConnection;
    if (old == value) {
        return;
    }
    isInternetConnection = value;
    Tell(Listeners(), [&](Listener& l) { l.InternetConnectionChanged(old, value); });
}

void InternetConnectionStatus::SetDovetrixServerOnline(bool value) {
    const bool old = isDovetrixServerOnline;
    if (old == value) {
        return;
    }
    isDovetrixServerOnline = value;
    Tell(Listeners(), [&](Listener& l) { l.DovetrixServerOnlineChanged(old, value); });
}

void InternetConnectionStatus::SetInternetReachability(NetworkReachability value) {
    const NetworkReachability old = internetReachability;
    if (old == value) {
        return;
    }
    internetReachability = value;
    Tell(Listeners(), [&](Listener& l) { l.InternetReachabilityChanged(old, value); });
}

} // namespace quillory
