#pragma once

#include "engine/core/Vector2.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quillory {

// The numbered requests of a team match. A room service would carry them between devices; here
// the match and the collectable manager hand them straight to their own handlers, which receive
// the code as one byte.
enum class EventCode : int32_t {
    GoToGame = 0,
    RequestInitGame = 1,
    RequestPercentCompleted = 2,
    RequestTotalPercentCompleted = 3,
    RequestSpawnTraffic = 4,
    RequestDestroyCollectable = 5,
    RequestStartGame = 6,
    RequestBuyPowerup = 7,
    RequestGeneratePowerups = 8,
    RequestGenerateCoins = 9,
    RequestGenerateFuels = 10,
    RequestGenerateBlueprints = 11,
    ResponseBuyPowerupSuccess = 12,
    ResponseBuyPowerupFailed = 13,
    RequestUpdateBoughtPowerUps = 14,
    CacheBuyPowerUp = 15,
    RequestRemoveBoughtPuOfDisconnectedPlayer = 16,
    RequestLobbyID = 17,
    ResponseAssignLobbyID = 18,
    RequestStartLobbyCountdown = 19,
    RequestStopLobbyCountdown = 20,
    RequestShowUiRevivePanel = 21,
    RequestHideUiRevivePanel = 22,
    RequestRevive = 23,
    TeammateQuit = 24,
    PlayerDisconnected = 25,
    RequestEndGameEarly = 26,
    RequestEndGame = 27,
    RequestCarAnimation = 28,
};

constexpr uint8_t EventByte(EventCode code) {
    return static_cast<uint8_t>(code);
}

// Key names of a player's properties in a room.
struct PlayerProperties {
    static constexpr const char* Team = "team";
    static constexpr const char* Car = "car";
    static constexpr const char* Skin = "skin";
    static constexpr const char* LobbyID = "lobbyID";
    static constexpr const char* PlayerReady = "playerReady";
    static constexpr const char* InitDone = "initDone";
    static constexpr const char* OutOfFuel = "oof";
    static constexpr const char* PlayerID = "playerID";
};

using EventValue = std::variant<bool, int, float, std::string, std::vector<engine::Vector2>, std::vector<int>,
                                std::vector<float>>;

// The string-keyed content of an event. A handler reads it through Get, which logs and answers
// nullptr for a missing key or a value of another type, so a malformed table is dropped, not
// trusted.
class EventTable {
public:
    // Sets or replaces the value under key.
    void Set(std::string_view key, EventValue value);
    bool Has(std::string_view key) const { return Find(key) != nullptr; }
    size_t Size() const { return entries.size(); }
    void Clear() { entries.clear(); }

    // The value under key when it holds a T. `code` names the event in the log line.
    template <typename T> const T* Get(std::string_view key, EventCode code) const {
        const EventValue* value = Find(key);
        if (!value) {
            ReportMissing(key, code);
            return nullptr;
        }
        const T* typed = std::get_if<T>(value);
        if (!typed) {
            ReportWrongType(key, code, TypeName(*value), TypeName(EventValue(T{})));
        }
        return typed;
    }
    // The value under key when it holds a T, without a log line when it is absent (optional keys).
    template <typename T> const T* Find(std::string_view key, EventCode code) const {
        return Has(key) ? Get<T>(key, code) : nullptr;
    }

    const EventValue* Find(std::string_view key) const;
    static const char* TypeName(const EventValue& value);

private:
    static void ReportMissing(std::string_view key, EventCode code);
    static void ReportWrongType(std::string_view key, EventCode code, const char* held, const char* wanted);

    std::vector<std::pair<std::string, EventValue>> entries;
};

} // namespace quillory
