/*
 * Drives a key-value store kept in a SQLite file through its public calls, then checks the outcome
 * through a second store on the same path, through plain SQLite, or through raw file bytes. Writes
 * stay pending inside a store object until Flush commits them, so a typical test flushes, lets the
 * store go out of scope and opens the path again. The fixture supplies a folder and a path in it
 * where no file exists until a test makes one. A parameterized suite runs two tests over files the
 * store has to refuse, and expects them to be moved aside and replaced.
 */
#include "engine/storage/SettingsStore.h"

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "tests/support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace engine {
namespace {

// Binary mode and stream-buffer iterators keep line breaks and zero bytes, so results can be
// compared byte for byte. A file that can't be opened reads as an empty string, not as an error; a
// test that depends on the file being there has to check for that itself.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates, so whatever the file held before is gone. The stream closes when the function
// returns, which puts the bytes in the file before a store opens it.
void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Reads the file as another tool would: straight through SQLite, no store in between.
class RawDatabase {
public:
    // The default open mode creates a missing database, so a test can build a file here before any
    // store has seen the path.
    explicit RawDatabase(const std::filesystem::path& path) { sqlite3_open(path.string().c_str(), &db); }
    ~RawDatabase() { sqlite3_close(db); }

    // sqlite3_exec runs all the statements in the string, so one call can create a table and fill
    // it. ASSERT_EQ needs a void function, and on failure it leaves only this function: the
    // calling test goes on.
    void Exec(const char* sql) {
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    }

    // The first column of the first row, as text; nothing when there is no row.
    std::optional<std::string> Text(const char* sql, std::string_view parameter = {}) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
            return std::nullopt;
        }
        // An empty parameter counts as none: nothing is bound, and a ?1 in the statement would
        // stay NULL and match no key.
        if (!parameter.empty()) {
            // Parameters count from 1. SQLITE_TRANSIENT makes SQLite copy the bytes, so the view
            // doesn't have to outlive this call.
            sqlite3_bind_text(statement, 1, parameter.data(), static_cast<int>(parameter.size()),
                              SQLITE_TRANSIENT);
        }
        std::optional<std::string> result;
        if (sqlite3_step(statement) == SQLITE_ROW) {
            // Asking for the text first converts a number, so the byte count fetched next is the
            // length of that text: a stored 1.5 gives "1.5" and 3.
            const unsigned char* text = sqlite3_column_text(statement, 0);
            result = std::string(reinterpret_cast<const char*>(text),
                                 static_cast<size_t>(sqlite3_column_bytes(statement, 0)));
        }
        // The column's text dies with the statement, so it has been copied into result by now. An
        // unfinalized statement would also make sqlite3_close refuse to close the connection.
        sqlite3_finalize(statement);
        return result;
    }

private:
    sqlite3* db = nullptr;
};

class SettingsStoreTest : public ::testing::Test {
protected:
    // The switch belongs to Log, not to the fixture, so TearDown has to turn it back or later
    // tests in the same process would inherit it.
    void SetUp() override { Log::SetQuiet(true); }
    void TearDown() override { Log::SetQuiet(false); }

    // Each call opens a separate store on the fixture's path, so two can be alive at once, each
    // with its own pending writes. A function that returns a value can't use ASSERT, hence EXPECT
    // with the error text.
    SettingsStore OpenStore() {
        Result<SettingsStore> store = SettingsStore::Open(path);
        EXPECT_TRUE(store.ok()) << store.error();
        return std::move(store).value();
    }

    // Has to stay declared before path, whose initializer calls it: members are initialized in
    // order of declaration.
    testing_support::TempDir dir;
    std::filesystem::path path = dir.Path() / "settings.db";
};

