// Writes the culture table the text layer reads (text/cultures.json): for each culture named on the
// command line, the number separators, the .NET-style date and time patterns, and the month, day and
// AM/PM names, all from ICU's copy of the common locale data. Run at build time, so the game reads a
// small file at start-up and never links ICU.
//
//   quillory_culturegen OUT.json en-US de-DE ...
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <unicode/datefmt.h>
#include <unicode/dcfmtsym.h>
#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

namespace {

using icu::UnicodeString;
using nlohmann::ordered_json;

// ICU's characters as they are: the narrow no-break space of French groups and of English times and
// the no-break space of Russian groups are both drawn, by the interface font or its fallback (a
// test of the text layer checks that every separator has a glyph).
std::string Utf8(const UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// An ICU date pattern in .NET's letters: years "y" become "yyyy", weekdays "E…" "ddd"/"dddd",
// stand-alone months "L…" "M…", the day period "a" "tt"; letters .NET lacks (eras, zones) are left
// out with the blanks and commas around them; literals stay quoted.
std::string ToDotNet(const UnicodeString& pattern) {
    std::string out;
    std::string raw;
    pattern.toUTF8String(raw);
    for (size_t i = 0; i < raw.size();) {
        const char c = raw[i];
        if (c == '\'') {
            // A quoted run, or '' for one quote.
            size_t end = raw.find('\'', i + 1);
            if (end == i + 1) {
                out += "\\'";
                i += 2;
                continue;
            }
            if (end == std::string::npos) {
                end = raw.size();
            }
            const std::string literal = raw.substr(i + 1, end - i - 1);
            out += "'" + literal + "'";
            i = end + 1;
            continue;
        }
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            size_t n = 1;
            while (i + n < raw.size() && raw[i + n] == c) {
                ++n;
            }
            switch (c) {
            case 'y':
                out += n == 2 ? "yy" : "yyyy";
                break;
            case 'M':
            case 'L':
                out += std::string(std::min<size_t>(n, 4), 'M');
                break;
            case 'd':
                out += n >= 2 ? "dd" : "d";
                break;
            case 'E':
            case 'c':
            case 'e':
                out += n >= 4 ? "dddd" : "ddd";
                break;
            case 'H':
            case 'h':
            case 'm':
            case 's':
                out += std::string(std::min<size_t>(n, 2), c);
                break;
            case 'K':
                out += std::string(std::min<size_t>(n, 2), 'h');
                break;
            case 'k':
                out += std::string(std::min<size_t>(n, 2), 'H');
                break;
            case 'a':
            case 'b':
            case 'B':
                out += "tt";
                break;
            default:
                // No .NET letter: drop it.
                break;
            }
            i += n;
            continue;
        }
        // In .NET patterns "/" and ":" stand for the culture's separators; ICU's are literal.
        if (c == '/' || c == ':') {
            out += '\\';
        }
        out += c;
        ++i;
    }
    // Trim what a dropped field left at the ends.
    while (!out.empty() && (out.back() == ' ' || out.back() == ',')) {
        out.pop_back();
    }
    return out;
}

// The literal after a pattern's first field ("." in "dd.MM.yy"), blanks trimmed; fallback when none.
std::string SeparatorAfterFirstField(const UnicodeString& pattern, const char* fallback) {
    std::string raw = Utf8(pattern);
    size_t i = 0;
    while (i < raw.size() && !((raw[i] >= 'a' && raw[i] <= 'z') || (raw[i] >= 'A' && raw[i] <= 'Z'))) {
        ++i;
    }
    const char field = i < raw.size() ? raw[i] : 0;
    while (i < raw.size() && raw[i] == field) {
        ++i;
    }
    std::string literal;
    while (i < raw.size() && !((raw[i] >= 'a' && raw[i] <= 'z') || (raw[i] >= 'A' && raw[i] <= 'Z')) &&
           raw[i] != '\'') {
        literal += raw[i++];
    }
    while (!literal.empty() && literal.back() == ' ') {
        literal.pop_back();
    }
    while (!literal.empty() && literal.front() == ' ') {
        literal.erase(0, 1);
    }
    return literal.empty() || static_cast<unsigned char>(literal[0]) >= 0x80 ? fallback : literal;
}

UnicodeString RawPattern(icu::DateFormat* format) {
    UnicodeString pattern;
    if (auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format)) {
        simple->toPattern(pattern);
    }
    return pattern;
}

