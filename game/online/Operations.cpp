/*
 * Turns each web-service call of the game into a named module and operation with form pairs, and
 * turns the plain-text answer into typed results for a callback. Public calls go through a shared
 * helper such as RequestBoard, LoadSettings or SaveScore, or straight to Send, which hands the
 * form to the account component. When the answer arrives, the lambda given to Send checks it,
 * parses the lines of ": "-separated fields and calls back with either an error or a value. The
 * account has to be assigned before the first request, otherwise Send answers with an error at
 * once. The parsers touch no shared state.
 */
#include "game/online/Operations.h"

#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "game/online/LoginInfo.h"
#include "game/online/WebAccount.h"

#include <charconv>

namespace quillory {

namespace {

// The one slot for the account component. A function-local static is built on first use, so it is
// ready even when another file's static initialisation asks for it.
engine::Ref<WebAccount::WebAccount>& Account() {
    static engine::Ref<WebAccount::WebAccount> account;
    return account;
}

// Cuts a line at each colon followed by a blank; a colon alone does not separate, so "12:30" stays
// one field. The result has at least one entry, because an empty line gives one empty field, and
// callers rely on that when they read fields[0]. The fields are views into the caller's text and
// must not outlive it.
std::vector<std::string_view> SplitFieldsOf(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (true) {
        size_t at = line.find(": ", start);
        if (at == std::string_view::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, at - start));
        // Steps over both characters of the separator. A line ending in ": " therefore yields an
        // empty last field.
        start = at + 2;
    }
}

// A decimal 32-bit integer with an optional sign; blanks around it are allowed.
std::optional<int> ReadInt(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    // The carriage return is dropped too, so a number that ends a line still reads when lines end
    // in "\r\n".
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    // std::from_chars takes a minus sign but refuses a plus, so the plus is removed first.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    int value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be used up: "12a" stops at the letter and is refused, and "3000000000"
    // is refused because it does not fit an int.
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

Operations& Operations::GetInstance() {
    static Operations operations;
    return operations;
}

WebAccount::WebAccount* Operations::WebAccount() {
    return Account().Get();
}

// The parameter type is spelled out from the global namespace because, inside the class, the name
// WebAccount means the member function and hides the namespace. The slot can be replaced later,
// and Send looks it up again for each request.
void Operations::AssignWebAccount(::quillory::WebAccount::WebAccount* component) {
    Account() = component;
}

// False until an account is assigned, and after that for as long as it is not logged in. Send does
// not ask this itself; it only needs the account to exist.
bool Operations::CanRunOperation() const {
    ::quillory::WebAccount::WebAccount* account = WebAccount();
    return account != nullptr && account->isLoggedIn();
}

// Joins the transport error and the answer's body, with an empty string for whichever is absent,
// so the text has the same shape for each kind of failure.
std::string Operations::ErrorText(const ::quillory::WebAccount::HTTPResponse& response) {
    return "ERROR!\nHTTP: " + response.error.value_or("") + "\nAPP: " + response.text.value_or("");
}

// Reads one player per line: rank, score, player id, nickname, platform, one more text field and,
// in the eight-field form, car and skin. A single bad line fails the whole board, so a caller
// never gets a partial list. A text without player lines gives an empty list, not an error.
engine::Result<std::vector<Operations::LeaderboardLine>> Operations::ReadBoard(std::string_view text,
                                                                               bool eightFields) {
    // These are minimums, since a nickname holding the separator adds fields. The platform is
    // found by counting from the end: four back in the long form, two in the short one.
    const size_t needed = eightFields ? 8 : 6;
    const size_t fromBack = eightFields ? 4 : 2;
    std::vector<LeaderboardLine> lines;
    size_t start = 0;
    int lineNumber = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string_view line =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // After the last line, start goes one past the size, which ends the loop. Stopping at the
        // size itself would repeat the loop, as the condition lets an empty final line through.
        start = end == std::string_view::npos ? text.size() + 1 : end + 1;
        ++lineNumber;
        std::vector<std::string_view> fields = SplitFieldsOf(line);
        // Skipped lines have been counted already, so the number in an error message is the line's
        // real position in the answer, starting from 1.
        if (fields[0] == "OK" || fields[0].empty()) {
            continue;
        }
        if (fields.size() < needed) {
            return engine::Error(
                fmt::format("line {} has {} fields, not {}", lineNumber, fields.size(), needed));
        }
        // For "3: 1500: 42: A: B: 1: x" in the short form there are 7 fields, so back is 5.
        // Platform is then field 5, the last text is field 6, and the nickname is fields 3 and 4,
        // "A: B". The size check above keeps back at 4 or more, so at least one field is left for
        // the nickname.
        const size_t back = fields.size() - fromBack;
        std::optional<int> rank = ReadInt(fields[0]);
        std::optional<int> score = ReadInt(fields[1]);
        std::optional<int> id = ReadInt(fields[2]);
        std::optional<int> platform = ReadInt(fields[back]);
        // The short form carries no car or skin. A present 0 stands in for each, so that the check
        // below refuses only numbers that failed to read.
        std::optional<int> car = eightFields ? ReadInt(fields[back + 2]) : std::optional(0);
        std::optional<int> skin = eightFields ? ReadInt(fields[back + 3]) : std::optional(0);
        if (!rank || !score || !id || !platform || !car || !skin) {
            return engine::Error(
                fmt::format("line {} has a number that cannot be read: {}", lineNumber, line));
        }
        // Everything between the player id and the platform is the nickname, separators and all.
        std::string nickname;
        for (size_t i = 3; i < back; ++i) {
            nickname += (i == 3 ? "" : ": ");
            nickname += fields[i];
        }
        LeaderboardLine entry;
        entry.rank = *rank;
        entry.score = *score;
        entry.carIndex = *car;
        entry.skinIndex = *skin;
        // The text field is copied into a string because the fields point into the answer, which
        // the finished list may outlive.
        entry.player =
            Player(*id, static_cast<Platform>(*platform), std::move(nickname), std::string(fields[back + 1]));
        lines.push_back(std::move(entry));
    }
    return lines;
}

// The common path of the board requests. The flag, when given, is the name of a form field sent
// with the value "1"; without it the form is empty. eightFields has to match the layout that the
// operation answers with. The league appears only in the parse error and is not sent.
void Operations::RequestBoard(std::string_view module, std::string_view operation, std::string_view league,
                              std::optional<std::string> flag, bool eightFields, BoardCallback callback) {
    std::vector<std::pair<std::string, std::string>> pairs;
    if (flag) {
        pairs.emplace_back(*flag, "1");
    }
    // The league is copied into a string because the lambda can run after this call has returned,
    // when the caller's view may no longer be valid.
    Send(module, operation, std::move(pairs),
         [callback = std::move(callback), league = std::string(league),
          eightFields](const ::quillory::WebAccount::HTTPResponse& response) {
             if (!callback) {
                 return;
             }
             if (!response.IsOK()) {
                 // An error and a list are never delivered together: one of the two arguments is
                 // empty.
                 callback(OperationError{ErrorText(response)}, std::nullopt);
                 return;
             }
             engine::Result<std::vector<LeaderboardLine>> lines = ReadBoard(*response.text, eightFields);
             if (!lines) {
                 callback(OperationError{"Error parsing " + league + " leaderboard data: " + lines.error()},
                          std::nullopt);
                 return;
             }
             callback(std::nullopt, std::move(lines).value());
         });
}

// Uses the older operation with the six-field layout, so the car and skin of each line are 0.
void Operations::GetCommonLeaderboard(bool justMe, BoardCallback callback) {
    RequestBoard("CommonLeaderboard", "get_leaderboard", "common",
                 justMe ? std::optional<std::string>("just_me") : std::nullopt, false, std::move(callback));
}

void Operations::GetSpecialLeaderboard(bool justMe, BoardCallback callback) {
    RequestBoard("SpecialLeaderboard", "get_leaderboard", "special",
                 justMe ? std::optional<std::string>("just_me") : std::nullopt, false, std::move(callback));
}

// The "2" operations answer with eight fields, hence the true passed on here; with false the car
// and skin would be taken for the platform and the text after it.
void Operations::GetCommonLeaderboard2(bool justMe, BoardCallback callback) {
    RequestBoard("CommonLeaderboard", "get_leaderboard2", "common",
                 justMe ? std::optional<std::string>("just_me") : std::nullopt, true, std::move(callback));
}

void Operations::GetCommonLeaderboard2Short(bool justMe, BoardCallback callback) {
    RequestBoard("CommonLeaderboard", "get_leaderboard2", "common",
                 justMe ? std::optional<std::string>("short") : std::nullopt, true, std::move(callback));
}

void Operations::GetSpecialLeaderboard2(bool justMe, BoardCallback callback) {
    RequestBoard("SpecialLeaderboard", "get_leaderboard2", "special",
                 justMe ? std::optional<std::string>("just_me") : std::nullopt, true, std::move(callback));
}

void Operations::GetSpecialLeaderboard2Short(bool justMe, BoardCallback callback) {
    RequestBoard("SpecialLeaderboard", "get_leaderboard2", "special",
                 justMe ? std::optional<std::string>("short") : std::nullopt, true, std::move(callback));
}

void Operations::GetLegendaryLeaderboard2(bool justMe, BoardCallback callback) {
    RequestBoard("LegendaryLeaderboard", "get_leaderboard2", "legendary",
                 justMe ? std::optional<std::string>("just_me") : std::nullopt, true, std::move(callback));
}

// There is no justMe choice here: the "short" flag goes with each request.
void Operations::GetLegendaryLeaderboard2Short(BoardCallback callback) {
    RequestBoard("LegendaryLeaderboard", "get_leaderboard2", "legendary", "short", true, std::move(callback));
}

} // namespace quillory

