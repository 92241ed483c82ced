/*
 * Desktop versions of the native plugin, push registration and network check answer from memory,
 * from a stored device id and from the system's interface list. Each of the three services has its
 * own installed pointer, and Active falls back to a desktop object built on first need. Plugin
 * calls arrive by name in CallStatic, which records them and fills the result field that suits the
 * method.
 */
#include "engine/platform/NativePlugin.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"

#include <cctype>
#include <ifaddrs.h>
#include <net/if.h>
#include <random>

namespace engine {

namespace {

// Each type T gets its own static pointer, so installing a plugin does not disturb the push or
// reachability service.
template <typename T> T*& Installed() {
    static T* installed = nullptr;
    return installed;
}

// Gives two digits per byte, high half first: 0xAF becomes "af", and 16 bytes make 32 characters.
std::string RandomHex(int bytes) {
    std::random_device device;
    std::string text;
    static constexpr char digits[] = "0123456789abcdef";
    for (int i = 0; i < bytes; ++i) {
        const unsigned byte = device() & 0xFFu;
        text += digits[byte >> 4];
        text += digits[byte & 0xFu];
    }
    return text;
}

// The length matches what RandomHex(16) produces; upper-case digits are accepted too.
bool IsDeviceId(const std::string& text) {
    if (text.size() != 32) {
        return false;
    }
    for (char c : text) {
        // isxdigit is undefined for negative values, which a plain char can hold.
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

// A missing argument and one that is not a string both read as empty text, so callers need no
// check of their own.
std::string TextArgument(const std::vector<NativeArgument>& arguments, size_t index) {
    if (index < arguments.size()) {
        if (const std::string* text = std::get_if<std::string>(&arguments[index])) {
            return *text;
        }
    }
    return {};
}

} // namespace

NativePlugin& NativePlugin::Active() {
    if (NativePlugin* installed = Installed<NativePlugin>()) {
        return *installed;
    }
    static DesktopNativePlugin desktop;
    return desktop;
}

NativePlugin* NativePlugin::Install(NativePlugin* plugin) {
    NativePlugin* previous = Installed<NativePlugin>();
    Installed<NativePlugin>() = plugin;
    return previous;
}

void DesktopNativePlugin::SetSignedInPlayer(std::optional<std::string> id, std::optional<std::string> name) {
    playerId = std::move(id);
    playerName = std::move(name);
}

bool DesktopNativePlugin::ObtainClass() {
    ++classLookups;
    return true;
}

// Counts what CallStatic recorded, including methods it has no answer for.
int DesktopNativePlugin::CallCount(const std::string& method) const {
    int count = 0;
    for (const Call& call : calls) {
        count += call.method == method ? 1 : 0;
    }
    return count;
}

std::string DesktopNativePlugin::StoredDeviceId() {
    // Keeps one generated id for the whole run, so repeated calls agree even when the file cannot
    // be written.
    static std::optional<std::string> forRun;
    const std::filesystem::path file = Paths::DataDir() / "device_id";
    Result<std::string> read = ReadFile(file);
    // Takes the first line without its line break; if there is none, find returns npos and substr
    // takes the whole text.
    const std::string stored = read ? read.value().substr(0, read.value().find('\n')) : std::string();
    if (read && IsDeviceId(stored)) {
        return stored;
    }
    if (!forRun) {
        forRun = RandomHex(16);
    }
    // A file that could not be read, as on a first start, passes without this warning; it is for a
    // file whose content is not an id.
    if (read) {
        Log::Warning("NativePlugin: {} does not hold a device id; a new one replaces it", file.string());
    }
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (Result<void> written = WriteFileAtomically(file, *forRun + "\n"); !written) {
        Log::Error("NativePlugin: the device id was not kept, so the next start gets another: {}",
                   written.error());
    }
    return *forRun;
}

NativeResult DesktopNativePlugin::CallStatic(const std::string& method,
                                             const std::vector<NativeArgument>& arguments) {
    // Recorded before the method is looked up, so unknown names show up in CallCount as well.
    calls.push_back({method, arguments});
    NativeResult result;
    if (method == "_getDeviceID") {
        // An id set on the object wins, and the stored file is then neither read nor created.
        result.text = deviceId ? *deviceId : StoredDeviceId();
    } else if (method == "_getPlayerID") {
        result.text = playerId;
    } else if (method == "_getPlayerName") {
        // A name is given out only together with a player id.
        result.text = playerId ? playerName : std::nullopt;
    } else if (method == "_getStoreType") {
        result.text = storeType;
    } else if (method == "_setPlayerID") {
        playerIdFromGame = TextArgument(arguments, 0);
    } else if (method == "_saveToPrefs") {
        prefs[TextArgument(arguments, 0)] = TextArgument(arguments, 1);
    } else if (method == "_loadFromPrefs") {
        auto it = prefs.find(TextArgument(arguments, 0));
        // An unknown key gives an empty text and not a missing result.
        result.text = it == prefs.end() ? std::string() : it->second;
    } else if (method == "_saveToDefaultPrefs") {
        defaultPrefs[TextArgument(arguments, 0)] = TextArgument(arguments, 1);
    } else if (method == "_loadFromDefaultPrefs") {
        auto it = defaultPrefs.find(TextArgument(arguments, 0));
        result.text = it == defaultPrefs.end() ? std::string() : it->second;
    } else if (method == "_loadQualitySettings") {
        result.integer = quality;
    } else if (method == "_saveQualitySettings") {
        if (!arguments.empty()) {
            // An argument of another type leaves the quality as it was.
            if (const int32_t* value = std::get_if<int32_t>(&arguments[0])) {
                quality = *value;
            }
        }
    } else if (method == "_getAppDataPath") {
        result.text = Paths::DataDir().string();
    } else if (method == "_getAdvertisingID") {
        result.text = std::string();
    } else if (method == "_getQualityAutodetect" || method == "_getTVEnabled") {
        result.boolean = false;
    } else {
        Log::Info("NativePlugin: {} has nothing to do on this machine", method);
    }
    return result;
}

PushRegistration& PushRegistration::Active() {
    if (PushRegistration* installed = Installed<PushRegistration>()) {
        return *installed;
    }
    static DesktopPushRegistration desktop;
    return desktop;
}

PushRegistration* PushRegistration::Install(PushRegistration* registration) {
    PushRegistration* previous = Installed<PushRegistration>();
    Installed<PushRegistration>() = registration;
    return previous;
}

void DesktopPushRegistration::Init(const std::string& receiverName) {
    receiver = receiverName;
}

void DesktopPushRegistration::Register(const std::vector<std::string>& ids) {
    ++registrations;
    senderIds = ids;
    // An id, once made, survives further calls, so registering twice gives the same one. While
    // failing is set no new id is made, though the attempt is counted and the sender ids are
    // stored.
    if (!failing && !registrationId) {
        registrationId = "desktop-" + RandomHex(12);
    }
}

Reachability& Reachability::Active() {
    if (Reachability* installed = Installed<Reachability>()) {
        return *installed;
    }
    static DesktopReachability desktop;
    return desktop;
}

Reachability* Reachability::Install(Reachability* reachability) {
    Reachability* previous = Installed<Reachability>();
    Installed<Reachability>() = reachability;
    return previous;
}

NetworkReachability DesktopReachability::Read() const {
    // A pinned value decides the answer without asking the system.
    if (pinned) {
        return *pinned;
    }
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return NetworkReachability::NotReachable;
    }
    bool up = false;
    for (ifaddrs* entry = list; entry != nullptr && !up; entry = entry->ifa_next) {
        // An entry may have no address, hence the null test. With just the loopback interface up
        // the result is NotReachable; one other interface that is up with an address is enough for
        // the local network answer. No traffic is sent, so this does not tell whether a server can
        // be reached.
        up = entry->ifa_addr != nullptr && (entry->ifa_flags & IFF_UP) != 0 &&
             (entry->ifa_flags & IFF_LOOPBACK) == 0;
    }
    // The system allocated the whole list, so it is freed once, from its head, after the loop.
    freeifaddrs(list);
    return up ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable;
}

} // namespace engine