TEST_F(SettingsStoreTest, KeepsEveryTypeAcrossReopening) {
    {
        SettingsStore store = OpenStore();
        store.SetString("name", "Ada");
        store.SetString("empty", "");
        // The smallest int is spelled as a subtraction because 2147483648 alone doesn't fit an
        // int, and negating it would give a value of a wider type.
        store.SetInt("coins", -2'147'483'647 - 1);
        // 0.1f has no exact binary form, yet the test below compares with plain equality. That
        // holds because SQLite stores reals as doubles, and a float survives the trip to double
        // and back unchanged.
        store.SetFloat("volume", 0.1f);
        store.SetString("gone", "soon");
        // Puts "gone" into the file first, so that the deletion has a stored row to remove and
        // doesn't merely cancel a pending write.
        ASSERT_TRUE(store.Flush().ok());
        store.DeleteKey("gone");
        EXPECT_FALSE(store.HasKey("gone"));
        ASSERT_TRUE(store.Flush().ok());
    }
    SettingsStore store = OpenStore();
    EXPECT_EQ(store.GetString("name", "none"), "Ada");
    // An empty string is a stored value, not a missing one: HasKey finds it and the read gives ""
    // in place of the default.
    EXPECT_TRUE(store.HasKey("empty"));
    EXPECT_EQ(store.GetString("empty", "none"), "");
    EXPECT_EQ(store.GetInt("coins", 7), -2'147'483'647 - 1);
    EXPECT_EQ(store.GetFloat("volume", 7.0f), 0.1f);
    EXPECT_FALSE(store.HasKey("gone"));
    EXPECT_EQ(store.GetString("gone", "none"), "none");
    EXPECT_EQ(store.GetInt("absent", 42), 42);
}

TEST_F(SettingsStoreTest, WritesBecomeDurableOnlyOnFlush) {
    {
        SettingsStore store = OpenStore();
        store.SetString("record", "old");
        store.SetInt("kept", 1);
        ASSERT_TRUE(store.Flush().ok());

        // One change of each kind over the flushed state: an overwrite, a deletion and a new key.
        // All three have to vanish together when the store closes without a flush.
        store.SetString("record", "new");
        store.DeleteKey("kept");
        store.SetInt("fresh", 5);
        // This store reads its own pending writes ...
        EXPECT_EQ(store.GetString("record"), "new");
        EXPECT_FALSE(store.HasKey("kept"));
        EXPECT_EQ(store.GetInt("fresh"), 5);
        // ... while the file, as anyone else opening it sees, still holds the flushed values.
        SettingsStore other = OpenStore();
        EXPECT_EQ(other.GetString("record"), "old");
        EXPECT_EQ(other.GetInt("kept"), 1);
        EXPECT_FALSE(other.HasKey("fresh"));
    }
    // Closed without Flush, as a crash would leave it.
    SettingsStore reopened = OpenStore();
    EXPECT_EQ(reopened.GetString("record"), "old");
    EXPECT_EQ(reopened.GetInt("kept"), 1);
    EXPECT_FALSE(reopened.HasKey("fresh"));

    // The temporary store below opens while this one is still open, so it shows that a flush alone
    // publishes the value and closing isn't needed.
    reopened.SetString("record", "new");
    ASSERT_TRUE(reopened.Flush().ok());
    EXPECT_EQ(OpenStore().GetString("record"), "new");
}

TEST_F(SettingsStoreTest, StoresTheFixedFormOtherToolsRead) {
    {
        SettingsStore store = OpenStore();
        // The same digits go in once as text and once as an integer. The value column declares no
        // type, so SQLite converts neither, and typeof can tell them apart afterwards.
        store.SetString("text", "12");
        store.SetInt("integer", 12);
        store.SetFloat("real", 1.5f);
        ASSERT_TRUE(store.Flush().ok());
    }
    RawDatabase raw(path);
    // sqlite_master keeps the definition as it was written, so this pins the spacing and the
    // constraints, not just the column names.
    EXPECT_EQ(raw.Text("SELECT sql FROM sqlite_master WHERE name = 'prefs'"),
              "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL)");
    const std::pair<const char*, const char*> columnTypes[] = {
        {"text", "text"}, {"integer", "integer"}, {"real", "real"}};
    for (const auto& [key, type] : columnTypes) {
        EXPECT_EQ(raw.Text("SELECT typeof(value) FROM prefs WHERE key = ?1", key), type) << key;
    }
    EXPECT_EQ(raw.Text("SELECT value FROM prefs WHERE key = 'real'"), "1.5");
}

TEST_F(SettingsStoreTest, AValueOfAnotherTypeReadsAsTheDefault) {
    {
        SettingsStore store = OpenStore();
        store.SetInt("integer", 5);
        store.SetString("text", "7");
        store.SetFloat("real", 2.5f);
        ASSERT_TRUE(store.Flush().ok());
    }
    {
        RawDatabase raw(path);
        // 4294967296 is 2 to the 32nd, so its low 32 bits are zero. A read that simply cut it down
        // to an int would give 0, and the check below for the default of -1 would catch it.
        raw.Exec("INSERT INTO prefs(key, value) VALUES('blob', x'0102'), ('wide', 4294967296)");
    }
    SettingsStore store = OpenStore();
    // Even harmless conversions are refused: the integer 5 reads neither as "5" nor as 5.0, and
    // the text "7" doesn't read as 7.
    EXPECT_EQ(store.GetString("integer", "d"), "d");
    EXPECT_EQ(store.GetFloat("integer", -1.0f), -1.0f);
    EXPECT_EQ(store.GetInt("text", -1), -1);
    EXPECT_EQ(store.GetInt("real", -1), -1);
    EXPECT_EQ(store.GetString("real", "d"), "d");
    // Presence doesn't depend on type: the key counts as there although the typed reads fall back
    // to their defaults.
    EXPECT_TRUE(store.HasKey("blob"));
    EXPECT_EQ(store.GetString("blob", "d"), "d");
    EXPECT_EQ(store.GetInt("wide", -1), -1) << "wider than an int";
}

TEST_F(SettingsStoreTest, StoredValuesOfEveryTypeKeepTheirBytes) {
    {
        RawDatabase raw(path);
        // Another tool's table, which also takes NULL.
        raw.Exec("CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value);"
                 "INSERT INTO prefs VALUES('text', 'abc'), ('integer', -12), ('real', 2.5),"
                 "('blob', x'00ff41'), ('null', NULL)");
    }
    // This table's value column lacks the store's NOT NULL, and the store still has to accept the
    // file and read its rows, not set it aside as damaged.
    SettingsStore store = OpenStore();
    // The bytes are a std::string and not a char pointer because the blob starts with a zero byte,
    // where a C string would end.
    struct Case {
        const char* key;
        SettingsStore::StoredType type;
        std::string bytes;
    };
    // Numbers are expected as their decimal text, the blob as its raw bytes, and NULL as no bytes
    // under a type of its own. The blob's literal is split before "A" because \xff would otherwise
    // swallow it as another hex digit; the explicit 3 keeps the leading zero byte.
    for (const Case& c : {Case{"text", SettingsStore::StoredType::Text, "abc"},
                          Case{"integer", SettingsStore::StoredType::Integer, "-12"},
                          Case{"real", SettingsStore::StoredType::Real, "2.5"},
                          Case{"blob", SettingsStore::StoredType::Blob,
                               std::string("\0\xff"
                                           "A",
                                           3)},
                          Case{"null", SettingsStore::StoredType::Null, ""}}) {
        std::optional<SettingsStore::Stored> stored = store.GetStored(c.key);
        ASSERT_TRUE(stored.has_value()) << c.key;
        EXPECT_EQ(stored->type, c.type) << c.key;
        EXPECT_EQ(stored->bytes, c.bytes) << c.key;
    }
    // A missing key gives no result at all, unlike the stored NULL above, which is present with
    // empty bytes.
    EXPECT_FALSE(store.GetStored("absent").has_value());

    // Keys lists what is stored and what is pending, without what is pending deletion.
    store.SetInt("pending", 1);
    // Nothing is flushed here, so the row is still in the file and Keys has to hide it. The
    // pending key has to appear at its sorted place, between "integer" and "real".
    store.DeleteKey("null");
    EXPECT_EQ(store.Keys(), (std::vector<std::string>{"blob", "integer", "pending", "real", "text"}));
}

TEST_F(SettingsStoreTest, TheFileKeepsAWriteAheadLogThatClosingFoldsBackIn) {
    {
        SettingsStore store = OpenStore();
        store.SetString("record", "kept");
        ASSERT_TRUE(store.Flush().ok());
        // The journal mode is recorded in the database file, so a plain connection reports it too.
        // This temporary connection closes while the store is still open; it isn't the last one,
        // so the log file survives for the next check.
        EXPECT_EQ(RawDatabase(path).Text("PRAGMA journal_mode"), "wal");
        EXPECT_TRUE(std::filesystem::exists(dir.Path() / "settings.db-wal"));
    }
    // Closed: settings.db alone holds everything, so a copy of it is a whole copy.
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "settings.db-wal"));
    const std::filesystem::path copy = dir.Path() / "copy.db";
    // Only the main file is copied. A commit still sitting in the log would be missing from the
    // copy, and the read at the end would come back without it.
    std::filesystem::copy_file(path, copy);
    Result<SettingsStore> copied = SettingsStore::Open(copy);
    ASSERT_TRUE(copied.ok()) << copied.error();
    EXPECT_EQ(copied.value().GetString("record"), "kept");
}