namespace quillory {

namespace {

using ::quillory::WebAccount::HTTPResponse;

// Splits a whole answer into lines and each line into fields, blank lines included, so that
// callers can count lines by counting entries. Each entry has at least one field. The views point
// into the text passed in, which has to stay alive while they are used.
std::vector<std::vector<std::string_view>> LinesOfFields(std::string_view text) {
    std::vector<std::vector<std::string_view>> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string_view line =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        start = end == std::string_view::npos ? text.size() + 1 : end + 1;
        lines.push_back(SplitFieldsOf(line));
    }
    return lines;
}

// The rest of a line from where one of its fields starts, separators and all.
std::string RestOfLine(std::string_view text, std::string_view field) {
    // The field has to be a view into this same text, since its offset comes from subtracting the
    // two data pointers. For "reward_line: 1: 500: coins" and the field "500" the result is "500:
    // coins". On the last line no newline is found, and substr then runs to the end.
    const std::string_view line = text.substr(static_cast<size_t>(field.data() - text.data()));
    return std::string(line.substr(0, line.find('\n')));
}

} // namespace

// The single way out to the web service for the requests in this class. The reader gets the
// response whether the request succeeded or not and has to check it. Without an account the reader
// runs before this call returns, so a caller must be ready for its callback to fire that early.
void Operations::Send(std::string_view module, std::string_view operation,
                      std::vector<std::pair<std::string, std::string>> pairs,
                      std::function<void(const HTTPResponse&)> reader) {
    ::quillory::WebAccount::WebAccount* account = WebAccount();
    if (account == nullptr) {
        engine::Log::Error("Operations: {} {} asked for before the web service started", module, operation);
        if (reader) {
            // A response with an error and no body takes the reader down its ordinary failure
            // branch, so whoever waits for the callback still hears back.
            reader(HTTPResponse{"the web service has not started", std::nullopt});
        }
        return;
    }
    ::quillory::WebAccount::HTTPParameters form;
    for (auto& [name, value] : pairs) {
        form.Add(std::move(name), std::move(value));
    }
    account->MakeRequest(module, operation, form, std::move(reader));
}

