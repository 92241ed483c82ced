/*
 * Turns a DateTime into text by walking a pattern of .NET-style letters. FormatDateTime first maps
 * a one-letter format to a pattern, either one of the culture's own or a fixed one, and passes
 * longer formats on unchanged. Custom then reads the pattern run by run, taking numbers from the
 * value and names and separators from the culture's DateTimeFormatInfo. Before it writes anything
 * it asks HasDayNumber which form the month names take, so both functions must agree on what
 * counts as a literal.
 */
#include "engine/text/DateTimeFormat.h"

#include "engine/core/Log.h"

#include <fmt/format.h>

namespace engine {

namespace {

// Needs at < pattern.size(). The result is at least 1, so a loop that steps by it moves forward.
size_t RunLength(std::string_view pattern, size_t at) {
    size_t n = 1;
    while (at + n < pattern.size() && pattern[at + n] == pattern[at]) {
        ++n;
    }
    return n;
}

// The width is a minimum and cuts nothing: 7 with 2 digits gives "07", 2024 with 2 digits gives
// "2024".
std::string Padded(long long value, size_t digits) {
    return fmt::format("{:0{}}", value, static_cast<int>(digits));
}

// Whether a pattern shows a day number (d or dd outside literals): month names then take their
// genitive form, as "d MMMM" does in Russian or Polish.
bool HasDayNumber(std::string_view pattern) {
    for (size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        if (c == '\'' || c == '"') {
            // An unclosed quote makes the rest of the pattern literal, just as Custom treats it.
            const size_t end = pattern.find(c, i + 1);
            i = end == std::string_view::npos ? pattern.size() : end + 1;
            continue;
        }
        if (c == '\\') {
            i += 2;
            continue;
        }
        const size_t n = RunLength(pattern, i);
        // Three or more d's are a day name, so "dddd MMMM" keeps the plain month name.
        if (c == 'd' && n <= 2) {
            return true;
        }
        i += n;
    }
    return false;
}

std::string Custom(const DateTime& value, std::string_view pattern, const DateTimeFormatInfo& info) {
    std::string out;
    // Settled before the walk because the day may come after the month, as in "MMMM dd".
    const bool genitive = HasDayNumber(pattern);
    const int64_t fraction = value.Ticks() % TimeSpan::TicksPerSecond;
    for (size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        const size_t n = RunLength(pattern, i);
        switch (c) {
        case 'd':
            if (n <= 2) {
                out += Padded(value.Day(), n);
            } else {
                // The name arrays start with Sunday, so DayOfWeek has to number Sunday as 0.
                const auto day = static_cast<size_t>(value.DayOfWeek());
                out += n == 3 ? info.abbreviatedDayNames[day] : info.dayNames[day];
            }
            i += n;
            break;
        case 'M':
            if (n <= 2) {
                out += Padded(value.Month(), n);
            } else {
                const auto month = static_cast<size_t>(value.Month() - 1);
                out += n == 3 ? info.abbreviatedMonthNames[month]
                              : (genitive ? info.monthGenitiveNames[month] : info.monthNames[month]);
            }
            i += n;
            break;
        case 'y':
            // The year 2005 shows as "5" for y, "05" for yy, "2005" for yyyy and "02005" for
            // yyyyy.
            out += n == 1   ? std::to_string(value.Year() % 100)
                   : n == 2 ? Padded(value.Year() % 100, 2)
                            : Padded(value.Year(), n);
            i += n;
            break;
        case 'h': {
            // Hours 0 and 12 both show as 12 on the 12-hour clock, and 13 shows as 1.
            const int hour = value.Hour() % 12 == 0 ? 12 : value.Hour() % 12;
            out += Padded(hour, std::min<size_t>(n, 2));
            i += n;
            break;
        }
        case 'H':
            out += Padded(value.Hour(), std::min<size_t>(n, 2));
            i += n;
            break;
        case 'm':
            out += Padded(value.Minute(), std::min<size_t>(n, 2));
            i += n;
            break;
        case 's':
            out += Padded(value.Second(), std::min<size_t>(n, 2));
            i += n;
            break;
        case 'f':
        case 'F': {
            const size_t digits = std::min<size_t>(n, 7);
            // Padding to seven digits before the cut keeps leading zeros: 50000 ticks become
            // "0050000", so "fff" shows "005". Digits past the cut are dropped without rounding.
            std::string part = Padded(fraction, 7).substr(0, digits);
            if (c == 'F') {
                while (!part.empty() && part.back() == '0') {
                    part.pop_back();
                }
                // "ss.FFF" drops the point too when nothing follows it.
                if (part.empty() && !out.empty() && out.back() == '.') {
                    out.pop_back();
                }
            }
            out += part;
            i += n;
            break;
        }
        case 't': {
            const std::string& designator = value.Hour() < 12 ? info.amDesignator : info.pmDesignator;
            out += n == 1 ? designator.substr(0, designator.empty() ? 0 : 1) : designator;
            i += n;
            break;
        }
        case 'K':
            out += value.Kind() == DateTimeKind::Utc ? "Z" : "";
            i += n;
            break;
        case ':':
            out += info.timeSeparator;
            ++i;
            break;
        case '/':
            out += info.dateSeparator;
            ++i;
            break;
        case '\'':
        case '"': {
            const size_t end = pattern.find(c, i + 1);
            // Without a closing quote the literal runs to the end of the pattern.
            const size_t stop = end == std::string_view::npos ? pattern.size() : end;
            out += pattern.substr(i + 1, stop - i - 1);
            i = stop == pattern.size() ? stop : stop + 1;
            break;
        }
        case '\\':
            if (i + 1 < pattern.size()) {
                out += pattern[i + 1];
            }
            // After a backslash that ends the pattern this steps one past the end, which the loop
            // condition tolerates.
            i += 2;
            break;
        // The sign itself is dropped. It makes a single letter two characters long, so "%d" misses
        // the standard formats and shows the day number, while "d" shows the short date.
        case '%':
            ++i;
            break;
        default:
            out += c;
            ++i;
            break;
        }
    }
    return out;
}

} // namespace

std::string FormatDateTime(const DateTime& value, std::string_view format, const Culture& culture) {
    const DateTimeFormatInfo& info = culture.dateTimeFormat;
    if (format.empty()) {
        format = "G";
    }
    if (format.size() == 1) {
        switch (format[0]) {
        case 'd':
            return Custom(value, info.shortDatePattern, info);
        case 'D':
            return Custom(value, info.longDatePattern, info);
        case 'f':
            // The joined pattern is scanned as a whole. The temporary string lives until Custom
            // has returned its own text.
            return Custom(value, info.longDatePattern + " " + info.shortTimePattern, info);
        case 'F':
            return Custom(value, info.longDatePattern + " " + info.longTimePattern, info);
        case 'g':
            return Custom(value, info.shortDatePattern + " " + info.shortTimePattern, info);
        case 'G':
            return Custom(value, info.shortDatePattern + " " + info.longTimePattern, info);
        case 'M':
        case 'm':
            return Custom(value, info.monthDayPattern, info);
        case 't':
            return Custom(value, info.shortTimePattern, info);
        case 'T':
            return Custom(value, info.longTimePattern, info);
        case 'Y':
        case 'y':
            return Custom(value, info.yearMonthPattern, info);
        case 's':
            // The quotes keep "-" and ":" as written; a bare ":" would turn into the culture's
            // time separator.
            return Custom(value, "yyyy'-'MM'-'dd'T'HH':'mm':'ss", info);
        case 'u':
            // The Z is a quoted literal, so it appears whatever the value's kind, unlike K in the
            // round-trip pattern.
            return Custom(value, "yyyy'-'MM'-'dd HH':'mm':'ss'Z'", info);
        case 'o':
        case 'O':
            return Custom(value, "yyyy'-'MM'-'dd'T'HH':'mm':'ss'.'fffffffK", info);
        default:
            // A lone "H" lands here and still shows the hour; "%H" gives the same text without the
            // warning.
            Log::Warning("FormatDateTime: \"{}\" is no standard date format; shown as a pattern", format);
            return Custom(value, format, info);
        }
    }
    return Custom(value, format, info);
}

} // namespace engine