TEST_F(SettingsStoreTest, AKilledWriterLeavesTheLastFlushWhole) {
    // A child process flushes one value, then a second, and is killed right after the second
    // flush's commit, before it could close the store; what it committed must be there.
    for (const bool killedAfterSecond : {false, true}) {
        SCOPED_TRACE(killedAfterSecond ? "killed after the second flush" : "killed before it");
        // The three files go together, since a log left from the previous round doesn't belong to
        // a new database. Removing a missing file isn't an error, so the first round passes
        // through here too.
        std::filesystem::remove(path);
        std::filesystem::remove(dir.Path() / "settings.db-wal");
        std::filesystem::remove(dir.Path() / "settings.db-shm");
        // The child sends one byte when it has reached the state to be killed in, and the parent's
        // read blocks until then. No timing guess is involved.
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child opens its own store after the fork because a SQLite connection must not be
            // carried into a forked process. It leaves through _exit, so it never runs the rest of
            // the test or the test framework's shutdown.
            Result<SettingsStore> opened = SettingsStore::Open(path);
            if (!opened) {
                _exit(1);
            }
            SettingsStore store = std::move(opened).value();
            store.SetString("record", "old");
            (void)store.Flush();
            // At 100,000 bytes the value is larger than the largest SQLite page, 65,536 bytes, so
            // it has to span several. A commit that was only partly kept couldn't read back whole.
            store.SetString("record", std::string(100000, 'n'));
            if (killedAfterSecond) {
                (void)store.Flush();
            }
            (void)!write(ready[1], "x", 1);
            // Holds the child here with its store open, so the destructor never gets to close the
            // database. SIGKILL can't be caught and ends it in just this state.
            pause();
            _exit(0);
        }
        char signal = 0;
        ASSERT_EQ(read(ready[0], &signal, 1), 1);
        kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is really gone, and its file locks with it, before the parent
        // opens the same database.
        waitpid(child, &status, 0);
        close(ready[0]);
        close(ready[1]);
        EXPECT_EQ(OpenStore().GetString("record"), killedAfterSecond ? std::string(100000, 'n') : "old");
    }
}