// Picks out three keys and ignores other lines, so new keys in the answer do no harm. A key that
// never appears leaves its field at the default. If id_setting or next_round_starts is repeated,
// the last one counts, while each reward_line adds an entry in the order sent.
engine::Result<Operations::Settings> Operations::ReadSettings(std::string_view text) {
    Settings settings;
    int lineNumber = 0;
    for (const std::vector<std::string_view>& fields : LinesOfFields(text)) {
        ++lineNumber;
        const std::string_view key = fields[0];
        if (key != "id_setting" && key != "next_round_starts" && key != "reward_line") {
            continue;
        }
        // A reward line needs a rank and a text after its key; the other keys need just a number.
        const size_t needed = key == "reward_line" ? 3 : 2;
        if (fields.size() < needed) {
            return engine::Error(fmt::format("line {} ({}) lacks a value", lineNumber, key));
        }
        std::optional<int> number = ReadInt(fields[1]);
        if (!number) {
            return engine::Error(fmt::format("line {} ({}) has no number: {}", lineNumber, key, fields[1]));
        }
        if (key == "id_setting") {
            settings.id = *number;
        } else if (key == "next_round_starts") {
            // The value is in seconds since the Unix epoch and a second has 10,000,000 ticks. It
            // is widened before multiplying: 1,700,000,000 seconds become 17,000,000,000,000,000
            // ticks, far beyond an int.
            settings.nextRoundStarts =
                engine::DateTime::UnixEpoch.AddTicks(static_cast<int64_t>(*number) * 10'000'000);
        } else {
            // The reward text is everything after the rank, as sent.
            settings.rewards.push_back({*number, RestOfLine(text, fields[2])});
        }
    }
    return settings;
}

