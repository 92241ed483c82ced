/*
 * Reads files whole, builds JSON documents from text and replaces files on disk, reporting
 * failures as text in a Result. ReadJsonFile chains ReadFile and ParseJson under one name.
 * ParseJson has nlohmann's SAX parser call a JsonBuilder, which grows the document in place and
 * keeps a stack of the open containers to limit depth and locate errors. WriteFileAtomically
 * stands apart from the readers and depends on the order of its system calls.
 */
#include "engine/core/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace engine {

namespace {

std::string ErrnoText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

using nlohmann::json;

// Builds the document as nlohmann's own parser does, and on the way keeps what a clear error needs:
// where in the document the parser is, and how deep.
class JsonBuilder {
public:
    JsonBuilder(json& root, std::string_view text, std::string_view label)
        : root(root), text(text), label(label) {}

    bool null() { return Put(nullptr); }
    bool boolean(bool value) { return Put(value); }
    bool number_integer(json::number_integer_t value) { return Put(value); }
    bool number_unsigned(json::number_unsigned_t value) { return Put(value); }
    bool number_float(json::number_float_t value, const json::string_t&) { return Put(value); }
    bool string(json::string_t& value) { return Put(std::move(value)); }
    bool binary(json::binary_t& value) { return Put(json::binary(std::move(value))); }
    bool start_object(std::size_t) { return Open(json::value_t::object); }
    bool start_array(std::size_t) { return Open(json::value_t::array); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }
    // Creates the member at once and keeps its address, so that the value that follows lands in
    // it. A duplicate key finds the existing member and the later value wins: {"a":1,"a":2} gives
    // 2.
    bool key(json::string_t& name) {
        Frame& frame = frames.back();
        frame.key = name;
        slot = &(*frame.value)[name];
        return true;
    }

    bool parse_error(std::size_t position, const std::string& token, const json::exception& e) {
        if (e.id == 406) {
            // A number beyond a double: say which field holds it, for there is no syntax error to see.
            const std::string at = Path();
            error = fmt::format("{}: {}{}the number {} is out of range ({})", label, at,
                                at.empty() ? "" : ": ", token, Where(position));
        } else {
            error = fmt::format("{}: malformed JSON: {}", label, e.what());
        }
        return false;
    }

    std::string error;

private:
    // A container still open. value points into the tree under root and stays valid while the
    // frame exists: only the innermost container grows, so a reallocation moves its finished
    // children and never an open one.
    struct Frame {
        json* value;
        size_t next = 0; // the index the next element of an array gets
        std::string key; // the key whose value an object reads now
    };

    json* Place(json&& value) {
        if (frames.empty()) {
            root = std::move(value);
            return &root;
        }
        Frame& frame = frames.back();
        if (frame.value->is_array()) {
            ++frame.next;
            auto& array = frame.value->get_ref<json::array_t&>();
            array.push_back(std::move(value));
            return &array.back();
        }
        *slot = std::move(value);
        return slot;
    }

    bool Put(json&& value) {
        Place(std::move(value));
        return true;
    }

    bool Open(json::value_t type) {
        // Checked before the push, so 256 open containers are accepted and the 257th is refused.
        if (frames.size() >= static_cast<size_t>(kMaxJsonDepth)) {
            error = fmt::format("{}: arrays and objects nested deeper than {} levels", label, kMaxJsonDepth);
            return false;
        }
        json* value = Place(json(type));
        // Pushed only after Place, which must still find the parent as the innermost frame.
        frames.push_back({value, 0, {}});
        return true;
    }

    bool Close() {
        frames.pop_back();
        return true;
    }

    // Where the value being read sits, as the readers name fields: "objects[2].transform.position[0]".
    std::string Path() const {
        // For {"objects":[{"x":1},{"x":1e999}]} the frames are an object at key objects, an array
        // whose next is 2 and an object at key x, which gives objects[1].x. With nothing open the
        // path is empty.
        std::string path;
        for (size_t i = 0; i < frames.size(); ++i) {
            const Frame& frame = frames[i];
            if (frame.value->is_array()) {
                // An element being read has its index counted already, one about to be read not yet.
                const size_t index = i + 1 == frames.size() ? frame.next : frame.next - 1;
                path += fmt::format("[{}]", index);
            } else {
                path += (path.empty() ? "" : ".") + frame.key;
            }
        }
        return path;
    }

