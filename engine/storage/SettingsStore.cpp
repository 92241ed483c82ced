/*
 * Keeps typed settings in one SQLite table, holding writes in memory until they are committed
 * together. Opening goes through TryOpen and CheckAndPrepare, which look at the file's integrity,
 * the table's shape and a trial write before the connection is handed on; a file judged damaged is
 * renamed aside and opening is tried once more. Reads go through Impl::Load, which asks the
 * pending map before the table, while setters touch only that map. Commit sends the map to the
 * file in one transaction. The shared store sits in a static slot that is filled on first use.
 */
#include "engine/storage/SettingsStore.h"

#include "engine/core/Log.h"
#include "engine/core/Paths.h"

#include <climits>
#include <fmt/format.h>
#include <map>
#include <optional>
#include <set>
#include <sqlite3.h>
#include <system_error>
#include <utility>
#include <variant>

namespace engine {

namespace {

// Serves new files and the in-memory store alike, so both have the same form. The value column
// declares no type, so SQLite converts nothing: text "1", integer 1 and real 1.0 each come back as
// the type they were bound with.
constexpr const char* CreateTableSql = "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL)";

// A value of a type the store never writes (a BLOB or NULL from another tool): the key exists, but
// every typed read gives its default. Its bytes are kept for callers that must not lose them.
struct Foreign {
    // True for NULL, with bytes left empty. A BLOB of zero length has empty bytes too, so only
    // this flag tells the two apart.
    bool isNull = false;
    std::string bytes;
};
using Value = std::variant<Foreign, std::string, int64_t, double>;

struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// Joins the connection's message with the general text for rc. The message belongs to the latest
// call on db, so this must run before any other call there, such as a ROLLBACK.
std::string Describe(sqlite3* db, int rc) {
    return db ? fmt::format("{} ({})", sqlite3_errmsg(db), sqlite3_errstr(rc))
              : std::string(sqlite3_errstr(rc));
}

// Extended codes keep the primary code in their low byte: SQLITE_CORRUPT_INDEX is 779, and 779 &
// 0xff = 11, which is SQLITE_CORRUPT. Without the mask such codes would not count as damage.
bool IsDamage(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// The length is passed along, so the view needs no terminating zero. Indexes start at 1, matching
// ?1 in the SQL.
void BindText(sqlite3_stmt* statement, int index, std::string_view text) {
    // Texts are copied by SQLite (SQLITE_TRANSIENT): a view need not outlive the call.
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// How opening a file went: a usable connection, a file that is damaged, or a failure that says
// nothing about the file's contents (permissions, locks, I/O).
struct Attempt {
    // Owned by whoever receives the Attempt, and null on failure. ProbeWrites leaves it null on
    // success as well, so its callers must look at problem instead.
    sqlite3* db = nullptr;
    // Decides what Open does when db is null: true lets it rename the file aside and start afresh,
    // false makes it return the error and leave the file in place.
    bool damaged = false;
    std::string problem;
};

// Closes the handle on every early return during opening. Success goes through Release, which
// empties this object so that its destructor leaves the handle open for the new owner.
class Connection {
public:
    explicit Connection(sqlite3* db) : db(db) {}
    ~Connection() {
        if (db) {
            sqlite3_close_v2(db);
        }
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    sqlite3* Release() { return std::exchange(db, nullptr); }
    sqlite3* Get() const { return db; }

private:
    sqlite3* db;
};

// A table can look right and still refuse what Flush writes (an INTEGER key, another NOT NULL
// column, STRICT typing, a CHECK or a trigger): every run would then start afresh and keep nothing.
// So each kind of write is tried once, inside a transaction that is rolled back. An empty problem
// means the table takes them all.
bool RefusesWrites(int rc) {
    // These codes blame the table's own definition: a constraint, a key of the wrong type, or SQL
    // that does not fit it. Codes such as SQLITE_BUSY or SQLITE_FULL give false.
    int primary = rc & 0xff;
    return primary == SQLITE_CONSTRAINT || primary == SQLITE_MISMATCH || primary == SQLITE_ERROR;
}

Attempt ProbeWrites(sqlite3* db) {
    // IMMEDIATE takes the write lock now, so a lock held elsewhere shows up here, apart from the
    // table's refusals below. No write has reached the table yet, so only IsDamage is asked.
    int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        return Attempt{nullptr, IsDamage(rc), fmt::format("trying a write: {}", Describe(db, rc))};
    }
    // The order matters. The inserts share one key, so the second and third also try replacing an
    // existing row, and the deletion has a row to remove; a row trigger on DELETE would not fire
    // without one.
    static constexpr std::pair<const char*, const char*> writes[] = {
        {"a text", "INSERT OR REPLACE INTO prefs(key, value) VALUES('quillory write probe', 'text')"},
        {"an integer", "INSERT OR REPLACE INTO prefs(key, value) VALUES('quillory write probe', 1)"},
        {"a real", "INSERT OR REPLACE INTO prefs(key, value) VALUES('quillory write probe', 1.5)"},
        {"a deletion", "DELETE FROM prefs WHERE key = 'quillory write probe'"},
    };
    Attempt result;
    for (const auto& [what, sql] : writes) {
        rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            // A CHECK that admits only text passes the first write and fails "an integer" with
            // SQLITE_CONSTRAINT, so damaged is true. A full disk also sets problem, but leaves
            // damaged false.
            result = Attempt{nullptr, RefusesWrites(rc) || IsDamage(rc),
                             fmt::format("the prefs table refuses {}: {}", what, Describe(db, rc))};
            break;
        }
    }
    // Runs after success and failure alike, so the probe key does not stay in the table. SQLite
    // rolls back by itself after some errors; this call then fails with nothing left to undo, so
    // its code is ignored.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return result;
}

// A commit in the write-ahead log costs no sync (the log is synced at checkpoints), and a process
// killed at any moment still leaves the last commit or the one before it. A file system without
// shared memory keeps the rollback journal with its full syncs.
void UseWriteAheadLog(sqlite3* db) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &raw, nullptr) != SQLITE_OK) {
        return;
    }
    Statement mode(raw);
    bool wal = false;
    if (sqlite3_step(mode.get()) == SQLITE_ROW) {
        const unsigned char* name = sqlite3_column_text(mode.get(), 0);
        wal = name && std::string_view(reinterpret_cast<const char*>(name)) == "wal";
    }
    mode.reset();
    if (wal) {
        // Under the write-ahead log, NORMAL can cost the latest commits in a power cut but keeps
        // the file consistent. With a rollback journal it would leave a small chance of
        // corruption, hence the condition.
        sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    }
}

