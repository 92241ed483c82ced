#pragma once

#include "engine/core/DateTime.h"
#include "engine/core/Files.h"
#include "engine/core/Result.h"
#include "engine/core/TimeSpan.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// One saved game of the game-services cloud: named bytes with the played time and description the
// platform shows next to them. A saved game that was never written opens empty, with no played time.
struct SavedGame {
    std::string name;
    std::string data;
    std::string description;
    TimeSpan playedTime;
    // When it was last written (UTC).
    DateTime modified;
};

// What a commit puts into an opened saved game: its new total played time, description and data.
struct SavedGameCommit {
    std::string data;
    std::string description;
    TimeSpan playedTime;
};

// Where an open reads from: the device's copy when it has one, else the network.
enum class SavedGameSource { CacheOrNetwork };
// Which version an open keeps when the devices' versions disagree; the others are dropped.
enum class ConflictResolution { LongestPlaytime };

// The game-services saved games: a saved game is opened by name (conflicting versions resolved by
// the strategy asked for), then its data read or a new version committed. Requests never block:
// each finishes on a later frame of the engine that was current when it was made, through its
// callback on the main thread, with the answer or an error saying why not. A request still pending
// when that engine is gone is dropped, callback and all. Callbacks may outlive the object that
// asked, so they hold Refs, not raw pointers.
class CloudSaves {
public:
    // Open answers the saved game as opened, data included; Read and Commit the saved game as read
    // or as written.
    using Done = std::function<void(Result<SavedGame>)>;

    virtual ~CloudSaves() = default;

    static void Open(const std::string& name, SavedGameSource source, ConflictResolution strategy, Done done);
    // Reads the data of a saved game opened before; one that has gone missing or is damaged is a failure.
    static void Read(const SavedGame& opened, Done done);
    static void Commit(const SavedGame& opened, SavedGameCommit commit, Done done);

    // Letters, digits, '-', '_' and '.', not starting with '.', at most 64 characters.
    static bool IsValidName(std::string_view name);

    // Requests made and not yet finished.
    static size_t PendingCount();
    // Finishes every pending request now (the frame hook calls it; so can a program without a loop).
    static void FinishPending();

    // The service requests go to: the installed one, else the local one.
    static CloudSaves& Active();
    // Installs a service (not owned) and returns the one it replaces; nullptr restores the local one.
    static CloudSaves* Install(CloudSaves* service);

    // The version a strategy keeps of versions that disagree (not empty): the longest played time,
    // the latest write between equals.
    static size_t Resolve(const std::vector<SavedGame>& versions, ConflictResolution strategy);

protected:
    // The work of one request, at the moment it finishes; the name is already checked.
    virtual Result<SavedGame> OpenGame(const std::string& name, ConflictResolution strategy) = 0;
    virtual Result<SavedGame> ReadGame(const std::string& name) = 0;
    virtual Result<SavedGame> CommitGame(const std::string& name, const SavedGameCommit& commit) = 0;
};

// This machine has no game services: each saved game is one file <data folder>/cloud/<name>.json
// holding the description, the played time, the write time, the data (Base64) and its SHA-256, so a
// damaged or truncated copy is reported instead of read. Commits replace the file atomically. One
// machine holds one version, so there is nothing to resolve; a damaged copy opens as empty (so that
// the next commit replaces it) and fails to read.
class LocalCloudSaves : public CloudSaves {
public:
    static std::filesystem::path Folder();
    static std::filesystem::path FileFor(const std::string& name);

protected:
    Result<SavedGame> OpenGame(const std::string& name, ConflictResolution strategy) override;
    Result<SavedGame> ReadGame(const std::string& name) override;
    Result<SavedGame> CommitGame(const std::string& name, const SavedGameCommit& commit) override;
};

// The scriptable cloud for tests: saved games in memory, each a list of versions (more than one is
// a conflict, which an open resolves), and an error text per operation that makes it fail.
class ScriptedCloudSaves : public CloudSaves {
public:
    std::map<std::string, std::vector<SavedGame>> versions;
    std::string openError;
    std::string readError;
    std::string commitError;
    int opens = 0;
    int commits = 0;
    // The strategy of the latest open.
    std::optional<ConflictResolution> lastStrategy;

protected:
    Result<SavedGame> OpenGame(const std::string& name, ConflictResolution strategy) override;
    Result<SavedGame> ReadGame(const std::string& name) override;
    Result<SavedGame> CommitGame(const std::string& name, const SavedGameCommit& commit) override;
};

} // namespace engine
