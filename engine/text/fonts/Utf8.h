#pragma once

#include <string>
#include <string_view>

namespace engine {

// The character shown for bytes that are not valid UTF-8.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes UTF-8 into code points. Each invalid or truncated sequence, overlong form, surrogate or value
// past U+10FFFF becomes one U+FFFD, and decoding goes on at the next byte that can start a character.
std::u32string DecodeUtf8(std::string_view text);
// The same into a buffer it clears first; a buffer that has grown to the text decodes without allocating.
void DecodeUtf8(std::string_view text, std::u32string& out);
// Encodes code points as UTF-8; a surrogate or a value past U+10FFFF becomes U+FFFD.
std::string EncodeUtf8(std::u32string_view text);

// Han, kana, Hangul and the full-width forms: scripts written without spaces between words (Korean aside),
// which wrap between any two characters.
constexpr bool IsCjkCharacter(char32_t c) {
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

} // namespace engine
