/*
 * Exercises the store of the enciphered save record against a real settings file in a temporary
 * folder. Tests write or plant a value under the record's entry, then read it back and check the
 * status, the kind of damage, the raw text and the reason. Opening the same file again stands in
 * for a later run of the game, which is how the tests tell flushed data from data held in memory.
 * Bad stored content comes back as a successful read with a damaged status, while unusable cipher
 * settings make the read itself fail.
 */
#include "game/settings/SaveRecordStore.h"

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/crypto/Base64.h"
#include "game/settings/AESKrypto.h"
#include "game/settings/EncipheredSettings.h"
#include "game/settings/Serializer.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace quillory {
namespace {

using Status = SaveRecordStore::Status;
using Damage = SaveRecordStore::Damage;

class SaveRecordStoreTest : public ::testing::Test {
protected:
    // The quiet flag is static, so it outlives a test and TearDown has to switch it back.
    // LogCapture is still expected to see lines while it is set.
    void SetUp() override { engine::Log::SetQuiet(true); }
    void TearDown() override { engine::Log::SetQuiet(false); }

    // Each call opens the same file, so a second store sees only what the first one left on disk.
    engine::SettingsStore Open() { return engine::SettingsStore::Open(dir.Path() / "settings.db").value(); }
    // The name the record is actually kept under, derived from "savedata". Tests use it to plant
    // raw values exactly where Read looks.
    static std::string RecordKey() { return EncipheredSettings::StoredKey("savedata").value(); }

    // Unwraps a read that should succeed, damaged records included. A failure is recorded with
    // EXPECT because ASSERT cannot be used in a function that returns a value; the caller then
    // goes on with a default result.
    SaveRecordStore::ReadResult Read(engine::SettingsStore& store) {
        engine::Result<SaveRecordStore::ReadResult> read = SaveRecordStore(store).Read();
        EXPECT_TRUE(read.ok()) << read.error();
        return read.ok() ? std::move(read).value() : SaveRecordStore::ReadResult();
    }

    testing_support::TempDir dir;
};

TEST_F(SaveRecordStoreTest, AnEmptyStoreHasNoRecord) {
    engine::SettingsStore store = Open();
    SaveRecordStore::ReadResult read = Read(store);
    EXPECT_EQ(read.status, Status::NoRecord);
    EXPECT_EQ(read.damage, Damage::None);
}

TEST_F(SaveRecordStoreTest, AWrittenRecordIsFlushedAndLoadsInALaterRun) {
    {
        // This store leaves scope before the next one opens, so the values checked below come from
        // the file.
        engine::SettingsStore store = Open();
        SaveData data;
        data.coins = 2000;
        data.newsId = 3;
        data.levels.resize(2);
        ASSERT_TRUE(SaveRecordStore(store).Write(data).ok());
    }
    engine::SettingsStore store = Open();
    SaveRecordStore::ReadResult read = Read(store);
    ASSERT_EQ(read.status, Status::Loaded) << read.reason;
    EXPECT_EQ(static_cast<int32_t>(read.data.coins), 2000);
    EXPECT_EQ(read.data.newsId, 3);
    EXPECT_EQ(read.data.levels.size(), 2u);
    // The entry is where GetStringValue finds it.
    engine::Result<std::string> text = EncipheredSettings(store).GetStringValue("savedata", true, "-1");
    ASSERT_TRUE(text.ok()) << text.error();
    // Equality with the serialized form shows that the entry deciphers to the record's exact text,
    // and that the "-1" fallback was not returned.
    EXPECT_EQ(text.value(), Serializer::SerializeObject(read.data));
}

struct DamageCase {
    const char* name;
    std::string stored;
    Damage damage;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const DamageCase& c, std::ostream* out) {
    *out << c.name;
}

class DamagedRecord : public SaveRecordStoreTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedRecord, IsReportedWithItsRawTextAndReason) {
    engine::SettingsStore store = Open();
    // Planted without a flush: the read below goes through the same store object.
    store.SetString(RecordKey(), GetParam().stored);
    SaveRecordStore::ReadResult read = Read(store);
    EXPECT_EQ(read.status, Status::Damaged);
    EXPECT_EQ(read.damage, GetParam().damage);
    EXPECT_EQ(read.rawText, GetParam().stored);
    EXPECT_NE(read.reason.find(SaveRecordStore::DamageName(GetParam().damage)), std::string::npos)
        << read.reason;
}