// Checks the file's integrity and the prefs table, creating the table when there is none.
Attempt CheckAndPrepare(Connection& connection) {
    sqlite3* db = connection.Get();
    // Leaves db null in the result, so the Connection still owns the handle and closes it.
    auto failure = [db](int rc, std::string_view what) {
        return Attempt{nullptr, IsDamage(rc), fmt::format("{}: {}", what, Describe(db, rc))};
    };

    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &raw, nullptr);
    // A failed prepare sets raw to null, so it can be wrapped before rc is tested. The later
    // reuses of raw rely on the same rule.
    Statement check(raw);
    if (rc != SQLITE_OK) {
        return failure(rc, "reading the file");
    }
    // SQLite reads a file lazily, so one that is not a database is usually noticed by this check
    // and not by the open. A sound file gives the single row "ok"; otherwise the first row already
    // names a problem.
    rc = sqlite3_step(check.get());
    if (rc != SQLITE_ROW) {
        return failure(rc, "checking the file");
    }
    const char* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
    if (!verdict || std::string_view(verdict) != "ok") {
        return Attempt{nullptr, true,
                       fmt::format("integrity check failed: {}", verdict ? verdict : "no verdict")};
    }
    // Only one row was taken, so the statement is still active. Finalizing it ends its read;
    // SQLite refuses to switch to the write-ahead log while another statement is reading. The
    // resets of schema and columns below serve the same end.
    check.reset();

    rc = sqlite3_prepare_v2(db, "SELECT type FROM sqlite_master WHERE name = 'prefs'", -1, &raw, nullptr);
    Statement schema(raw);
    if (rc != SQLITE_OK) {
        return failure(rc, "reading the schema");
    }
    rc = sqlite3_step(schema.get());
    // No row means a new file or a database without this name. The table made here has the store's
    // own form, so the checks of shape and writes are skipped.
    if (rc == SQLITE_DONE) {
        schema.reset();
        rc = sqlite3_exec(db, CreateTableSql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            return failure(rc, "creating the prefs table");
        }
        UseWriteAheadLog(db);
        return Attempt{connection.Release(), false, {}};
    }
    if (rc != SQLITE_ROW) {
        return failure(rc, "reading the schema");
    }
    std::string_view type = reinterpret_cast<const char*>(sqlite3_column_text(schema.get(), 0));
    // A view or an index can hold the name too. That counts as damage, because the table could not
    // be created beside it.
    if (type != "table") {
        return Attempt{nullptr, true, fmt::format("prefs is a {}, not a table", type)};
    }
    schema.reset();

    // Usable means: a text primary key "key" on its own, and a column "value".
    rc = sqlite3_prepare_v2(db, "PRAGMA table_info(prefs)", -1, &raw, nullptr);
    Statement columns(raw);
    if (rc != SQLITE_OK) {
        return failure(rc, "reading the prefs table");
    }
    bool keyIsPrimary = false;
    bool hasValue = false;
    int primaryColumns = 0;
    while ((rc = sqlite3_step(columns.get())) == SQLITE_ROW) {
        std::string_view name = reinterpret_cast<const char*>(sqlite3_column_text(columns.get(), 1));
        // Column 5 of a table_info row is the column's place in the primary key, counted from 1,
        // or 0 when it is not part of it.
        int pk = sqlite3_column_int(columns.get(), 5);
        primaryColumns += pk > 0 ? 1 : 0;
        if (name == "key" && pk > 0) {
            keyIsPrimary = true;
        } else if (name == "value") {
            hasValue = true;
        }
    }
    if (rc != SQLITE_DONE) {
        return failure(rc, "reading the prefs table");
    }
    // PRIMARY KEY(scope, key) sets keyIsPrimary but gives primaryColumns = 2, and is turned down:
    // INSERT OR REPLACE replaces a row by its whole key. The key's type is not looked at here; an
    // INTEGER PRIMARY KEY is caught by ProbeWrites as a mismatch.
    if (!keyIsPrimary || primaryColumns != 1 || !hasValue) {
        return Attempt{nullptr, true,
                       "the prefs table lacks a primary key column \"key\" and a column \"value\""};
    }
    columns.reset();
    if (Attempt refused = ProbeWrites(db); !refused.problem.empty()) {
        if (refused.damaged) {
            return refused;
        }
        // Busy, read-only or failing storage says nothing about the table: the record can still be
        // read, and each flush reports its own failure.
        const char* file = sqlite3_db_filename(db, "main");
        Log::Warning("Settings store {}: {}; settings may not be kept", file ? file : "", refused.problem);
    }
    UseWriteAheadLog(db);
    return Attempt{connection.Release(), false, {}};
}

