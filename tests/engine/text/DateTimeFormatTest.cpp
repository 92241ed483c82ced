// Dates and numbers in the cultures of the terms table, from the culture table the build writes
// from ICU's locale data, under the .NET-style formats.
#include "engine/text/DateTimeFormat.h"

#include "engine/core/Log.h"
#include "engine/text/Culture.h"
#include "engine/text/Format.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace engine;

// A missing culture is recorded as a failure, and the invariant one stands in so that the
// remaining cases still run without a null dereference.
const Culture& Named(const char* name) {
    const Culture* c = Culture::Find(name);
    EXPECT_NE(c, nullptr) << name;
    return c ? *c : Culture::Invariant();
}

// Thursday 5 January 2017, 14:07:09.250 and a morning in May.
const DateTime kWinter(2017, 1, 5, 14, 7, 9, 250);
// A one-digit hour and no fraction of a second, which shows that "h" adds no leading zero and that
// "FFF" can come out empty.
const DateTime kMorning(2024, 5, 1, 9, 3, 0);

TEST(DateTimeFormat, TheCulturesWriteDatesAndNumbersAsTheirLocaleDataSays) {
    struct Case {
        const char* culture;
        const char* format;
        DateTime value;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"en-US", "d", kWinter, "1/5/17"},
        {"en-US", "D", kWinter, "January 5, 2017"},
        {"en-US", "t", kWinter, "2:07\u202FPM"},
        {"en-US", "f", kMorning, "May 1, 2024 9:03\u202FAM"},
        {"de-DE", "d", kWinter, "05.01.17"},
        {"de-DE", "D", kWinter, "5. Januar 2017"},
        {"de-DE", "t", kWinter, "14:07"},
        {"de-DE", "dddd", kWinter, "Donnerstag"},
        {"fr-FR", "D", kWinter, "5 janvier 2017"},
        {"fr-FR", "MMMM yyyy", kWinter, "janvier 2017"},
        {"ja-JP", "d", kWinter, "2017/01/05"},
        {"ja-JP", "D", kWinter, "2017\u5e741\u67085\u65e5"},
        {"ja-JP", "F", kWinter, "2017\u5e741\u67085\u65e5 14:07:09"},
        {"ja-JP", "ddd", kWinter, "\u6728"},
        // Russian and Polish months stand in the genitive beside a day number, alone in the nominative.
        {"ru-RU", "D", kWinter, "5 \u044f\u043d\u0432\u0430\u0440\u044f 2017\u202F\u0433."},
        {"ru-RU", "MMMM", kWinter, "\u044f\u043d\u0432\u0430\u0440\u044c"},
        {"ru-RU", "d MMMM", kMorning, "1 \u043c\u0430\u044f"},
        {"pl-PL", "M", kWinter, "5 stycznia"},
        {"pl-PL", "Y", kWinter, "stycze\u0144 2017"},
        {"tr-TR", "D", kWinter, "5 Ocak 2017"},
        {"ko-KR", "D", kWinter, "2017\ub144 1\uc6d4 5\uc77c"},
        {"it-IT", "dddd d MMMM", kWinter, "gioved\u00ec 5 gennaio"},
        // The culture's separators stand for "/" and ":" in an authored pattern.
        {"de-DE", "dd/MM HH:mm", kWinter, "05.01 14:07"},
        {"nl-NL", "dd/MM", kWinter, "05-01"},
        // Custom letters behave as everywhere.
        {"en-US", "yyyy-MM-dd'T'HH:mm:ss.fff", kWinter, "2017-01-05T14:07:09.250"},
        {"en-US", "h:mm tt", kMorning, "9:03 AM"},
        {"en-US", "%d", kWinter, "5"},
        {"en-US", "ss.FFF", kMorning, "00"},
        {"en-US", "\\d 'd' \"M\" yy", kWinter, "d d M 17"},
        {"", "G", kWinter, "01/05/2017 14:07:09"},
        {"", "D", kWinter, "Thursday, 05 January 2017"},
        {"", "s", kWinter, "2017-01-05T14:07:09"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.culture) + " " + c.format);
        // An empty name selects the invariant culture directly, without a lookup by name.
        const Culture& culture = *c.culture ? Named(c.culture) : Culture::Invariant();
        EXPECT_EQ(FormatDateTime(c.value, c.format, culture), c.expected);
        // The same format again inside braces, "d" becoming "{0:d}". Patterns such as "HH:mm" show
        // that only the first colon separates the index from the format.
        EXPECT_EQ(Format::Composite(culture, std::string("{0:") + c.format + "}", c.value), c.expected)
            << "a date in a composite format";
    }
}

