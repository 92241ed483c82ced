#pragma once

#include "engine/core/Result.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The key-value settings store: texts, integers and floats under text keys, kept in one SQLite file.
// Its form is fixed because other tools read it: table prefs(key TEXT PRIMARY KEY NOT NULL,
// value NOT NULL), texts stored as TEXT, integers as INTEGER, floats as REAL.
//
// Writes are held in memory and reach the file only on Flush, in one transaction, so a crash leaves
// either the old values or the new ones. Reads see unflushed writes. Closing (destroying) the store
// without Flush drops the unflushed writes, exactly as a crash would. The file keeps a write-ahead
// log (settings.db-wal, -shm) while it is open; closing the last connection folds it back in.
//
// Reading a key whose stored value has another type than the one asked for gives the default.
// Main thread only.
class SettingsStore {
public:
    // Opens or creates the store at path. A file that is not a readable SQLite database, or whose
    // prefs table is not in a usable form or refuses the writes Flush makes, is renamed aside (path +
    // ".damaged", or ".damaged.1",
    // ".damaged.2" ... when that exists, its journal files with it), one log line says so, and a
    // fresh store takes its place. Fails only when no store can be made there at all (for example an
    // unwritable folder, or a file that another program keeps locked).
    static Result<SettingsStore> Open(const std::filesystem::path& path);
    // A store that lives in memory only: for when no file can be used, and for tests.
    static SettingsStore OpenInMemory();

    SettingsStore(SettingsStore&&) noexcept;
    SettingsStore& operator=(SettingsStore&&) noexcept;
    ~SettingsStore();

    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    void SetString(std::string_view key, std::string_view value);
    int GetInt(std::string_view key, int defaultValue = 0) const;
    void SetInt(std::string_view key, int value);
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    void SetFloat(std::string_view key, float value);

    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);

    // What a key holds as stored, for callers that must tell an absent key from a value of another
    // type and keep the bytes of either: the text, an integer or real as its text, a BLOB's bytes,
    // nothing for NULL. None when the key is absent.
    enum class StoredType { Text, Integer, Real, Blob, Null };
    struct Stored {
        StoredType type = StoredType::Text;
        std::string bytes;
    };
    std::optional<Stored> GetStored(std::string_view key) const;
    static const char* TypeName(StoredType type);
    // Every key that holds a value, unflushed writes included, in key order.
    std::vector<std::string> Keys() const;

    // Commits every write since the last Flush in one transaction. On failure nothing is written,
    // the writes stay pending for the next Flush, and the error is logged and returned.
    Result<void> Flush();

    // The file behind the store; empty for a store in memory.
    const std::filesystem::path& Path() const;

    // The game's store: DataDir()/settings.db, opened (and its folder created) on first use. When no
    // file store can be opened the game runs on a store in memory and the log says that settings
    // will not be kept.
    static SettingsStore& Shared();
    // Makes store the shared one, closing the previous one (unflushed writes are dropped).
    static void SetShared(SettingsStore store);
    // Closes the shared store (unflushed writes are dropped); the next Shared() opens it again.
    static void CloseShared();

private:
    struct Impl;
    explicit SettingsStore(std::unique_ptr<Impl> impl);

    std::unique_ptr<Impl> impl;
};

} // namespace engine