// The cases go one layer deeper at a time: Base64, cipher, record. The truncated text has 23
// characters, not a multiple of four. "AAAA" is valid Base64 but gives three bytes, less than a
// 16-byte cipher block, whereas 32 bytes of 'x' fill two whole blocks and must fail later, on the
// padding. The last three decipher properly and fail only as records. The Encrypt calls run while
// tests are being registered, before any SetUp, so the cipher settings must be loadable by then.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DamagedRecord,
    ::testing::Values(
        DamageCase{"NotBase64", "this is not base64", Damage::NotBase64},
        DamageCase{"TruncatedBase64", "tYCtToaSL/vdGPfjlT+C+g=", Damage::NotBase64},
        DamageCase{"PartialBlock", "AAAA", Damage::DoesNotDecipher},
        DamageCase{"WrongPadding", engine::Base64::Encode(std::string(32, 'x')), Damage::DoesNotDecipher},
        DamageCase{"NotXml", AESKrypto().Encrypt("not xml at all").value(), Damage::NotARecord},
        DamageCase{"OtherRoot", AESKrypto().Encrypt("<Other />").value(), Damage::NotARecord},
        DamageCase{"BadValue", AESKrypto().Encrypt("<SaveData><newsId>many</newsId></SaveData>").value(),
                   Damage::NotARecord}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

TEST_F(SaveRecordStoreTest, AValueOfAnotherTypeIsDamagedWithItsBytes) {
    SaveData data;
    data.coins = 77;
    {
        engine::SettingsStore store = Open();
        ASSERT_TRUE(SaveRecordStore(store).Write(data).ok());
    }
    const std::string stored = Open().GetString(RecordKey());
    struct Case {
        const char* sql;
        std::string bytes;
        const char* type;
    };
    // For a number the raw text is its decimal form, so -1 is reported as "-1"; for a blob it is
    // the same bytes as the original text.
    for (const Case& c : {Case{"UPDATE prefs SET value = CAST(value AS BLOB)", stored, "BLOB"},
                          Case{"UPDATE prefs SET value = -1", "-1", "INTEGER"},
                          Case{"UPDATE prefs SET value = 2.5", "2.5", "REAL"}}) {
        SCOPED_TRACE(c.type);
        {
            // Puts the good text back each time round, since the previous case's UPDATE changed
            // the row. The flush and the closing scope come before SQLite edits the file directly.
            engine::SettingsStore store = Open();
            store.SetString(RecordKey(), stored);
            ASSERT_TRUE(store.Flush().ok());
        }
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir.Path() / "settings.db").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);

        // Opened only after the edit, so the store meets the changed column type on loading.
        engine::SettingsStore store = Open();
        SaveRecordStore::ReadResult read = Read(store);
        EXPECT_EQ(read.status, Status::Damaged);
        EXPECT_EQ(read.damage, Damage::NotText);
        EXPECT_EQ(read.rawText, c.bytes);
        EXPECT_NE(read.reason.find(c.type), std::string::npos) << read.reason;
    }
}

