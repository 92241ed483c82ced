/*
 * Builds the device's name, model and operating system from Linux system files under a given root.
 * Read tries the sources of each value in order and puts kUnknown where none gave text. FileValue
 * takes the first line of a small file and KeyValue one key of a shell-style file; both tidy the
 * text with Clean and return nullopt when nothing usable is left, which lets Read chain its
 * fallbacks. Current reads the real root once and keeps the result.
 */
#include "engine/platform/DeviceInfo.h"

#include "engine/core/Files.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string_view>
#include <unistd.h>

namespace engine {

namespace {

// Drops control characters and invalid bytes, folds runs of blanks into one, trims, and cuts at
// kMaxLength bytes without splitting a character.
std::string Clean(std::string_view raw) {
    std::string out;
    size_t i = 0;
    while (i < raw.size()) {
        const auto c = static_cast<unsigned char>(raw[i]);
        // The lead byte tells the length of a UTF-8 character: 0x41 gives 1, 0xC3 gives 2, 0xE2
        // gives 3, 0xF0 gives 4. A stray continuation byte such as 0x80 gives 0 and counts as
        // invalid.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool valid = len > 0 && i + len <= raw.size();
        for (size_t k = 1; valid && k < len; ++k) {
            valid = (static_cast<unsigned char>(raw[i + k]) & 0xC0) == 0x80;
        }
        if (!valid) {
            // Skips one byte only, so a good character after a broken lead byte survives: 0xC3
            // 0x41 yields "A".
            ++i;
            continue;
        }
        // Control characters count as blanks, so a tab between two words still separates them.
        const bool blank = len == 1 && (c <= 0x20 || c == 0x7F);
        i += len;
        if (blank) {
            if (!out.empty() && out.back() != ' ') {
                out += ' ';
            }
            continue;
        }
        if (out.size() + len > DeviceInfo::kMaxLength) {
            break;
        }
        out.append(raw.substr(i - len, len));
    }
    // The space above is added without a length check, so this trim also brings the text back
    // within kMaxLength.
    while (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    return out;
}

// Firmware that was never filled in says so in many ways; none of them names a model.
bool IsPlaceholder(std::string_view value) {
    // Entries must be lowercase, as the value is lowered before the comparison. The whole value
    // has to match: "None" is a placeholder, "None 5" is not.
    static constexpr std::array<std::string_view, 8> kPlaceholders = {"to be filled by o.e.m.",
                                                                      "system product name",
                                                                      "system manufacturer",
                                                                      "default string",
                                                                      "not applicable",
                                                                      "not specified",
                                                                      "none",
                                                                      "o.e.m."};
    std::string lower(value);
    // Only ASCII is lowered; bytes of longer UTF-8 characters pass unchanged.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(c < 0x80 ? std::tolower(c) : c); });
    return std::find(kPlaceholders.begin(), kPlaceholders.end(), lower) != kPlaceholders.end();
}

std::optional<std::string> FileValue(const std::filesystem::path& file) {
    std::error_code ec;
    // Firmware files are tiny; anything large is not what is looked for.
    if (!std::filesystem::is_regular_file(file, ec) || std::filesystem::file_size(file, ec) > 4096 || ec) {
        return std::nullopt;
    }
    Result<std::string> text = ReadFile(file);
    if (!text) {
        return std::nullopt;
    }
    const std::string& all = text.value();
    // Only the first line counts. If it is blank, there is no value, whatever follows.
    std::string value = Clean(std::string_view(all).substr(0, all.find('\n')));
    if (value.empty() || IsPlaceholder(value)) {
        return std::nullopt;
    }
    return value;
}

// KEY=value of a shell-style file (os-release, machine-info): quotes and backslash escapes removed.
std::optional<std::string> KeyValue(const std::filesystem::path& file, std::string_view key) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec) || std::filesystem::file_size(file, ec) > 65536 || ec) {
        return std::nullopt;
    }
    Result<std::string> text = ReadFile(file);
    if (!text) {
        return std::nullopt;
    }
    // The views below point into text, which has to outlive the loop.
    std::string_view rest = text.value();
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            line.remove_prefix(1);
        }
        // The '=' must follow the key directly, so PRETTY_NAME does not match a line starting with
        // PRETTY_NAME_X=. The size test keeps the index within the line.
        if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != '=') {
            continue;
        }
        std::string_view raw = line.substr(key.size() + 1);
        std::string value;
        char quote = 0;
        // Quotes are dropped and a backslash keeps the next character: "My \"Box\"" becomes My
        // "Box". Within single quotes a backslash is ordinary text.
        for (size_t i = 0; i < raw.size(); ++i) {
            const char c = raw[i];
            if (quote == 0 && (c == '"' || c == '\'')) {
                quote = c;
            } else if (quote != 0 && c == quote) {
                quote = 0;
            } else if (c == '\\' && quote != '\'' && i + 1 < raw.size()) {
                value += raw[++i];
            } else {
                value += c;
            }
        }
        std::string cleaned = Clean(value);
        // The first line with the key decides: an empty value ends the search even if the key
        // comes again.
        if (cleaned.empty()) {
            return std::nullopt;
        }
        return cleaned;
    }
    return std::nullopt;
}

std::string SystemHostName() {
    std::array<char, 256> name{};
    // The last byte of the zeroed buffer is held back, so the name ends in a null even when it
    // fills the rest.
    if (gethostname(name.data(), name.size() - 1) != 0) {
        return {};
    }
    return Clean(name.data());
}

} // namespace

DeviceInfo DeviceInfo::Read(const std::filesystem::path& root) {
    DeviceInfo info;
    const std::filesystem::path etc = root / "etc";
    if (auto pretty = KeyValue(etc / "machine-info", "PRETTY_HOSTNAME")) {
        info.deviceName = *pretty;
    } else if (auto host = FileValue(etc / "hostname")) {
        info.deviceName = *host;
    } else if (root == "/") {
        // Asked only for the real root: under another root the running system's name would
        // describe the wrong device.
        info.deviceName = SystemHostName();
    }

    const std::filesystem::path dmi = root / "sys" / "class" / "dmi" / "id";
    if (auto product = FileValue(dmi / "product_name")) {
        info.deviceModel = *product;
        // The vendor goes in front unless the product already contains it, compared with case:
        // "Acme" and "Book 5" give "Acme Book 5", while "Acme Book 5" stays as it is.
        if (auto vendor = FileValue(dmi / "sys_vendor");
            vendor && info.deviceModel.find(*vendor) == std::string::npos) {
            // Cleaned again because the joined text can exceed kMaxLength although each part fits.
            info.deviceModel = Clean(*vendor + " " + info.deviceModel);
        }
    }

    if (auto os = KeyValue(etc / "os-release", "PRETTY_NAME")) {
        info.operatingSystem = *os;
    } else if (auto libOs = KeyValue(root / "usr" / "lib" / "os-release", "PRETTY_NAME")) {
        info.operatingSystem = *libOs;
    } else {
        info.operatingSystem = "Linux";
    }

    for (std::string* value : {&info.deviceName, &info.deviceModel, &info.operatingSystem}) {
        if (value->empty()) {
            *value = kUnknown;
        }
    }
    return info;
}

const DeviceInfo& DeviceInfo::Current() {
    // Read on the first call only, so a host name changed later is not seen until the program
    // restarts.
    static const DeviceInfo info = Read("/");
    return info;
}

} // namespace engine
