/*
 * Builds form requests to the league web service, sends them through the engine's HTTP system and
 * turns every outcome into one HTTPResponse for the caller. MakeRequest and MakeCustomRequest both
 * end in Send, which either queues the request or puts a refusal in a list that Update hands out
 * later. Start has to run before requests, since it finds the server address and creates the login
 * state that isLoggedIn and the session pairs depend on. The server address, store type, push ids
 * and clock offset are static, so they outlive a component and are shared by its successors.
 */
#include "game/online/WebAccount.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/net/HttpSystem.h"
#include "engine/net/Url.h"
#include "engine/platform/NativePlugin.h"
#include "engine/ui/ImmediateGui.h"
#include "game/online/AndroidPlugin.h"
#include "game/online/LoginInfo.h"
#include "game/online/Operations.h"
#include "game/online/ServiceAddresses.h"
#include "game/settings/BuildPreferences.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/GameSettings.h"

#include <array>
#include <fmt/format.h>

namespace quillory::WebAccount {

ENGINE_COMPONENT(WebAccount);

std::string WebAccount::serverURL;
StoreType WebAccount::storeType = StoreType::iOS;
bool WebAccount::_isServerTimeSynced = false;
engine::TimeSpan WebAccount::_serverTimeOffset;
double WebAccount::requestTimeoutSeconds = 30.0;
std::optional<std::string> WebAccount::_PUSHDeviceToken;
std::optional<std::string> WebAccount::_PUSHGCMID;
std::optional<std::string> WebAccount::_PUSHADMID;
bool WebAccount::_PUSHDeviceTokenSent = false;
bool WebAccount::_PUSHGCMIDSent = false;
bool WebAccount::_PUSHADMIDSent = false;

namespace {

// The list includes "%" and "+" because Escape itself writes them: a literal plus left alone would
// read back as a blank.
bool Reserved(unsigned char c) {
    static constexpr std::string_view reserved = "@&;:<>=?\"'/\\!#%+$,{}|^[]`";
    return reserved.find(static_cast<char>(c)) != std::string_view::npos;
}

// Carriage returns count as white, so answers with CRLF line ends parse like those with LF alone.
// The result is a view into the given text and must not outlive it.
std::string_view TrimWhite(std::string_view text) {
    auto white = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && white(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && white(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

// Works byte by byte, so a UTF-8 letter becomes one escape per byte: "a&b é" gives "a%26b+%c3%a9".
std::string Escape(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // The unsigned copy matters: where char is signed, a byte above 0x7F would be negative,
        // pass for a control character and index hex out of range.
        auto c = static_cast<unsigned char>(ch);
        if (c == ' ') {
            out += '+';
        } else if (c < 0x20 || c > 0x7E || Reserved(c)) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        } else {
            out += ch;
        }
    }
    return out;
}

// Each pair is written with a leading "&" and the first one is cut off at the end: a=1 and b
// without a value build "&a=1&b=" and return "a=1&b=". Names and values are both escaped, so
// neither can break the pairing.
std::string HTTPParameters::toByteArray() const {
    std::string body;
    for (const HTTPParameter& parameter : parameters) {
        body += '&';
        body += Escape(parameter.name);
        body += '=';
        body += Escape(parameter.value.value_or(""));
    }
    return body.empty() ? " " : body.substr(1);
}

bool HTTPResponse::IsOK() const {
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test without scanning the whole text.
    return !error && text && text->rfind("OK: ", 0) == 0;
}

// Splits at line feeds and then at the first colon, so "OK: 5\ntime: 10:30" gives OK=5 and
// time=10:30. Lines without a colon are skipped. A missing text gives an empty map; only a
// repeated key gives none.
std::optional<std::map<std::string, std::string>> HTTPResponse::AsDictionary() const {
    std::map<std::string, std::string> pairs;
    std::string_view all = text ? std::string_view(*text) : std::string_view();
    size_t start = 0;
    // A start equal to the size is allowed: after a closing line feed it yields one last empty
    // line, which has no colon and adds nothing.
    while (start <= all.size()) {
        size_t end = all.find('\n', start);
        std::string_view line =
            all.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        size_t colon = line.find(':');
        if (colon != std::string_view::npos) {
            std::string key(TrimWhite(line.substr(0, colon)));
            // emplace keeps the first value and reports the clash, and one clash rejects the whole
            // answer instead of choosing between the two values.
            if (!pairs.emplace(key, std::string(TrimWhite(line.substr(colon + 1)))).second) {
                return std::nullopt;
            }
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return pairs;
}

WebAccount::WebAccount() = default;
WebAccount::~WebAccount() {
    // A component destroyed while enabled still leaves the panel's drawers.
    engine::ui::ImmediateGui::RemoveDrawer(guiDrawer);
}

void WebAccount::Start() {
    // Only an empty address is loaded, so a value set beforehand wins. After a failed load it
    // stays empty, and the next component to start tries again.
    if (serverURL.empty()) {
        engine::Result<ServiceAddresses> addresses = ServiceAddresses::Load();
        if (addresses) {
            serverURL = addresses.value().webService;
        } else {
            engine::Log::Error("Web service: {}; online play is off", addresses.error());
        }
    }
    // The login state is created before Operations learns of this component, so a request made
    // through it already finds the player's session if there is one.
    _loginInfo = std::make_unique<LoginInfo>(this);
    _loginInfo->PrepareAllLoginInfo();
    Operations::GetInstance().AssignWebAccount(this);
    // Any answer other than "AMAZON" counts as Google, which also replaces the iOS value the
    // static starts with.
    storeType = AndroidPlugin::getStoreType() == "AMAZON" ? StoreType::amazon : StoreType::google;
    showGui = DeveloperProfile();
}

void WebAccount::OnEnable() {
    // A player's build has no panel, so it asks nothing of the interface's frames.
    if (DeveloperProfile()) {
        guiDrawer =
            engine::ui::ImmediateGui::AddDrawer([this](engine::ui::ImmediateGui& gui) { OnGUI(gui); });
    }
}

// The id goes back to 0, its value while no drawer is registered, so the destructor does not hand
// over an old id a second time.
void WebAccount::OnDisable() {
    engine::ui::ImmediateGui::RemoveDrawer(guiDrawer);
    guiDrawer = 0;
}

// Without build preferences the answer is no, so the panel stays hidden when the profile is
// unknown.
bool WebAccount::DeveloperProfile() {
    BuildPreferences* build = BuildPreferences::Instance();
    return build != nullptr && build->platformSettingsType == PlatformSettingsType::Editor;
}

void WebAccount::OnGUI(engine::ui::ImmediateGui& gui) {
    // The login check also protects the next line: _loginInfo is null until Start has run, and
    // isLoggedIn is false then.
    if (!showGui || !DeveloperProfile() || !isLoggedIn()) {
        return;
    }
    const LoginInfo& login = *_loginInfo;
    gui.Label({1, 1, 500, 40},
              fmt::format("playerID: {}, nickname: {}, banned: {}", login.GetPlayerID(),
                          login.GetPlayerNickname().value_or(""), login.IsPlayerBanned() ? "True" : "False"));
    // Scores go out with the selected car and that car's selected skin.
    int car = 0;
    // Skin -1 goes out when there is no settings hub, no car preferences or the selected index is
    // out of range; the check keeps carSettings from being read outside its bounds.
    int skin = -1;
    if (GameSettings* hub = GameSettings::Instance()) {
        if (CarPreferences* cars = hub->carPreferences.Get()) {
            car = cars->SelectedCarIndex();
            if (cars->IsCarIndex(car)) {
                skin = cars->carSettings[static_cast<size_t>(car)].selectedSkin;
            }
        }
    }
    Operations& operations = Operations::GetInstance();
    // The panel drops the results, yet the operations expect a callback, so these empty ones are
    // passed.
    const auto ignoreScore = [](const std::optional<Operations::OperationError>&,
                                const std::optional<Operations::SaveScoreResult>&) {};
    const auto ignoreBoard = [](const std::optional<Operations::OperationError>&,
                                const std::optional<std::vector<Operations::LeaderboardLine>>&) {};
    // Captures by reference, which holds because it is called only while this frame's OnGUI is
    // running.
    const auto saveBoth = [&](int score) {
        operations.CommonLeaderboardSaveScore(login.commonSettingsId, score, car, skin, ignoreScore);
        operations.SpecialLeaderboardSaveScore(login.specialSettingsId, score, car, skin, ignoreScore);
    };
    if (gui.Button({100, 100, 50, 40}, "L+2")) {
        operations.LegendaryLeaderboardSaveScore(2, car, skin, ignoreScore);
    }
    if (gui.Button({160, 100, 200, 40}, "L read")) {
        operations.GetLegendaryLeaderboard2(false, ignoreBoard);
    }
    if (gui.Button({1, 100, 50, 40}, "-1")) {
        saveBoth(-1);
    }
    if (gui.Button({50, 100, 45, 40}, "+2")) {
        saveBoth(2);
    }
    if (gui.Button({1, 200, 200, 40}, "Read Leaderboards")) {
        operations.GetCommonLeaderboard(false, ignoreBoard);
        operations.GetSpecialLeaderboard(false, ignoreBoard);
    }
    if (gui.Button({300, 200, 200, 40}, "Read Leaderboards2")) {
        operations.GetCommonLeaderboard2Short(false, ignoreBoard);
    }
}

void WebAccount::ResetPushState() {
    _PUSHDeviceToken.reset();
    _PUSHGCMID.reset();
    _PUSHADMID.reset();
    _PUSHDeviceTokenSent = false;
    _PUSHGCMIDSent = false;
    _PUSHADMIDSent = false;
}

// Runs on every Update and returns early until the player is logged in. Google's id is asked for
// again each frame until the plug-in has one; Amazon's waits for SetADMID.
void WebAccount::SendPushIds() {
    if (!isLoggedIn()) {
        return;
    }
    if (storeType == StoreType::google && !_PUSHGCMIDSent) {
        std::optional<std::string> id = engine::PushRegistration::Active().RegistrationId();
        if (id) {
            _PUSHGCMID = id;
            Operations::GetInstance().RegisterGCMID(*id,
                                                    [](const std::optional<Operations::OperationError>&) {});
            // Set when the registration is handed over, not when it is answered; otherwise each
            // frame until the answer would send another.
            _PUSHGCMIDSent = true;
        }
    } else if (storeType == StoreType::amazon && !_PUSHADMIDSent && _PUSHADMID) {
        Operations::GetInstance().RegisterADMID(*_PUSHADMID,
                                                [](const std::optional<Operations::OperationError>&) {});
        _PUSHADMIDSent = true;
    }
}

void WebAccount::Update() {
    SendPushIds();
    std::vector<std::pair<Callback, HTTPResponse>> due;
    // The list is emptied before any callback runs. A callback may make a new request that is
    // refused at once; it then lands in the fresh list for the next Update instead of growing the
    // vector being walked.
    due.swap(refused);
    for (auto& [callback, response] : due) {
        callback(response);
    }
}

bool WebAccount::isLoggedIn() const {
    return _loginInfo && _loginInfo->IsPlayerLoggedIn();
}

std::string WebAccount::UserAgent() {
    return "Tarvelin/1.0 QuilloryEngine/0.1";
}

// The module and operation travel in the address, everything else in the body. Without parameters
// the body is still the lone blank, so the request stays a POST.
void WebAccount::MakeRequest(std::string_view module, std::string_view operation,
                             std::optional<HTTPParameters> parameters, Callback callback) {
    std::string url = serverURL + "?module=" + Escape(module) + "&operation=" + Escape(operation);
    HTTPParameters form = parameters.value_or(HTTPParameters{});
    bool secrets = false;
    for (const HTTPParameter& parameter : form.parameters) {
        // A parameter named "udid" marks the request as secret even before login, when no session
        // token is there to do so.
        secrets = secrets || parameter.name == "udid";
    }
    // The session pairs come after the caller's own, and any request made while logged in then
    // needs a private channel.
    if (isLoggedIn()) {
        form.Add("id_player", std::to_string(_loginInfo->GetPlayerID()));
        form.Add("session_token", _loginInfo->GetPlayerSessionToken());
        secrets = true;
    }
    Send(std::move(url), form.toByteArray(), std::move(callback), secrets);
}

void WebAccount::MakeCustomRequest(const std::string& address, Callback callback, bool checkCallbackTarget) {
    (void)checkCallbackTarget;
    Send(address, std::nullopt, std::move(callback), false);
}

void WebAccount::Send(std::string url, std::optional<std::string> body, Callback callback,
                      bool carriesSecrets) {
    // Moves the callback into the list, so each use must be followed by a return. The answer waits
    // for Update, so a caller never gets its callback while still inside its own request. Without
    // a callback only the log hears of it.
    auto refuse = [&](std::string why) {
        engine::Log::Warning("Web service: {}", why);
        if (callback) {
            refused.emplace_back(std::move(callback), HTTPResponse{std::move(why), std::nullopt});
        }
    };
    // A device id or session token never travels in the clear outside this machine.
    if (carriesSecrets && !engine::IsPrivateChannel(url)) {
        refuse("refused to send the player's identity over an insecure address: " + url);
        return;
    }
    engine::HttpSystem* http = engine::HttpSystem::Current();
    if (http == nullptr) {
        refuse("no HTTP system is running");
        return;
    }
    engine::HttpRequest request;
    request.url = std::move(url);
    request.timeoutSeconds = requestTimeoutSeconds;
    // The body decides the kind of request: MakeRequest passes one and gets a POST with form
    // headers, MakeCustomRequest passes none and keeps the request's default method.
    if (body) {
        request.method = engine::HttpMethod::Post;
        request.body = std::move(*body);
        request.headers = {{"User-Agent", UserAgent()},
                           {"Content-Type", "application/x-www-form-urlencoded"}};
    }
    // Without a callback the request still goes out, and its answer is dropped unread.
    http->Send(this, std::move(request),
               [callback = std::move(callback)](const engine::HttpResponse& answer) {
                   if (!callback) {
                       return;
                   }
                   // The checks run from the outermost failure inwards, and each returns, so
                   // exactly one callback is made. A status below 400 passes, redirects included.
                   if (answer.TransportFailed()) {
                       callback(HTTPResponse{answer.error, std::nullopt});
                       return;
                   }
                   if (answer.status >= 400) {
                       callback(HTTPResponse{answer.StatusLine(), std::nullopt});
                       return;
                   }
                   if (!answer.text) {
                       callback(HTTPResponse{"the answer has no readable text", std::nullopt});
                       return;
                   }
                   // The clock is corrected before the callback runs, so a callback that asks for
                   // the server time gets the value from its own answer. Failed answers never
                   // touch the clock.
                   if (!answer.headers.empty()) {
                       SyncServerTime(answer.headers);
                   }
                   callback(HTTPResponse{std::nullopt, answer.text});
               });
}

void WebAccount::SyncServerTime(const std::vector<std::pair<std::string, std::string>>& headers) {
    // A response holding just the headers is built to borrow its lookup by name.
    engine::HttpResponse lookup;
    lookup.headers = headers;
    std::optional<std::string> date = lookup.Header("Date");
    if (!date) {
        return;
    }
    std::optional<int64_t> seconds = engine::ParseHttpDate(*date);
    // An unreadable date keeps the last good offset.
    if (!seconds) {
        return;
    }
    engine::DateTime server = engine::DateTime::UnixEpoch.AddSeconds(static_cast<double>(*seconds));
    // Device time is read when the answer is handled: a server date of 12:00:05 against a device
    // at 12:00:10 gives minus 5 seconds. The header counts whole seconds and the answer took time
    // to arrive, so the offset is approximate.
    _serverTimeOffset = server - engine::DateTime::UtcNow();
    _isServerTimeSynced = true;
}

// Before the first sync the offset holds its initial value; IsServerTimeSynced tells whether a
// server date has been applied.
engine::DateTime WebAccount::ServerUtcNow() {
    return engine::DateTime::UtcNow() + _serverTimeOffset;
}

// Adds the same offset to the local clock, so the result is corrected but stays in the device's
// time zone.
engine::DateTime WebAccount::ServerNow() {
    return engine::DateTime::Now() + _serverTimeOffset;
}

} // namespace quillory::WebAccount
