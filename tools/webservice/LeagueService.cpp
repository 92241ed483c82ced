/*
 * Answers a game's league requests from one SQLite database: login, nicknames, scores,
 * leaderboards and rewards. Handle wraps each request in a transaction and passes it to Dispatch,
 * which checks the session and picks the operation; the answer is text that begins with "OK:" or
 * "E:". Rounds are not stored as a schedule but computed from the caller's time and the options,
 * and their numbers key the score and claim rows. A player must log in first, as the other
 * operations need the token that login hands out. The remaining public methods read or seed the
 * same tables without a session.
 */
#include "tools/webservice/LeagueService.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <optional>
#include <random>
#include <sqlite3.h>
#include <stdexcept>

namespace quillory::webservice {

namespace {

// These are both the module names in requests and the league keys stored in the scores and claims
// tables, so changing one cuts off the rows already saved under it.
constexpr std::string_view Common = "CommonLeaderboard";
constexpr std::string_view Special = "SpecialLeaderboard";
constexpr std::string_view Legendary = "LegendaryLeaderboard";
constexpr int FullBoardLines = 100;
constexpr int ShortBoardLines = 5;
constexpr size_t MaxNicknameLength = 20;

// The whole text must be one number: "12x", " 12" and "+12" give nullopt, as do a missing or empty
// value and one too large for 64 bits. Callers can thus tell a bad number from a real 0.
std::optional<int64_t> ReadInteger(const std::optional<std::string>& text) {
    if (!text || text->empty()) {
        return std::nullopt;
    }
    int64_t value = 0;
    const char* begin = text->data();
    const char* end = begin + text->size();
    auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

// Gives 32 hexadecimal digits. The generator is kept per thread, so threads share no state and it
// is seeded once in each.
std::string NewToken() {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    static constexpr char digits[] = "0123456789abcdef";
    std::string token;
    for (int i = 0; i < 32; ++i) {
        token += digits[generator() % 16];
    }
    return token;
}

// Throws on a failed statement: the service answers an internal error for that request.
class Statement {
public:
    // When preparing fails the constructor throws and the destructor does not run; SQLite leaves
    // the statement null then, so nothing is left to finalise.
    Statement(sqlite3* db, const char* sql) : db(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(db));
        }
    }
    ~Statement() { sqlite3_finalize(statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters count from 1, while the columns read by Int and Text count from 0. Returning the
    // object lets binds and the Step be chained.
    Statement& Bind(int index, int64_t value) {
        sqlite3_bind_int64(statement, index, value);
        return *this;
    }
    Statement& Bind(int index, std::string_view value) {
        // SQLITE_TRANSIENT makes SQLite copy the text, so a temporary string may be bound and be
        // gone before Step runs.
        sqlite3_bind_text(statement, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // True while there is a row to read.
    bool Step() {
        int result = sqlite3_step(statement);
        if (result == SQLITE_ROW) {
            return true;
        }
        // An INSERT or UPDATE does all its work in one Step and ends here as done. Constraint
        // failures also surface here, as exceptions.
        if (result != SQLITE_DONE) {
            throw std::runtime_error(sqlite3_errmsg(db));
        }
        return false;
    }
    int64_t Int(int column) const { return sqlite3_column_int64(statement, column); }
    std::string Text(int column) const {
        const unsigned char* text = sqlite3_column_text(statement, column);
        // A NULL column gives a null pointer, which std::string must not be built from, so it
        // reads as empty text.
        return text ? reinterpret_cast<const char*>(text) : "";
    }

private:
    sqlite3* db;
    sqlite3_stmt* statement = nullptr;
};

struct BoardLine {
    int rank = 0;
    int64_t score = 0;
    int64_t playerId = 0;
    std::string nickname;
    int64_t platform = 0;
    std::string country;
    int64_t car = 0;
    int64_t skin = 0;
};

} // namespace

// Decodes the name as UTF-8 and refuses it at the first fault. ": " is barred because it separates
// the fields of a leaderboard line, and control characters because a line break would split the
// line-based answers.
bool IsAcceptableNickname(std::string_view nickname) {
    if (nickname.empty() || nickname.find(": ") != std::string_view::npos) {
        return false;
    }
    size_t characters = 0;
    for (size_t i = 0; i < nickname.size();) {
        auto byte = static_cast<unsigned char>(nickname[i]);
        if (byte < 0x20 || byte == 0x7F) {
            return false;
        }
        // The lead byte tells the sequence length; 0 marks a stray continuation byte or an
        // impossible lead.
        size_t length = byte < 0x80             ? 1
                        : (byte & 0xE0) == 0xC0 ? 2
                        : (byte & 0xF0) == 0xE0 ? 3
                        : (byte & 0xF8) == 0xF0 ? 4
                                                : 0;
        if (length == 0 || i + length > nickname.size()) {
            return false;
        }
        // The shift leaves just the payload bits of the lead byte: 0x1F for two bytes, 0x0F for
        // three, 0x07 for four. For C3 A9 that gives 3, and the loop makes it (3 << 6) | 0x29 =
        // 0xE9.
        uint32_t code = length == 1 ? byte : byte & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(nickname[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3F);
        }
        // Indexed by length: the smallest code that needs that many bytes. C0 80 decodes to 0,
        // below 0x80, and is refused as overlong.
        static constexpr uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        // Overlong forms, surrogates and C1 controls are not names.
        if (code < minimum[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ||
            (code >= 0x80 && code <= 0x9F) || code == 0x2028 || code == 0x2029) {
            return false;
        }
        i += length;
        ++characters;
    }
    // The limit counts code points, not bytes, so twenty four-byte characters, 80 bytes in all,
    // still pass.
    return characters <= MaxNicknameLength;
}

// Holds the one database connection. A null `db` means the service could not open, and `error`
// then says why.
struct LeagueService::Impl {
    LeagueServiceOptions options;
    sqlite3* db = nullptr;
    std::string error;

    void Exec(const char* sql) {
        char* message = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            // SQLite allocated the message, so it is copied before it is freed and the copy is
            // thrown.
            std::string text = message ? message : "unknown error";
            sqlite3_free(message);
            throw std::runtime_error(text);
        }
    }

    int64_t RoundSeconds(std::string_view league) const {
        return league == Special ? options.specialRoundSeconds : options.commonRoundSeconds;
    }

    // Numbers the round that `now` falls in. With origin 1000 and length 100, 1250 gives 250 / 100
    // = 2 and so round 3, while 950 gives -((50 + 99) / 100) = -1 and so round 0. The legendary
    // league has a single endless round, 0.
    int64_t Round(std::string_view league, int64_t now) const {
        if (league == Legendary) {
            return 0;
        }
        // A configured length of zero or less counts as one second, which avoids dividing by zero.
        // End must apply the same floor to agree.
        int64_t length = std::max<int64_t>(1, RoundSeconds(league));
        int64_t elapsed = now - options.roundOrigin;
        // Whole rounds since the origin, rounded down also before it, counted from 1.
        int64_t index = elapsed >= 0 ? elapsed / length : -((-elapsed + length - 1) / length);
        return index + 1;
    }

    // The end is the first second of the next round: with origin 1000 and length 100, round 3 ends
    // at 1300, where Round already gives 4. For the legendary league, round 0 makes this the
    // origin itself.
    int64_t End(std::string_view league, int64_t now) const {
        return options.roundOrigin + Round(league, now) * std::max<int64_t>(1, RoundSeconds(league));
    }

    // Reads the whole board in rank order. Equal scores go to whoever was updated earlier, then to
    // the lower id, so ranks are distinct and run from 1 without gaps. The join leaves out scores
    // whose player row does not exist.
    std::vector<BoardLine> Board(std::string_view league, int64_t round) {
        Statement query(db, "SELECT s.score, p.id, p.nickname, p.platform, p.country, s.car, s.skin "
                            "FROM scores s JOIN players p ON p.id = s.player "
                            "WHERE s.league = ? AND s.round = ? ORDER BY s.score DESC, s.updated, p.id");
        query.Bind(1, league).Bind(2, round);
        std::vector<BoardLine> lines;
        while (query.Step()) {
            BoardLine line;
            line.rank = static_cast<int>(lines.size()) + 1;
            line.score = query.Int(0);
            line.playerId = query.Int(1);
            line.nickname = query.Text(2);
            line.platform = query.Int(3);
            line.country = query.Text(4);
            line.car = query.Int(5);
            line.skin = query.Int(6);
            lines.push_back(std::move(line));
        }
        return lines;
    }

    // The player's place on a board, 0 when it has none.
    int RankOf(std::string_view league, int64_t round, int64_t player) {
        for (const BoardLine& line : Board(league, round)) {
            if (line.playerId == player) {
                return line.rank;
            }
        }
        return 0;
    }

    // The player the session pairs name, when the token is that player's.
    std::optional<int64_t> SessionPlayer(const FormData& form, int64_t now) {
        std::optional<int64_t> id = ReadInteger(form.Get("id_player"));
        std::optional<std::string> token = form.Get("session_token");
        // An empty token must be refused: players added by AddPlayer hold an empty one until they
        // log in, and it would match.
        if (!id || !token || token->empty()) {
            return std::nullopt;
        }
        Statement query(db, "SELECT token FROM players WHERE id = ?");
        query.Bind(1, *id);
        if (!query.Step() || query.Text(0) != *token) {
            return std::nullopt;
        }
        Statement seen(db, "UPDATE players SET last_seen = ? WHERE id = ?");
        seen.Bind(1, now).Bind(2, *id).Step();
        return id;
    }

    // Finds the player by udid or creates one, then answers with the stored profile. Each login
    // replaces the token, so a session opened earlier with the same udid stops working.
    std::string Login(const FormData& form, int64_t now) {
        std::string udid = form.Get("udid").value_or("");
        if (udid.empty()) {
            return "E: missing udid";
        }
        std::string gameId = form.Get("gamecenterid").value_or("");
        std::string gameName = form.Get("gamecentername").value_or("");
        int64_t platform = ReadInteger(form.Get("id_platform")).value_or(0);
        std::string token = NewToken();

        Statement find(db, "SELECT id FROM players WHERE udid = ?");
        find.Bind(1, udid);
        int64_t id = 0;
        if (find.Step()) {
            id = find.Int(0);
            // An empty game id or name leaves the stored one alone, which is why each is bound
            // twice: once for the test and once for the value. The platform has no such guard and
            // becomes 0 when the form lacks it.
            Statement update(db,
                             "UPDATE players SET token = ?, platform = ?, last_seen = ?, "
                             "gamecenterid = CASE WHEN ? = '' THEN gamecenterid ELSE ? END, "
                             "gamecentername = CASE WHEN ? = '' THEN gamecentername ELSE ? END WHERE id = ?");
            update.Bind(1, token).Bind(2, platform).Bind(3, now).Bind(4, gameId).Bind(5, gameId);
            update.Bind(6, gameName).Bind(7, gameName).Bind(8, id).Step();
        } else {
            Statement insert(db,
                             "INSERT INTO players (udid, gamecenterid, gamecentername, platform, nickname, "
                             "country, token, last_seen) VALUES (?, ?, ?, ?, '', ?, ?, ?)");
            insert.Bind(1, udid).Bind(2, gameId).Bind(3, gameName).Bind(4, platform);
            insert.Bind(5, options.countryCode).Bind(6, token).Bind(7, now).Step();
            // Must be read before another insert on this connection. The default nickname contains
            // the id, so the row is first stored with an empty name and named in a second step.
            id = sqlite3_last_insert_rowid(db);
            Statement name(db, "UPDATE players SET nickname = ? WHERE id = ?");
            name.Bind(1, "Player" + std::to_string(id)).Bind(2, id).Step();
        }
        // Read back rather than assembled, so that a returning player gets the nickname, country
        // and ban flag from the database.
        Statement player(db, "SELECT nickname, country, banned FROM players WHERE id = ?");
        player.Bind(1, id);
        player.Step();
        return "OK: logged in\nid: " + std::to_string(id) + "\nnickname: " + player.Text(0) +
               "\nsession_token: " + token + "\ncountry_code: " + player.Text(1) +
               "\nis_banned: " + std::to_string(player.Int(2)) + "\n";
    }

    // `column` is both the form field to read and the players column to write. A column name
    // cannot be a bound parameter and is joined into the SQL, so it must come from the fixed names
    // Dispatch admits, never from free request text.
    std::string Register(std::string_view column, const FormData& form, int64_t player) {
        std::string value = form.Get(column).value_or("");
        if (value.empty()) {
            return "E: missing " + std::string(column);
        }
        std::string sql = "UPDATE players SET " + std::string(column) + " = ? WHERE id = ?";
        Statement update(db, sql.c_str());
        update.Bind(1, value).Bind(2, player).Step();
        return "OK: registered\n";
    }

    std::string ChangeNickname(const FormData& form, int64_t player) {
        std::string nickname = form.Get("nickname").value_or("");
        if (!IsAcceptableNickname(nickname)) {
            return "E: wrong nickname";
        }
        // The player's own row is left out, so changing just the case of one's own name is
        // allowed. NOCASE folds ASCII letters alone; names that differ in the case of other
        // letters count as different.
        Statement taken(db, "SELECT 1 FROM players WHERE nickname = ? COLLATE NOCASE AND id <> ?");
        taken.Bind(1, nickname).Bind(2, player);
        if (taken.Step()) {
            return "E: duplicate nickname";
        }
        Statement update(db, "UPDATE players SET nickname = ? WHERE id = ?");
        update.Bind(1, nickname).Bind(2, player).Step();
        return "OK: nickname changed\n";
    }

    // Counts players seen within the window: with onlineSeconds 300 and now 1000, a last_seen of
    // 700 still counts. Dispatch has just marked the asking player as seen.
    std::string OnlineCount(int64_t now) {
        Statement count(db, "SELECT COUNT(*) FROM players WHERE last_seen >= ?");
        count.Bind(1, now - options.onlineSeconds).Step();
        return "OK: online\nonline_players: " + std::to_string(count.Int(0)) + "\n";
    }

    // The id_setting given here is the round number that SaveScore expects back. Reward lines keep
    // the order of the options, each with the last rank it covers.
    std::string LoadSettings(std::string_view league, int64_t now) {
        std::string text = "OK: settings\nid_setting: " + std::to_string(Round(league, now)) +
                           "\nnext_round_starts: " + std::to_string(End(league, now)) + "\n";
        for (const RewardTier& tier : league == Special ? options.specialRewards : options.commonRewards) {
            text += "reward_line: " + std::to_string(tier.toRank) + ": " + tier.reward + "\n";
        }
        return text;
    }

    // Adds the submitted change to the player's score for the current round and reports score and
    // rank before and after.
    std::string SaveScore(std::string_view league, const FormData& form, int64_t player, int64_t now) {
        int64_t round = Round(league, now);
        if (league != Legendary) {
            // A result that belongs to a round which has since ended is refused instead of being
            // counted in the new one. The legendary league has no rounds and skips this.
            std::optional<int64_t> setting = ReadInteger(form.Get("id_setting"));
            if (!setting || *setting != round) {
                return "E: wrong setting";
            }
        }
        std::optional<int64_t> score = ReadInteger(form.Get("score"));
        std::optional<int64_t> car = ReadInteger(form.Get("id_car"));
        std::optional<int64_t> skin = ReadInteger(form.Get("id_skin"));
        if (!score || !car || !skin || *score < -1000000 || *score > 1000000) {
            return "E: wrong parameters";
        }
        // The old rank must be taken before the row is written. A player without a row has rank 0
        // and score 0.
        int oldRank = RankOf(league, round, player);
        int64_t oldScore = 0;
        {
            Statement old(db, "SELECT score FROM scores WHERE league = ? AND round = ? AND player = ?");
            old.Bind(1, league).Bind(2, round).Bind(3, player);
            if (old.Step()) {
                oldScore = old.Int(0);
            }
        }
        // League scores are trophies won and lost, never below zero.
        int64_t newScore = std::max<int64_t>(0, oldScore + *score);
        // The conflict clause relies on the primary key (league, round, player), which keeps one
        // row per player and round. `updated` is renewed even when the score stays the same, so
        // saving again moves a player behind others with an equal score.
        Statement save(
            db,
            "INSERT INTO scores (league, round, player, score, car, skin, updated) "
            "VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (league, round, player) DO UPDATE SET "
            "score = excluded.score, car = excluded.car, skin = excluded.skin, updated = excluded.updated");
        save.Bind(1, league).Bind(2, round).Bind(3, player).Bind(4, newScore).Bind(5, *car).Bind(6, *skin);
        save.Bind(7, now).Step();
        int newRank = RankOf(league, round, player);
        return "OK: score saved\nold score: " + std::to_string(oldScore) +
               "\nnew score: " + std::to_string(newScore) + "\nold rank: " + std::to_string(oldRank) +
               "\nnew rank: " + std::to_string(newRank) + "\n";
    }

    // Writes one line per player, with six fields, or with car and skin added as the seventh and
    // eighth when `eight` is set.
    std::string GetBoard(std::string_view league, const FormData& form, int64_t player, int64_t now,
                         bool eight) {
        std::vector<BoardLine> lines = Board(league, Round(league, now));
        std::string text = "OK: leaderboard\n";
        // A missing field compares unequal to "1", so both switches are off by default.
        bool justMe = form.Get("just_me") == "1";
        bool brief = form.Get("short") == "1";
        int written = 0;
        for (const BoardLine& line : lines) {
            // With just_me the line limit does not apply, so a player ranked 250 still gets their
            // own line with its true rank; `short` has no effect then.
            if (justMe ? line.playerId != player : written >= (brief ? ShortBoardLines : FullBoardLines)) {
                continue;
            }
            text += std::to_string(line.rank) + ": " + std::to_string(line.score) + ": " +
                    std::to_string(line.playerId) + ": " + line.nickname + ": " +
                    std::to_string(line.platform) + ": " + line.country;
            if (eight) {
                text += ": " + std::to_string(line.car) + ": " + std::to_string(line.skin);
            }
            text += "\n";
            ++written;
        }
        return text;
    }

    std::string TotalPlayers(std::string_view league, int64_t now) {
        Statement count(db, "SELECT COUNT(*) FROM scores WHERE league = ? AND round = ?");
        count.Bind(1, league).Bind(2, Round(league, now)).Step();
        return "OK: players\ntotal_players: " + std::to_string(count.Int(0)) + "\n";
    }

    // The reward of the round that just ended, given once.
    std::string GetRewards(std::string_view league, int64_t player, int64_t now) {
        int64_t round = Round(league, now) - 1;
        int rank = RankOf(league, round, player);
        const std::vector<RewardTier>& tiers =
            league == Special ? options.specialRewards : options.commonRewards;
        const RewardTier* tier = nullptr;
        // The first tier that reaches the rank wins, so tiers must be listed from best to worst:
        // with tiers to 1, 3 and 10, rank 2 gets the second. Rank 0, no score in that round, gets
        // none.
        for (const RewardTier& candidate : tiers) {
            if (rank > 0 && rank <= candidate.toRank) {
                tier = &candidate;
                break;
            }
        }
        Statement claimed(db, "SELECT 1 FROM claims WHERE league = ? AND round = ? AND player = ?");
        claimed.Bind(1, league).Bind(2, round).Bind(3, player);
        if (tier == nullptr || claimed.Step()) {
            return "OK: no reward\n";
        }
        // The claim is stored in the same transaction as the answer is built, and the key (league,
        // round, player) admits just one per round.
        Statement claim(db, "INSERT INTO claims (league, round, player) VALUES (?, ?, ?)");
        claim.Bind(1, league).Bind(2, round).Bind(3, player).Step();
        return "OK: reward\nrank: " + std::to_string(rank) + "\nreward: " + tier->reward + "\n";
    }

    // Routes by exact, case-sensitive names: "player" and "Player" are different modules with
    // different operations.
    std::string Dispatch(std::string_view module, std::string_view operation, const FormData& form,
                         int64_t now) {
        // Login comes before the session check, since it is what creates the token.
        if (module == "player" && operation == "login") {
            return Login(form, now);
        }
        bool known = (module == "player" && (operation == "register_gcmid" || operation == "register_admid" ||
                                             operation == "register_device_token")) ||
                     (module == "Player" &&
                      (operation == "change_nickname" || operation == "get_online_players_count"));
        bool league = module == Common || module == Special || module == Legendary;
        // An unknown module is refused before the session is looked at; an unknown operation of a
        // league is noticed only at the end, after it.
        if (!known && !league) {
            return "E: unknown operation";
        }
        std::optional<int64_t> player = SessionPlayer(form, now);
        if (!player) {
            return "E: not logged in";
        }
        if (module == "player") {
            // "register_gcmid" is cut to "gcmid", the name of both the form field and the column.
            return Register(operation.substr(std::string_view("register_").size()), form, *player);
        }
        if (module == "Player") {
            return operation == "change_nickname" ? ChangeNickname(form, *player) : OnlineCount(now);
        }
        if (operation == "save_score") {
            return SaveScore(module, form, *player, now);
        }
        if (operation == "get_leaderboard2") {
            return GetBoard(module, form, *player, now, true);
        }
        if (operation == "get_total_players") {
            return TotalPlayers(module, now);
        }
        // The legendary league has no settings, rewards or six-field board, so these operations
        // fall through to the unknown answer.
        if (module != Legendary) {
            if (operation == "get_leaderboard") {
                return GetBoard(module, form, *player, now, false);
            }
            if (operation == "load_settings") {
                return LoadSettings(module, now);
            }
            if (operation == "get_rewards") {
                return GetRewards(module, *player, now);
            }
        }
        return "E: unknown operation";
    }
};

// Opens the database and creates the missing tables. Failure does not throw: it leaves `db` null
// and the reason in Error, so the owner should ask IsOpen.
LeagueService::LeagueService(LeagueServiceOptions options) : impl(std::make_unique<Impl>()) {
    impl->options = std::move(options);
    if (sqlite3_open(impl->options.databasePath.c_str(), &impl->db) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails; it carries the message, so
        // the text is taken first and the handle closed after.
        impl->error = "cannot open " + impl->options.databasePath + ": " + sqlite3_errmsg(impl->db);
        sqlite3_close(impl->db);
        impl->db = nullptr;
        return;
    }
    try {
        // In WAL mode readers of the file do not block the writer, nor the writer them.
        impl->Exec("PRAGMA journal_mode = WAL");
        // Tables that already exist are left as they are, so players and scores survive a restart,
        // but a column added here does not reach an older database.
        impl->Exec(
            "CREATE TABLE IF NOT EXISTS players (id INTEGER PRIMARY KEY AUTOINCREMENT, udid TEXT UNIQUE, "
            "gamecenterid TEXT DEFAULT '', gamecentername TEXT DEFAULT '', platform INTEGER DEFAULT 0, "
            "nickname TEXT, country TEXT DEFAULT '', banned INTEGER DEFAULT 0, token TEXT DEFAULT '', "
            "last_seen INTEGER DEFAULT 0, gcmid TEXT DEFAULT '', admid TEXT DEFAULT '', "
            "device_token TEXT DEFAULT '')");
        impl->Exec(
            "CREATE TABLE IF NOT EXISTS scores (league TEXT, round INTEGER, player INTEGER, score INTEGER, "
            "car INTEGER, skin INTEGER, updated INTEGER, PRIMARY KEY (league, round, player))");
        impl->Exec("CREATE TABLE IF NOT EXISTS claims (league TEXT, round INTEGER, player INTEGER, "
                   "PRIMARY KEY (league, round, player))");
    } catch (const std::exception& e) {
        impl->error = impl->options.databasePath + ": " + e.what();
        sqlite3_close(impl->db);
        impl->db = nullptr;
    }
}

LeagueService::~LeagueService() {
    // Closing a null handle does nothing, so this also suits a service that failed to open.
    sqlite3_close(impl->db);
}

bool LeagueService::IsOpen() const {
    return impl->db != nullptr;
}

const std::string& LeagueService::Error() const {
    return impl->error;
}

// Runs one request as one transaction. SQLite does not nest transactions on a connection, so one
// call must finish before the next begins.
std::string LeagueService::Handle(std::string_view module, std::string_view operation, const FormData& form,
                                  int64_t now) {
    if (impl->db == nullptr) {
        return "E: service unavailable";
    }
    try {
        impl->Exec("BEGIN");
        std::string answer = impl->Dispatch(module, operation, form, now);
        // An "E:" answer is committed too, which keeps the last_seen mark of a player whose
        // request was refused. An exception alone undoes the work.
        impl->Exec("COMMIT");
        return answer;
    } catch (const std::exception& e) {
        // The result is ignored on purpose: if BEGIN itself failed there is nothing to roll back,
        // and the first error is the one to report.
        sqlite3_exec(impl->db, "ROLLBACK", nullptr, nullptr, nullptr);
        return std::string("E: internal error: ") + e.what();
    }
}

// Needs just the options, so it works even when the database did not open.
int64_t LeagueService::RoundId(std::string_view league, int64_t now) const {
    return impl->Round(league, now);
}

int64_t LeagueService::RoundEnd(std::string_view league, int64_t now) const {
    return impl->End(league, now);
}

// Adds a player without login or token. The udid is unique, so a second call with the same one
// throws; the database must be open.
int LeagueService::AddPlayer(std::string_view udid, std::string_view nickname) {
    Statement insert(impl->db, "INSERT INTO players (udid, nickname, country, platform) VALUES (?, ?, ?, 2)");
    insert.Bind(1, udid).Bind(2, nickname).Bind(3, impl->options.countryCode).Step();
    return static_cast<int>(sqlite3_last_insert_rowid(impl->db));
}

// Looks a player up without touching last_seen or the token.
std::optional<LeagueService::PlayerRecord> LeagueService::FindPlayer(std::string_view udid) const {
    Statement find(
        impl->db,
        "SELECT id, gamecenterid, gamecentername, platform, nickname, gcmid FROM players WHERE udid = ?");
    find.Bind(1, udid);
    if (!find.Step()) {
        return std::nullopt;
    }
    return PlayerRecord{static_cast<int>(find.Int(0)), find.Text(1), find.Text(2),
                        static_cast<int>(find.Int(3)), find.Text(4), find.Text(5)};
}

// Sets the score outright, where SaveScore adds to it, and checks neither the range nor the round.
// An existing row for the same league, round and player is replaced.
void LeagueService::SetScore(std::string_view league, int64_t round, int playerId, int score, int car,
                             int skin, int64_t at) {
    Statement save(impl->db,
                   "INSERT OR REPLACE INTO scores (league, round, player, score, car, skin, updated) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?)");
    save.Bind(1, league)
        .Bind(2, round)
        .Bind(3, playerId)
        .Bind(4, score)
        .Bind(5, car)
        .Bind(6, skin)
        .Bind(7, at)
        .Step();
}

// Fills the current round of all three leagues with `count` players and returns their ids in
// order. For i = 3 that is "Drift4", udid "demo-4", car 3 and a common score of 1000 - 21 = 979.
std::vector<int> LeagueService::AddDemoPlayers(int count, int64_t now) {
    static constexpr std::string_view names[] = {"Pixel", "Turbo", "Nova",  "Drift",  "Comet", "Vandal",
                                                 "Sprig", "Blaze", "Mango", "Rumble", "Echo",  "Zephyr"};
    constexpr int cars = 12;
    constexpr int skinsPerCar = 2;
    std::vector<int> ids;
    // A negative count would turn into a huge size here, so it is taken as 0; the loop then does
    // nothing.
    ids.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        // The names repeat after twelve, and the number keeps them apart: i = 12 gives "Pixel13".
        const std::string nickname =
            std::string(names[static_cast<size_t>(i) % std::size(names)]) + std::to_string(i + 1);
        // A kept database has them from an earlier start: they are reused and their scores moved to
        // the current rounds.
        const std::string udid = "demo-" + std::to_string(i + 1);
        const std::optional<PlayerRecord> known = FindPlayer(udid);
        const int id = known ? known->id : AddPlayer(udid, nickname);
        ids.push_back(id);
        const int car = i % cars;
        // -1 is the car's own look; every third player drives one of its skins.
        const int skin = i % 3 == 0 ? -1 : i % skinsPerCar;
        for (std::string_view league : {Common, Special, Legendary}) {
            const int base = league == Legendary ? 5000 : league == Special ? 2000 : 1000;
            // Scores fall by 7 per player, so the list order is the rank order among them, until
            // the floor of 1: in the common league i = 142 still gets 6, and i = 143 would get -1
            // and gets 1.
            SetScore(league, RoundId(league, now), id, std::max(1, base - 7 * i), car, skin, now);
        }
    }
    return ids;
}

} // namespace quillory::webservice
