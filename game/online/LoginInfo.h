#pragma once

#include <optional>
#include <string>

namespace quillory {

namespace WebAccount {
class WebAccount;
}

// Who the player is towards the league web service: the device identity and, after a good login,
// the web player id, nickname and session token that every later request carries.
class LoginInfo {
public:
    explicit LoginInfo(WebAccount::WebAccount* webAccount);
    ~LoginInfo();
    LoginInfo(const LoginInfo&) = delete;
    LoginInfo& operator=(const LoginInfo&) = delete;

    static LoginInfo* getInstance();

    bool IsPlayerLoggedIn() const { return _isPlayerLoggedIn; }
    int GetPlayerID() const { return _playerID; }
    const std::optional<std::string>& GetPlayerNickname() const { return _playerNickname; }
    void SetPlayerNickname(std::optional<std::string> nickname) { _playerNickname = std::move(nickname); }
    const std::optional<std::string>& GetPlayerSessionToken() const { return _playerSessionToken; }
    const std::optional<std::string>& GetPlayerCountryCode() const { return _playerCountryCode; }
    bool IsPlayerBanned() const { return _isPlayerBanned; }

    // Takes a good login answer's values; false (still logged out) when its lines cannot be read.
    bool ReadLoginAnswer(const std::string& text);
    void Logout();

    int commonSettingsId = 0;
    int specialSettingsId = 0;

private:
    WebAccount::WebAccount* _webAccount;
    bool _isPlayerLoggedIn = false;
    int _playerID = 0;
    std::optional<std::string> _playerNickname = std::string();
    std::optional<std::string> _playerSessionToken = std::string();
    std::optional<std::string> _playerCountryCode = std::string();
    bool _isPlayerBanned = false;
};

} // namespace quillory
