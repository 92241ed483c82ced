/*
 * Formats numbers, dates, booleans and texts in .NET's style. CompositeList copies a format
 * string, parses its "{index,width:pattern}" items and pads what Value returns for the arguments;
 * Value picks the route by the argument's kind. Numbers become a NumberBuffer of decimal digits,
 * which is rounded first and then written out by a standard format or by a custom pattern. Custom
 * patterns are walked twice, once by ScanSection to count placeholders and once by EmitCustom to
 * write, so the two must read literals and exponents alike. The writers append to the string they
 * are given, and a bad number format is logged and shown plainly instead of failing.
 */
#include "engine/text/Format.h"

#include "engine/core/Log.h"
#include "engine/text/DateTimeFormat.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

namespace engine {

namespace {

// A number as decimal digits: value = 0.d1d2d3... x 10^scale. Rounding leaves no trailing zeros;
// zero has no digits at all.
struct NumberBuffer {
    // ASCII digits without a leading zero: 1234.5 is "12345" with scale 4, and 0.05 is "5" with
    // scale -1.
    std::string digits;
    // How many digits stand before the decimal point; zero or negative when the value is below 1.
    int scale = 0;
    bool negative = false;
    // A floating value keeps its sign when it rounds to zero ("-0.0"), an integer never does.
    bool floating = false;
};

// With this many significant digits any double (17) or float (9) reads back as the same value.
constexpr int kDoubleRoundTripDigits = 17;
constexpr int kSingleRoundTripDigits = 9;
constexpr int kDoubleCustomDigits = 15;
constexpr int kSingleCustomDigits = 7;
// Decimals of an "E" without a number: 1234.5 shows as "1.234500E+003".
constexpr int kExponentDefaultPrecision = 6;

struct StandardFormat {
    char letter = 'G';
    // -1 means that no precision was written, which keeps "F" (the culture's default) apart from
    // "F0".
    int precision = -1;
};

bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A letter with up to two digits is a standard format; anything else is a custom pattern.
std::optional<StandardFormat> ParseStandard(std::string_view pattern) {
    if (pattern.empty()) {
        return StandardFormat{};
    }
    // The length limit allows two digits of precision, so "N2" and "D10" are standard while "D100"
    // is read as a custom pattern.
    if (!IsAsciiLetter(pattern[0]) || pattern.size() > 3) {
        return std::nullopt;
    }
    StandardFormat result{pattern[0], -1};
    if (pattern.size() == 1) {
        return result;
    }
    int precision = 0;
    for (char c : pattern.substr(1)) {
        // A letter followed by something other than digits is no error; the whole text becomes a
        // custom pattern.
        if (!IsDigit(c)) {
            return std::nullopt;
        }
        precision = precision * 10 + (c - '0');
    }
    result.precision = precision;
    return result;
}

// Leading zeros move the scale, trailing ones do not, since the digits are a fraction: "00120"
// with scale 3 becomes "12" with scale 1, both 1.2.
void StripZeros(NumberBuffer& nb) {
    size_t lead = nb.digits.find_first_not_of('0');
    if (lead == std::string::npos) {
        nb.digits.clear();
        nb.scale = 0;
        return;
    }
    nb.digits.erase(0, lead);
    nb.scale -= static_cast<int>(lead);
    nb.digits.erase(nb.digits.find_last_not_of('0') + 1);
}

// Trailing zeros stay in the digits (1200 is "1200", scale 4), because FormatInteger writes these
// digits directly for plain output. The paths that need them stripped go through RoundNumber
// first.
NumberBuffer IntegerBuffer(uint64_t magnitude, bool negative) {
    NumberBuffer nb;
    nb.negative = negative;
    if (magnitude != 0) {
        nb.digits = std::to_string(magnitude);
        nb.scale = static_cast<int>(nb.digits.size());
    }
    return nb;
}

NumberBuffer IntegerBuffer(const FormatArg& arg) {
    if (arg.kind == FormatArg::Kind::Unsigned) {
        return IntegerBuffer(arg.unsignedInteger, false);
    }
    // The magnitude of INT64_MIN does not fit in int64, so negate in unsigned arithmetic.
    bool negative = arg.integer < 0;
    uint64_t magnitude =
        negative ? 0 - static_cast<uint64_t>(arg.integer) : static_cast<uint64_t>(arg.integer);
    return IntegerBuffer(magnitude, negative);
}

// Reads to_chars output ("123.456" or "1.2345e+03") into a buffer.
void ReadDigits(std::string_view text, NumberBuffer& nb) {
    size_t exponentAt = text.find('e');
    std::string_view mantissa = text.substr(0, exponentAt);
    int exponent = 0;
    if (exponentAt != std::string_view::npos) {
        std::string_view e = text.substr(exponentAt + 1);
        // from_chars does not accept a leading plus sign, so it has to go first.
        if (!e.empty() && e[0] == '+') {
            e.remove_prefix(1);
        }
        std::from_chars(e.data(), e.data() + e.size(), exponent);
    }
    size_t point = mantissa.find('.');
    int integerDigits = static_cast<int>(point == std::string_view::npos ? mantissa.size() : point);
    nb.digits.clear();
    for (char c : mantissa) {
        if (IsDigit(c)) {
            nb.digits += c;
        }
    }
    // "1.2345e+03" has one integer digit and exponent 3, which gives scale 4. "0.05" starts as
    // "005" with scale 1, and StripZeros makes it "5" with scale -1.
    nb.scale = integerDigits + exponent;
    StripZeros(nb);
}

// Every digit of a double: its binary value is a finite decimal, so printing as many fraction
// digits as it has binary fraction bits is exact.
NumberBuffer ExactBuffer(double value) {
    NumberBuffer nb;
    nb.floating = true;
    // signbit also sees the sign of -0.0, which a comparison with zero would miss.
    nb.negative = std::signbit(value);
    uint64_t bits = std::bit_cast<uint64_t>(value);
    int biased = static_cast<int>((bits >> 52) & 0x7FF);
    uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
    if (biased == 0 && mantissa == 0) {
        return nb;
    }
    // Subnormal values have no hidden leading bit and share this smallest exponent. For the others
    // the hidden bit is added, and the exponent makes value = mantissa x 2^exponent with a whole
    // mantissa.
    int exponent = -1074;
    if (biased != 0) {
        mantissa |= uint64_t{1} << 52;
        exponent = biased - 1075;
    }
    // Trailing zero bits need no fraction digits. For 0.5 the exponent is -53 and the mantissa
    // ends in 52 zero bits, which leaves -1 and so one fraction digit. The mantissa is not zero
    // here, as zero returned above.
    exponent += std::countr_zero(mantissa);
    int fractionDigits = exponent < 0 ? -exponent : 0;
    // 309 integer digits or 1074 fraction digits at most, never both.
    char buffer[1600];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed,
                                fractionDigits);
    ReadDigits(std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)), nb);
    return nb;
}

