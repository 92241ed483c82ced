#pragma once

#include "engine/core/Result.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Base64 with the standard alphabet and '=' padding.
class Base64 {
public:
    static std::string Encode(std::span<const uint8_t> bytes);
    static std::string Encode(std::string_view bytes);

    // Strict: the length must be a multiple of four, every character from the alphabet, and '='
    // only as one or two final characters. Whitespace counts as an invalid character.
    static Result<std::vector<uint8_t>> Decode(std::string_view text);
};

} // namespace engine