    std::string Where(size_t position) const {
        const std::string_view before = text.substr(0, std::min(position, text.size()));
        const size_t lines = static_cast<size_t>(std::count(before.begin(), before.end(), '\n'));
        const size_t lineStart = before.rfind('\n');
        const size_t column =
            lineStart == std::string_view::npos ? before.size() : before.size() - lineStart - 1;
        return fmt::format("line {}, column {}", lines + 1, column);
    }

    json& root;
    std::string_view text;
    std::string_view label;
    std::vector<Frame> frames;
    json* slot = nullptr;
};

} // namespace

Result<std::string> ReadFile(const std::filesystem::path& file, std::string_view label) {
    const std::string name = label.empty() ? file.string() : std::string(label);
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            return Error(fmt::format("{}: file not found", name));
        }
        return Error(fmt::format("{}: cannot be read: {}", name, ErrnoText(error)));
    }
    std::string bytes;
    struct stat info {};
    // Opening a folder read-only succeeds, so it has to be caught here to get a clear message. If
    // fstat fails, reading goes on without the size.
    if (::fstat(fd, &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            ::close(fd);
            return Error(fmt::format("{}: is a folder, not a file", name));
        }
        // The size only saves reallocations. The loop below reads until end of file, so a file
        // that reports zero or grows meanwhile is still read to its end.
        if (info.st_size > 0) {
            bytes.reserve(static_cast<size_t>(info.st_size));
        }
    }
    char buffer[65536];
    while (true) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Saved first, because close may overwrite errno.
            const int error = errno;
            ::close(fd);
            return Error(fmt::format("{}: cannot be read: {}", name, ErrnoText(error)));
        }
        if (n == 0) {
            break;
        }
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return bytes;
}

// sax_parse is strict by default: an empty text is an error, and so is anything but whitespace
// after the first value.
Result<json> ParseJson(std::string_view text, std::string_view label) {
    json root;
    JsonBuilder builder(root, text, label);
    // The SAX parser is a loop, not a recursion, so even hostile nesting reaches the depth check.
    if (!json::sax_parse(text.begin(), text.end(), &builder)) {
        return Error(builder.error.empty() ? fmt::format("{}: malformed JSON", label) : builder.error);
    }
    return root;
}

Result<json> ReadJsonFile(const std::filesystem::path& file, std::string_view label) {
    const std::string name = label.empty() ? file.string() : std::string(label);
    Result<std::string> text = ReadFile(file, name);
    if (!text) {
        return Error(text.error());
    }
    return ParseJson(text.value(), name);
}

Result<void> WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes) {
    // A name of its own for every write, so that two writers of one file never share (and never
    // truncate or rename) each other's temporary file.
    std::string pattern = file.string() + ".XXXXXX.tmp";
    // Replaces the six X in place, so pattern holds the real name only after this call. The 4 is
    // the length of the .tmp suffix behind them.
    int fd = ::mkostemps(pattern.data(), 4, O_CLOEXEC);
    if (fd < 0) {
        return Error(
            fmt::format("cannot create a temporary file beside {}: {}", file.string(), ErrnoText(errno)));
    }
    const std::filesystem::path temporary = pattern;
    // The file is replaced, not made private: it gets the permissions a plain new file has.
    ::fchmod(fd, 0644);
    // For failures while fd is still open. The caller's errno arrives by value, so close and
    // unlink cannot change the reported cause.
    auto fail = [&](std::string what, int error) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return Result<void>::Fail(fmt::format("{} {}: {}", what, temporary.string(), ErrnoText(error)));
    };
    const char* next = bytes.data();
    size_t left = bytes.size();
    // write may take fewer bytes than asked: with 10 left and 4 taken, 6 remain for the next
    // round. Empty bytes skip the loop and give an empty file.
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
    // The contents must be on disk before the rename, or a crash could leave the final name on
    // incomplete data.
    if (::fsync(fd) != 0) {
        return fail("cannot flush", errno);
    }
    // fail is not used from here on, because it would close fd a second time; Linux releases the
    // descriptor even when close reports an error.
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
    // A failure here is not reported, since the file has already been replaced by then.
    if (int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return Ok();
}

// A slash is not in the accepted set and a leading dot rules out "..", while "a..b" passes. The
// test goes byte by byte over ASCII, so accented letters in UTF-8 are refused and maxLength counts
// bytes.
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