Attempt TryOpen(const std::filesystem::path& path) {
    sqlite3* raw = nullptr;
    int rc =
        sqlite3_open_v2(path.string().c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Wrapped before rc is tested, because a failed open usually still gives a handle that has to
    // be closed.
    Connection connection(raw);
    if (rc != SQLITE_OK) {
        return Attempt{nullptr, IsDamage(rc), fmt::format("opening: {}", Describe(raw, rc))};
    }
    sqlite3_extended_result_codes(raw, 1);
    // Another tool may be reading the file this moment; wait a little instead of failing at once.
    sqlite3_busy_timeout(raw, 2000);
    // Closing the last connection folds the write-ahead log into the file and deletes it; a file
    // found damaged is closed with its log left as it is, to be set aside with it.
    int keepLog = 1;
    sqlite3_file_control(raw, "main", SQLITE_FCNTL_PERSIST_WAL, &keepLog);
    Attempt attempt = CheckAndPrepare(connection);
    if (attempt.db) {
        // The handle in attempt is the one opened above, now released from connection. A failed
        // attempt skips this step, and connection closes its handle with the setting still at 1.
        keepLog = 0;
        sqlite3_file_control(attempt.db, "main", SQLITE_FCNTL_PERSIST_WAL, &keepLog);
    }
    return attempt;
}

// Appends to the whole name instead of replacing the extension: settings.db becomes
// settings.db-wal, the name SQLite itself uses.
std::filesystem::path WithSuffix(const std::filesystem::path& path, std::string_view suffix) {
    std::filesystem::path result = path;
    result += std::string(suffix);
    return result;
}

std::filesystem::path FreeDamagedName(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path candidate = WithSuffix(path, ".damaged");
    auto taken = [&ec](const std::filesystem::path& name) {
        // With an error code, exists gives false on failure instead of throwing. A name that
        // cannot be looked up thus counts as free, which ends the loop and leaves the trouble for
        // the rename to report.
        return std::filesystem::exists(name, ec) ||
               std::filesystem::exists(WithSuffix(name, "-journal"), ec) ||
               std::filesystem::exists(WithSuffix(name, "-wal"), ec);
    };
    for (int n = 1; taken(candidate); ++n) {
        candidate = WithSuffix(path, fmt::format(".damaged.{}", n));
    }
    return candidate;
}

// Moves the file and its journals aside, together, so that no stale journal is ever applied to the
// fresh store.
Result<std::filesystem::path> SetAside(const std::filesystem::path& path) {
    std::filesystem::path target = FreeDamagedName(path);
    std::error_code ec;
    // The database goes first: if this fails, nothing has moved and the file still has its
    // journals beside it.
    std::filesystem::rename(path, target, ec);
    if (ec) {
        return Error(
            fmt::format("could not rename {} to {}: {}", path.string(), target.string(), ec.message()));
    }
    for (std::string_view suffix : {"-journal", "-wal", "-shm"}) {
        std::filesystem::path sibling = WithSuffix(path, suffix);
        if (std::filesystem::exists(sibling, ec)) {
            // The suffix goes on the new name, as in settings.db.damaged-wal, so SQLite can still
            // match the log to the moved file.
            std::filesystem::rename(sibling, WithSuffix(target, suffix), ec);
            if (ec) {
                // Losing this sibling is preferred to leaving it under the old name, where the
                // fresh store would find it.
                std::filesystem::remove(sibling, ec);
            }
        }
    }
    return target;
}

// Returned by reference because Shared, SetShared and CloseShared replace what it holds. At exit
// the store is destroyed like any other, so writes still pending then are dropped.
std::unique_ptr<SettingsStore>& SharedSlot() {
    static std::unique_ptr<SettingsStore> store;
    return store;
}

} // namespace

