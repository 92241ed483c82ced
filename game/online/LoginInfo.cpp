#include "game/online/LoginInfo.h"

#include "game/online/WebAccount.h"

#include <charconv>

namespace quillory {

namespace {

LoginInfo* instance = nullptr;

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
}

LoginInfo::~LoginInfo() {
    if (instance == this) {
        instance = nullptr;
    }
}

LoginInfo* LoginInfo::getInstance() {
    return instance;
}

bool LoginInfo::ReadLoginAnswer(const std::string& text) {
    WebAccount::HTTPResponse answer{std::nullopt, text};
    std::optional<std::map<std::string, std::string>> pairs = answer.AsDictionary();
    if (!answer.IsOK() || !pairs) {
        return false;
    }
    auto find = [&](const char* key) -> std::optional<std::string> {
        auto it = pairs->find(key);
        return it == pairs->end() ? std::nullopt : std::optional(it->second);
    };
    _playerID = find("id") ? ReadInt(*find("id")).value_or(0) : 0;
    _isPlayerBanned = find("is_banned") && ReadInt(*find("is_banned")).value_or(0) != 0;
    _playerNickname = find("nickname");
    _playerSessionToken = find("session_token");
    _playerCountryCode = find("country_code");
    _isPlayerLoggedIn = true;
    return true;
}

void LoginInfo::Logout() {
    _isPlayerLoggedIn = false;
    _playerID = 0;
    _playerNickname = std::string();
    _playerSessionToken = std::string();
    _playerCountryCode = std::string();
    _isPlayerBanned = false;
}

} // namespace quillory