// Returns the rank and the reward text. Either may be missing without an error, leaving 0 or an
// empty string, but a rank that is present has to be a number.
engine::Result<std::pair<int, std::string>> Operations::ReadRewards(std::string_view text) {
    std::pair<int, std::string> result{0, std::string()};
    int lineNumber = 0;
    for (const std::vector<std::string_view>& fields : LinesOfFields(text)) {
        ++lineNumber;
        const std::string_view key = fields[0];
        if (key != "rank" && key != "reward") {
            continue;
        }
        if (fields.size() < 2) {
            return engine::Error(fmt::format("line {} ({}) lacks a value", lineNumber, key));
        }
        if (key == "rank") {
            std::optional<int> rank = ReadInt(fields[1]);
            if (!rank) {
                return engine::Error(
                    fmt::format("line {}: the rank is no number: {}", lineNumber, fields[1]));
            }
            result.first = *rank;
        } else {
            // Taken from the raw line, because a reward text may itself contain ": " and would
            // otherwise be cut at the first one.
            result.second = RestOfLine(text, fields[1]);
        }
    }
    return result;
}

// Never fails: a missing key, a key without a value and an unreadable number all give 0. When the
// key is repeated, the last line that has a value decides.
int Operations::ReadCount(std::string_view text, std::string_view key) {
    int count = 0;
    bool seen = false;
    for (const std::vector<std::string_view>& fields : LinesOfFields(text)) {
        if (fields[0] == key && fields.size() >= 2) {
            seen = true;
            count = ReadInt(fields[1]).value_or(0);
        }
    }
    return seen ? count : 0;
}

void Operations::LoadSettings(std::string_view module, SettingsCallback callback) {
    // The module name is copied into the lambda for the error message, as the view may be gone by
    // the time the answer arrives.
    Send(module, "load_settings", {},
         [callback = std::move(callback), module = std::string(module)](const HTTPResponse& response) {
             if (!callback) {
                 return;
             }
             if (!response.IsOK()) {
                 callback(OperationError{ErrorText(response)}, std::nullopt);
                 return;
             }
             engine::Result<Settings> settings = ReadSettings(*response.text);
             if (!settings) {
                 callback(OperationError{"ERROR!\nError parsing " + module +
                                         ".load_settings response: " + settings.error()},
                          std::nullopt);
                 return;
             }
             callback(std::nullopt, std::move(settings).value());
         });
}

void Operations::CommonLoadSettings(SettingsCallback callback) {
    LoadSettings("CommonLeaderboard", std::move(callback));
}

void Operations::SpecialLoadSettings(SettingsCallback callback) {
    LoadSettings("SpecialLeaderboard", std::move(callback));
}