// Owns the connection, the cached read statement and the unflushed writes. Moving a SettingsStore
// moves only the pointer to this; a moved-from store has no Impl and may only be destroyed or
// assigned to.
struct SettingsStore::Impl {
    sqlite3* db = nullptr;
    std::filesystem::path path;
    // Prepared by the first read that misses pending, then reused. It is mutable because Load is
    // const.
    mutable Statement select;
    // Unflushed writes; nullopt marks a deletion.
    std::map<std::string, std::optional<Value>, std::less<>> pending;

    Impl(sqlite3* db, std::filesystem::path path) : db(db), path(std::move(path)) {}
    ~Impl() {
        // Members are destroyed only after this body, so the statement is finalized by hand first.
        // Otherwise sqlite3_close_v2 would put off the real close, and with it the folding of the
        // log.
        select.reset();
        sqlite3_close_v2(db);
    }

    // Gives nullopt for an absent key and also for a failed read, which is logged as well.
    std::optional<Value> Load(std::string_view key) const {
        if (auto it = pending.find(key); it != pending.end()) {
            // A pending deletion comes back as nullopt, so the key reads as absent although its
            // row stays in the file until the flush.
            return it->second;
        }
        if (!select) {
            sqlite3_stmt* raw = nullptr;
            int rc = sqlite3_prepare_v3(db, "SELECT value FROM prefs WHERE key = ?1", -1,
                                        SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
            if (rc != SQLITE_OK) {
                Log::Warning("Settings store {}: cannot read: {}", Name(), Describe(db, rc));
                return std::nullopt;
            }
            select.reset(raw);
        }
        sqlite3_stmt* statement = select.get();
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        BindText(statement, 1, key);
        int rc = sqlite3_step(statement);
        std::optional<Value> value;
        if (rc == SQLITE_ROW) {
            switch (sqlite3_column_type(statement, 0)) {
            case SQLITE_TEXT: {
                const char* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
                // The byte count is asked for after the text, since it describes the form last
                // fetched, and it keeps zeros inside the text. The copy is needed because the
                // pointer does not outlive the reset below.
                value = Value(std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, 0))));
                break;
            }
            case SQLITE_INTEGER:
                value = Value(static_cast<int64_t>(sqlite3_column_int64(statement, 0)));
                break;
            case SQLITE_FLOAT:
                value = Value(sqlite3_column_double(statement, 0));
                break;
            case SQLITE_BLOB: {
                const void* blob = sqlite3_column_blob(statement, 0);
                const auto size = static_cast<size_t>(sqlite3_column_bytes(statement, 0));
                value = Value(
                    Foreign{false, blob ? std::string(static_cast<const char*>(blob), size) : std::string()});
                break;
            }
            default:
                // NULL is the one storage class left. The row exists, so the result is a Foreign
                // and not nullopt, and HasKey gives true.
                value = Value(Foreign{true, {}});
                break;
            }
        } else if (rc != SQLITE_DONE) {
            Log::Warning("Settings store {}: cannot read \"{}\": {}", Name(), key, Describe(db, rc));
        }
        // A SELECT left on its row would keep its read transaction open and hold back the folding
        // of the log.
        sqlite3_reset(statement);
        return value;
    }

    std::string Name() const { return path.empty() ? std::string("(in memory)") : path.string(); }

    Result<void> Commit() {
        // One transaction carries every pending write, so the message names the flush as a whole
        // and, where one write was refused, which one: none of the others was kept either.
        auto fail = [this](int rc, std::string_view what) {
            std::string message = fmt::format(
                "Settings store {}: the flush of {} pending write{} failed {}, nothing was written: {}",
                Name(), pending.size(), pending.size() == 1 ? "" : "s", what, Describe(db, rc));
            // Comes after the message is built, because it replaces the connection's error text.
            // When BEGIN itself failed there is no transaction, and this call simply fails too.
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            Log::Error("{}", message);
            return Error(message);
        };
        // Taking the write lock at the start means a busy file is waited for, up to the timeout of
        // 2000 ms, before the first row is written and not halfway through.
        int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            return fail(rc, "at its start");
        }
        sqlite3_stmt* raw = nullptr;
        rc = sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs(key, value) VALUES(?1, ?2)", -1, &raw,
                                nullptr);
        Statement upsert(raw);
        if (rc != SQLITE_OK) {
            return fail(rc, "while preparing it");
        }
        rc = sqlite3_prepare_v2(db, "DELETE FROM prefs WHERE key = ?1", -1, &raw, nullptr);
        Statement erase(raw);
        if (rc != SQLITE_OK) {
            return fail(rc, "while preparing it");
        }
        for (const auto& [key, value] : pending) {
            sqlite3_stmt* statement = value ? upsert.get() : erase.get();
            // SQLite refuses to bind to a statement that has been stepped and not reset, so this
            // comes before the bindings. A reset keeps old bindings, hence the separate clearing.
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
            BindText(statement, 1, key);
            if (value) {
                // The setters store only these three types, so one branch matches. A Foreign would
                // leave ?2 unbound, that is NULL.
                if (const auto* text = std::get_if<std::string>(&*value)) {
                    BindText(statement, 2, *text);
                } else if (const auto* integer = std::get_if<int64_t>(&*value)) {
                    sqlite3_bind_int64(statement, 2, *integer);
                } else if (const auto* real = std::get_if<double>(&*value)) {
                    sqlite3_bind_double(statement, 2, *real);
                }
            }
            rc = sqlite3_step(statement);
            if (rc != SQLITE_DONE) {
                return fail(rc, fmt::format("at the write of \"{}\"", key));
            }
        }
        upsert.reset();
        erase.reset();
        rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            return fail(rc, "at the commit");
        }
        // Earlier returns keep the whole map, so the next Flush sends everything again. Each entry
        // is a full value or a deletion, so repeating it gives the same result.
        pending.clear();
        return Ok();
    }
};

