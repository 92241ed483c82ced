#pragma once

#include <vector>

namespace quillory {

// Process-wide connectivity flags and the listeners told of their changes. The connectivity
// monitor that probes the network sets them through the Set* calls; until one runs, the game
// counts as online.
class InternetConnectionStatus {
public:
    enum class NetworkReachability {
        NotReachable = 0,
        ReachableViaCarrierDataNetwork = 1,
        ReachableViaLocalAreaNetwork = 2
    };

    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void InternetConnectionChanged(bool oldState, bool newState) = 0;
        virtual void DovetrixServerOnlineChanged(bool oldState, bool newState) = 0;
        virtual void InternetReachabilityChanged(NetworkReachability oldState,
                                                 NetworkReachability newState) = 0;
    };

    static inline bool isInternetConnection = true;
    static inline bool isDovetrixServerOnline = true;
    static inline NetworkReachability internetReachability =
        NetworkReachability::ReachableViaLocalAreaNetwork;

    // At the end of the list, without a duplicate test.
    static void RegisterListener(Listener* listener) { Listeners().push_back(listener); }
    static void UnregisterListener(Listener* listener);

    // Each calls its listeners, in list order, only when the state changed.
    static void SetInternetConnection(bool value);
    static void SetDovetrixServerOnline(bool value);
    static void SetInternetReachability(NetworkReachability value);

private:
    static std::vector<Listener*>& Listeners();
};

} // namespace quillory