// The fewest digits that read back as the same value, as "G" and "R" show it.
NumberBuffer ShortestBuffer(double value, bool single) {
    NumberBuffer nb;
    nb.floating = true;
    nb.negative = std::signbit(value);
    // Zero has no digits but keeps its sign, so -0.0 still shows a minus.
    if (value == 0) {
        return nb;
    }
    char buffer[64];
    // A single must be narrowed to float first, or the shortest digits would be those of the
    // widened double: 0.1f would show as 0.10000000149011612.
    auto result = single ? std::to_chars(buffer, buffer + sizeof buffer, std::fabs(static_cast<float>(value)),
                                         std::chars_format::scientific)
                         : std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                         std::chars_format::scientific);
    ReadDigits(std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)), nb);
    return nb;
}

// Keeps `pos` digits from the start of the buffer; a dropped digit of 5 or more rounds up, which on
// exact digits is rounding half away from zero.
void RoundNumber(NumberBuffer& nb, int pos) {
    int size = static_cast<int>(nb.digits.size());
    int i = 0;
    // A negative pos leaves i at 0 and a large one stops at the end. With a negative pos nothing
    // rounds up, since i never equals pos, and the number becomes zero.
    while (i < pos && i < size) {
        ++i;
    }
    if (i == pos && i < size && nb.digits[static_cast<size_t>(i)] >= '5') {
        // A carry runs leftwards through the nines, which are dropped because they become trailing
        // zeros.
        while (i > 0 && nb.digits[static_cast<size_t>(i - 1)] == '9') {
            --i;
        }
        if (i > 0) {
            ++nb.digits[static_cast<size_t>(i - 1)];
        } else {
            // The carry passed the first digit: 9.99 kept to two digits becomes "1" with scale 2,
            // which is 10. With pos 0 this also turns 0.6 into 1.
            ++nb.scale;
            nb.digits[0] = '1';
            i = 1;
        }
    } else {
        // Without a round-up the zeros now at the end go too, so the buffer has no trailing zeros
        // afterwards.
        while (i > 0 && nb.digits[static_cast<size_t>(i - 1)] == '0') {
            --i;
        }
    }
    if (i == 0) {
        if (!nb.floating) {
            nb.negative = false;
        }
        // Zero has scale 0 by convention; FormatFixed and EmitCustom read the scale even when
        // there are no digits.
        nb.scale = 0;
    }
    nb.digits.resize(static_cast<size_t>(i));
}

// Past the last stored digit this yields zeros and leaves the cursor alone, which restores the
// trailing zeros that rounding strips.
char DigitAt(const NumberBuffer& nb, size_t& cursor) {
    return cursor < nb.digits.size() ? nb.digits[cursor++] : '0';
}

// Inserts group separators into a run of integer digits, from the decimal point leftwards.
void AppendGrouped(std::string& out, const std::string& integerDigits, const std::vector<int>& sizes,
                   const std::string& separator) {
    if (sizes.empty() || separator.empty()) {
        out += integerDigits;
        return;
    }
    std::vector<size_t> cuts; // positions (from the right) after which a separator goes
    size_t total = 0;
    size_t index = 0;
    for (;;) {
        int size = sizes[index];
        if (size <= 0) {
            break;
        }
        total += static_cast<size_t>(size);
        // With >= no separator lands before the first digit: 123456 is cut after 3 places but not
        // after 6.
        if (total >= integerDigits.size()) {
            break;
        }
        cuts.push_back(total);
        // Staying on the last size repeats it: sizes {3, 2} turn 12345678 into 1,23,45,678.
        if (index + 1 < sizes.size()) {
            ++index;
        }
    }
    size_t remaining = integerDigits.size();
    for (char c : integerDigits) {
        out += c;
        --remaining;
        // The cuts rise, so the leftmost separator is at the back. For 1234567 they are 3 and 6,
        // and 6 digits remain after the "1".
        if (!cuts.empty() && remaining == cuts.back()) {
            out += separator;
            cuts.pop_back();
        }
    }
}