SettingsStore::SettingsStore(std::unique_ptr<Impl> impl) : impl(std::move(impl)) {}
// Defaulted here and not in the header, because unique_ptr needs the complete Impl to destroy it.
SettingsStore::SettingsStore(SettingsStore&&) noexcept = default;
SettingsStore& SettingsStore::operator=(SettingsStore&&) noexcept = default;
SettingsStore::~SettingsStore() = default;

Result<SettingsStore> SettingsStore::Open(const std::filesystem::path& path) {
    Attempt attempt = TryOpen(path);
    // Only a verdict of damage leads to a second attempt. If that fails too, its problem is
    // returned with no further renaming, so this cannot loop.
    if (!attempt.db && attempt.damaged) {
        Result<std::filesystem::path> aside = SetAside(path);
        if (!aside) {
            return Error(fmt::format("Settings store {} is damaged ({}) and {}", path.string(),
                                     attempt.problem, aside.error()));
        }
        Log::Warning("Settings store {} is damaged ({}); set it aside as {} and started a fresh one",
                     path.string(), attempt.problem, aside.value().string());
        attempt = TryOpen(path);
    }
    if (!attempt.db) {
        return Error(fmt::format("Settings store {}: {}", path.string(), attempt.problem));
    }
    // Impl takes over the handle and closes it; Attempt has no destructor that would.
    return SettingsStore(std::make_unique<Impl>(attempt.db, path));
}

