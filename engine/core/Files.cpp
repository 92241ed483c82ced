#include "engine/core/Files.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fmt/format.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace engine {

namespace {

std::string ErrnoText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

} // namespace

Result<void> WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes) {
    // A name of its own for every write, so that two writers of one file never share (and never
    // truncate or rename) each other's temporary file.
    std::string pattern = file.string() + ".XXXXXX.tmp";
    int fd = ::mkostemps(pattern.data(), 4, O_CLOEXEC);
    if (fd < 0) {
        return Error(
            fmt::format("cannot create a temporary file beside {}: {}", file.string(), ErrnoText(errno)));
    }
    const std::filesystem::path temporary = pattern;
    // The file is replaced, not made private: it gets the permissions a plain new file has.
    ::fchmod(fd, 0644);
    auto fail = [&](std::string what, int error) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return Result<void>::Fail(fmt::format("{} {}: {}", what, temporary.string(), ErrnoText(error)));
    };
    const char* next = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, next, left);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return fail("cannot write", errno);
        }
        next += n;
        left -= static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) {
        return fail("cannot flush", errno);
    }
    if (::close(fd) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        return Error(fmt::format("cannot close {}: {}", temporary.string(), ErrnoText(error)));
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        return Error(fmt::format("cannot replace {}: {}", file.string(), ErrnoText(error)));
    }
    // The rename itself reaches the disk with the folder's entry.
    std::filesystem::path folder =
        file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    if (int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return Ok();
}

bool IsPlainFileName(std::string_view name, size_t maxLength) {
    if (name.empty() || name.size() > maxLength || name[0] == '.') {
        return false;
    }
    for (char c : name) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_' || c == '.';
        if (!plain) {
            return false;
        }
    }
    return true;
}

} // namespace engine