TEST(DateTimeFormat, NumbersKeepTheirFormatsWithTheTablesSeparators) {
    struct Case {
        const char* culture;
        const char* format;
        double value;
        std::string expected;
    };
    const Case cases[] = {
        {"de-DE", "{0:#,0.0}", 1234.5, "1.234,5"},   {"fr-FR", "{0:#,0}", 1234567, "1\u202F234\u202F567"},
        {"ru-RU", "{0:N1}", 1234.5, "1\u00A0234,5"}, {"pl-PL", "{0:#,0}", 1234567, "1\u00A0234\u00A0567"},
        {"ja-JP", "{0:#,0.00}", 1234.5, "1,234.50"}, {"tr-TR", "{0:F1}", 2.25, "2,3"},
        {"en-US", "{0:#,0}", -1500, "-1,500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.culture) + " " + c.format);
        EXPECT_EQ(Format::Composite(Named(c.culture), c.format, c.value), c.expected);
    }
}

TEST(DateTimeFormat, ADamagedTableIsNamedAndChangesNothing) {
    // The values differ from real German ones, so a result shows whether it came from this table.
    // The second entry has a name no culture carries and no other fields, and the table still has
    // to apply without an error.
    const std::string good = R"({"cultures": [{"name": "de-DE", "numberDecimalSeparator": ";",
        "numberGroupSeparator": "'", "dateSeparator": "-", "timeSeparator": ".",
        "shortDatePattern": "yyyy", "longDatePattern": "yyyy", "shortTimePattern": "HH",
        "longTimePattern": "HH", "monthDayPattern": "MM", "yearMonthPattern": "yy",
        "amDesignator": "", "pmDesignator": "",
        "monthNames": ["1","2","3","4","5","6","7","8","9","10","11","12"],
        "monthGenitiveNames": ["1","2","3","4","5","6","7","8","9","10","11","12"],
        "abbreviatedMonthNames": ["1","2","3","4","5","6","7","8","9","10","11","12"],
        "dayNames": ["a","b","c","d","e","f","g"], "abbreviatedDayNames": ["a","b","c","d","e","f","g"]},
        {"name": "xx-XX"}]})";
    struct Case {
        std::string json;
        const char* error; // empty: applies
    };
    // Changes one spot in a copy of the good table, so a case has a single cause of failure. The
    // text to replace has to occur in the table: otherwise find gives npos and replace throws.
    auto broken = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    // The expected errors are fragments that lead to the spot: the index, then the culture's name
    // once it is known, then the field and the element within it. An entry that is the number 3
    // has no name to show, so its path is just "cultures[0].name".
    const std::vector<Case> cases = {
        {good, ""},
        {"nope", "cultures.json"},
        {R"({"cultures": {}})", "cultures: expected an array"},
        {R"({"cultures": [3]})", "cultures[0].name"},
        {broken(R"("dayNames": ["a","b","c","d","e","f","g"])", R"("dayNames": ["a"])"),
         "cultures[0] (de-DE).dayNames: expected 7 names"},
        {broken(R"("numberDecimalSeparator": ";")", R"("numberDecimalSeparator": "")"),
         "cultures[0] (de-DE).numberDecimalSeparator"},
        {broken(R"("shortTimePattern": "HH")", R"("shortTimePattern": ")" + std::string(300, 'H') + "\""),
         "cultures[0] (de-DE).shortTimePattern"},
        {broken(R"("monthNames": ["1")", R"("monthNames": [1)"), "cultures[0] (de-DE).monthNames[0]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json.substr(0, 60));
        // Fresh copies for each case, so that one table's changes can't reach the next case or the
        // cultures the program uses.
        std::vector<Culture> cultures = {*Culture::Find("de-DE"), *Culture::Find("fr-FR")};
        const std::vector<Culture> before = cultures;
        Result<void> applied = Culture::ApplyTable(c.json, "cultures.json", cultures);
        if (!*c.error) {
            ASSERT_TRUE(applied) << applied.error();
            EXPECT_EQ(cultures[0].numberDecimalSeparator, ";");
            // The standard "d" takes the table's short date pattern, "yyyy", and so gives only the
            // year.
            EXPECT_EQ(FormatDateTime(kWinter, "d", cultures[0]), "2017");
            // Day names start with Sunday, so Thursday is the fifth, "e". The table's "-" and "."
            // replace the "/" and ":" of the pattern.
            EXPECT_EQ(FormatDateTime(kWinter, "dddd dd/MM HH:mm", cultures[0]), "e 05-01 14.07");
            // French isn't in the table and has to keep its own values.
            EXPECT_EQ(cultures[1].numberGroupSeparator, before[1].numberGroupSeparator);
            continue;
        }
        ASSERT_FALSE(applied);
        // Searching backwards from position 0 can match only at the start, so this requires the
        // message to begin with the file's name.
        EXPECT_EQ(applied.error().rfind("cultures.json", 0), 0u) << applied.error();
        EXPECT_NE(applied.error().find(c.error), std::string::npos) << applied.error();
        // In the case with the bad month name, the separator and the short date pattern come
        // earlier in the table and are valid. They still have to keep their old values: a table
        // applies as a whole or not at all.
        EXPECT_EQ(cultures[0].numberDecimalSeparator, before[0].numberDecimalSeparator);
        EXPECT_EQ(cultures[0].dateTimeFormat.shortDatePattern, before[0].dateTimeFormat.shortDatePattern);
    }
}

TEST(DateTimeFormat, AnUnknownStandardFormatIsLoggedAndShownAsAPattern) {
    LogCapture log;
    // "Q" is neither a standard format nor a pattern letter, so it comes out as it is, with one
    // log entry.
    EXPECT_EQ(FormatDateTime(kWinter, "Q", Culture::Invariant()), "Q");
    EXPECT_EQ(log.Count("\"Q\" is no standard date format"), 1u);
    // The last moment there is still formats; the first as well.
    EXPECT_EQ(FormatDateTime(DateTime(DateTime::MaxTicks), "o", Culture::Invariant()),
              "9999-12-31T23:59:59.9999999");
    // Tick 0 is the first moment of the year 1. The "o" format writes seven digits of fraction,
    // down to a single tick, and adds "Z" for a UTC time; the value above has no such kind and
    // gets no suffix.
    EXPECT_EQ(FormatDateTime(DateTime(0, DateTimeKind::Utc), "o", Culture::Invariant()),
              "0001-01-01T00:00:00.0000000Z");
}

} // namespace
