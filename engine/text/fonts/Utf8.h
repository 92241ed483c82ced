#pragma once

#include <string>
#include <string_view>

namespace engine {

// The character shown for bytes that are not valid UTF-8.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes UTF-8 into code points. Each invalid or truncated sequence, overlong form, surrogate or value
// past U+10FFFF becomes one U+FFFD, and decoding goes on at the next byte that can start a character.
std::u32string DecodeUtf8(std::string_view text);

} // namespace engine
