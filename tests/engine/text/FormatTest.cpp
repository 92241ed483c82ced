/*
 * Runs values through Format and compares the exact text that comes back for a given culture. A
 * table row goes from Check to Show, which resolves the culture name and formats the one value
 * with Format::CompositeList; tests with several arguments call Format::Composite directly. The
 * FormatCases fixture captures the log, so a test can also demand that good formats stay silent
 * and that bad ones report an error. The last test stands outside the fixture and overrides the
 * current culture for its own scope.
 */
#include "engine/text/Format.h"

#include "engine/core/Log.h"
#include "engine/text/Culture.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

using engine::Culture;
using engine::Format;
using engine::FormatArg;

// Narrow no-break space and no-break space, as French and Russian group their digits.
const std::string kNnbsp = "\u202F";
const std::string kNbsp = "\u00A0";

// An unknown name fails the running test but does not stop it, since EXPECT_NE carries on; the
// invariant culture then stands in so that a null pointer is not dereferenced.
const Culture& Named(const char* name) {
    const Culture* culture = Culture::Find(name);
    EXPECT_NE(culture, nullptr) << name;
    return culture ? *culture : Culture::Invariant();
}

struct Case {
    const char* culture; // "" for the invariant culture
    const char* format;
    // Keeps the argument's own type, which affects the result: under X, -1 gives FFFFFFFF as an
    // int and FFFF as an int16_t.
    FormatArg value;
    std::string expected;
};

// The test on the first character makes "" pick the invariant culture without a lookup, so culture
// must not be null. The span views c.value in place as a list of one, so {0} is the one index with
// an argument.
std::string Show(const Case& c) {
    const Culture& culture = *c.culture ? Named(c.culture) : Culture::Invariant();
    return Format::CompositeList(culture, c.format, std::span<const FormatArg>(&c.value, 1));
}

class FormatCases : public testing::Test {
protected:
    void Check(const std::vector<Case>& cases) {
        // EXPECT lets the remaining rows run after a failure, and the streamed culture and format
        // tell which row it was.
        for (const Case& c : cases) {
            EXPECT_EQ(Show(c), c.expected)
                << "culture \"" << c.culture << "\", format \"" << c.format << "\"";
        }
    }
    engine::LogCapture log;
};

// Group sizes follow the culture as well as the separators: hi-IN takes three digits at the right
// and then pairs, 12,34,567. The smallest int is here because its magnitude, 2147483648, does not
// fit in an int, so negating it in that type would overflow.
TEST_F(FormatCases, GroupedWholeNumbersFollowTheCulture) {
    Check({
        {"en-US", "{0:#,0}", 1234567, "1,234,567"},
        {"de-DE", "{0:#,0}", 1234567, "1.234.567"},
        {"fr-FR", "{0:#,0}", 1234567, "1" + kNnbsp + "234" + kNnbsp + "567"},
        {"ru-RU", "{0:#,0}", 1234567, "1" + kNbsp + "234" + kNbsp + "567"},
        {"de-CH", "{0:#,0}", 1234567, "1\u2019234\u2019567"},
        {"es-ES", "{0:#,0}", 1234, "1.234"},
        {"hi-IN", "{0:#,0}", 1234567, "12,34,567"},
        {"", "{0:#,0}", 1234567, "1,234,567"},
        {"en-US", "{0:#,0}", 0, "0"},
        {"en-US", "{0:#,0}", 999, "999"},
        {"en-US", "{0:#,0}", 1000, "1,000"},
        {"en-US", "{0:#,0}", -1234567, "-1,234,567"},
        {"de-DE", "{0:#,0}", -1000, "-1.000"},
        {"en-US", "{0:#,0}", std::numeric_limits<int>::min(), "-2,147,483,648"},
        {"en-US", "{0:N0}", 1234567, "1,234,567"},
        {"de-DE", "{0:N2}", 1234.5, "1.234,50"},
        {"en-US", "{0:N1}", -0.05, "-0.1"},
    });
    // A format that fell back to plain output could still match a row such as 999, but it would
    // leave a log line.
    EXPECT_TRUE(log.Lines().empty());
}