SettingsStore SettingsStore::OpenInMemory() {
    sqlite3* db = nullptr;
    // A :memory: database belongs to its connection, so it ends with this Impl. The empty path
    // given below makes Name print "(in memory)".
    sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_exec(db, CreateTableSql, nullptr, nullptr, nullptr);
    return SettingsStore(std::make_unique<Impl>(db, std::filesystem::path()));
}

std::string SettingsStore::GetString(std::string_view key, std::string_view defaultValue) const {
    std::optional<Value> value = impl->Load(key);
    if (value) {
        if (const auto* text = std::get_if<std::string>(&*value)) {
            return *text;
        }
    }
    return std::string(defaultValue);
}

void SettingsStore::SetString(std::string_view key, std::string_view value) {
    // Replaces an earlier pending entry, a deletion included, so only the last write to a key
    // reaches the file.
    impl->pending.insert_or_assign(std::string(key), Value(std::string(value)));
}

int SettingsStore::GetInt(std::string_view key, int defaultValue) const {
    std::optional<Value> value = impl->Load(key);
    if (value) {
        // An integer too wide for an int was not written by this store; treat it as foreign.
        if (const auto* integer = std::get_if<int64_t>(&*value);
            integer && *integer >= INT_MIN && *integer <= INT_MAX) {
            return static_cast<int>(*integer);
        }
    }
    return defaultValue;
}

void SettingsStore::SetInt(std::string_view key, int value) {
    impl->pending.insert_or_assign(std::string(key), Value(static_cast<int64_t>(value)));
}

float SettingsStore::GetFloat(std::string_view key, float defaultValue) const {
    std::optional<Value> value = impl->Load(key);
    if (value) {
        // Integers are not converted: after SetInt("x", 3), GetFloat("x", 0.5f) gives 0.5.
        if (const auto* real = std::get_if<double>(&*value)) {
            return static_cast<float>(*real);
        }
    }
    return defaultValue;
}

void SettingsStore::SetFloat(std::string_view key, float value) {
    // A double holds every finite float exactly, so the narrowing in GetFloat gives the same value
    // back.
    impl->pending.insert_or_assign(std::string(key), Value(static_cast<double>(value)));
}

bool SettingsStore::HasKey(std::string_view key) const {
    // Any stored type counts, so a key can exist while each typed getter gives its default, as
    // with a BLOB.
    return impl->Load(key).has_value();
}

void SettingsStore::DeleteKey(std::string_view key) {
    // Recorded as nullopt instead of being erased from the map, where Load would go on to find the
    // old row. For a key the table lacks, the DELETE matches nothing and still succeeds.
    impl->pending.insert_or_assign(std::string(key), std::nullopt);
}