// Expects a buffer already rounded to the wanted decimals, since further digits are cut, not
// rounded. The sign is left to the caller, and null groupSizes means no grouping.
void FormatFixed(std::string& out, const NumberBuffer& nb, int decimals, const std::vector<int>* groupSizes,
                 const std::string& decimalSeparator, const std::string& groupSeparator) {
    size_t cursor = 0;
    int digPos = nb.scale;
    if (digPos > 0) {
        std::string integerDigits;
        for (int i = 0; i < digPos; ++i) {
            integerDigits += DigitAt(nb, cursor);
        }
        if (groupSizes) {
            AppendGrouped(out, integerDigits, *groupSizes, groupSeparator);
        } else {
            out += integerDigits;
        }
    } else {
        out += '0';
    }
    if (decimals > 0) {
        out += decimalSeparator;
        // Zeros between the point and the first digit: 0.05 has scale -1, so one zero precedes the
        // 5. The minimum keeps a tiny value within the wanted decimals.
        if (digPos < 0) {
            int zeros = std::min(-digPos, decimals);
            out.append(static_cast<size_t>(zeros), '0');
            decimals -= zeros;
        }
        for (; decimals > 0; --decimals) {
            out += DigitAt(nb, cursor);
        }
    }
}

// Pads the exponent with zeros to minDigits and never shortens it: -5 with three digits gives
// "E-005". A plus sign appears just when positiveSign asks for it.
void FormatExponent(std::string& out, const Culture& culture, int value, char letter, int minDigits,
                    bool positiveSign) {
    out += letter;
    if (value < 0) {
        out += culture.negativeSign;
        value = -value;
    } else if (positiveSign) {
        out += culture.positiveSign;
    }
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < minDigits) {
        out.append(static_cast<size_t>(minDigits) - digits.size(), '0');
    }
    out += digits;
}

// digits counts the one before the point as well, so 1 means no decimals and no separator. The
// buffer must already be rounded to that count.
void FormatScientific(std::string& out, const NumberBuffer& nb, int digits, const Culture& culture,
                      char letter) {
    size_t cursor = 0;
    out += DigitAt(nb, cursor);
    if (digits != 1) {
        out += culture.numberDecimalSeparator;
    }
    while (--digits > 0) {
        out += DigitAt(nb, cursor);
    }
    // One digit stands before the point, hence scale - 1. Zero has scale 0 and would show the
    // exponent -1, so it is given 0.
    FormatExponent(out, culture, nb.digits.empty() ? 0 : nb.scale - 1, letter, 3, true);
}

void FormatGeneral(std::string& out, const NumberBuffer& nb, int maxDigits, const Culture& culture,
                   char letter) {
    int digPos = nb.scale;
    bool scientific = false;
    // Small values turn to an exponent below 0.0001: that one has scale -3 and stays plain, while
    // 0.00001 has scale -4 and shows as "1E-05".
    if (digPos > maxDigits || digPos < -3) {
        digPos = 1;
        scientific = true;
    }
    size_t cursor = 0;
    if (digPos > 0) {
        do {
            out += DigitAt(nb, cursor);
        } while (--digPos > 0);
    } else {
        out += '0';
    }
    // The separator is written only when digits follow it. This relies on a buffer without
    // trailing zeros, which RoundNumber and ShortestBuffer provide.
    if (cursor < nb.digits.size() || digPos < 0) {
        out += culture.numberDecimalSeparator;
        for (; digPos < 0; ++digPos) {
            out += '0';
        }
        out.append(nb.digits, cursor);
    }
    if (scientific) {
        FormatExponent(out, culture, nb.scale - 1, letter, 2, true);
    }
}

void FormatPercent(std::string& out, const NumberBuffer& nb, int decimals, const Culture& culture) {
    // The order of both tables is the numbering of percentPositivePattern and
    // percentNegativePattern in Culture. In them "#" stands for the number, and "-" and "%" for
    // the culture's own symbols.
    static constexpr const char* positive[] = {"# %", "#%", "%#", "% #"};
    static constexpr const char* negative[] = {"-# %", "-#%",  "-%#",  "%-#",  "%#-",  "#-%",
                                               "#%-",  "-% #", "# %-", "% #-", "% -#", "#- %"};
    int index = nb.negative ? culture.percentNegativePattern : culture.percentPositivePattern;
    int count = nb.negative ? 12 : 4;
    // An index outside the table falls back to pattern 0, so a bad culture value cannot read past
    // the array.
    std::string_view pattern = (nb.negative ? negative : positive)[index >= 0 && index < count ? index : 0];
    for (char c : pattern) {
        switch (c) {
        case '#':
            FormatFixed(out, nb, decimals, &culture.numberGroupSizes, culture.numberDecimalSeparator,
                        culture.numberGroupSeparator);
            break;
        case '-':
            out += culture.negativeSign;
            break;
        case '%':
            out += culture.percentSymbol;
            break;
        default:
            out += c;
            break;
        }
    }
}

void FormatNumberPattern(std::string& out, const NumberBuffer& nb, int decimals, const Culture& culture) {
    // Indexed by Culture::numberNegativePattern; a value out of range falls back to 1, "-#". The
    // parentheses and spaces are copied as they are.
    static constexpr const char* negative[] = {"(#)", "-#", "- #", "#-", "# -"};
    int index = culture.numberNegativePattern;
    std::string_view pattern = nb.negative ? negative[index >= 0 && index < 5 ? index : 1] : "#";
    for (char c : pattern) {
        if (c == '#') {
            FormatFixed(out, nb, decimals, &culture.numberGroupSizes, culture.numberDecimalSeparator,
                        culture.numberGroupSeparator);
        } else if (c == '-') {
            out += culture.negativeSign;
        } else {
            out += c;
        }
    }
}

