/*
 * Opens the data folder itself and keeps an exclusive flock on that descriptor, so the lock lasts
 * as long as the object that owns it. Take makes the object, a move hands the descriptor on, and
 * the destructor closes it, which lets the lock go.
 */
#include "app/DataFolderLock.h"

#include "engine/core/Log.h"

#include <cerrno>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace quillory {

engine::Result<DataFolderLock> DataFolderLock::Take(const std::filesystem::path& folder) {
    // Close-on-exec keeps a program started from the game from inheriting the descriptor and
    // holding the lock after the game has ended.
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return engine::Error(fmt::format("cannot open the data folder {}: {}", folder.string(),
                                         std::error_code(errno, std::generic_category()).message()));
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Copied at once, since the close and the logging below may change errno.
        const int error = errno;
        if (error == EWOULDBLOCK) {
            ::close(fd);
            return engine::Error(fmt::format("the data folder {} is in use by another running game; "
                                             "quit that one first, or give this one another --data-dir",
                                             folder.string()));
        }
        // A file system without locks still lets one game play; only the guard is missing.
        engine::Log::Warning("The data folder {} cannot be locked ({}); make sure no other game uses it",
                             folder.string(), std::error_code(error, std::generic_category()).message());
    }
    return DataFolderLock(fd);
}

// The source is left with -1, so its destructor closes nothing.
DataFolderLock::DataFolderLock(DataFolderLock&& other) noexcept : fd(std::exchange(other.fd, -1)) {}

DataFolderLock& DataFolderLock::operator=(DataFolderLock&& other) noexcept {
    if (this != &other) {
        if (fd >= 0) {
            ::close(fd);
        }
        fd = std::exchange(other.fd, -1);
    }
    return *this;
}

DataFolderLock::~DataFolderLock() {
    if (fd >= 0) {
        ::close(fd);
    }
}

} // namespace quillory
