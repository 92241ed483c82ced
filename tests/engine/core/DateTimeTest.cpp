/*
 * Checks DateTime, which counts ticks of 100 ns from the start of year 1: its calendar parts,
 * arithmetic, conversions between UTC and local time, and XML text. The current time and the local
 * offset come from the installed WallClock, so tests that depend on them use PinnedClock, which
 * installs a fixed one. SystemZone instead sets the TZ variable and asks the real system clock.
 * Equality compares ticks and ignores the kind, so tests that care about the kind check it
 * separately.
 */
#include "engine/core/DateTime.h"

#include "engine/core/WallClock.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>

namespace engine {
namespace {

// One day is 864,000,000,000 ticks, so these are 64-bit.
constexpr int64_t Day = TimeSpan::TicksPerDay;
constexpr int64_t Hour = TimeSpan::TicksPerHour;

// Pins the clock at a known UTC moment in a zone two hours east of UTC.
class PinnedClock : public ::testing::Test {
protected:
    // Declared before pin, which uses it, so pin is destroyed first and the fixed clock outlives
    // its own installation. Local time starts at 11:30.
    FixedWallClock clock{DateTime(2024, 3, 1, 9, 30, 0, DateTimeKind::Utc), TimeSpan(2, 0, 0)};
    ScopedWallClock pin{clock};
};

TEST(DateTimeTicks, CountFromYearOneLikeDotNet) {
    struct Case {
        DateTime value;
        int64_t ticks;
    };
    // 1970 is 719,162 days after the start of year 1, times 864,000,000,000 ticks. The last case
    // stops at 999 ms; a millisecond is 10,000 ticks, so 9,999 remain up to the maximum.
    const Case cases[] = {
        {DateTime(1, 1, 1), 0},
        {DateTime(1970, 1, 1), 621'355'968'000'000'000},
        {DateTime(2000, 1, 1), 630'822'816'000'000'000},
        {DateTime(2024, 2, 29, 13, 45, 30, 250), 638'448'111'302'500'000},
        {DateTime(9999, 12, 31, 23, 59, 59, 999), DateTime::MaxTicks - 9'999},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.Ticks(), c.ticks) << c.value;
    }
    EXPECT_EQ(DateTime::UnixEpoch.Ticks(), DateTime::UnixEpochTicks);
    EXPECT_EQ(DateTime::UnixEpoch.Kind(), DateTimeKind::Utc);
    EXPECT_EQ(DateTime::MinValue.Ticks(), 0);
    EXPECT_EQ(DateTime::MaxValue.Ticks(), DateTime::MaxTicks);
}

// Builds a value from its parts and reads them back, so an error in either direction shows, while
// the weekday and the day of the year are derived.
TEST(DateTimeCalendar, ComponentsReadBackFromTicks) {
    struct Case {
        int year, month, day, hour, minute, second, millisecond;
        DayOfWeek dayOfWeek;
        int dayOfYear;
    };
    // Day 60 shows the leap rule: in 1900 it is 1 March (31 + 28 + 1), while in 2000 and 2024 it
    // is 29 February (31 + 29).
    const Case cases[] = {
        {1, 1, 1, 0, 0, 0, 0, DayOfWeek::Monday, 1},
        {1900, 3, 1, 6, 7, 8, 9, DayOfWeek::Thursday, 60},
        {2000, 2, 29, 23, 59, 59, 999, DayOfWeek::Tuesday, 60},
        {2024, 2, 29, 13, 45, 30, 250, DayOfWeek::Thursday, 60},
        {2024, 12, 31, 12, 0, 0, 0, DayOfWeek::Tuesday, 366},
        {9999, 12, 31, 23, 59, 59, 999, DayOfWeek::Friday, 365},
    };
    for (const Case& c : cases) {
        DateTime value(c.year, c.month, c.day, c.hour, c.minute, c.second, c.millisecond);
        SCOPED_TRACE(value.ToXmlString());
        EXPECT_EQ(value.Year(), c.year);
        EXPECT_EQ(value.Month(), c.month);
        EXPECT_EQ(value.Day(), c.day);
        EXPECT_EQ(value.Hour(), c.hour);
        EXPECT_EQ(value.Minute(), c.minute);
        EXPECT_EQ(value.Second(), c.second);
        EXPECT_EQ(value.Millisecond(), c.millisecond);
        EXPECT_EQ(value.DayOfWeek(), c.dayOfWeek);
        EXPECT_EQ(value.DayOfYear(), c.dayOfYear);
        // Date drops the time of day and leaves midnight.
        EXPECT_EQ(value.Date(), DateTime(c.year, c.month, c.day));
    }
}

TEST(DateTimeCalendar, LeapYearsAndMonthLengths) {
    EXPECT_TRUE(DateTime::IsLeapYear(2000));
    EXPECT_TRUE(DateTime::IsLeapYear(2024));
    // A century year is a leap year only when 400 divides it, so 1900 is not one and 2000 is.
    EXPECT_FALSE(DateTime::IsLeapYear(1900));
    EXPECT_FALSE(DateTime::IsLeapYear(2023));
    EXPECT_EQ(DateTime::DaysInMonth(2024, 2), 29);
    EXPECT_EQ(DateTime::DaysInMonth(1900, 2), 28);
    EXPECT_EQ(DateTime::DaysInMonth(2023, 4), 30);
    EXPECT_EQ(DateTime::DaysInMonth(2023, 12), 31);
    // A month outside 1 to 12 gives 0 days instead of an error.
    EXPECT_EQ(DateTime::DaysInMonth(2023, 13), 0);
}

// Create reports bad parts through its result, so callers with outside input can test ok() before
// using the value.
TEST(DateTimeCalendar, CreateRejectsComponentsOutOfRange) {
    EXPECT_TRUE(DateTime::Create(2024, 2, 29).ok());
    // Each entry breaks a single part, in turn: day, year, month, hour, minute, second and
    // millisecond. Hour 24 and second 60 are refused too.
    for (auto bad : {DateTime::Create(2023, 2, 29), DateTime::Create(0, 1, 1), DateTime::Create(2024, 13, 1),
                     DateTime::Create(2024, 1, 1, 24), DateTime::Create(2024, 1, 1, 0, 60),
                     DateTime::Create(2024, 1, 1, 0, 0, 60), DateTime::Create(2024, 1, 1, 0, 0, 0, 1000)}) {
        EXPECT_FALSE(bad.ok());
        EXPECT_FALSE(bad.error().empty());
    }
    // The message names the part at fault, not just the failure.
    EXPECT_NE(DateTime::Create(2023, 2, 29).error().find("day 29"), std::string::npos);
    // The unchecked constructor stays in range instead.
    EXPECT_EQ(DateTime(2023, 2, 30), DateTime(2023, 2, 28));
}

TEST(DateTimeArithmetic, AddsAndSubtractsKeepingTheKind) {
    DateTime start(2024, 2, 28, 12, 0, 0, DateTimeKind::Utc);
    struct Case {
        DateTime result;
        int64_t deltaTicks;
    };
    // Four numbers in a TimeSpan are days, hours, minutes and seconds; three are hours, minutes
    // and seconds. For the rounding cases, 0.0004 s is 0.4 ms and becomes 0, while 0.0005 s is 0.5
    // ms and becomes 1 ms, or 10,000 ticks.
    const Case cases[] = {
        {start.AddDays(1.5), 36 * Hour},
        {start.AddHours(-13), -13 * Hour},
        {start.AddMinutes(90), 90 * TimeSpan::TicksPerMinute},
        {start.AddSeconds(2.5), 25'000'000},
        {start.AddMilliseconds(1), 10'000},
        {start.AddTicks(7), 7},
        // The fractional forms round to whole milliseconds, halves away from zero.
        {start.AddSeconds(0.0004), 0},
        {start.AddSeconds(0.0005), 10'000},
        {start.AddMilliseconds(-0.5), -10'000},
        {start + TimeSpan(1, 0, 0, 0), Day},
        {start - TimeSpan(0, 12, 0, 0), -12 * Hour},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result.Ticks() - start.Ticks(), c.deltaTicks) << c.result;
        // Checked by itself, since comparing ticks would not notice a lost kind.
        EXPECT_EQ(c.result.Kind(), DateTimeKind::Utc);
    }
    EXPECT_EQ(start.AddDays(2), DateTime(2024, 3, 1, 12, 0, 0)) << "2024 is a leap year";
    EXPECT_EQ(DateTime(2024, 3, 1) - DateTime(2024, 2, 28), TimeSpan(2, 0, 0, 0));
    // Differences are signed, so swapping the operands flips the sign rather than failing.
    EXPECT_EQ(DateTime(2024, 2, 28) - DateTime(2024, 3, 1), TimeSpan(-2, 0, 0, 0));

    DateTime moving = start;
    // Works on a copy, so start stays as the reference: one hour forward and half an hour back
    // leave 30 minutes.
    moving += TimeSpan(0, 1, 0, 0);
    moving -= TimeSpan(0, 0, 30, 0);
    EXPECT_EQ(moving - start, TimeSpan(0, 0, 30, 0));
}

TEST(DateTimeArithmetic, SaturatesAtTheEndsOfTheRange) {
    EXPECT_EQ(DateTime::MaxValue.AddTicks(1), DateTime::MaxValue);
    // A billion days is about 8.6e20 ticks, more than an int64_t holds, so the amount has to be
    // limited before it becomes an integer.
    EXPECT_EQ(DateTime::MaxValue.AddDays(1e9), DateTime::MaxValue);
    EXPECT_EQ(DateTime::MinValue.AddSeconds(-1), DateTime::MinValue);
    // TimeSpan with one number takes ticks, so this steps a single tick below the minimum.
    EXPECT_EQ(DateTime::MinValue - TimeSpan(1), DateTime::MinValue);
    // NaN cannot be clamped to either end, so adding it leaves the value as it was.
    EXPECT_EQ(DateTime(2024, 1, 1).AddDays(std::numeric_limits<double>::quiet_NaN()), DateTime(2024, 1, 1));
}

TEST(DateTimeArithmetic, ComparesByTicksIgnoringTheKind) {
    DateTime utc(2024, 3, 1, 10, 0, 0, DateTimeKind::Utc);
    DateTime local(2024, 3, 1, 10, 0, 0, DateTimeKind::Local);
    // The same clock reading counts as equal even though the two kinds may name different moments.
    // Convert to one kind before comparing moments.
    EXPECT_EQ(utc, local);
    EXPECT_LT(utc, utc.AddTicks(1));
    EXPECT_GT(utc, DateTime(2024, 3, 1, 9, 59, 59, DateTimeKind::Utc));
}

TEST_F(PinnedClock, NowComesFromTheInstalledClock) {
    EXPECT_EQ(DateTime::UtcNow(), DateTime(2024, 3, 1, 9, 30, 0));
    EXPECT_EQ(DateTime::UtcNow().Kind(), DateTimeKind::Utc);
    EXPECT_EQ(DateTime::Now(), DateTime(2024, 3, 1, 11, 30, 0));
    EXPECT_EQ(DateTime::Now().Kind(), DateTimeKind::Local);
    EXPECT_EQ(DateTime::Today(), DateTime(2024, 3, 1));

    // UTC moves to 00:30 on 2 March and local time to 02:30, so both are on the new day.
    clock.Advance(TimeSpan(0, 15, 0, 0));
    EXPECT_EQ(DateTime::UtcNow(), DateTime(2024, 3, 2, 0, 30, 0));
    EXPECT_EQ(DateTime::Today(), DateTime(2024, 3, 2));
    // Ten hours behind 00:30 UTC is 14:30 on 1 March, so Today follows the local date and not the
    // UTC one.
    clock.SetLocalOffset(TimeSpan(-10, 0, 0));
    EXPECT_EQ(DateTime::Today(), DateTime(2024, 3, 1));
    clock.SetUtcNow(DateTime(2030, 1, 1));
    EXPECT_EQ(DateTime::UtcNow(), DateTime(2030, 1, 1));
}

TEST(ScopedWallClock, RestoresThePreviousClock) {
    // Compares addresses, so it is the identity of the clock that counts. It also requires that
    // earlier tests left the system clock installed.
    ASSERT_EQ(&WallClock::Current(), &WallClock::System());
    FixedWallClock outer(DateTime(2020, 1, 1));
    FixedWallClock inner(DateTime(2021, 1, 1));
    {
        ScopedWallClock pinOuter(outer);
        {
            ScopedWallClock pinInner(inner);
            EXPECT_EQ(DateTime::UtcNow(), DateTime(2021, 1, 1));
        }
        // The inner pin has ended, so the outer clock is back, not the system one: each pin
        // restores what it found.
        EXPECT_EQ(DateTime::UtcNow(), DateTime(2020, 1, 1));
    }
    EXPECT_EQ(&WallClock::Current(), &WallClock::System());
}

TEST_F(PinnedClock, ConvertsBetweenUtcAndLocal) {
    DateTime utc(2024, 3, 1, 10, 0, 0, DateTimeKind::Utc);
    DateTime local = utc.ToLocalTime();
    EXPECT_EQ(local, DateTime(2024, 3, 1, 12, 0, 0));
    EXPECT_EQ(local.Kind(), DateTimeKind::Local);
    EXPECT_EQ(local.ToUniversalTime(), utc);
    // The ticks matched above already; this makes sure the kind was changed along with them.
    EXPECT_EQ(local.ToUniversalTime().Kind(), DateTimeKind::Utc);
    // Converting to the kind a value already has changes nothing.
    EXPECT_EQ(local.ToLocalTime(), local);
    EXPECT_EQ(utc.ToUniversalTime(), utc);
    // An unspecified value counts as UTC on the way to local time and as local on the way back.
    DateTime unspecified(2024, 3, 1, 10, 0, 0);
    // With the zone at +2, the same 10:00 becomes 12:00 as local time and 08:00 as UTC, so the two
    // calls shift it in opposite directions.
    EXPECT_EQ(unspecified.ToLocalTime(), DateTime(2024, 3, 1, 12, 0, 0));
    EXPECT_EQ(unspecified.ToUniversalTime(), DateTime(2024, 3, 1, 8, 0, 0));
}

TEST_F(PinnedClock, WritesTheXmlFormPerKind) {
    DateTime base(2024, 3, 1, 9, 30, 0);
    struct Case {
        DateTime value;
        // The zone offset to install for the case; when empty, the fixture's two hours are used.
        std::optional<TimeSpan> offset;
        const char* text;
    };
    // The fraction is in ticks of a 10,000,000th of a second with trailing zeros dropped:
    // 1,200,000 ticks print as .12 and a single tick as .0000001. Both parts of the negative
    // offset carry the sign, so -5 hours and -30 minutes make -05:30.
    const Case cases[] = {
        {DateTime::SpecifyKind(base, DateTimeKind::Utc), {}, "2024-03-01T09:30:00Z"},
        {DateTime::SpecifyKind(base, DateTimeKind::Unspecified), {}, "2024-03-01T09:30:00"},
        {DateTime::SpecifyKind(base, DateTimeKind::Local), {}, "2024-03-01T09:30:00+02:00"},
        {DateTime::SpecifyKind(base, DateTimeKind::Local), TimeSpan(-5, -30, 0), "2024-03-01T09:30:00-05:30"},
        {DateTime::SpecifyKind(base, DateTimeKind::Local), TimeSpan(), "2024-03-01T09:30:00+00:00"},
        {DateTime(base.Ticks() + 1'234'567, DateTimeKind::Utc), {}, "2024-03-01T09:30:00.1234567Z"},
        {DateTime(base.Ticks() + 5'000'000, DateTimeKind::Utc), {}, "2024-03-01T09:30:00.5Z"},
        {DateTime(base.Ticks() + 1'200'000), {}, "2024-03-01T09:30:00.12"},
        {DateTime(base.Ticks() + 1), {}, "2024-03-01T09:30:00.0000001"},
        {DateTime::MinValue, {}, "0001-01-01T00:00:00"},
        {DateTime::SpecifyKind(DateTime::MaxValue, DateTimeKind::Utc), {}, "9999-12-31T23:59:59.9999999Z"},
    };
    for (const Case& c : cases) {
        // Set for each case, because an offset left by the one before would show up in the next
        // local value.
        clock.SetLocalOffset(c.offset.value_or(TimeSpan(2, 0, 0)));
        EXPECT_EQ(c.value.ToXmlString(), c.text);
    }
}

TEST_F(PinnedClock, ReadsTheXmlFormPerKind) {
    struct Case {
        const char* text;
        DateTime value;
        DateTimeKind kind;
    };
    // 09:30 at +05:00 is 04:30 UTC, read as 06:30 in the pinned zone; 09:30 at -01:00 is 10:30
    // UTC, read as 12:30. In the rounding cases, 1,234,567.5 ticks go to the even 1,234,568 and
    // 1,234,566.5 to 1,234,566, while 1,234,566.51 is past the half and goes up.
    const Case cases[] = {
        {"2024-03-01T09:30:00Z", DateTime(2024, 3, 1, 9, 30, 0), DateTimeKind::Utc},
        {"2024-03-01T09:30:00.1234567", DateTime(DateTime(2024, 3, 1, 9, 30, 0).Ticks() + 1'234'567),
         DateTimeKind::Unspecified},
        {"2024-03-01T09:30:00.5Z", DateTime(2024, 3, 1, 9, 30, 0, 500), DateTimeKind::Utc},
        // An offset names a moment; it is read as that moment in this zone's local time.
        {"2024-03-01T09:30:00+05:00", DateTime(2024, 3, 1, 6, 30, 0), DateTimeKind::Local},
        {"2024-03-01T09:30:00-01:00", DateTime(2024, 3, 1, 12, 30, 0), DateTimeKind::Local},
        {"2024-03-01T09:30:00+02:00", DateTime(2024, 3, 1, 9, 30, 0), DateTimeKind::Local},
        // Digits beyond the seventh round to the nearest tick, halves to even.
        {"2024-03-01T09:30:00.12345675Z", DateTime(DateTime(2024, 3, 1, 9, 30, 0).Ticks() + 1'234'568),
         DateTimeKind::Utc},
        {"2024-03-01T09:30:00.12345665Z", DateTime(DateTime(2024, 3, 1, 9, 30, 0).Ticks() + 1'234'566),
         DateTimeKind::Utc},
        {"2024-03-01T09:30:00.123456651Z", DateTime(DateTime(2024, 3, 1, 9, 30, 0).Ticks() + 1'234'567),
         DateTimeKind::Utc},
    };
    for (const Case& c : cases) {
        Result<DateTime> read = DateTime::FromXmlString(c.text);
        // The value may be read only once the result is known to be ok.
        ASSERT_TRUE(read.ok()) << c.text << ": " << read.error();
        EXPECT_EQ(read.value(), c.value) << c.text;
        // Z gives Utc, an offset gives Local and neither gives Unspecified. Equality would not
        // notice a wrong kind.
        EXPECT_EQ(read.value().Kind(), c.kind) << c.text;
    }
}

TEST_F(PinnedClock, RoundTripsEveryKind) {
    for (DateTimeKind kind : {DateTimeKind::Utc, DateTimeKind::Local, DateTimeKind::Unspecified}) {
        // The extra 3,456,789 ticks fill all seven decimal places, so any precision lost in the
        // text would show.
        DateTime value(DateTime(2024, 7, 9, 23, 1, 2).Ticks() + 3'456'789, kind);
        // A local value is written with the pinned offset and read back through the same one, so
        // it returns to the same ticks.
        Result<DateTime> read = DateTime::FromXmlString(value.ToXmlString());
        ASSERT_TRUE(read.ok()) << read.error();
        EXPECT_EQ(read.value(), value);
        EXPECT_EQ(read.value().Kind(), kind);
    }
}

TEST_F(PinnedClock, RefusesTextThatIsNotAnXmlDateTime) {
    // Mostly near misses, with one thing wrong in otherwise valid text. The last two have the
    // right form but leave the range: midnight of year 1 at +01:00 is an hour before the first
    // tick, and the eighth 9 rounds up past the last one.
    const char* cases[] = {
        "",
        "2024-03-01",
        "2024-03-01 09:30:00",
        "2024-3-01T09:30:00",
        "2024-02-30T09:30:00",
        "2024-03-01T24:00:00",
        "2024-03-01T09:60:00",
        "2024-03-01T09:30:00.",
        "2024-03-01T09:30:00.5.5",
        "2024-03-01T09:30:00z",
        "2024-03-01T09:30:00Zjunk",
        "2024-03-01T09:30:00+5:00",
        "2024-03-01T09:30:00+15:00",
        "2024-03-01T09:30:00+02:00x",
        " 2024-03-01T09:30:00Z",
        "0001-01-01T00:00:00+01:00",
        "9999-12-31T23:59:59.99999999",
    };
    for (const char* text : cases) {
        Result<DateTime> read = DateTime::FromXmlString(text);
        EXPECT_FALSE(read.ok()) << "\"" << text << "\" read as " << read.value_or(DateTime());
        if (!read.ok()) {
            // The error must quote the rejected text, so that a bad value can be found in its
            // source.
            EXPECT_NE(read.error().find(text), std::string::npos) << read.error();
        }
    }
}

// The system clock reads the zone from TZ; a POSIX rule needs no zone database.
class SystemZone : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) {
            // Copied into a string, because the pointer from getenv may stop being valid once
            // setenv changes the variable.
            saved = tz;
        }
        // POSIX offsets count westward, so CET-1 is one hour ahead of UTC. M3.5.0 is the last
        // Sunday of March, at 02:00 when no time is given, and M10.5.0/3 is the last Sunday of
        // October at 03:00.
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        // Makes the C library take up the changed TZ.
        tzset();
    }
    void TearDown() override {
        // A variable that was not set before is removed again, as an empty TZ is not the same as
        // none.
        if (saved) {
            setenv("TZ", saved->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    // Empty when TZ was not set before the test.
    std::optional<std::string> saved;
};

TEST_F(SystemZone, OffsetFollowsTheZoneAndItsSummerTime) {
    // Asked directly, so these offsets do not depend on which clock is installed.
    const WallClock& system = WallClock::System();
    // LocalOffsetAt takes the ticks of a UTC moment. January and July lie well away from the
    // changes of offset.
    EXPECT_EQ(system.LocalOffsetAt(DateTime(2024, 1, 15, 12, 0, 0).Ticks()), TimeSpan(1, 0, 0));
    EXPECT_EQ(system.LocalOffsetAt(DateTime(2024, 7, 15, 12, 0, 0).Ticks()), TimeSpan(2, 0, 0));
    // Summer time starts at 01:00 UTC on the last Sunday of March.
    EXPECT_EQ(system.LocalOffsetAt(DateTime(2024, 3, 31, 0, 59, 59).Ticks()), TimeSpan(1, 0, 0));
    // 01:00 UTC is 02:00 in the zone's winter time, when the change is due. With the check one
    // second earlier, this pins the change to the exact second.
    EXPECT_EQ(system.LocalOffsetAt(DateTime(2024, 3, 31, 1, 0, 0).Ticks()), TimeSpan(2, 0, 0));

    // A local value takes the offset in force at its own moment, not now.
    EXPECT_EQ(DateTime(2024, 7, 15, 12, 0, 0, DateTimeKind::Local).ToXmlString(),
              "2024-07-15T12:00:00+02:00");
    EXPECT_EQ(DateTime(2024, 1, 15, 12, 0, 0, DateTimeKind::Local).ToXmlString(),
              "2024-01-15T12:00:00+01:00");
    // Summer time is in force at this value, so two hours come off and 12:00 becomes 10:00.
    EXPECT_EQ(DateTime(2024, 7, 15, 12, 0, 0, DateTimeKind::Local).ToUniversalTime(),
              DateTime(2024, 7, 15, 10, 0, 0));
}

} // namespace
} // namespace engine
