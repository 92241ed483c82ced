#pragma once

#include "engine/core/Result.h"
#include "engine/core/TimeSpan.h"

#include <compare>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace engine {

enum class DateTimeKind { Unspecified, Utc, Local };

enum class DayOfWeek { Sunday, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

// A calendar date and time of day in 100-nanosecond ticks since 0001-01-01 00:00 (proleptic
// Gregorian), with a kind that says whether it is UTC, local time or neither. It behaves like the
// .NET type the save record's dates were designed around: arithmetic keeps the kind, comparisons
// look at the ticks only. "Now" and the local zone come from the WallClock, so tests can pin both.
//
// Where .NET would throw (a result beyond MaxValue, a 30th of February) this type stays in range:
// arithmetic saturates at MinValue/MaxValue and the component constructors clamp each component.
// Create() is the checked way to build one from components.
class DateTime {
public:
    static constexpr int64_t MaxTicks = 3'155'378'975'999'999'999; // 9999-12-31 23:59:59.9999999
    static constexpr int64_t UnixEpochTicks = 621'355'968'000'000'000;

    static const DateTime MinValue;
    static const DateTime MaxValue;
    // 1970-01-01 00:00 UTC.
    static const DateTime UnixEpoch;

    constexpr DateTime() = default;
    constexpr explicit DateTime(int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified)
        : ticks(ticks < 0 ? 0 : (ticks > MaxTicks ? MaxTicks : ticks)), kind(kind) {}
    DateTime(int year, int month, int day, DateTimeKind kind = DateTimeKind::Unspecified);
    DateTime(int year, int month, int day, int hour, int minute, int second,
             DateTimeKind kind = DateTimeKind::Unspecified);
    DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
             DateTimeKind kind = DateTimeKind::Unspecified);

    // Fails with a message naming the first component out of range.
    static Result<DateTime> Create(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                                   int millisecond = 0, DateTimeKind kind = DateTimeKind::Unspecified);

    static DateTime UtcNow();
    // Local time now (kind Local).
    static DateTime Now();
    // Today's local date at midnight (kind Local).
    static DateTime Today();

    static DateTime SpecifyKind(DateTime value, DateTimeKind kind) { return DateTime(value.ticks, kind); }
    static bool IsLeapYear(int year);
    // 0 for a month outside 1..12.
    static int DaysInMonth(int year, int month);

    constexpr int64_t Ticks() const { return ticks; }
    constexpr DateTimeKind Kind() const { return kind; }

    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const { return static_cast<int>((ticks / TimeSpan::TicksPerHour) % 24); }
    int Minute() const { return static_cast<int>((ticks / TimeSpan::TicksPerMinute) % 60); }
    int Second() const { return static_cast<int>((ticks / TimeSpan::TicksPerSecond) % 60); }
    int Millisecond() const { return static_cast<int>((ticks / TimeSpan::TicksPerMillisecond) % 1000); }
    engine::DayOfWeek DayOfWeek() const;
    // 1..366.
    int DayOfYear() const;
    // Midnight of the same day, same kind.
    DateTime Date() const { return DateTime(ticks - ticks % TimeSpan::TicksPerDay, kind); }
    TimeSpan TimeOfDay() const { return TimeSpan(ticks % TimeSpan::TicksPerDay); }

    // Utc and Unspecified values are taken as UTC; a Local value is returned as it is.
    DateTime ToLocalTime() const;
    // Local and Unspecified values are taken as local time; a Utc value is returned as it is.
    DateTime ToUniversalTime() const;

    DateTime Add(TimeSpan span) const { return AddTicks(span.Ticks()); }
    DateTime AddTicks(int64_t value) const;
    // The fractional forms round to the nearest millisecond, as .NET does.
    DateTime AddMilliseconds(double value) const;
    DateTime AddSeconds(double value) const;
    DateTime AddMinutes(double value) const;
    DateTime AddHours(double value) const;
    DateTime AddDays(double value) const;

    DateTime operator+(TimeSpan span) const { return Add(span); }
    DateTime operator-(TimeSpan span) const;
    TimeSpan operator-(DateTime other) const { return TimeSpan(ticks - other.ticks); }
    DateTime& operator+=(TimeSpan span) { return *this = *this + span; }
    DateTime& operator-=(TimeSpan span) { return *this = *this - span; }

    // By ticks alone: a UTC and a local value with equal ticks compare equal, as in .NET.
    constexpr bool operator==(const DateTime& other) const { return ticks == other.ticks; }
    constexpr std::strong_ordering operator<=>(const DateTime& other) const { return ticks <=> other.ticks; }

    // The XML Schema dateTime form: "2024-03-01T09:30:00.25Z". Up to seven fraction digits with the
    // trailing zeros dropped (no dot for whole seconds), then "Z" for UTC, the local zone's offset at
    // that moment ("+02:00") for local values, nothing for unspecified ones.
    std::string ToXmlString() const;
    // Reads that form back: "Z" gives a Utc value, an offset gives the moment converted to local
    // time (kind Local), no mark gives Unspecified. More than seven fraction digits round to the
    // nearest tick, halves to even. Anything else is an error saying what is wrong.
    static Result<DateTime> FromXmlString(std::string_view text);

private:
    int64_t ticks = 0;
    DateTimeKind kind = DateTimeKind::Unspecified;
};

inline constexpr DateTime DateTime::MinValue{0};
inline constexpr DateTime DateTime::MaxValue{DateTime::MaxTicks};
inline constexpr DateTime DateTime::UnixEpoch{DateTime::UnixEpochTicks, DateTimeKind::Utc};

// For test failure messages: the XML form with the kind named.
std::ostream& operator<<(std::ostream& out, const DateTime& value);

} // namespace engine
