/*
 * Collects the device id and the game-services player, sends them as a login form and keeps what
 * the service answers. The Prepare methods each fill their part and end in TryLogin, whose answer
 * goes to ReadLoginAnswer, which in turn requests the league settings. The tryingLogin flag allows
 * one login at a time. As a connection listener, the object tries again when the server comes back
 * online.
 */
#include "game/online/LoginInfo.h"

#include "engine/core/Log.h"
#include "game/online/AndroidPlugin.h"
#include "game/online/MultiplayerData.h"
#include "game/online/Operations.h"
#include "game/online/WebAccount.h"

#include <charconv>

namespace quillory {

namespace {

// Points to the LoginInfo constructed last. The settings callbacks go through it rather than
// holding a pointer of their own, so they notice when the object is gone.
LoginInfo* instance = nullptr;

// Tells "no number" apart from 0. The whole text must be used up: "12" gives 12, while "12a",
// "+12", an empty text and an overflow give nothing.
std::optional<int> ReadInt(const std::string& text) {
    int value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

LoginInfo::LoginInfo(WebAccount::WebAccount* webAccount) : _webAccount(webAccount) {
    instance = this;
    InternetConnectionStatus::RegisterListener(this);
}

// Clears the pointer only if it is still this object's, so destroying an older one does not hide a
// newer one. Leaving the listener list is done by the base class destructor.
LoginInfo::~LoginInfo() {
    if (instance == this) {
        instance = nullptr;
    }
}

LoginInfo* LoginInfo::getInstance() {
    return instance;
}

std::string LoginInfo::ReadUDID() {
    return AndroidPlugin::getDeviceID();
}

// The device id comes first because TryLogin refuses to send without it. Parts already prepared
// are not read again.
void LoginInfo::PrepareAllLoginInfo() {
    if (!_isUDIDPrepared) {
        PrepareUDID();
    }
    if (!_isGameCenterPrepared) {
        PrepareGameCenter();
    }
}

void LoginInfo::PrepareUDID() {
    _UDID = ReadUDID();
    // Must be set before TryLogin, which returns early without it, and GetUDID would give an empty
    // string.
    _isUDIDPrepared = true;
    TryLogin();
}

void LoginInfo::PrepareGameCenter() {
    // Prepared means that the bridge was asked, not that somebody is signed in; with nobody there,
    // id and nickname stay empty. A name without an id is ignored.
    _isGameCenterPrepared = true;
    _GameCenterID.clear();
    _GameCenterNickname.clear();
    std::optional<std::string> id = AndroidPlugin::getPlayerID();
    std::optional<std::string> name = AndroidPlugin::getPlayerName();
    if (id) {
        engine::Log::Info("Game services player info: {} {}", *id, name.value_or(""));
        if (name) {
            _GameCenterNickname = *name;
        }
        _GameCenterID = *id;
    } else {
        engine::Log::Info("Game services player info: not logged in");
    }
    TryLogin();
}

void LoginInfo::PrepareGameCenterCallback(bool success) {
    // This machine's game services keep no signed-in local user, so a sign-in reads as nobody.
    (void)success;
    _GameCenterID.clear();
    _GameCenterNickname.clear();
    _isGameCenterPrepared = true;
    TryLogin();
}

// The getters return empty strings for parts not yet prepared, so the form has the same fields
// each time.
void LoginInfo::TryLogin() {
    if (!_isUDIDPrepared || tryingLogin) {
        return;
    }
    WebAccount::HTTPParameters form;
    form.Add("udid", GetUDID());
    form.Add("gamecenterid", GetGameCenterID());
    form.Add("gamecentername", GetGameCenterNickname());
    form.Add("id_platform", std::to_string(static_cast<int>(Operations::Platform::Android)));
    // Raised before the request goes out: if the answer came while MakeRequest was still running,
    // setting it afterwards would leave it up and block later logins.
    tryingLogin = true;
    if (_webAccount == nullptr) {
        tryingLogin = false;
        return;
    }
    _webAccount->MakeRequest("player", "login", form,
                             [this](const WebAccount::HTTPResponse& answer) { ReadLoginAnswer(answer); });
}

bool LoginInfo::ReadLoginAnswer(const WebAccount::HTTPResponse& answer) {
    // Lowered before any check, so a failed answer does not block the next login. A failure leaves
    // the stored player data as it was.
    tryingLogin = false;
    if (!answer.IsOK()) {
        return false;
    }
    std::optional<std::map<std::string, std::string>> pairs = answer.AsDictionary();
    if (!pairs) {
        return false;
    }
    auto find = [&](const char* key) -> std::optional<std::string> {
        auto it = pairs->find(key);
        return it == pairs->end() ? std::nullopt : std::optional(it->second);
    };
    const std::optional<std::string> id = find("id");
    // A missing or unreadable id becomes 0. Only a non-zero number means banned: "1" does, while
    // "0", "true" and a missing entry do not.
    _playerID = id ? ReadInt(*id).value_or(0) : 0;
    _isPlayerBanned = find("is_banned") && ReadInt(*find("is_banned")).value_or(0) != 0;
    _playerNickname = find("nickname");
    _playerSessionToken = find("session_token");
    _playerCountryCode = find("country_code");
    _isPlayerLoggedIn = true;
    AndroidPlugin::setPlayerID(id);
    if (AndroidPlugin::getStoreType() == "GOOGLE") {
        AndroidPlugin::RegisterGCMID();
    }
    // Comes last, so the new player id and session token are in place when the settings requests
    // are made.
    GetMultiplayerSettings();
    return true;
}

// Sets the strings to empty rather than to no value, as in a new object. The device id and
// game-services data stay, so TryLogin can run again without preparing them anew.
void LoginInfo::Logout() {
    _isPlayerLoggedIn = false;
    _playerID = 0;
    _playerNickname = std::string();
    _playerSessionToken = std::string();
    _playerCountryCode = std::string();
    _isPlayerBanned = false;
}

// Both loaded flags go down before the requests start, and each comes up only with its own good
// answer. The callbacks look up the login and the data holder on arrival, since either may have
// been replaced or destroyed by then.
void LoginInfo::GetMultiplayerSettings() {
    if (MultiplayerData* data = MultiplayerData::Instance()) {
        data->multiplayerSettingsLoadedCommon = false;
        data->multiplayerSettingsLoadedSpecial = false;
    }
    // The settings land in the league data holder that is there when they arrive.
    Operations::GetInstance().CommonLoadSettings([](const std::optional<Operations::OperationError>& error,
                                                    const std::optional<Operations::Settings>& settings) {
        LoginInfo* login = LoginInfo::getInstance();
        if (error || !settings || login == nullptr) {
            return;
        }
        login->commonSettingsId = settings->id;
        if (MultiplayerData* data = MultiplayerData::Instance()) {
            data->commonSettings = *settings;
            data->multiplayerSettingsLoadedCommon = true;
        }
    });
    Operations::GetInstance().SpecialLoadSettings([](const std::optional<Operations::OperationError>& error,
                                                     const std::optional<Operations::Settings>& settings) {
        LoginInfo* login = LoginInfo::getInstance();
        if (error || !settings || login == nullptr) {
            return;
        }
        login->specialSettingsId = settings->id;
        if (MultiplayerData* data = MultiplayerData::Instance()) {
            data->specialSettings = *settings;
            data->multiplayerSettingsLoadedSpecial = true;
        }
    });
}

void LoginInfo::InternetConnectionChanged(bool, bool) {}

// Reacts only to the change from offline to online, and not while a player is logged in.
void LoginInfo::DovetrixServerOnlineChanged(bool oldDovetrixServerOnline, bool newDovetrixServerOnline) {
    if (newDovetrixServerOnline && !oldDovetrixServerOnline && !_isPlayerLoggedIn) {
        TryLogin();
    }
}

void LoginInfo::InternetReachabilityChanged(engine::NetworkReachability, engine::NetworkReachability) {}

} // namespace quillory
