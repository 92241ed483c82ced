#pragma once

#include "engine/core/Component.h"
#include "engine/core/DateTime.h"
#include "engine/core/TimeSpan.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine::ui {
class ImmediateGui;
}

namespace quillory {

class LoginInfo;

namespace WebAccount {

// One form pair; a missing value is sent as an empty one.
struct HTTPParameter {
    std::string name;
    std::optional<std::string> value;
};

// The form of one request: pairs in the order added, a name added twice is sent twice.
class HTTPParameters {
public:
    std::vector<HTTPParameter> parameters;

    void Add(std::string name, std::optional<std::string> value) {
        parameters.push_back({std::move(name), std::move(value)});
    }
    void Add(HTTPParameter parameter) { parameters.push_back(std::move(parameter)); }
    // The escaped form body; a lone blank when there are no pairs.
    std::string toByteArray() const;
};

// What a request's callback receives: a transport error, or the answer's text.
struct HTTPResponse {
    std::optional<std::string> error;
    std::optional<std::string> text;

    // No error, and the text begins "OK: ".
    bool IsOK() const;
    bool IsError() const { return !IsOK(); }
    // Lines of a key, a colon and a value, trimmed; none when a key comes twice.
    std::optional<std::map<std::string, std::string>> AsDictionary() const;
};

// The web form escaping: a blank becomes "+", bytes outside 0x20..0x7E and the reserved
// punctuation become "%" and two lower-case hex digits, the rest stays.
std::string Escape(std::string_view text);

enum class StoreType { iOS = 0, google = 1, amazon = 2 };

// Owns the exchanges with the game's league web service. Every request is a form POST to
// "{serverURL}?module={module}&operation={operation}", carries the session pairs once logged in,
// and ends in exactly one callback on this component (none once it is destroyed): a transport
// error, an HTTP status of 400 or more, an answer without readable text and a time-out all arrive
// as an error. Each answer's Date header corrects the server clock.
class WebAccount : public engine::Component {
public:
    using Callback = std::function<void(const HTTPResponse&)>;

    // Base of every request; read from the service addresses when the first component starts,
    // unless something set it before.
    static std::string serverURL;
    static StoreType storeType;
    static bool _isServerTimeSynced;
    static engine::TimeSpan _serverTimeOffset;
    // Seconds a request may take before it counts as failed.
    static double requestTimeoutSeconds;
    // Push ids: taken from the push plug-in (Google) or set (Amazon), each sent once per run after
    // the login. Nothing sets the device token.
    static std::optional<std::string> _PUSHDeviceToken;
    static std::optional<std::string> _PUSHGCMID;
    static std::optional<std::string> _PUSHADMID;
    static bool _PUSHDeviceTokenSent;
    static bool _PUSHGCMIDSent;
    static bool _PUSHADMIDSent;
    static void SetADMID(std::string id) { _PUSHADMID = std::move(id); }
    // Back to the values of a fresh run (tests).
    static void ResetPushState();

    // The developer panel: shown only on the development build profile (Editor), where it starts
    // shown and the main menu's debug button toggles it; a player's build never draws it.
    bool showGui = false;

    WebAccount();
    ~WebAccount() override;

    void Start() override;
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;

    // Whether this run's build profile is the development one that may show the panel.
    static bool DeveloperProfile();
    // The panel's labels and buttons for this frame (while shown and logged in).
    void OnGUI(engine::ui::ImmediateGui& gui);

    LoginInfo* loginInfo() const { return _loginInfo.get(); }

    void MakeRequest(std::string_view module, std::string_view operation,
                     std::optional<HTTPParameters> parameters, Callback callback);
    // A plain GET of the address, answered like MakeRequest.
    void MakeCustomRequest(const std::string& address, Callback callback, bool checkCallbackTarget = true);

    static engine::DateTime ServerUtcNow();
    static engine::DateTime ServerNow();
    static bool IsServerTimeSynced() { return _isServerTimeSynced; }
    static void SetServerTimeSynced(bool synced) { _isServerTimeSynced = synced; }
    // Reads the Date header among the answer's headers.
    static void SyncServerTime(const std::vector<std::pair<std::string, std::string>>& headers);

    bool isLoggedIn() const;

    // The user-agent value every request carries.
    static std::string UserAgent();

private:
    void SendPushIds();
    void Send(std::string url, std::optional<std::string> body, Callback callback, bool carriesSecrets);

    std::unique_ptr<LoginInfo> _loginInfo;
    uint64_t guiDrawer = 0;
    // Answers that could not be sent, delivered on the next Update so every request still ends in
    // one callback and never inside the call that made it.
    std::vector<std::pair<Callback, HTTPResponse>> refused;
};

} // namespace WebAccount

} // namespace quillory