TEST_F(SaveRecordStoreTest, ARecordItsReaderWouldRefuseIsNotWritten) {
    engine::SettingsStore store = Open();
    SaveData good;
    good.coins = 5;
    ASSERT_TRUE(SaveRecordStore(store).Write(good).ok());
    struct Case {
        const char* path;
        std::function<void(SaveData&)> spoil;
    };
    // Indexes in the expected paths count from zero: the bad car state 7 is the second entry,
    // hence CarState[1], and the bad skin state is the second one of the first row.
    for (const Case& c : {Case{"SaveData/cars/CarState[1]",
                               [](SaveData& d) {
                                   d.cars = {CarState::bought, static_cast<CarState>(7)};
                               }},
                          Case{"SaveData/skinState/ArrayOfSkinState[0]/SkinState[1]",
                               [](SaveData& d) {
                                   d.skinState = {{SkinState::bought, static_cast<SkinState>(-1)}};
                               }},
                          Case{"SaveData/carIconNotification/currentState", [](SaveData& d) {
                                   d.carIconNotification.currentState = static_cast<CarState>(4);
                               }}}) {
        SCOPED_TRACE(c.path);
        SaveData bad = good;
        // Differs from the stored 5, so a refused write that still replaced the record would show
        // in the read below.
        bad.coins = 6;
        c.spoil(bad);
        engine::Result<void> written = SaveRecordStore(store).Write(bad);
        ASSERT_FALSE(written.ok());
        EXPECT_NE(written.error().find(c.path), std::string::npos) << written.error();
        SaveRecordStore::ReadResult read = Read(store);
        ASSERT_EQ(read.status, Status::Loaded) << "the stored record stays as it was";
        EXPECT_EQ(static_cast<int>(read.data.coins), 5);
    }
}

TEST_F(SaveRecordStoreTest, DamagedCopiesAreNumberedAndNeverOverwritten) {
    {
        engine::SettingsStore store = Open();
        SaveRecordStore records(store);
        engine::LogCapture log;
        const char* raws[] = {"first damaged", "second damaged", "third damaged"};
        const char* entries[] = {"savedata.damaged", "savedata.damaged.1", "savedata.damaged.2"};
        for (int i = 0; i < 3; ++i) {
            // The spaces make each text invalid Base64, which is the reason looked for in the log
            // line.
            store.SetString(RecordKey(), raws[i]);
            ASSERT_TRUE(store.Flush().ok());
            SaveRecordStore::ReadResult read = Read(store);
            ASSERT_EQ(read.status, Status::Damaged);
            engine::Result<std::string> kept = records.KeepDamaged(read.rawText, read.reason);
            ASSERT_TRUE(kept.ok()) << kept.error();
            EXPECT_EQ(kept.value(), entries[i]);
            // The exact count also covers Read, which must add no line of its own.
            EXPECT_EQ(log.Lines().size(), static_cast<size_t>(i + 1)) << "one line per copy";
            EXPECT_TRUE(log.Contains(entries[i]));
            EXPECT_TRUE(log.Lines().back().text.find("not valid Base64") != std::string::npos)
                << log.Lines().back().text;
        }
    }
    // Flushed: a later run finds all three, each with its own text, and the record entry as it was.
    engine::SettingsStore store = Open();
    EXPECT_EQ(store.GetString("savedata.damaged"), "first damaged");
    EXPECT_EQ(store.GetString("savedata.damaged.1"), "second damaged");
    EXPECT_EQ(store.GetString("savedata.damaged.2"), "third damaged");
    // Keeping a copy leaves the record entry alone, so it still holds the last text planted.
    EXPECT_EQ(store.GetString(RecordKey()), "third damaged");
}

TEST_F(SaveRecordStoreTest, WithoutCipherSettingsNothingIsReadOrWritten) {
    const std::filesystem::path previous = engine::Paths::AssetsDir();
    engine::Paths::SetAssetsDir(dir.Path() / "no-assets");
    ASSERT_FALSE(AESKrypto::ReloadConfig().ok());

    engine::SettingsStore store = Open();
    engine::Result<SaveRecordStore::ReadResult> read = SaveRecordStore(store).Read();
    EXPECT_FALSE(read.ok());
    EXPECT_NE(read.error().find("cipher.json"), std::string::npos) << read.error();
    EXPECT_FALSE(SaveRecordStore(store).Write(SaveData()).ok());

    // The folder goes back before the reload, which reads from it. Both settings are static and
    // would otherwise carry over into later tests.
    engine::Paths::SetAssetsDir(previous);
    ASSERT_TRUE(AESKrypto::ReloadConfig().ok());
    // NoRecord, not Damaged: the refused write left nothing behind.
    EXPECT_EQ(Read(store).status, Status::NoRecord);
}

} // namespace
} // namespace quillory
