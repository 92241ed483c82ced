#pragma once

#include "engine/core/DateTime.h"
#include "engine/core/Files.h"
#include "engine/core/Result.h"
#include "engine/core/TimeSpan.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

// One saved game of the game-services cloud: named bytes with the played time and description the
// platform shows next to them.
struct SavedGame {
    std::string name;
    std::string data;
    std::string description;
    TimeSpan playedTime;
    // When it was last written (UTC).
    DateTime modified;
};

// What a write puts into a saved game. The played time grows by addedPlayTime over what the saved
// game held, as the platform's commit does, so the copy written most often wins a conflict.
struct SavedGameUpdate {
    std::string data;
    std::string description;
    TimeSpan addedPlayTime;
};

// The game-services saved games. Requests never block: each finishes on a later frame of the engine
// that was current when it was made, through its callback on the main thread, with the saved game or
// an error saying why not. A request still pending when that engine is gone is dropped, callback
// and all. Callbacks may outlive the object that asked, so they hold Refs, not raw pointers.
class CloudSaves {
public:
    using ReadDone = std::function<void(Result<SavedGame>)>;
    // With the saved game as written (data, description, the new played time).
    using WriteDone = std::function<void(Result<SavedGame>)>;

    virtual ~CloudSaves() = default;

    // A missing or damaged saved game is a failure.
    static void Read(const std::string& name, ReadDone done);
    static void Write(const std::string& name, SavedGameUpdate update, WriteDone done);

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

protected:
    // The work of one request, at the moment it finishes; the name is already checked.
    virtual Result<SavedGame> ReadGame(const std::string& name) = 0;
    virtual Result<SavedGame> WriteGame(const std::string& name, const SavedGameUpdate& update) = 0;
};

// This machine has no game services: each saved game is one file <data folder>/cloud/<name>.json
// holding the description, the played time, the write time, the data (Base64) and its SHA-256, so a
// damaged or truncated copy is reported instead of read. Writes replace the file atomically.
class LocalCloudSaves : public CloudSaves {
public:
    static std::filesystem::path Folder();
    static std::filesystem::path FileFor(const std::string& name);

protected:
    Result<SavedGame> ReadGame(const std::string& name) override;
    Result<SavedGame> WriteGame(const std::string& name, const SavedGameUpdate& update) override;
};

} // namespace engine