std::string Pattern(icu::DateFormat* format) {
    return ToDotNet(RawPattern(format));
}

ordered_json Names(const UnicodeString* names, int32_t count, int32_t first, int32_t wanted) {
    ordered_json list = ordered_json::array();
    for (int32_t i = first; i < count && static_cast<int32_t>(list.size()) < wanted; ++i) {
        list.push_back(Utf8(names[i]));
    }
    return list;
}

bool Culture(const std::string& name, ordered_json& out) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(name, status);
    if (U_FAILURE(status)) {
        return false;
    }
    icu::DecimalFormatSymbols numbers(locale, status);
    std::unique_ptr<icu::DateFormat> shortDate(
        icu::DateFormat::createDateInstance(icu::DateFormat::kShort, locale));
    std::unique_ptr<icu::DateFormat> longDate(
        icu::DateFormat::createDateInstance(icu::DateFormat::kLong, locale));
    std::unique_ptr<icu::DateFormat> shortTime(
        icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale));
    std::unique_ptr<icu::DateFormat> longTime(
        icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, locale));
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    icu::DateFormatSymbols symbols(locale, status);
    if (U_FAILURE(status) || !shortDate || !longDate || !shortTime || !longTime || !generator) {
        return false;
    }
    auto best = [&](const char* skeleton) {
        UErrorCode s = U_ZERO_ERROR;
        return ToDotNet(generator->getBestPattern(UnicodeString(skeleton), s));
    };
    using Symbols = icu::DateFormatSymbols;
    int32_t n = 0;
    ordered_json c;
    c["name"] = name;
    c["numberDecimalSeparator"] = Utf8(numbers.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
    c["numberGroupSeparator"] = Utf8(numbers.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol));
    c["dateSeparator"] = SeparatorAfterFirstField(RawPattern(shortDate.get()), "/");
    c["timeSeparator"] = SeparatorAfterFirstField(RawPattern(shortTime.get()), ":");
    c["shortDatePattern"] = Pattern(shortDate.get());
    c["longDatePattern"] = Pattern(longDate.get());
    c["shortTimePattern"] = Pattern(shortTime.get());
    c["longTimePattern"] = Pattern(longTime.get());
    c["monthDayPattern"] = best("MMMMd");
    c["yearMonthPattern"] = best("yMMMM");
    const UnicodeString* names = symbols.getMonths(n, Symbols::STANDALONE, Symbols::WIDE);
    c["monthNames"] = Names(names, n, 0, 12);
    names = symbols.getMonths(n, Symbols::FORMAT, Symbols::WIDE);
    c["monthGenitiveNames"] = Names(names, n, 0, 12);
    names = symbols.getMonths(n, Symbols::STANDALONE, Symbols::ABBREVIATED);
    c["abbreviatedMonthNames"] = Names(names, n, 0, 12);
    // ICU counts weekdays from 1 (Sunday).
    names = symbols.getWeekdays(n, Symbols::FORMAT, Symbols::WIDE);
    c["dayNames"] = Names(names, n, 1, 7);
    names = symbols.getWeekdays(n, Symbols::FORMAT, Symbols::ABBREVIATED);
    c["abbreviatedDayNames"] = Names(names, n, 1, 7);
    names = symbols.getAmPmStrings(n);
    c["amDesignator"] = n > 0 ? Utf8(names[0]) : "AM";
    c["pmDesignator"] = n > 1 ? Utf8(names[1]) : "PM";
    out.push_back(c);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: quillory_culturegen OUT.json CULTURE...\n";
        return 2;
    }
    ordered_json cultures = ordered_json::array();
    for (int i = 2; i < argc; ++i) {
        if (!Culture(argv[i], cultures)) {
            std::cerr << "quillory_culturegen: ICU has no data for " << argv[i] << "\n";
            return 1;
        }
    }
    ordered_json doc;
    doc["cultures"] = cultures;
    const std::string tmp = std::string(argv[1]) + ".tmp";
    {
        std::ofstream file(tmp, std::ios::binary);
        file << doc.dump(1) << "\n";
        if (!file) {
            std::cerr << "quillory_culturegen: cannot write " << tmp << "\n";
            return 1;
        }
    }
    if (std::rename(tmp.c_str(), argv[1]) != 0) {
        std::cerr << "quillory_culturegen: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