// Both failure branches hand over rank 0 and an empty text, the same values a good answer without
// those lines gives. Only the error argument tells the two apart.
void Operations::GetRewards(std::string_view module, RewardsCallback callback) {
    Send(module, "get_rewards", {},
         [callback = std::move(callback), module = std::string(module)](const HTTPResponse& response) {
             if (!callback) {
                 return;
             }
             if (!response.IsOK()) {
                 callback(OperationError{ErrorText(response)}, 0, std::string());
                 return;
             }
             engine::Result<std::pair<int, std::string>> read = ReadRewards(*response.text);
             if (!read) {
                 callback(OperationError{"ERROR!\nError parsing " + module +
                                         ".get_rewards response: " + read.error()},
                          0, std::string());
                 return;
             }
             callback(std::nullopt, read.value().first, read.value().second);
         });
}

void Operations::CommonGetRewards(RewardsCallback callback) {
    GetRewards("CommonLeaderboard", std::move(callback));
}

void Operations::SpecialGetRewards(RewardsCallback callback) {
    GetRewards("SpecialLeaderboard", std::move(callback));
}

void Operations::ChangeNickname(const std::string& newNickname, NicknameCallback callback) {
    Send("Player", "change_nickname", {{"nickname", newNickname}},
         [callback = std::move(callback), newNickname](const HTTPResponse& response) {
             if (!callback) {
                 return;
             }
             if (response.IsOK()) {
                 // The local login takes the new name only once the server has accepted it, and
                 // before the callback runs, so the callback already sees the changed name. The
                 // step is passed over when there is no login object.
                 if (LoginInfo* login = LoginInfo::getInstance()) {
                     login->SetPlayerNickname(newNickname);
                 }
                 callback(std::nullopt, ChangeNicknameResult::ok);
                 return;
             }
             // The reason for a refusal is searched for anywhere in the body. A failure naming
             // neither reason, or having no body at all, stays the general error. The full error
             // text goes along with the result in each case.
             const std::string body = response.text.value_or("");
             ChangeNicknameResult result = ChangeNicknameResult::error;
             if (body.find("E: wrong nickname") != std::string::npos) {
                 result = ChangeNicknameResult::wrong_nickname;
             } else if (body.find("E: duplicate nickname") != std::string::npos) {
                 result = ChangeNicknameResult::duplicate_nickname;
             }
             callback(OperationError{ErrorText(response)}, result);
         });
}

void Operations::GetOnlinePlayerCount(CountCallback callback) {
    Send("Player", "get_online_players_count", {},
         [callback = std::move(callback)](const HTTPResponse& response) {
             if (!callback) {
                 return;
             }
             if (!response.IsOK()) {
                 callback(OperationError{ErrorText(response)}, 0);
                 return;
             }
             // An answer without the "online_players" line counts as 0 players and not as an
             // error.
             callback(std::nullopt, ReadCount(*response.text, "online_players"));
         });
}

// The three push registrations differ only in the operation and in the name of the form field that
// carries the id. The body of a good answer is not read; an empty error means success.
void Operations::RegisterPushId(std::string_view operation, std::string_view pair, const std::string& id,
                                DoneCallback callback) {
    Send("player", operation, {{std::string(pair), id}},
         [callback = std::move(callback)](const HTTPResponse& response) {
             if (!callback) {
                 return;
             }
             if (!response.IsOK()) {
                 callback(OperationError{ErrorText(response)});
                 return;
             }
             callback(std::nullopt);
         });
}

void Operations::RegisterGCMID(const std::string& gcmID, DoneCallback callback) {
    RegisterPushId("register_gcmid", "gcmid", gcmID, std::move(callback));
}

void Operations::RegisterADMID(const std::string& admID, DoneCallback callback) {
    RegisterPushId("register_admid", "admid", admID, std::move(callback));
}

void Operations::RegisterDeviceToken(const std::string& deviceToken, DoneCallback callback) {
    RegisterPushId("register_device_token", "device_token", deviceToken, std::move(callback));
}

} // namespace quillory