TEST_F(SettingsStoreTest, AFailedFlushSaysThatNoneOfItsWritesWasKept) {
    SettingsStore store = OpenStore();
    // A capital C sorts before a small s in byte order, so this write comes first and is the one
    // the error has to name.
    store.SetString("Crashed", "first in key order");
    store.SetString("savedata", "the record");
    {
        // Another tool freezes the table after the store was opened.
        RawDatabase raw(path);
        // Makes each insert fail while leaving the table's columns as they were. The store has to
        // be open already: the AbortingTrigger case below shows a file with a similar trigger
        // being set aside at opening.
        raw.Exec("CREATE TRIGGER frozen BEFORE INSERT ON prefs BEGIN SELECT RAISE(ABORT, 'frozen'); END");
    }
    LogCapture log;
    Result<void> flushed = store.Flush();
    ASSERT_FALSE(flushed.ok());
    EXPECT_NE(flushed.error().find("the flush of 2 pending writes failed at the write of \"Crashed\""),
              std::string::npos)
        << flushed.error();
    EXPECT_NE(flushed.error().find("nothing was written"), std::string::npos) << flushed.error();
    EXPECT_NE(flushed.error().find("frozen"), std::string::npos) << flushed.error();
    // The message has to begin with the name, at position 0. The second search starts at 1, past
    // that occurrence, so it would find a prefix added twice on the way up.
    EXPECT_EQ(flushed.error().find("Settings store"), 0u);
    EXPECT_EQ(flushed.error().find("Settings store", 1), std::string::npos) << "named once";
    // Still pending for the next flush.
    EXPECT_EQ(store.GetString("savedata"), "the record");
}

