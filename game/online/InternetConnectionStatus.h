#pragma once

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/platform/NativePlugin.h"

#include <map>
#include <string>
#include <vector>

namespace quillory {

// Whether the device reaches the internet and whether the game's own server answers, found by
// probing test addresses with plain GETs and announced to listeners on every change. All state is
// process-wide, so anything can read the flags or listen before the component has started.
class InternetConnectionStatus : public engine::Component {
public:
    using NetworkReachability = engine::NetworkReachability;

    // Registered listeners hear every change, in registration order. A listener that is destroyed
    // takes itself off the list, so nothing ever calls a destroyed object.
    class Listener {
    public:
        virtual ~Listener();
        virtual void InternetConnectionChanged(bool oldInternetConnection, bool newInternetConnection) = 0;
        virtual void DovetrixServerOnlineChanged(bool oldDovetrixServerOnline,
                                                 bool newDovetrixServerOnline) = 0;
        virtual void InternetReachabilityChanged(engine::NetworkReachability oldInternetReachability,
                                                 engine::NetworkReachability newInternetReachability) = 0;
    };

    static constexpr double minTimeToRecheck = 5.0;
    static constexpr double secondTryTime = 11.0;

    // The test addresses; when both are empty at start they are read from the service addresses
    // (assets/config/online.json).
    static std::vector<std::string> testServers;
    static std::vector<std::string> testDovetrixServers;
    static std::map<std::string, bool> testServersResults;
    static std::map<std::string, bool> testDovetrixServersResults;
    static bool isInternetConnection;
    static bool isDovetrixServerOnline;
    static engine::NetworkReachability internetReachability;
    static double lastRecheckTime;

    static void RegisterListener(Listener* listener);
    static void UnregisterListener(Listener* listener);
    static size_t ListenerCount();

    static bool IsInternetConnection() { return isInternetConnection; }
    static bool IsDovetrixServerOnline() { return isDovetrixServerOnline; }
    static engine::NetworkReachability InternetReachability() { return internetReachability; }

    // Rechecks when forced or when the last recheck is at least minTimeToRecheck old.
    static void ReCheckConnection(bool forceRecheck);
    static void ReCheckConnectionAfter(float time, bool forceRecheck);
    static void StartCheckingConnection(float interval);
    static void StopCheckingConnection();
    static InternetConnectionStatus* Self();
    // Seconds since 1970-01-01 00:00 UTC, to the millisecond.
    static double currentTimestamp();
    // Back to the state at program start; the listeners stay.
    static void ResetState();
    // Set a flag as a probe answer would and tell the listeners of a change (tests and tools).
    static void SetInternetConnection(bool value);
    static void SetDovetrixServerOnline(bool value);
    static void SetInternetReachability(NetworkReachability value);

    void Start() override;
    void OnDestroy() override;
    void OnApplicationFocus(bool focused) override;
    void OnApplicationPause(bool paused) override;

private:
    void DoReCheckConnection();
    void DoCheckConnection(const std::string& address, bool checkOK, std::map<std::string, bool>* results);
    static void RecalcStates();
    engine::Routine WaitThenRecheck(float time, bool forceRecheck);
    engine::Routine IE_StartCheckingConnection(float interval);
};

} // namespace quillory
