/*
 * Holds a duration as one signed 64-bit tick count, from which the views are worked out. Component
 * views divide down to their unit and keep the remainder within the next larger one; total views
 * divide as doubles and keep the fraction. Arithmetic works directly on the ticks with no overflow
 * check, and comparison orders spans by them.
 */
#pragma once

#include <compare>
#include <cstdint>

namespace engine {

// A length of time in 100-nanosecond ticks, with the component and total views the game displays.
// Components truncate toward zero, so a negative span has negative components.
class TimeSpan {
public:
    static constexpr int64_t TicksPerMillisecond = 10'000;
    static constexpr int64_t TicksPerSecond = 10'000'000;
    static constexpr int64_t TicksPerMinute = 60 * TicksPerSecond;
    static constexpr int64_t TicksPerHour = 60 * TicksPerMinute;
    static constexpr int64_t TicksPerDay = 24 * TicksPerHour;

    constexpr TimeSpan() = default;
    constexpr explicit TimeSpan(int64_t ticks) : ticks(ticks) {}
    constexpr TimeSpan(int hours, int minutes, int seconds) : TimeSpan(0, hours, minutes, seconds) {}
    // Parts may exceed their usual range, as they are summed in seconds: 1 hour and 90 minutes
    // make 9,000 seconds, or 2 h 30 min. The cast comes before the multiplication because 24,856
    // days in seconds already overflow a 32-bit int.
    constexpr TimeSpan(int days, int hours, int minutes, int seconds)
        : ticks((static_cast<int64_t>(days) * 86400 + static_cast<int64_t>(hours) * 3600 +
                 static_cast<int64_t>(minutes) * 60 + seconds) *
                TicksPerSecond) {}

    static constexpr TimeSpan FromTicks(int64_t ticks) { return TimeSpan(ticks); }
    // Rounded to the nearest millisecond, as the usual .NET factory does.
    static TimeSpan FromSeconds(double seconds);
    static TimeSpan FromMinutes(double minutes);
    static TimeSpan FromHours(double hours);
    static TimeSpan FromDays(double days);

    constexpr int64_t Ticks() const { return ticks; }
    // Nothing larger to wrap into, so this is the whole count; int64_t ticks reach about 10.7
    // million days, which fits.
    constexpr int Days() const { return static_cast<int>(ticks / TicksPerDay); }
    // A span of 26.5 hours has Days() 1 and Hours() 26 % 24 = 2; its negative has -1 and -2.
    constexpr int Hours() const { return static_cast<int>((ticks / TicksPerHour) % 24); }
    constexpr int Minutes() const { return static_cast<int>((ticks / TicksPerMinute) % 60); }
    constexpr int Seconds() const { return static_cast<int>((ticks / TicksPerSecond) % 60); }
    constexpr int Milliseconds() const { return static_cast<int>((ticks / TicksPerMillisecond) % 1000); }

    constexpr double TotalDays() const { return static_cast<double>(ticks) / TicksPerDay; }
    constexpr double TotalHours() const { return static_cast<double>(ticks) / TicksPerHour; }
    constexpr double TotalMinutes() const { return static_cast<double>(ticks) / TicksPerMinute; }
    constexpr double TotalSeconds() const { return static_cast<double>(ticks) / TicksPerSecond; }
    constexpr double TotalMilliseconds() const { return static_cast<double>(ticks) / TicksPerMillisecond; }

    constexpr TimeSpan operator+(TimeSpan other) const { return TimeSpan(ticks + other.ticks); }
    constexpr TimeSpan operator-(TimeSpan other) const { return TimeSpan(ticks - other.ticks); }
    constexpr TimeSpan operator-() const { return TimeSpan(-ticks); }
    constexpr auto operator<=>(const TimeSpan&) const = default;

private:
    int64_t ticks = 0;
};

} // namespace engine