// The precision of D is a minimum count of digits that leaves out the sign, so -5 under D2 gives
// -05. X shows two's complement at the width of the argument. Neither 64-bit limit fits in the
// other's type, so signed and unsigned values both need their full range. G2 turns 12355
// scientific because its exponent, 4, is not below the precision, 2.
TEST_F(FormatCases, StandardIntegerFormats) {
    Check({
        {"en-US", "{0:D2}", 5, "05"},
        {"en-US", "{0:D2}", 0, "00"},
        {"en-US", "{0:D2}", 123, "123"},
        {"en-US", "{0:D2}", -5, "-05"},
        {"en-US", "{0:D}", std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
        {"en-US", "{0:D}", std::numeric_limits<uint64_t>::max(), "18446744073709551615"},
        {"en-US", "{0}", -42, "-42"},
        {"en-US", "{0:X}", 255, "FF"},
        {"en-US", "{0:x4}", 255, "00ff"},
        {"en-US", "{0:X}", -1, "FFFFFFFF"},
        {"en-US", "{0:X}", int16_t{-1}, "FFFF"},
        {"en-US", "{0:F2}", 7, "7.00"},
        {"de-DE", "{0:F1}", -7, "-7,0"},
        {"en-US", "{0:P0}", 3, "300%"},
        {"en-US", "{0:E2}", 12345, "1.23E+004"},
        {"en-US", "{0:G2}", 12355, "1.2E+04"},
    });
}

// Just the values that binary stores exactly are real ties: 2.25 under F1 is one and goes up to
// 2.3, while 2.675 is stored slightly low and gives 2.67. In 9.96 the carry adds a digit, and 1e21
// lies beyond any 64-bit integer, so its digits cannot come from a cast to one.
TEST_F(FormatCases, FixedPointRoundsTheExactValueHalfAwayFromZero) {
    Check({
        {"en-US", "{0:F0}", 2.5, "3"},
        {"en-US", "{0:F0}", 3.5, "4"},
        {"en-US", "{0:F0}", 0.5, "1"},
        {"en-US", "{0:F0}", -2.5, "-3"},
        {"en-US", "{0:F0}", 2.5f, "3"},
        {"en-US", "{0:F1}", 2.25, "2.3"},
        {"en-US", "{0:F1}", -2.25, "-2.3"},
        {"en-US", "{0:F1}", 0.25, "0.3"},
        {"de-DE", "{0:F1}", 2.25, "2,3"},
        // 1.15 is stored as 1.149999999999999911..., so it rounds down; 0.05 is 0.05000000000000000277...
        {"en-US", "{0:F1}", 1.15, "1.1"},
        {"en-US", "{0:F1}", 0.05, "0.1"},
        {"en-US", "{0:F2}", 2.675, "2.67"},
        {"en-US", "{0:F1}", 9.96, "10.0"},
        {"en-US", "{0:F3}", 0.0004, "0.000"},
        {"en-US", "{0:F}", 1.0, "1.00"},
        {"en-US", "{0:F1}", 0.0, "0.0"},
        {"en-US", "{0:F1}", 1e21, "1000000000000000000000.0"},
    });
}

TEST_F(FormatCases, CustomPatterns) {
    Check({
        {"en-US", "{0:0}", -3, "-3"},
        {"en-US", "{0:00}", 7, "07"},
        {"en-US", "{0:00}", 123, "123"},
        {"en-US", "{0:0.0}", 2.25, "2.3"},
        // Custom patterns see a double as 15 significant digits first: 2.67500000000000 rounds up.
        {"en-US", "{0:0.00}", 2.675, "2.68"},
        {"en-US", "{0:#,0.00}", 1234.5, "1,234.50"},
        {"fr-FR", "{0:#,0.00}", 1234.5, "1" + kNnbsp + "234,50"},
        {"en-US", "{0:#.##}", 1.5, "1.5"},
        {"en-US", "{0:#.##}", 1.0, "1"},
        {"en-US", "{0:#.##}", 0, ""},
        {"en-US", "{0:0.##}", 0.126, "0.13"},
        {"en-US", "{0:0%}", 0.25, "25%"},
        {"en-US", "{0:#,0,}", 1234567, "1,235"},
        {"en-US", "{0:#,0 m}", 1234, "1,234 m"},
        {"en-US", "{0:0' pts'}", 12, "12 pts"},
        {"en-US", "{0:\\#0}", 5, "#5"},
        {"en-US", "{0:0;(0);zero}", 5, "5"},
        {"en-US", "{0:0;(0);zero}", -5, "(5)"},
        {"en-US", "{0:0;(0);zero}", 0, "zero"},
        {"en-US", "{0:0.0;(0.0);zero}", -0.01, "zero"},
        {"en-US", "{0:0.00E+00}", 12345.0, "1.23E+04"},
    });
}

// Plain {0} gives the fewest digits that read back as the same value at the argument's own width:
// 0.1f prints 0.1, while 0.1 + 0.2 needs seventeen digits. Small values turn scientific below
// 0.0001. The culture decides where the percent sign goes; tr-TR puts it in front.
TEST_F(FormatCases, PercentAndGeneralFormats) {
    Check({
        {"en-US", "{0:P1}", 0.125, "12.5%"},
        {"en-US", "{0:P1}", -0.125, "-12.5%"},
        {"de-DE", "{0:P1}", 0.125, "12,5 %"},
        {"tr-TR", "{0:P1}", 0.125, "%12,5"},
        {"", "{0:P}", 0.5, "50.00 %"},
        {"en-US", "{0}", 1.5, "1.5"},
        {"en-US", "{0}", 0.1, "0.1"},
        {"en-US", "{0}", 0.1f, "0.1"},
        {"en-US", "{0}", 0.1 + 0.2, "0.30000000000000004"},
        {"en-US", "{0}", 1e20, "1E+20"},
        {"en-US", "{0}", 0.0001, "0.0001"},
        {"en-US", "{0}", 0.00001, "1E-05"},
        {"en-US", "{0}", -60.0, "-60"},
        {"de-DE", "{0}", 1234.5, "1234,5"},
        {"en-US", "{0:G3}", 3.14159, "3.14"},
        {"en-US", "{0:E3}", -1234.5, "-1.235E+003"},
        {"en-US", "{0}", std::nan(""), "NaN"},
        {"en-US", "{0}", -std::numeric_limits<double>::infinity(), "-\u221E"},
        {"", "{0}", std::numeric_limits<double>::infinity(), "Infinity"},
    });
}

TEST_F(FormatCases, CompositeItemsBracesAndAlignment) {
    const Culture& en = Named("en-US");
    EXPECT_EQ(Format::Composite(en, "{0}{1} {2}{3}", 1, "d", 5, "h"), "1d 5h");
    EXPECT_EQ(Format::Composite(en, "{1}-{0}-{1}", "a", std::string("b")), "b-a-b");
    // Read from the left: a doubled brace for one literal brace, then item 0, then a doubled brace
    // again.
    EXPECT_EQ(Format::Composite(en, "{{{0}}}", 5), "{5}");
    EXPECT_EQ(Format::Composite(en, "{{0}} }}{{"), "{0} }{");
    EXPECT_EQ(Format::Composite(en, "[{0,5}]", 42), "[   42]");
    EXPECT_EQ(Format::Composite(en, "[{0,-5}]", 42), "[42   ]");
    EXPECT_EQ(Format::Composite(en, "[{0,6:F1}]", 2.25), "[   2.3]");
    // Width is a minimum, so longer text is kept whole. It counts characters and not bytes: U+00FC
    // takes two bytes in UTF-8 but still gets four spaces in a width of 5.
    EXPECT_EQ(Format::Composite(en, "[{0,3}]", "\u00FCber"), "[\u00FCber]");
    EXPECT_EQ(Format::Composite(en, "[{0,5}]", "\u00FC"), "[    \u00FC]");
    EXPECT_EQ(Format::Composite(en, "{0} {1}", true, 'x'), "True x");
    EXPECT_EQ(Format::Composite(en, "no items"), "no items");
    EXPECT_TRUE(log.Lines().empty());
}

// A bad item stays in the output as written while good items around it are still formatted, so
// "{x} {0}" with 7 gives "{x} 7".
TEST_F(FormatCases, MalformedFormatsAreLoggedAndKeptAsWritten) {
    const Culture& en = Named("en-US");
    struct Bad {
        const char* format;
        std::string shown;
    };
    for (const Bad& bad : std::vector<Bad>{
             {"{1}", "{1}"},
             {"a {0", "a {0"},
             {"a } b", "a } b"},
             {"{x} {0}", "{x} 7"},
             {"{0,} {0}", "{0,} 7"},
             {"{0:F{1}}", "{0:F{1}}"},
             {"{99999999}", "{99999999}"},
         }) {
        // The capture lives through the whole loop; without this the count below would include the
        // errors of earlier formats.
        log.Clear();
        EXPECT_EQ(Format::Composite(en, bad.format, 7), bad.shown) << bad.format;
        // ASSERT, because Lines()[0] on the next line needs an entry to exist.
        ASSERT_EQ(log.Lines().size(), 1u) << bad.format;
        EXPECT_EQ(log.Lines()[0].level, engine::Log::Level::Error);
        EXPECT_TRUE(log.Contains(bad.format));
    }
}

// D takes whole numbers, so it cannot serve 2.5, and C is refused for 12 too. Both come out as {0}
// would show them.
TEST_F(FormatCases, UnusableFormatsFallBackToThePlainNumber) {
    const Culture& en = Named("en-US");
    EXPECT_EQ(engine::FormatNumber(2.5, "D2", en), "2.5");
    EXPECT_EQ(engine::FormatNumber(12, "C", en), "12");
    EXPECT_EQ(log.Count("Format:"), 2u);
}

// The override has to outlive the two calls that name no culture. The third passes one, and that
// wins over the override.
TEST(FormatNumber, UsesTheCurrentCultureByDefault) {
    Culture::ScopedOverride german("de-DE");
    EXPECT_EQ(engine::FormatNumber(1234567, "#,0"), "1.234.567");
    EXPECT_EQ(Format::Composite("{0:F1}", 0.25), "0,3");
    EXPECT_EQ(engine::FormatNumber(1234567, "#,0", Culture::Invariant()), "1,234,567");
}

} // namespace