// Standard formats that work on a digit buffer: F, N, P, E and G with a precision.
bool FormatStandardBuffer(std::string& out, NumberBuffer nb, const StandardFormat& pattern,
                          const Culture& culture) {
    // nb arrives by value, so rounding here leaves the caller's digits whole. An unknown letter
    // returns false before anything is written, and the caller can then show the number plainly.
    int precision = pattern.precision;
    switch (pattern.letter) {
    case 'F':
    case 'f':
        if (precision < 0) {
            precision = culture.numberDecimalDigits;
        }
        // The scale counts the integer digits, so the sum is how many digits to keep: 1234.567
        // with F2 keeps 6 and shows 1234.57. It must come before the sign test, since an integer
        // that rounds to zero loses its sign.
        RoundNumber(nb, nb.scale + precision);
        if (nb.negative) {
            out += culture.negativeSign;
        }
        FormatFixed(out, nb, precision, nullptr, culture.numberDecimalSeparator,
                    culture.numberGroupSeparator);
        return true;
    case 'N':
    case 'n':
        if (precision < 0) {
            precision = culture.numberDecimalDigits;
        }
        RoundNumber(nb, nb.scale + precision);
        FormatNumberPattern(out, nb, precision, culture);
        return true;
    case 'P':
    case 'p':
        if (precision < 0) {
            precision = culture.percentDecimalDigits;
        }
        // Moves the point two places instead of multiplying, so no precision is lost: 0.256
        // becomes 25.6. For zero RoundNumber sets the scale back to 0.
        nb.scale += 2;
        RoundNumber(nb, nb.scale + precision);
        FormatPercent(out, nb, precision, culture);
        return true;
    case 'E':
    case 'e':
        if (precision < 0) {
            precision = kExponentDefaultPrecision;
        }
        // From here on the count includes the digit before the point.
        ++precision;
        RoundNumber(nb, precision);
        if (nb.negative) {
            out += culture.negativeSign;
        }
        FormatScientific(out, nb, precision, culture, pattern.letter);
        return true;
    case 'G':
    case 'g':
        // The precision is at least 1 here, because FormatInteger and FormatFloating handle G
        // without one, or with 0, themselves.
        RoundNumber(nb, precision);
        if (nb.negative) {
            out += culture.negativeSign;
        }
        FormatGeneral(out, nb, precision, culture, pattern.letter == 'G' ? 'E' : 'e');
        return true;
    default:
        return false;
    }
}

// The pattern character at `at` is the per-mille sign (three bytes in UTF-8).
bool PerMilleAt(std::string_view format, size_t at) {
    // at must not be past the end, or substr throws. Near the end the shorter rest simply does not
    // match.
    return format.substr(at, 3) == "\u2030";
}

// Moves src past the literal that the quote or backslash just read (opener) starts: up to and
// past the closing quote, or the one character after a backslash. Its text goes to out when given.
void SkipLiteral(std::string_view format, size_t& src, char opener, std::string* out) {
    if (opener == '\\') {
        // A backslash at the very end has nothing to escape and is ignored.
        if (src < format.size()) {
            if (out) {
                *out += format[src];
            }
            ++src;
        }
        return;
    }
    while (src < format.size() && format[src] != opener) {
        if (out) {
            *out += format[src];
        }
        ++src;
    }
    // Steps over the closing quote; an unclosed one has already run to the end of the pattern.
    if (src < format.size()) {
        ++src;
    }
}

// Where section `section` (0 positive, 1 negative, 2 zero) of a ";"-separated pattern starts;
// 0 when the pattern has no such section or it is empty.
size_t FindSection(std::string_view format, int section) {
    if (section == 0) {
        return 0;
    }
    size_t src = 0;
    while (src < format.size()) {
        char ch = format[src++];
        switch (ch) {
        case '\'':
        case '"':
        case '\\':
            // A ";" inside a literal separates nothing, so literals are passed over whole.
            SkipLiteral(format, src, ch, nullptr);
            break;
        case ';':
            if (--section != 0) {
                break;
            }
            // An empty section counts as absent: in "0;;zero" negative values use the first
            // section, while zero uses the third.
            if (src < format.size() && format[src] != ';') {
                return src;
            }
            return 0;
        default:
            break;
        }
    }
    return 0;
}

// What one section of a custom pattern asks for, counted in digit placeholders.
struct CustomSection {
    // Number of "#" and "0" placeholders in the whole section. The positions below are values of
    // this count at the moment a character was met.
    int digitCount = 0;
    // Placeholders before the decimal point; -1 until a point is found.
    int decimalPos = -1;
    // Placeholders before the first "0"; the largest int means there was none.
    int firstDigit = 0x7FFFFFFF;
    // Placeholders up to and including the last "0"; 0 when there was none.
    int lastDigit = 0;
    bool scientific = false;
    // Where the latest counted comma stood, and how many followed each other there. Their place
    // relative to the point decides at the end whether they group or divide.
    int thousandPos = -1;
    int thousandCount = 0;
    bool thousandSeps = false;
    // Power of ten applied to the value before rounding: +2 for a percent sign, +3 for per mille,
    // -3 for a dividing comma.
    int scaleAdjust = 0;
};