namespace quillory {

// Takes the four numbers in whatever order the lines come. The keys contain a blank but no colon,
// so "old score: 1200" splits into "old score" and "1200". A missing line leaves that number at
// its default, while a known key without a readable number fails the whole answer.
engine::Result<Operations::SaveScoreResult> Operations::ReadSaveScore(std::string_view text) {
    SaveScoreResult result;
    int lineNumber = 0;
    for (const std::vector<std::string_view>& fields : LinesOfFields(text)) {
        ++lineNumber;
        const std::string_view key = fields[0];
        // Choosing the field by pointer lets the four keys share one check and one assignment;
        // null marks a line that is of no interest.
        int* target = key == "old score"   ? &result.oldScore
                      : key == "new score" ? &result.newScore
                      : key == "old rank"  ? &result.oldRank
                      : key == "new rank"  ? &result.newRank
                                           : nullptr;
        if (target == nullptr) {
            continue;
        }
        std::optional<int> value = fields.size() >= 2 ? ReadInt(fields[1]) : std::nullopt;
        if (!value) {
            return engine::Error(fmt::format("line {} ({}) has no number", lineNumber, key));
        }
        *target = *value;
    }
    return result;
}

// The form pairs come from the caller because the leagues do not all send the same ones. The
// answer is read the same way for each.
void Operations::SaveScore(std::string_view module, std::vector<std::pair<std::string, std::string>> pairs,
                           SaveScoreCallback callback) {
    Send(module, "save_score", std::move(pairs),
         [callback = std::move(callback), module = std::string(module)](const HTTPResponse& response) {
             if (!callback) {
                 return;
             }
             if (!response.IsOK()) {
                 callback(OperationError{ErrorText(response)}, std::nullopt);
                 return;
             }
             engine::Result<SaveScoreResult> result = ReadSaveScore(*response.text);
             if (!result) {
                 callback(OperationError{"ERROR!\nError parsing " + module +
                                         ".save_score response: " + result.error()},
                          std::nullopt);
                 return;
             }
             callback(std::nullopt, result.value());
         });
}

void Operations::CommonLeaderboardSaveScore(int id_setting, int score, int id_car, int id_skin,
                                            SaveScoreCallback callback) {
    SaveScore("CommonLeaderboard",
              {{"id_setting", std::to_string(id_setting)},
               {"score", std::to_string(score)},
               {"id_car", std::to_string(id_car)},
               {"id_skin", std::to_string(id_skin)}},
              std::move(callback));
}

void Operations::SpecialLeaderboardSaveScore(int id_setting, int score, int id_car, int id_skin,
                                             SaveScoreCallback callback) {
    SaveScore("SpecialLeaderboard",
              {{"id_setting", std::to_string(id_setting)},
               {"score", std::to_string(score)},
               {"id_car", std::to_string(id_car)},
               {"id_skin", std::to_string(id_skin)}},
              std::move(callback));
}

// Unlike the common and special leagues, this one sends no id_setting with the score.
void Operations::LegendaryLeaderboardSaveScore(int score, int id_car, int id_skin,
                                               SaveScoreCallback callback) {
    SaveScore("LegendaryLeaderboard",
              {{"score", std::to_string(score)},
               {"id_car", std::to_string(id_car)},
               {"id_skin", std::to_string(id_skin)}},
              std::move(callback));
}

// Shared by the three leagues. An answer that arrives but lacks "total_players" is reported as 0
// without an error, so a caller cannot tell it from an empty league.
void Operations::CountPlayers(std::string_view module, CountCallback callback) {
    Send(module, "get_total_players", {}, [callback = std::move(callback)](const HTTPResponse& response) {
        if (!callback) {
            return;
        }
        if (!response.IsOK()) {
            callback(OperationError{ErrorText(response)}, 0);
            return;
        }
        callback(std::nullopt, ReadCount(*response.text, "total_players"));
    });
}

void Operations::GetPlayerCountLeaderboardCommon(CountCallback callback) {
    CountPlayers("CommonLeaderboard", std::move(callback));
}

void Operations::GetPlayerCountLeaderboardSpecial(CountCallback callback) {
    CountPlayers("SpecialLeaderboard", std::move(callback));
}

void Operations::GetPlayerCountLeaderboardLegendary(CountCallback callback) {
    CountPlayers("LegendaryLeaderboard", std::move(callback));
}

} // namespace quillory
