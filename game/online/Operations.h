#pragma once

#include "engine/core/Result.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

namespace WebAccount {
class WebAccount;
struct HTTPResponse;
} // namespace WebAccount

// The one front to the league web service's operations. Each operation sends one request through
// the web-service component and calls its callback once: an error record, or none and the result.
class Operations {
public:
    struct OperationError {
        std::string message;
    };

    enum class Platform : int { unknown = 0, iOS = 1, Android = 2 };

    struct Player {
        Player() = default;
        Player(int id_player, Platform platform, std::string nickname, std::string country_code)
            : id_player(id_player), platform(platform), nickname(std::move(nickname)),
              country_code(std::move(country_code)) {}

        int id_player = 0;
        // As read; values other than 0 to 2 stay as they came.
        Platform platform = Platform::unknown;
        std::string nickname;
        std::string country_code;
    };

    // One line of a league's board; car and skin stay 0 in the six-field form.
    struct LeaderboardLine {
        int carIndex = 0;
        int skinIndex = 0;
        int rank = 0;
        int score = 0;
        Player player;
    };
    using CommonLeaderboardLine = LeaderboardLine;
    using SpecialLeaderboardLine = LeaderboardLine;
    using LegendaryLeaderboardLine = LeaderboardLine;

    using BoardCallback = std::function<void(const std::optional<OperationError>&,
                                             const std::optional<std::vector<LeaderboardLine>>&)>;

    static Operations& GetInstance();
    static ::quillory::WebAccount::WebAccount* WebAccount();
    static void AssignWebAccount(::quillory::WebAccount::WebAccount* component);
    bool CanRunOperation() const;

    void GetCommonLeaderboard(bool justMe, BoardCallback callback);
    void GetSpecialLeaderboard(bool justMe, BoardCallback callback);
    void GetCommonLeaderboard2(bool justMe, BoardCallback callback);
    void GetCommonLeaderboard2Short(bool justMe, BoardCallback callback);
    void GetSpecialLeaderboard2(bool justMe, BoardCallback callback);
    void GetSpecialLeaderboard2Short(bool justMe, BoardCallback callback);
    void GetLegendaryLeaderboard2(bool justMe, BoardCallback callback);
    void GetLegendaryLeaderboard2Short(BoardCallback callback);

    // "ERROR!\nHTTP: {transport error}\nAPP: {body}" of a failed answer.
    static std::string ErrorText(const ::quillory::WebAccount::HTTPResponse& response);

    // Board lines of the six- or eight-field form. A line is read from both ends, the rank, score
    // and player id from the front and the platform, country (and car and skin) from the back, so
    // a nickname holding the field separator ": " stays whole instead of shifting the fields after it.
    static engine::Result<std::vector<LeaderboardLine>> ReadBoard(std::string_view text, bool eightFields);

private:
    void RequestBoard(std::string_view module, std::string_view operation, std::string_view league,
                      std::optional<std::string> flag, bool eightFields, BoardCallback callback);
};

} // namespace quillory
