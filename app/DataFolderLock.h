#pragma once

#include "engine/core/Result.h"

#include <filesystem>

namespace quillory {

// An exclusive hold on the player's data folder for the whole run: two games on one folder would
// each save over the other's progress. The hold belongs to the process, so a run that is killed
// leaves none behind, and nothing is written into the folder for it.
class DataFolderLock {
public:
    // Fails when another running game holds the folder, or the folder cannot be opened; the error
    // names the folder.
    static engine::Result<DataFolderLock> Take(const std::filesystem::path& folder);

    DataFolderLock(DataFolderLock&& other) noexcept;
    DataFolderLock& operator=(DataFolderLock&& other) noexcept;
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;
    ~DataFolderLock();

private:
    explicit DataFolderLock(int fd) : fd(fd) {}
    int fd = -1;
};

} // namespace quillory
