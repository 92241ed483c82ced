#pragma once

#include "engine/core/Result.h"
#include "engine/text/DateTimeFormatInfo.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

// How a culture writes numbers and dates: the separators, patterns and names that the .NET-style
// formats use. The separators, date patterns and names come from the build's culture table
// (text/cultures.json, written from ICU's copy of the common locale data by tools/culturegen), so
// "{0:#,0}" shows 1.234.567 in German and 1 234 567 (narrow no-break spaces) in French; the
// percent and negative patterns are kept here. Without the table a culture keeps its built-in
// separators and the invariant dates, and the load's failure is logged once.
class Culture {
public:
    // "en-US"; empty for the invariant culture.
    std::string name;
    std::string numberDecimalSeparator = ".";
    std::string numberGroupSeparator = ",";
    // Digits per group from the decimal point leftwards; the last size repeats, a last 0 stops grouping.
    std::vector<int> numberGroupSizes{3};
    int numberDecimalDigits = 2;
    // 0 "(n)", 1 "-n", 2 "- n", 3 "n-", 4 "n -".
    int numberNegativePattern = 1;
    std::string negativeSign = "-";
    std::string positiveSign = "+";
    std::string percentSymbol = "%";
    std::string perMilleSymbol = "\u2030";
    int percentDecimalDigits = 2;
    // 0 "n %", 1 "n%", 2 "%n", 3 "% n".
    int percentPositivePattern = 0;
    // 0 "-n %", 1 "-n%", 2 "-%n", 3 "%-n", 4 "%n-", 5 "n-%", 6 "n%-", 7 "-% n", 8 "n %-", 9 "% n-",
    // 10 "% -n", 11 "n- %".
    int percentNegativePattern = 0;
    std::string nanSymbol = "NaN";
    std::string positiveInfinitySymbol = "Infinity";
    std::string negativeInfinitySymbol = "-Infinity";
    DateTimeFormatInfo dateTimeFormat;

    static const Culture& Invariant();

    // The culture of a locale or culture name ("de_DE.UTF-8", "de-DE", "de"): the exact culture when
    // known, else the language's main culture; nullptr for a language the game does not know.
    static const Culture* Find(std::string_view name);

    // The culture numbers are shown in: the innermost ScopedOverride, else the device's number locale
    // (LC_ALL, LC_NUMERIC, LANG), else the invariant culture.
    static const Culture& Current();

    // Every culture the game knows by name.
    static const std::vector<Culture>& Known();

    // Takes a culture table's separators, patterns and names into the cultures it names (others
    // are left as they are; entries for unknown cultures are skipped). An error names label and the
    // entry and field; nothing is changed then.
    static Result<void> ApplyTable(std::string_view json, std::string_view label,
                                   std::vector<Culture>& cultures);

    class ScopedOverride;
};

// Makes a culture current while it lives; nests.
class Culture::ScopedOverride {
public:
    explicit ScopedOverride(Culture culture);
    // A known culture by name; an unknown name pins the invariant culture.
    explicit ScopedOverride(std::string_view name);
    ~ScopedOverride();
    ScopedOverride(const ScopedOverride&) = delete;
    ScopedOverride& operator=(const ScopedOverride&) = delete;

private:
    Culture culture;
    const ScopedOverride* previous;
    friend class Culture;
};

} // namespace engine
