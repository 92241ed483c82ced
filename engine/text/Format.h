#pragma once

#include "engine/core/DateTime.h"
#include "engine/text/Culture.h"

#include <array>
#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace engine {

// One argument of a format: a number (keeping whether it was an integer, a float or a double, which
// changes how it is written) or a text. Texts are viewed, not copied: an argument lives for one call.
// The constructors are implicit so that any number or text can be passed straight to a format.
class FormatArg {
public:
    enum class Kind { Signed, Unsigned, Single, Double, Boolean, Text, Date };

    template <typename T>
    requires std::is_integral_v<T> FormatArg(T value) {
        if constexpr (std::is_same_v<T, bool>) {
            kind = Kind::Boolean;
            integer = value ? 1 : 0;
        } else if constexpr (std::is_same_v<T, char>) {
            kind = Kind::Text;
            character = value;
            text = std::string_view(&character, 1);
        } else if constexpr (std::is_signed_v<T>) {
            kind = Kind::Signed;
            integer = static_cast<int64_t>(value);
            bits = static_cast<int>(sizeof(T) * 8);
        } else {
            kind = Kind::Unsigned;
            unsignedInteger = static_cast<uint64_t>(value);
            bits = static_cast<int>(sizeof(T) * 8);
        }
    }
    FormatArg(float value) : kind(Kind::Single), floating(value) {}
    FormatArg(double value) : kind(Kind::Double), floating(value) {}
    FormatArg(long double value) : kind(Kind::Double), floating(static_cast<double>(value)) {}
    FormatArg(std::string_view value) : kind(Kind::Text), text(value) {}
    FormatArg(const char* value)
        : kind(Kind::Text), text(value ? std::string_view(value) : std::string_view()) {}
    FormatArg(const std::string& value) : kind(Kind::Text), text(value) {}
    // A date keeps its ticks in integer and its kind in bits.
    FormatArg(const DateTime& value)
        : kind(Kind::Date), integer(value.Ticks()), bits(static_cast<int>(value.Kind())) {}

    // A copy must view its own character, not the original's.
    FormatArg(const FormatArg& other) { *this = other; }
    FormatArg& operator=(const FormatArg& other) {
        kind = other.kind;
        integer = other.integer;
        unsignedInteger = other.unsignedInteger;
        floating = other.floating;
        bits = other.bits;
        character = other.character;
        text = other.text.data() == &other.character ? std::string_view(&character, 1) : other.text;
        return *this;
    }

    Kind kind = Kind::Signed;
    int64_t integer = 0;
    uint64_t unsignedInteger = 0;
    double floating = 0.0;
    // Width of the integer type it came from; hexadecimal shows negative numbers in it.
    int bits = 64;
    std::string_view text;

private:
    char character = 0;
};

// .NET-style formatting, the one place where the game turns numbers into text.
//
// Composite formats: "{index[,width][:format]}" items, "{{" and "}}" for literal braces.
// Numeric formats: standard "D"/"Dn", "X"/"Xn" (integers), "F"/"Fn", "N"/"Nn", "P"/"Pn", "E"/"En", "G"/"Gn",
// "R"; and custom patterns with "0", "#", ".", ",", "%", "\u2030", "E0", quoted literals, "\" escapes and
// up to three ";" sections. Dates take the formats of FormatDateTime (DateTimeFormat.h). Floating values are
// rounded on their exact decimal value, halves away from zero (2.5 with "F0" gives "3"); custom patterns
// first keep 15 significant digits of a double (7 of a float). A malformed format is logged and shown as best
// it can, never thrown.
class Format {
public:
    template <typename... Args> static std::string Composite(std::string_view format, const Args&... args) {
        const std::array<FormatArg, sizeof...(Args)> list{FormatArg(args)...};
        return CompositeList(Culture::Current(), format, list);
    }

    template <typename... Args>
    static std::string Composite(const Culture& culture, std::string_view format, const Args&... args) {
        const std::array<FormatArg, sizeof...(Args)> list{FormatArg(args)...};
        return CompositeList(culture, format, list);
    }

    static std::string CompositeList(const Culture& culture, std::string_view format,
                                     std::span<const FormatArg> args);

    // One value with one numeric format, as "{0:format}" would show it. An empty format is "G".
    static std::string Value(const FormatArg& value, std::string_view pattern, const Culture& culture);
};

// A number with a numeric format: FormatNumber(1234567, "#,0") gives "1,234,567" in en-US.
template <typename T>
requires std::is_arithmetic_v<T> std::string FormatNumber(T value, std::string_view pattern,
                                                          const Culture& culture = Culture::Current()) {
    return Format::Value(FormatArg(value), pattern, culture);
}

} // namespace engine