std::optional<SettingsStore::Stored> SettingsStore::GetStored(std::string_view key) const {
    std::optional<Value> value = impl->Load(key);
    if (!value) {
        return std::nullopt;
    }
    if (const auto* text = std::get_if<std::string>(&*value)) {
        return Stored{StoredType::Text, *text};
    }
    if (const auto* integer = std::get_if<int64_t>(&*value)) {
        return Stored{StoredType::Integer, std::to_string(*integer)};
    }
    if (const auto* real = std::get_if<double>(&*value)) {
        // Gives the shortest text that reads back as the same double, so a value set as 0.1f shows
        // as 0.10000000149011612.
        return Stored{StoredType::Real, fmt::format("{}", *real)};
    }
    const Foreign& foreign = std::get<Foreign>(*value);
    return foreign.isNull ? Stored{StoredType::Null, {}} : Stored{StoredType::Blob, foreign.bytes};
}

const char* SettingsStore::TypeName(StoredType type) {
    switch (type) {
    case StoredType::Text:
        return "TEXT";
    case StoredType::Integer:
        return "INTEGER";
    case StoredType::Real:
        return "REAL";
    case StoredType::Blob:
        return "BLOB";
    case StoredType::Null:
        return "NULL";
    }
    // Reached only by a value outside the enum. Leaving out a default label lets compilers warn
    // when a new type has no case.
    return "unknown";
}

// Lays pending over the table's keys: rows a and b, with b deleted and c set but unflushed, give a
// and c. The set sorts them and merges a key found in both. If the table cannot be listed, the
// pending keys alone are returned.
std::vector<std::string> SettingsStore::Keys() const {
    std::set<std::string, std::less<>> keys;
    sqlite3_stmt* raw = nullptr;
    if (int rc = sqlite3_prepare_v2(impl->db, "SELECT key FROM prefs", -1, &raw, nullptr); rc != SQLITE_OK) {
        Log::Warning("Settings store {}: cannot list the keys: {}", impl->Name(), Describe(impl->db, rc));
    } else {
        Statement all(raw);
        while (sqlite3_step(all.get()) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(all.get(), 0);
            // An existing table is accepted without NOT NULL on its key, and SQLite then allows
            // NULL there; such rows are skipped.
            if (text) {
                keys.emplace(reinterpret_cast<const char*>(text),
                             static_cast<size_t>(sqlite3_column_bytes(all.get(), 0)));
            }
        }
    }
    for (const auto& [key, value] : impl->pending) {
        if (value) {
            keys.insert(key);
        } else {
            keys.erase(key);
        }
    }
    return std::vector<std::string>(keys.begin(), keys.end());
}

Result<void> SettingsStore::Flush() {
    if (impl->pending.empty()) {
        return Ok();
    }
    return impl->Commit();
}

const std::filesystem::path& SettingsStore::Path() const {
    return impl->path;
}

SettingsStore& SettingsStore::Shared() {
    std::unique_ptr<SettingsStore>& slot = SharedSlot();
    if (!slot) {
        std::filesystem::path dir = Paths::DataDir();
        std::error_code ec;
        // A failure is not tested here: Open then cannot create the file and returns the error
        // that is logged below.
        std::filesystem::create_directories(dir, ec);
        Result<SettingsStore> opened = Open(dir / "settings.db");
        if (opened) {
            slot = std::make_unique<SettingsStore>(std::move(opened).value());
        } else {
            Log::Error("{}; settings will not be kept after this run", opened.error());
            // This store stays in the slot, so the file is not tried again until CloseShared or
            // SetShared changes it.
            slot = std::make_unique<SettingsStore>(OpenInMemory());
        }
    }
    return *slot;
}

void SettingsStore::SetShared(SettingsStore store) {
    // The old store is destroyed by this assignment, so references from an earlier Shared() must
    // not be used afterwards.
    SharedSlot() = std::make_unique<SettingsStore>(std::move(store));
}

void SettingsStore::CloseShared() {
    SharedSlot().reset();
}

} // namespace engine