TEST_F(SettingsStoreTest, KeysAndValuesAreNeverReadAsSql) {
    // Both kinds of quote, a semicolon and a comment mark: pasted into a statement, the key would
    // end its literal and start a new command.
    const std::string key = "it's\"; DROP TABLE prefs; --";
    // The length 5 counts a, the quote, b, the zero byte and c. Without it the string would stop
    // at the zero byte.
    const std::string value = std::string("a'b\0c", 5) + "'); DELETE FROM prefs; --";
    {
        SettingsStore store = OpenStore();
        store.SetString(key, value);
        store.SetString("other", "x");
        ASSERT_TRUE(store.Flush().ok());
    }
    SettingsStore store = OpenStore();
    EXPECT_EQ(store.GetString(key), value);
    EXPECT_EQ(store.GetString("other"), "x");
    // Deleting carries the same key into a third kind of statement, after writing and reading. The
    // other row has to outlive all three.
    store.DeleteKey(key);
    ASSERT_TRUE(store.Flush().ok());
    EXPECT_FALSE(OpenStore().HasKey(key));
    EXPECT_TRUE(OpenStore().HasKey("other"));
}

// Writes a file of the given kind at path.
using Damage = void (*)(const std::filesystem::path&);

// The name also becomes part of the test's name, so it has to be made of letters, digits and
// underscores. The function has to leave a non-empty file at the path it is given.
struct DamageCase {
    const char* name;
    Damage make;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const DamageCase& c, std::ostream* out) {
    *out << c.name;
}

class DamagedStore : public SettingsStoreTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedStore, IsSetAsideAndReplacedByAFreshStore) {
    GetParam().make(path);
    const std::string original = ReadFile(path);
    // ReadFile gives an empty string for a missing file, and two empty strings would make the
    // comparison below pass without proving anything.
    ASSERT_FALSE(original.empty());

    // Has to exist before the store is opened, because the message about the damaged file is
    // logged during opening.
    LogCapture log;
    SettingsStore store = OpenStore();
    store.SetString("after", "works");
    ASSERT_TRUE(store.Flush().ok());
    EXPECT_EQ(OpenStore().GetString("after"), "works");

    std::filesystem::path aside = dir.Path() / "settings.db.damaged";
    EXPECT_EQ(ReadFile(aside), original) << "the damaged file is kept byte for byte";
    // Two more things were done to the path after the first opening, a flush and a second opening.
    // A count of one shows that the replacement file was accepted as sound.
    EXPECT_EQ(log.Count("damaged"), 1u);
    EXPECT_TRUE(log.Contains(aside.string()));
}

TEST_P(DamagedStore, TakesANumberedNameWhenTheFirstIsTaken) {
    // With the plain name and ".1" both taken, the file has to go to ".2". Both earlier files must
    // keep their bytes, so the search for a free name may not overwrite.
    WriteFile(dir.Path() / "settings.db.damaged", "earlier");
    WriteFile(dir.Path() / "settings.db.damaged.1", "earlier still");
    GetParam().make(path);
    const std::string original = ReadFile(path);

    LogCapture log;
    SettingsStore store = OpenStore();
    EXPECT_FALSE(store.HasKey("anything"));
    EXPECT_EQ(ReadFile(dir.Path() / "settings.db.damaged"), "earlier");
    EXPECT_EQ(ReadFile(dir.Path() / "settings.db.damaged.1"), "earlier still");
    EXPECT_EQ(ReadFile(dir.Path() / "settings.db.damaged.2"), original);
    EXPECT_TRUE(log.Contains("settings.db.damaged.2"));
}