// The pre-pass over the section starting at `section`: placeholders, the point, group commas,
// scaling by percent, per mille and commas before the point, and an exponent.
CustomSection ScanSection(std::string_view format, size_t section) {
    // "#,##0.00" comes out with digitCount 6, decimalPos 4, firstDigit 3, lastDigit 6 and
    // thousandSeps true, as its comma stands at 1 and not at the point.
    CustomSection p;
    size_t src = section;
    while (src < format.size() && format[src] != ';') {
        if (PerMilleAt(format, src)) {
            p.scaleAdjust += 3;
            src += 3;
            continue;
        }
        char ch = format[src++];
        switch (ch) {
        case '#':
            ++p.digitCount;
            break;
        case '0':
            if (p.firstDigit == 0x7FFFFFFF) {
                p.firstDigit = p.digitCount;
            }
            ++p.digitCount;
            p.lastDigit = p.digitCount;
            break;
        case '.':
            // Later points are ignored, since the first one fixes the position.
            if (p.decimalPos < 0) {
                p.decimalPos = p.digitCount;
            }
            break;
        case ',':
            // A comma before the first placeholder or after the point has no effect.
            if (p.digitCount > 0 && p.decimalPos < 0) {
                if (p.thousandPos >= 0) {
                    if (p.thousandPos == p.digitCount) {
                        ++p.thousandCount;
                        break;
                    }
                    // A comma further right shows that the earlier one was inside the digits, so
                    // that one groups. "#,#," therefore groups and also divides by a thousand.
                    p.thousandSeps = true;
                }
                p.thousandPos = p.digitCount;
                p.thousandCount = 1;
            }
            break;
        case '%':
            p.scaleAdjust += 2;
            break;
        case '\'':
        case '"':
        case '\\':
            SkipLiteral(format, src, ch, nullptr);
            break;
        case 'E':
        case 'e':
            // An E is an exponent only when a zero follows, directly or after a sign; otherwise it
            // is text.
            if ((src < format.size() && format[src] == '0') ||
                (src + 1 < format.size() && (format[src] == '+' || format[src] == '-') &&
                 format[src + 1] == '0')) {
                // The first increment passes the sign or the first zero, and the rest of the zeros
                // are skipped so that they do not count as placeholders.
                while (++src < format.size() && format[src] == '0') {
                }
                p.scientific = true;
            }
            break;
        default:
            break;
        }
    }
    // Without a point the decimals would begin after the last placeholder.
    if (p.decimalPos < 0) {
        p.decimalPos = p.digitCount;
    }
    if (p.thousandPos >= 0) {
        // With "0,," both positions are 1 and the scale drops by 6, so 12345678 shows as 12.
        if (p.thousandPos == p.decimalPos) {
            // Commas right before the point divide by a thousand each.
            p.scaleAdjust -= p.thousandCount * 3;
        } else {
            p.thousandSeps = true;
        }
    }
    return p;
}

// Picks the section for the value and rounds the digits to it; a value that rounds to zero moves
// to the zero section when there is one. Returns where the chosen section starts.
size_t ChooseSection(NumberBuffer& nb, std::string_view format, CustomSection& p) {
    // Zero asks for the third section, negative values for the second. FindSection answers 0 for a
    // missing one, which leads back to the first.
    size_t section = FindSection(format, nb.digits.empty() ? 2 : (nb.negative ? 1 : 0));
    for (;;) {
        p = ScanSection(format, section);
        // Zero needs no scaling or rounding. The second pass of the loop also ends here, so
        // scaleAdjust is applied just once.
        if (nb.digits.empty()) {
            if (!nb.floating) {
                nb.negative = false;
            }
            nb.scale = 0;
            return section;
        }
        nb.scale += p.scaleAdjust;
        // The number of digits to keep. 1234.567 with "0.00" has 4 integer digits and 2 decimal
        // placeholders, so 6; in scientific form it is the number of placeholders.
        int pos = p.scientific ? p.digitCount : nb.scale + p.digitCount - p.decimalPos;
        RoundNumber(nb, pos);
        if (nb.digits.empty()) {
            // Rounded to zero: the zero section, when there is one, takes over.
            size_t zeroSection = FindSection(format, 2);
            // Going round again is useful only for a different section; its own placeholders and
            // literals must then be scanned afresh.
            if (zeroSection != section) {
                section = zeroSection;
                continue;
            }
        }
        return section;
    }
}

// Positions (counted from the decimal point) after which a group separator goes, rising: the
// emitter walks down from the highest digit and takes them from the back.
std::vector<int> SeparatorPositions(const Culture& culture, int firstDigit, int digPos, int adjust) {
    std::vector<int> positions;
    const std::vector<int>& sizes = culture.numberGroupSizes;
    size_t sizeIndex = 0;
    // The caller makes sure that there is at least one group size.
    int groupTotal = sizes[0];
    int groupSize = groupTotal;
    // With a negative adjust the sum is the number's own scale, so placeholders that stay empty
    // get no separator. Digits forced by a "0" count through firstDigit.
    int totalDigits = digPos + (adjust < 0 ? adjust : 0);
    int numDigits = firstDigit > totalDigits ? firstDigit : totalDigits;
    while (numDigits > groupTotal) {
        // A size of 0 ends the grouping; without this check the total would stop growing and the
        // loop would not end.
        if (groupSize <= 0) {
            break;
        }
        positions.push_back(groupTotal);
        if (sizeIndex + 1 < sizes.size()) {
            ++sizeIndex;
            groupSize = sizes[sizeIndex];
        }
        groupTotal += groupSize;
    }
    return positions;
}

