#pragma once

#include "tools/webservice/FormData.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace quillory::webservice {

// One tier of a league round's rewards: places down to toRank get the reward text.
struct RewardTier {
    int toRank = 0;
    std::string reward;
};

struct LeagueServiceOptions {
    // A file, or ":memory:" for a service that forgets everything when it stops.
    std::string databasePath = ":memory:";
    // Rounds are counted from this instant (Unix seconds) in fixed lengths.
    int64_t roundOrigin = 1704067200; // 2024-01-01 00:00 UTC
    int64_t commonRoundSeconds = 24 * 3600;
    int64_t specialRoundSeconds = 7 * 24 * 3600;
    std::string countryCode = "US";
    // A player counts as online this long after its last request.
    int64_t onlineSeconds = 300;
    std::vector<RewardTier> commonRewards = {{1, "coins_2000"},
                                             {3, "coins_1000"},
                                             {10, "blueprints_20"},
                                             {50, "batteryrefill_3"},
                                             {100, "coins_200"}};
    std::vector<RewardTier> specialRewards = {{1, "nextcarunlock"},
                                              {3, "blueprints_50"},
                                              {10, "coins_2000"},
                                              {50, "battery_1"},
                                              {100, "coins_500"}};
};

// The game's league service without its HTTP front: players by device id with session tokens,
// the common and special leagues in rounds, the legendary league, nicknames and counts. Every
// answer is the text the game reads: "OK: " and lines of fields joined by ": ", or a refusal "E: ...".
// Not thread-safe; the HTTP front serialises calls.
class LeagueService {
public:
    explicit LeagueService(LeagueServiceOptions options = {});
    ~LeagueService();
    LeagueService(const LeagueService&) = delete;
    LeagueService& operator=(const LeagueService&) = delete;

    // False, with the reason in Error(), when the database cannot be opened or set up.
    bool IsOpen() const;
    const std::string& Error() const;

    std::string Handle(std::string_view module, std::string_view operation, const FormData& form,
                       int64_t now);

    // The round of a league at that instant; 0 for the legendary league, which has none.
    int64_t RoundId(std::string_view league, int64_t now) const;
    int64_t RoundEnd(std::string_view league, int64_t now) const;

    // For tests and local play: a player with any nickname at all, bypassing the checks the
    // nickname change makes (as data from an older service might hold). Returns its id.
    int AddPlayer(std::string_view udid, std::string_view nickname);
    // What the service holds of a device's player; none when the device never logged in.
    struct PlayerRecord {
        int id = 0;
        std::string gamecenterid;
        std::string gamecentername;
        int platform = 0;
        std::string nickname;
        std::string gcmid;
    };
    std::optional<PlayerRecord> FindPlayer(std::string_view udid) const;
    // Sets a board entry directly.
    void SetScore(std::string_view league, int64_t round, int playerId, int score, int car, int skin,
                  int64_t at);
    // For local play: that many made-up players ("demo-1" …) with scores on the current rounds of
    // all three boards, each with its own car and skin, the first one best; the demo players of an
    // earlier call are reused. Returns their ids in board order.
    std::vector<int> AddDemoPlayers(int count, int64_t now);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// A nickname the service accepts: 1 to 20 characters of well-formed UTF-8, no control characters
// or line breaks, and no ": ", which the game's answer lines use as their field separator.
bool IsAcceptableNickname(std::string_view nickname);

} // namespace quillory::webservice