// The cases run from files SQLite can't read at all, through a prefs of the wrong shape, to tables
// that allow reading but refuse certain writes. Each lambda captures nothing, which is what lets
// it convert to the plain function pointer in DamageCase.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DamagedStore,
    ::testing::Values(
        DamageCase{"NotADatabase",
                   [](const std::filesystem::path& p) { WriteFile(p, "these are not the settings\n"); }},
        DamageCase{"HeaderOverwritten",
                   [](const std::filesystem::path& p) {
                       {
                           // The inner block closes the connection before the file is read back,
                           // so the table is really in the bytes that get altered.
                           RawDatabase raw(p);
                           raw.Exec("CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL);"
                                    "INSERT INTO prefs VALUES('coins', 5)");
                       }
                       std::string bytes = ReadFile(p);
                       // A SQLite file starts with a 16-byte signature. The replacement is also 16
                       // characters long, so the rest of the database stays intact at its old
                       // offsets.
                       bytes.replace(0, 16, "garbage garbage!");
                       WriteFile(p, bytes);
                   }},
        DamageCase{"PrefsWithOtherColumns",
                   [](const std::filesystem::path& p) {
                       RawDatabase raw(p);
                       raw.Exec("CREATE TABLE prefs(name, data); INSERT INTO prefs VALUES('coins', 5)");
                   }},
        DamageCase{"PrefsWithoutPrimaryKey",
                   [](const std::filesystem::path& p) {
                       // The column names match the store's, but without a primary key the table
                       // would take two rows for one key.
                       RawDatabase raw(p);
                       raw.Exec("CREATE TABLE prefs(key TEXT, value); INSERT INTO prefs VALUES('coins', 5)");
                   }},
        DamageCase{"PrefsIsAView",
                   [](const std::filesystem::path& p) {
                       // A view answers the same SELECT as the table would, but SQLite refuses to
                       // insert into it.
                       RawDatabase raw(p);
                       raw.Exec("CREATE VIEW prefs AS SELECT 'coins' AS key, 5 AS value");
                   }},
        // Tables that read like the store's but refuse some write a flush makes.
        DamageCase{
            "IntegerKey",
            [](const std::filesystem::path& p) {
                // An INTEGER PRIMARY KEY takes integers only, so a text key such as 'coins' can't
                // be inserted.
                RawDatabase raw(p);
                raw.Exec(
                    "CREATE TABLE prefs(key INTEGER PRIMARY KEY, value); INSERT INTO prefs VALUES(1, 5)");
            }},
        DamageCase{
            "AnotherNotNullColumn",
            [](const std::filesystem::path& p) {
                // An insert that names just key and value leaves owner NULL, which its constraint
                // rejects.
                RawDatabase raw(p);
                raw.Exec("CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL, owner NOT NULL);"
                         "INSERT INTO prefs VALUES('coins', 5, 'x')");
            }},
        DamageCase{"StrictIntegerValues",
                   [](const std::filesystem::path& p) {
                       // STRICT makes SQLite enforce the declared type: 5 fits, while a value such
                       // as 1.5 or 'abc' is refused.
                       RawDatabase raw(p);
                       raw.Exec(
                           "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value INT NOT NULL) STRICT;"
                           "INSERT INTO prefs VALUES('coins', 5)");
                   }},
        DamageCase{"CheckOnTheValue",
                   [](const std::filesystem::path& p) {
                       // Integers and text pass the check and only reals fail, so trying a write
                       // of a single type isn't enough to find the problem.
                       RawDatabase raw(p);
                       raw.Exec("CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL "
                                "CHECK(typeof(value) <> 'real')); INSERT INTO prefs VALUES('coins', 5)");
                   }},
        DamageCase{
            "AbortingTrigger",
            [](const std::filesystem::path& p) {
                // Inserting a new key works here; it is the deletion of a row that fails.
                RawDatabase raw(p);
                raw.Exec(
                    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL);"
                    "INSERT INTO prefs VALUES('coins', 5);"
                    "CREATE TRIGGER frozen BEFORE DELETE ON prefs BEGIN SELECT RAISE(ABORT, 'frozen'); END");
            }}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

