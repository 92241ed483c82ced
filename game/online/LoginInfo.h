#pragma once

#include "game/online/InternetConnectionStatus.h"

#include <optional>
#include <string>

namespace quillory {

namespace WebAccount {
class WebAccount;
struct HTTPResponse;
} // namespace WebAccount

// Who the player is towards the league web service: the device identity and the game-services
// player from the native bridge and, after a good login, the web player id, nickname and session
// token that every later request carries. One per run, made by the web-service component. It logs
// in again when the game server comes back while the player is logged out.
class LoginInfo : public InternetConnectionStatus::Listener {
public:
    explicit LoginInfo(WebAccount::WebAccount* webAccount);
    ~LoginInfo() override;
    LoginInfo(const LoginInfo&) = delete;
    LoginInfo& operator=(const LoginInfo&) = delete;

    static LoginInfo* getInstance();
    static std::string ReadUDID();

    // Reads the device id and sends the first login, then reads the game-services player. The
    // first login is still in flight then, so only a later one carries the player.
    void PrepareAllLoginInfo();
    void PrepareUDID();
    void PrepareGameCenter();
    void PrepareGameCenterCallback(bool success);
    // Sends a login unless the device id is unknown or a login is in flight.
    void TryLogin();

    bool IsUDIDPrepared() const { return _isUDIDPrepared; }
    std::string GetUDID() const { return _isUDIDPrepared ? _UDID : std::string(); }
    bool IsGameCenterPrepared() const { return _isGameCenterPrepared; }
    std::string GetGameCenterID() const { return _isGameCenterPrepared ? _GameCenterID : std::string(); }
    std::string GetGameCenterNickname() const {
        return _isGameCenterPrepared ? _GameCenterNickname : std::string();
    }
    bool IsAllLoginInfoPrepared() const { return _isUDIDPrepared; }
    bool IsTryingLogin() const { return tryingLogin; }

    bool IsPlayerLoggedIn() const { return _isPlayerLoggedIn; }
    int GetPlayerID() const { return _playerID; }
    const std::optional<std::string>& GetPlayerNickname() const { return _playerNickname; }
    void SetPlayerNickname(std::optional<std::string> nickname) { _playerNickname = std::move(nickname); }
    const std::optional<std::string>& GetPlayerSessionToken() const { return _playerSessionToken; }
    const std::optional<std::string>& GetPlayerCountryCode() const { return _playerCountryCode; }
    bool IsPlayerBanned() const { return _isPlayerBanned; }

    // Takes a login answer: a good one logs the player in, hands the id to the native bridge,
    // starts push registration on the Google store and loads the league settings. False (still
    // logged out) when the answer is not good or its lines cannot be read.
    bool ReadLoginAnswer(const WebAccount::HTTPResponse& answer);
    void Logout();

    // Asks for both league rounds' settings again; the loaded flags are down until each arrives.
    void GetMultiplayerSettings();

    void InternetConnectionChanged(bool oldInternetConnection, bool newInternetConnection) override;
    void DovetrixServerOnlineChanged(bool oldDovetrixServerOnline, bool newDovetrixServerOnline) override;
    void InternetReachabilityChanged(engine::NetworkReachability oldInternetReachability,
                                     engine::NetworkReachability newInternetReachability) override;

    int commonSettingsId = 0;
    int specialSettingsId = 0;

private:
    WebAccount::WebAccount* _webAccount;
    bool _isUDIDPrepared = false;
    std::string _UDID;
    bool _isGameCenterPrepared = false;
    std::string _GameCenterID;
    std::string _GameCenterNickname;
    bool _isPlayerLoggedIn = false;
    int _playerID = 0;
    std::optional<std::string> _playerNickname = std::string();
    std::optional<std::string> _playerSessionToken = std::string();
    std::optional<std::string> _playerCountryCode = std::string();
    bool _isPlayerBanned = false;
    bool tryingLogin = false;
};

} // namespace quillory
