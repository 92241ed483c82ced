#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The installed face the system's font configuration picks for a family and style.
struct FontMatch {
    std::filesystem::path file;
    int index = 0;            // face index within the file (collections hold several)
    std::string family;       // the matched face's first family name
    bool exactFamily = false; // false when the configuration substituted another family
};

// Nothing only when the machine has no usable font at all.
std::optional<FontMatch> MatchFontFamily(std::string_view family, std::string_view style);

} // namespace engine