TEST_F(SettingsStoreTest, ADamagedStoreTakesItsWriteAheadLogAlong) {
    WriteFile(path, "these are not the settings\n");
    WriteFile(dir.Path() / "settings.db-wal", "a stale log");
    WriteFile(dir.Path() / "settings.db-shm", "its index");
    SettingsStore store = OpenStore();
    store.SetString("after", "works");
    ASSERT_TRUE(store.Flush().ok());
    // The suffix follows the new name, giving "settings.db.damaged-wal". That is where SQLite
    // looks for the log when someone opens the file that was set aside.
    EXPECT_EQ(ReadFile(dir.Path() / "settings.db.damaged-wal"), "a stale log");
    // The index is rebuilt from the log whenever it is opened; only the log holds data.
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "settings.db.damaged-shm"));
    EXPECT_NE(ReadFile(dir.Path() / "settings.db-wal"), "a stale log") << "never applied to the fresh store";
    EXPECT_EQ(OpenStore().GetString("after"), "works");
}

TEST_F(SettingsStoreTest, ADatabaseWithoutThePrefsTableGetsOne) {
    {
        RawDatabase raw(path);
        // A sound database that merely lacks the table is no damage: prefs is added in place, and
        // the row in the unrelated table has to survive.
        raw.Exec("CREATE TABLE other(x); INSERT INTO other VALUES(1)");
    }
    LogCapture log;
    SettingsStore store = OpenStore();
    store.SetInt("coins", 3);
    ASSERT_TRUE(store.Flush().ok());
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "settings.db.damaged"));
    EXPECT_EQ(log.Count("damaged"), 0u);
    EXPECT_EQ(RawDatabase(path).Text("SELECT count(*) FROM other"), "1");
}

TEST_F(SettingsStoreTest, AFolderThatIsNotThereFailsWithoutSettingAnythingAside) {
    Result<SettingsStore> store = SettingsStore::Open(dir.Path() / "missing" / "settings.db");
    ASSERT_FALSE(store.ok());
    EXPECT_NE(store.error().find("missing"), std::string::npos) << store.error();
    // Open neither creates the missing folder nor leaves a file behind, so the fixture's folder is
    // still empty.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST_F(SettingsStoreTest, TheSharedStoreLivesInTheDataFolder) {
    // The data folder is a process-wide setting, saved here and put back at the end so that later
    // tests don't use this test's folder.
    const std::filesystem::path previous = Paths::DataDir();
    const std::filesystem::path data = dir.Path() / "nested" / "data";
    Paths::SetDataDir(data);
    // Drops a shared store that may already be open on the old folder, so the next Shared call
    // opens one in the new folder.
    SettingsStore::CloseShared();

    SettingsStore::Shared().SetInt("Crashed", 1);
    ASSERT_TRUE(SettingsStore::Shared().Flush().ok());
    EXPECT_EQ(SettingsStore::Shared().Path(), data / "settings.db");
    EXPECT_TRUE(std::filesystem::exists(data / "settings.db"));
    SettingsStore::CloseShared();
    // The store was closed just before, so this call opens it again and the value comes from the
    // file.
    EXPECT_EQ(SettingsStore::Shared().GetInt("Crashed"), 1);

    SettingsStore replacement = SettingsStore::OpenInMemory();
    replacement.SetString("where", "memory");
    SettingsStore::SetShared(std::move(replacement));
    EXPECT_EQ(SettingsStore::Shared().GetString("where"), "memory");
    EXPECT_TRUE(SettingsStore::Shared().Path().empty());

    // The in-memory replacement has to go as well, or it would remain the shared store after this
    // test.
    SettingsStore::CloseShared();
    Paths::SetDataDir(previous);
}

} // namespace
} // namespace engine