// The emitter: walks the chosen section again, writing digits into the placeholders and the rest
// as it stands.
void EmitCustom(std::string& out, const NumberBuffer& nb, std::string_view format, size_t section,
                CustomSection p, const Culture& culture) {
    // Both are now counted from the decimal point. For "0.00#" firstDigit is 1 and lastDigit is
    // -2: one integer digit and two decimals are always shown.
    int firstDigit = p.firstDigit < p.decimalPos ? p.decimalPos - p.firstDigit : 0;
    int lastDigit = p.lastDigit > p.decimalPos ? p.decimalPos - p.lastDigit : 0;
    int digPos;
    int adjust;
    // digPos is the place of the next digit: 1 for the units, 0 for the first decimal, then
    // downwards. A positive adjust counts digits that exceed the integer placeholders, a negative
    // one placeholders that have no digit.
    if (p.scientific) {
        digPos = p.decimalPos;
        adjust = 0;
    } else {
        digPos = nb.scale > p.decimalPos ? nb.scale : p.decimalPos;
        adjust = nb.scale - p.decimalPos;
    }
    size_t src = section;

    std::vector<int> separatorPositions;
    if (p.thousandSeps && !culture.numberGroupSeparator.empty() && !culture.numberGroupSizes.empty()) {
        separatorPositions = SeparatorPositions(culture, firstDigit, digPos, adjust);
    }
    // Called after the digit at that position is written. With positions 3 and 6 the separator
    // follows the digits at 7 and 4, and each position is taken off once used.
    auto separatorAfter = [&](int position) {
        if (p.thousandSeps && position > 1 && !separatorPositions.empty() &&
            position == separatorPositions.back() + 1) {
            out += culture.numberGroupSeparator;
            separatorPositions.pop_back();
        }
    };

    // The sign is added for the first section alone, as a negative section writes its own. Values
    // with scale 0, such as -0.5 or a zero, wait for the check at the end, which needs to know
    // whether anything was written.
    if (nb.negative && section == 0 && nb.scale != 0) {
        out += culture.negativeSign;
    }
    // Where a late sign is inserted, in front of all this section wrote.
    size_t signAt = out.size();
    bool decimalWritten = false;
    size_t cursor = 0;
    auto moreDigits = [&] { return cursor < nb.digits.size(); };
    while (src < format.size() && format[src] != ';') {
        if (PerMilleAt(format, src)) {
            out += culture.perMilleSymbol;
            src += 3;
            continue;
        }
        char ch = format[src++];
        // 123 with "0" has two surplus digits: 1 and 2 go out here, and the 3 fills the
        // placeholder. The point counts too, so ".00" can show 12.5 as "12.50".
        if (adjust > 0 && (ch == '#' || ch == '0' || ch == '.')) {
            // More integer digits than placeholders: the first placeholder takes the surplus.
            while (adjust > 0) {
                out += moreDigits() ? nb.digits[cursor++] : '0';
                separatorAfter(digPos);
                --digPos;
                --adjust;
            }
        }
        switch (ch) {
        case '#':
        case '0': {
            char digit = 0;
            // The placeholder lies left of the number's first digit. 5 with "000" writes two zeros
            // here, while "###" writes nothing. The zeros after the point in 0.05 come this way as
            // well.
            if (adjust < 0) {
                ++adjust;
                digit = digPos <= firstDigit ? '0' : 0;
            } else {
                // Once the digits run out, zeros follow down to the last "0" of the pattern; a "#"
                // beyond it stays empty.
                digit = moreDigits() ? nb.digits[cursor++] : (digPos > lastDigit ? '0' : 0);
            }
            if (digit != 0) {
                out += digit;
                separatorAfter(digPos);
            }
            --digPos;
            break;
        }
        case '.':
            // digPos reaches 0 when the integer digits are done, and a repeated point is dropped.
            if (digPos != 0 || decimalWritten) {
                break;
            }
            // The point needs something after it: "0.##" shows 5 as "5" and 5.5 as "5.5".
            if (lastDigit < 0 || (p.decimalPos < p.digitCount && moreDigits())) {
                out += culture.numberDecimalSeparator;
                decimalWritten = true;
            }
            break;
        case '%':
            out += culture.percentSymbol;
            break;
        // ScanSection has already turned the commas into grouping or scaling, so none is written.
        case ',':
            break;
        case '\'':
        case '"':
        case '\\':
            SkipLiteral(format, src, ch, &out);
            break;
        case 'E':
        case 'e': {
            bool positiveSign = false;
            int zeros = 0;
            // The same tests as in ScanSection; an E that fails them is text even in a scientific
            // section.
            if (p.scientific) {
                if (src < format.size() && format[src] == '0') {
                    ++zeros;
                } else if (src + 1 < format.size() && format[src] == '+' && format[src + 1] == '0') {
                    positiveSign = true;
                } else if (src + 1 < format.size() && format[src] == '-' && format[src + 1] == '0') {
                } else {
                    out += ch;
                    break;
                }
                while (++src < format.size() && format[src] == '0') {
                    ++zeros;
                }
                // Caps the padding of the exponent at ten digits, however many zeros the pattern
                // has.
                zeros = std::min(zeros, 10);
                // The placeholders before the point take decimalPos digits, and the exponent makes
                // up the rest: 1234.5 with "0.00E+00" has 4 - 1 = 3 and shows "1.23E+03".
                int exponent = nb.digits.empty() ? 0 : nb.scale - p.decimalPos;
                FormatExponent(out, culture, exponent, ch, zeros, positiveSign);
                // Just the first exponent is filled in; a later one is copied as text.
                p.scientific = false;
            } else {
                out += ch;
                if (src < format.size()) {
                    if (format[src] == '+' || format[src] == '-') {
                        out += format[src++];
                    }
                    // Zeros after a later exponent were not counted as placeholders by
                    // ScanSection, so they have to be copied here and not reach the digit case.
                    while (src < format.size() && format[src] == '0') {
                        out += format[src++];
                    }
                }
            }
            break;
        }
        default:
            out += ch;
            break;
        }
    }
    // A negative value that rounded to zero digits still shows its sign when anything was written.
    if (nb.negative && section == 0 && nb.scale == 0 && out.size() > signAt) {
        out.insert(signAt, culture.negativeSign);
    }
}

// Custom patterns ("#,0.00", "0%", "#.##;(#.##);zero"), walked the way .NET's pattern formatter walks
// them, so that even odd patterns come out as .NET shows them.
void FormatCustom(std::string& out, NumberBuffer& nb, std::string_view format, const Culture& culture) {
    // nb is rounded and scaled in place by ChooseSection, and EmitCustom relies on the counts of
    // that same section.
    CustomSection pattern;
    size_t section = ChooseSection(nb, format, pattern);
    EmitCustom(out, nb, format, section, pattern, culture);
}

