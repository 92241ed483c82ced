/*
 * Decodes the raw bytes of a message body into UTF-8 according to its content type. CharsetOf
 * picks the charset name out of the parameters, and DecodeBodyText chooses a decoder by it. The
 * UTF-8 path validates and repairs, while the single-byte paths map each byte to a code point and
 * encode that with AppendUtf8. An unsupported charset gives no text rather than a guess.
 */
#include "engine/net/BodyText.h"

#include <array>
#include <cctype>
#include <cstdint>

namespace engine {

namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // std::tolower is undefined for negative values other than EOF, and a plain char from 0x80
        // up may be negative, hence the cast.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// The lead byte carries the length and the top bits, each further byte six more bits: 0x20AC takes
// the three-byte branch and gives E2 82 AC. Nothing here rejects surrogates or values past
// 0x10FFFF, so callers must pass valid code points.
void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

constexpr uint32_t Replacement = 0xFFFD;

// Keeps well-formed UTF-8 and replaces each malformed sequence (overlong forms, surrogates, values
// past U+10FFFF, cut-off sequences) by U+FFFD, so the game never holds text it cannot print.
std::string CleanUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x80) {
            out += static_cast<char>(byte);
            ++i;
            continue;
        }
        int length = 0;
        uint32_t code = 0;
        // The smallest code point that needs this length; a lower result is an overlong form. C0
        // AF decodes to 0x2F, below 0x80, and is replaced.
        uint32_t minimum = 0;
        if ((byte & 0xE0) == 0xC0) {
            length = 2, code = byte & 0x1F, minimum = 0x80;
        } else if ((byte & 0xF0) == 0xE0) {
            length = 3, code = byte & 0x0F, minimum = 0x800;
        } else if ((byte & 0xF8) == 0xF0) {
            length = 4, code = byte & 0x07, minimum = 0x10000;
        }
        // Starts at 1 so that a stray continuation byte or invalid lead, which leaves length at 0,
        // still moves the outer loop on.
        int taken = 1;
        bool good = length > 0;
        while (good && taken < length) {
            if (i + taken >= bytes.size()) {
                good = false;
                break;
            }
            auto next = static_cast<unsigned char>(bytes[i + taken]);
            // The byte that breaks a sequence is not taken and is read again as a possible start:
            // E2 82 41 gives one U+FFFD, then A.
            if ((next & 0xC0) != 0x80) {
                good = false;
                break;
            }
            code = (code << 6) | (next & 0x3F);
            ++taken;
        }
        if (good && code >= minimum && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
            out.append(bytes.substr(i, length));
        } else {
            AppendUtf8(out, Replacement);
        }
        i += taken;
    }
    return out;
}

// Latin-1 byte values equal their code points, so E9 becomes U+00E9, written as C3 A9.
std::string FromLatin1(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        AppendUtf8(out, static_cast<unsigned char>(c));
    }
    return out;
}

// 0x80..0x9F of windows-1252; 0 where the code page leaves a hole.
constexpr std::array<uint16_t, 32> Windows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::string FromWindows1252(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        uint32_t code = byte;
        if (byte >= 0x80 && byte <= 0x9F) {
            code = Windows1252High[byte - 0x80];
            if (code == 0) {
                code = Replacement;
            }
        }
        AppendUtf8(out, code);
    }
    return out;
}

} // namespace

std::string CharsetOf(std::string_view contentType) {
    size_t start = 0;
    // The bound includes size() because a value ending in a semicolon leaves start there; find and
    // substr both accept that, and the empty part ends the loop.
    while (start <= contentType.size()) {
        size_t end = contentType.find(';', start);
        std::string_view part = Trim(
            contentType.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        size_t equals = part.find('=');
        // The name is matched without regard to case. For text/html; Charset="UTF-8" the first
        // part has no equals sign and is passed over; the second loses its quotes and gives utf-8.
        if (equals != std::string_view::npos && Lower(Trim(part.substr(0, equals))) == "charset") {
            std::string_view value = Trim(part.substr(equals + 1));
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                value = value.substr(1, value.size() - 2);
            }
            return Lower(value);
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return {};
}

std::optional<std::string> DecodeBodyText(std::string_view bytes, std::string_view contentType) {
    std::string charset = CharsetOf(contentType);
    if (charset.empty() || charset == "utf-8" || charset == "utf8") {
        // A byte-order mark is not part of the text.
        if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
            bytes.remove_prefix(3);
        }
        return CleanUtf8(bytes);
    }
    if (charset == "iso-8859-1" || charset == "latin1" || charset == "iso8859-1" || charset == "us-ascii" ||
        charset == "ascii") {
        return FromLatin1(bytes);
    }
    if (charset == "windows-1252" || charset == "cp1252") {
        return FromWindows1252(bytes);
    }
    return std::nullopt;
}

} // namespace engine
