#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace engine {

// A value handed to a native static method.
using NativeArgument = std::variant<int32_t, int64_t, float, bool, std::string>;

// What a native static method gives back; only the member its signature returns is meaningful.
struct NativeResult {
    std::optional<std::string> text;
    int32_t integer = 0;
    bool boolean = false;
};

// The device's native plug-in: a class of static methods called by name with simple arguments.
class NativePlugin {
public:
    virtual ~NativePlugin() = default;

    // Looks up the plug-in's class; false when the device has none.
    virtual bool ObtainClass() = 0;
    virtual NativeResult CallStatic(const std::string& method,
                                    const std::vector<NativeArgument>& arguments) = 0;

    // The installed plug-in, else the desktop one.
    static NativePlugin& Active();
    // Installs a plug-in (not owned) and returns the one it replaces; nullptr restores the desktop one.
    static NativePlugin* Install(NativePlugin* plugin);
};

// This machine's plug-in. The device id is made once and kept in <data folder>/device_id, so it is
// the same on every start; the store type and the signed-in game-services player can be set, so
// tests and local play can be any device. Every call is kept in order; unknown methods are logged.
class DesktopNativePlugin : public NativePlugin {
public:
    struct Call {
        std::string method;
        std::vector<NativeArgument> arguments;
    };

    bool ObtainClass() override;
    NativeResult CallStatic(const std::string& method, const std::vector<NativeArgument>& arguments) override;

    // A fixed device id instead of the one kept in the data folder.
    void SetDeviceId(std::optional<std::string> id) { deviceId = std::move(id); }
    void SetStoreType(std::string type) { storeType = std::move(type); }
    // Nobody signed in when the id is none.
    void SetSignedInPlayer(std::optional<std::string> id, std::optional<std::string> name);

    const std::vector<Call>& Calls() const { return calls; }
    int ClassLookups() const { return classLookups; }
    // How many calls of the method were made.
    int CallCount(const std::string& method) const;
    // The last text handed to "_setPlayerID"; none before the first.
    const std::optional<std::string>& PlayerIdFromGame() const { return playerIdFromGame; }

    // The id kept in the data folder, made and written on first use; a file that cannot be written
    // keeps the id for the run and logs it.
    static std::string StoredDeviceId();

private:
    std::optional<std::string> deviceId;
    std::string storeType = "GOOGLE";
    std::optional<std::string> playerId;
    std::optional<std::string> playerName;
    std::optional<std::string> playerIdFromGame;
    std::map<std::string, std::string> prefs;
    std::map<std::string, std::string> defaultPrefs;
    int32_t quality = 2;
    std::vector<Call> calls;
    int classLookups = 0;
};

// The push service's registration plug-in: set up with the object that hears its events, asked to
// register under sender ids, and later reporting the device's registration id (or none).
class PushRegistration {
public:
    virtual ~PushRegistration() = default;

    virtual void Init(const std::string& receiver) = 0;
    virtual void Register(const std::vector<std::string>& senderIds) = 0;
    virtual std::optional<std::string> RegistrationId() const = 0;

    static PushRegistration& Active();
    static PushRegistration* Install(PushRegistration* registration);
};

// This machine has no push service: a registration is answered at once with a local id made for
// the run (or, when failing is set, never answered).
class DesktopPushRegistration : public PushRegistration {
public:
    void Init(const std::string& receiver) override;
    void Register(const std::vector<std::string>& senderIds) override;
    std::optional<std::string> RegistrationId() const override { return registrationId; }

    void SetFailing(bool fail) { failing = fail; }
    int Registrations() const { return registrations; }
    const std::vector<std::string>& SenderIds() const { return senderIds; }
    const std::string& Receiver() const { return receiver; }

private:
    std::string receiver;
    std::vector<std::string> senderIds;
    std::optional<std::string> registrationId;
    bool failing = false;
    int registrations = 0;
};

// The platform's own view of the network, as the operating system reports it.
enum class NetworkReachability {
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaLocalAreaNetwork = 2
};

class Reachability {
public:
    virtual ~Reachability() = default;
    virtual NetworkReachability Read() const = 0;

    static Reachability& Active();
    static Reachability* Install(Reachability* reachability);
};

// A desktop reaches the network through its local area network when any interface other than
// loopback is up; the answer can be pinned for tests.
class DesktopReachability : public Reachability {
public:
    NetworkReachability Read() const override;
    void Pin(std::optional<NetworkReachability> value) { pinned = value; }

private:
    std::optional<NetworkReachability> pinned;
};

} // namespace engine