void FormatHex(std::string& out, const FormatArg& arg, int precision, bool upper) {
    uint64_t value =
        arg.kind == FormatArg::Kind::Unsigned ? arg.unsignedInteger : static_cast<uint64_t>(arg.integer);
    // A negative value is sign-extended to 64 bits, so the mask cuts it to its own width: -1 with
    // 8 bits shows as FF. At 64 bits the shift would be undefined, and nothing needs cutting.
    if (arg.bits < 64) {
        value &= (uint64_t{1} << arg.bits) - 1;
    }
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
    std::string digits(buffer, result.ptr);
    if (upper) {
        for (char& c : digits) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    // A missing precision is -1 and pads nothing; a small one never cuts digits.
    if (precision > static_cast<int>(digits.size())) {
        out.append(static_cast<size_t>(precision) - digits.size(), '0');
    }
    out += digits;
}

void FormatInteger(std::string& out, const FormatArg& arg, std::string_view pattern, const Culture& culture) {
    std::optional<StandardFormat> standard = ParseStandard(pattern);
    NumberBuffer nb = IntegerBuffer(arg);
    if (!standard) {
        FormatCustom(out, nb, pattern, culture);
        return;
    }
    switch (standard->letter) {
    case 'G':
    case 'g':
        // G without a precision, or with 0, shows all digits through the plain output below.
        if (standard->precision < 1) {
            break;
        }
        FormatStandardBuffer(out, nb, *standard, culture);
        return;
    case 'D':
    case 'd':
        break;
    case 'X':
    case 'x':
        // Hex takes the argument itself, since it shows the bits and not the sign and magnitude
        // held in nb.
        FormatHex(out, arg, standard->precision, standard->letter == 'X');
        return;
    case 'R':
    case 'r':
        Log::Error("Format: \"{}\" is only for floating values; showing the integer plainly", pattern);
        break;
    default:
        // F, N, P and E end here. For an unknown letter nothing has been written yet, so the plain
        // output below starts clean.
        if (FormatStandardBuffer(out, nb, *standard, culture)) {
            return;
        }
        Log::Error("Format: unknown number format \"{}\"; showing the number plainly", pattern);
        break;
    }
    // Plain digits, padded to the precision of "Dn".
    if (nb.negative) {
        out += culture.negativeSign;
    }
    // Only D pads: D5 shows -42 as "-00042", with the sign outside the count.
    int precision = (standard->letter == 'D' || standard->letter == 'd') ? standard->precision : -1;
    // Zero has an empty buffer and needs its digit supplied.
    std::string digits = nb.digits.empty() ? std::string("0") : nb.digits;
    if (precision > static_cast<int>(digits.size())) {
        out.append(static_cast<size_t>(precision) - digits.size(), '0');
    }
    out += digits;
}

void FormatFloating(std::string& out, const FormatArg& arg, std::string_view pattern,
                    const Culture& culture) {
    bool single = arg.kind == FormatArg::Kind::Single;
    double value = arg.floating;
    // NaN and the infinities have no decimal digits, so they leave before a buffer is built, and
    // their pattern is ignored.
    if (std::isnan(value)) {
        out += culture.nanSymbol;
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? culture.negativeInfinitySymbol : culture.positiveInfinitySymbol;
        return;
    }
    std::optional<StandardFormat> standard = ParseStandard(pattern);
    if (!standard) {
        // Starting from the exact digits makes this the one rounding before the pattern's own.
        NumberBuffer nb = ExactBuffer(value);
        RoundNumber(nb, single ? kSingleCustomDigits : kDoubleCustomDigits);
        FormatCustom(out, nb, pattern, culture);
        return;
    }
    char letter = standard->letter;
    // R ignores its precision; G takes this path when it has none or 0.
    bool shortest =
        letter == 'R' || letter == 'r' || ((letter == 'G' || letter == 'g') && standard->precision < 1);
    // The exact digits let a long precision show the stored value: 0.1 with F20 gives
    // 0.10000000000000000555. They also decide the rounding: 2.675 is stored slightly lower, so F2
    // gives 2.67.
    if (!shortest && !FormatStandardBuffer(out, ExactBuffer(value), *standard, culture)) {
        Log::Error("Format: \"{}\" is not a format for floating values; showing the value plainly", pattern);
        shortest = true;
    }
    if (shortest) {
        NumberBuffer nb = ShortestBuffer(value, single);
        // Cuts no digit; it merely sets where FormatGeneral turns to an exponent.
        int maxDigits = std::max(static_cast<int>(nb.digits.size()),
                                 single ? kSingleRoundTripDigits : kDoubleRoundTripDigits);
        if (nb.negative) {
            out += culture.negativeSign;
        }
        FormatGeneral(out, nb, maxDigits, culture, letter == 'g' ? 'e' : 'E');
    }
}

// Counts code points, so that alignment pads accented and non-Latin texts correctly.
size_t DisplayLength(std::string_view text) {
    size_t count = 0;
    for (char c : text) {
        // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so a two-byte "é"
        // counts as 1.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

// "{0,-8:N2}" gives index 0, width -8 and pattern "N2".
struct FormatItem {
    size_t index = 0;
    // Positive aligns to the right, negative to the left, 0 pads nothing.
    int width = 0;
    // A view into the format string, so it is valid only while that text lives.
    std::string_view pattern;
    size_t end = 0; // just past the closing brace
};

// Parses the item that starts at the "{" at `start`; nullopt with a reason when it is malformed.
std::optional<FormatItem> ParseItem(std::string_view format, size_t start, std::string& reason) {
    constexpr size_t kMaxIndex = 1'000'000;
    constexpr int kMaxWidth = 1'000'000;
    size_t i = start + 1;
    auto skipSpaces = [&] {
        while (i < format.size() && format[i] == ' ') {
            ++i;
        }
    };
    FormatItem item;
    if (i >= format.size() || !IsDigit(format[i])) {
        reason = "an item must start with an argument number";
        return std::nullopt;
    }
    while (i < format.size() && IsDigit(format[i])) {
        item.index = item.index * 10 + static_cast<size_t>(format[i] - '0');
        // Checking after each digit keeps the number far from overflowing, however many digits are
        // written; the width below is guarded the same way.
        if (item.index >= kMaxIndex) {
            reason = "the argument number is too large";
            return std::nullopt;
        }
        ++i;
    }
    skipSpaces();
    if (i < format.size() && format[i] == ',') {
        ++i;
        skipSpaces();
        bool left = false;
        if (i < format.size() && format[i] == '-') {
            left = true;
            ++i;
        }
        if (i >= format.size() || !IsDigit(format[i])) {
            reason = "the alignment must be a number";
            return std::nullopt;
        }
        int width = 0;
        while (i < format.size() && IsDigit(format[i])) {
            width = width * 10 + (format[i] - '0');
            if (width >= kMaxWidth) {
                reason = "the alignment is too large";
                return std::nullopt;
            }
            ++i;
        }
        item.width = left ? -width : width;
        skipSpaces();
    }
    if (i < format.size() && format[i] == ':') {
        size_t patternStart = ++i;
        // The pattern ends at the first brace of either kind, even inside quotes. A "{" then fails
        // the closing test below.
        while (i < format.size() && format[i] != '}' && format[i] != '{') {
            ++i;
        }
        item.pattern = format.substr(patternStart, i - patternStart);
    }
    if (i >= format.size() || format[i] != '}') {
        reason = "an item is not closed by \"}\"";
        return std::nullopt;
    }
    item.end = i + 1;
    return item;
}

} // namespace

// The pattern and culture matter for numbers and dates; texts and booleans ignore both.
std::string Format::Value(const FormatArg& value, std::string_view pattern, const Culture& culture) {
    std::string out;
    switch (value.kind) {
    case FormatArg::Kind::Text:
        out = value.text;
        break;
    case FormatArg::Kind::Boolean:
        out = value.integer ? "True" : "False";
        break;
    case FormatArg::Kind::Signed:
    case FormatArg::Kind::Unsigned:
        FormatInteger(out, value, pattern, culture);
        break;
    case FormatArg::Kind::Single:
    case FormatArg::Kind::Double:
        FormatFloating(out, value, pattern, culture);
        break;
    case FormatArg::Kind::Date:
        // A date uses the fields of an integer: integer holds the value, and bits holds the
        // DateTimeKind instead of a width.
        out =
            FormatDateTime(DateTime(value.integer, static_cast<DateTimeKind>(value.bits)), pattern, culture);
        break;
    }
    return out;
}

// Copies the text and replaces its items. A malformed item or a missing argument is reported and
// left in the text as written, so the result stays readable and the walk goes on behind it.
std::string Format::CompositeList(const Culture& culture, std::string_view format,
                                  std::span<const FormatArg> args) {
    std::string out;
    bool reported = false;
    auto report = [&](size_t at, std::string_view reason) {
        // One line per call: a broken format in a per-frame text must not flood the log.
        if (!reported) {
            Log::Error("Format: {} at {} in \"{}\"", reason, at, format);
            reported = true;
        }
    };
    size_t i = 0;
    while (i < format.size()) {
        char c = format[i];
        // Inside an item ParseItem consumes the closing brace, so one met here is either doubled
        // or stray.
        if (c == '}') {
            if (i + 1 < format.size() && format[i + 1] == '}') {
                out += '}';
                i += 2;
                continue;
            }
            report(i, "a lone \"}\" (write \"}}\" for a brace)");
            out += '}';
            ++i;
            continue;
        }
        if (c != '{') {
            out += c;
            ++i;
            continue;
        }
        // Has to be tested before ParseItem, which would reject the second brace of "{{" as a
        // missing argument number.
        if (i + 1 < format.size() && format[i + 1] == '{') {
            out += '{';
            i += 2;
            continue;
        }
        std::string reason;
        std::optional<FormatItem> item = ParseItem(format, i, reason);
        if (!item) {
            report(i, reason);
            // Keep the broken item as written, up to its closing brace, so nothing of the text is lost.
            size_t close = format.find('}', i + 1);
            // Without a closing brace the rest of the format is copied and the loop ends.
            size_t end = close == std::string_view::npos ? format.size() : close + 1;
            out.append(format.substr(i, end - i));
            i = end;
            continue;
        }
        // The item itself is well formed, so its known end is used and no search for the brace is
        // needed.
        if (item->index >= args.size()) {
            report(i, fmt::format("argument {} is missing ({} given)", item->index, args.size()));
            out.append(format.substr(i, item->end - i));
            i = item->end;
            continue;
        }
        std::string text = Value(args[item->index], item->pattern, culture);
        size_t width = static_cast<size_t>(std::abs(item->width));
        size_t length = DisplayLength(text);
        // 42 with width 5 gets three spaces in front, and with -5 three behind. A text longer than
        // the width is never cut.
        if (length < width && item->width > 0) {
            out.append(width - length, ' ');
        }
        out += text;
        if (length < width && item->width < 0) {
            out.append(width - length, ' ');
        }
        i = item->end;
    }
    return out;
}

} // namespace engine
