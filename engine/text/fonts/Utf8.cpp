/*
 * Converts between UTF-8 bytes and code points, putting U+FFFD where the input is invalid instead
 * of failing. The decoder takes the sequence length and the smallest value allowed for it from the
 * lead byte, folds in the continuation bytes, then checks the result. The encoder picks one to
 * four bytes from the value's range.
 */
#include "engine/text/fonts/Utf8.h"

namespace engine {

std::u32string DecodeUtf8(std::string_view text) {
    std::u32string out;
    DecodeUtf8(text, out);
    return out;
}

void DecodeUtf8(std::string_view text, std::u32string& out) {
    out.clear();
    // Each code point uses up at least one byte, so the byte count is an upper bound and the
    // pushes below never reallocate.
    out.reserve(text.size());
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        int length = 0;
        char32_t cp = 0;
        char32_t minimum = 0;
        // C0 and C1 could only start overlong forms and F5 upwards would pass U+10FFFF, so they
        // join stray continuation bytes in the last branch, which replaces one byte at a time.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            cp = lead & 0x1F;
            minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            cp = lead & 0x0F;
            minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            cp = lead & 0x07;
            minimum = 0x10000;
        } else {
            out.push_back(kReplacementCharacter);
            ++i;
            continue;
        }
        size_t j = 1;
        for (; j < static_cast<size_t>(length) && i + j < n; ++j) {
            const auto next = static_cast<unsigned char>(text[i + j]);
            if ((next & 0xC0) != 0x80) {
                break;
            }
            cp = (cp << 6) | (next & 0x3F);
        }
        // E2 82 AC builds 0x2, 0x82, then 0x20AC and passes; E0 80 80 builds 0, below 0x800, and
        // is rejected as overlong.
        if (j < static_cast<size_t>(length) || cp < minimum || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF)) {
            // Resynchronise on the first byte that was not part of the sequence.
            out.push_back(kReplacementCharacter);
            // In E2 82 41 the loop stops at j = 2, so two bytes are skipped and 41 is decoded next
            // as "A". j starts at 1, so the scan moves forward even when the second byte is wrong.
            i += j < static_cast<size_t>(length) ? j : static_cast<size_t>(length);
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(length);
    }
}

} // namespace engine

namespace engine {

std::string EncodeUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            c = kReplacementCharacter;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace engine
