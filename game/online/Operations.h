#pragma once

#include "engine/core/DateTime.h"
#include "engine/core/Result.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

    // One tier of a league round's rewards: places down to toRank earn the reward text.
    struct Reward {
        int toRank = 0;
        std::string reward;
    };
    using CommonReward = Reward;
    using SpecialReward = Reward;
    using LegendaryReward = Reward;

    // The current round of a league.
    struct Settings {
        int id = 0;
        // When the round ends; the earliest date when the answer gave none.
        engine::DateTime nextRoundStarts;
        std::vector<Reward> rewards;
    };
    using CommonSettings = Settings;
    using SpecialSettings = Settings;

    // A saved score's effect; 0 where the answer gave nothing.
    struct SaveScoreResult {
        int oldScore = 0;
        int newScore = 0;
        int oldRank = 0;
        int newRank = 0;
    };
    using CommonLeaderboardSaveScoreResult = SaveScoreResult;
    using SpecialLeaderboardSaveScoreResult = SaveScoreResult;
    using LegendaryLeaderboardSaveScoreResult = SaveScoreResult;
    using SaveScoreCallback =
        std::function<void(const std::optional<OperationError>&, const std::optional<SaveScoreResult>&)>;

    enum class ChangeNicknameResult { error = 0, wrong_nickname = 1, duplicate_nickname = 2, ok = 3 };

    using SettingsCallback =
        std::function<void(const std::optional<OperationError>&, const std::optional<Settings>&)>;
    using RewardsCallback =
        std::function<void(const std::optional<OperationError>&, int rank, const std::string& reward)>;
    using NicknameCallback = std::function<void(const std::optional<OperationError>&, ChangeNicknameResult)>;
    using CountCallback = std::function<void(const std::optional<OperationError>&, int)>;
    using DoneCallback = std::function<void(const std::optional<OperationError>&)>;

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

    void CommonLeaderboardSaveScore(int id_setting, int score, int id_car, int id_skin,
                                    SaveScoreCallback callback);
    void SpecialLeaderboardSaveScore(int id_setting, int score, int id_car, int id_skin,
                                     SaveScoreCallback callback);
    void LegendaryLeaderboardSaveScore(int score, int id_car, int id_skin, SaveScoreCallback callback);
    void GetPlayerCountLeaderboardCommon(CountCallback callback);
    void GetPlayerCountLeaderboardSpecial(CountCallback callback);
    void GetPlayerCountLeaderboardLegendary(CountCallback callback);

    void CommonLoadSettings(SettingsCallback callback);
    void SpecialLoadSettings(SettingsCallback callback);
    void CommonGetRewards(RewardsCallback callback);
    void SpecialGetRewards(RewardsCallback callback);
    void ChangeNickname(const std::string& newNickname, NicknameCallback callback);
    void GetOnlinePlayerCount(CountCallback callback);
    void RegisterGCMID(const std::string& gcmID, DoneCallback callback);
    void RegisterADMID(const std::string& admID, DoneCallback callback);
    void RegisterDeviceToken(const std::string& deviceToken, DoneCallback callback);

    // The readers of those answers' bodies; the error text describes what could not be read.
    static engine::Result<SaveScoreResult> ReadSaveScore(std::string_view text);
    static engine::Result<Settings> ReadSettings(std::string_view text);
    static engine::Result<std::pair<int, std::string>> ReadRewards(std::string_view text);
    // The last "key: value" line's value as a number; 0 when there is none or it is no number.
    static int ReadCount(std::string_view text, std::string_view key);

    // "ERROR!\nHTTP: {transport error}\nAPP: {body}" of a failed answer.
    static std::string ErrorText(const ::quillory::WebAccount::HTTPResponse& response);

    // Board lines of the six- or eight-field form. A line is read from both ends, the rank, score
    // and player id from the front and the platform, country (and car and skin) from the back, so
    // a nickname holding the field separator ": " stays whole instead of shifting the fields after it.
    static engine::Result<std::vector<LeaderboardLine>> ReadBoard(std::string_view text, bool eightFields);

private:
    // Sends through the web-service component; without one the reader hears an error at once.
    void Send(std::string_view module, std::string_view operation,
              std::vector<std::pair<std::string, std::string>> pairs,
              std::function<void(const ::quillory::WebAccount::HTTPResponse&)> reader);
    void SaveScore(std::string_view module, std::vector<std::pair<std::string, std::string>> pairs,
                   SaveScoreCallback callback);
    void CountPlayers(std::string_view module, CountCallback callback);
    void LoadSettings(std::string_view module, SettingsCallback callback);
    void GetRewards(std::string_view module, RewardsCallback callback);
    void RegisterPushId(std::string_view operation, std::string_view pair, const std::string& id,
                        DoneCallback callback);
    void RequestBoard(std::string_view module, std::string_view operation, std::string_view league,
                      std::optional<std::string> flag, bool eightFields, BoardCallback callback);
};

} // namespace quillory
