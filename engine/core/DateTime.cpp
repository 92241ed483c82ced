/*
 * Does calendar and clock arithmetic on a tick count that starts at 0001-01-01, paired with a
 * kind. Date parts are worked out from the ticks through std::chrono, and additions saturate at
 * the ends of the range instead of overflowing. Constructors clamp bad parts, while Create and
 * FromXmlString return an Error for them. Conversions to and from local time ask the current
 * WallClock for the zone's offset.
 */
#include "engine/core/DateTime.h"

#include "engine/core/WallClock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fmt/format.h>
#include <limits>
#include <ostream>

namespace engine {

namespace {

// Days from 0001-01-01 to 1970-01-01, the origin of std::chrono's civil calendar.
constexpr int64_t DaysToUnixEpoch = DateTime::UnixEpochTicks / TimeSpan::TicksPerDay;

// Callers clamp or check the parts first, since sys_days gives no specified result for an invalid
// year or month. 1970-01-01 is day 0 to chrono, so it comes out as DaysToUnixEpoch.
int64_t DaysFromCivil(int year, int month, int day) {
    using namespace std::chrono;
    sys_days date{std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
                  std::chrono::day{static_cast<unsigned>(day)}};
    return date.time_since_epoch().count() + DaysToUnixEpoch;
}

// The division drops the time of day. It rounds toward zero, so it finds the right day only for
// ticks that are not negative.
std::chrono::year_month_day CivilFromTicks(int64_t ticks) {
    using namespace std::chrono;
    return year_month_day{sys_days{days{ticks / TimeSpan::TicksPerDay - DaysToUnixEpoch}}};
}

int64_t ComposeTicks(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    return DaysFromCivil(year, month, day) * TimeSpan::TicksPerDay + hour * TimeSpan::TicksPerHour +
           minute * TimeSpan::TicksPerMinute + second * TimeSpan::TicksPerSecond +
           millisecond * TimeSpan::TicksPerMillisecond;
}

// Both tests are arranged so that they cannot overflow, given ticks within 0..MaxTicks. With ticks
// 100, a delta of -150 is below -100 and yields 0.
int64_t SaturatingAdd(int64_t ticks, int64_t delta) {
    if (delta > DateTime::MaxTicks - ticks) {
        return DateTime::MaxTicks;
    }
    if (delta < -ticks) {
        return 0;
    }
    return ticks + delta;
}

// The local zone's offset for a local wall time: the offset at the UTC moment that wall time most
// likely stands for (exact except inside the hour a clock change skips or repeats).
TimeSpan OffsetForLocalTicks(int64_t localTicks) {
    const WallClock& clock = WallClock::Current();
    // Reads the wall time as if it were UTC for a first offset, then looks again at the moment
    // that offset gives. For 10:00 in a zone at +2 h the lookups fall at 10:00, 08:00 and 08:00
    // UTC. The last one corrects the result when a clock change lies between the first two.
    TimeSpan guess = clock.LocalOffsetAt(SaturatingAdd(localTicks, -clock.LocalOffsetAt(localTicks).Ticks()));
    return clock.LocalOffsetAt(SaturatingAdd(localTicks, -guess.Ticks()));
}

DateTime AddRoundedMilliseconds(const DateTime& value, double milliseconds) {
    // NaN would pass both range tests below, and converting it to an integer is undefined.
    if (std::isnan(milliseconds)) {
        return value;
    }
    // Rounds halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    double rounded = milliseconds >= 0 ? std::floor(milliseconds + 0.5) : std::ceil(milliseconds - 0.5);
    // The limits are applied while the value is still a double, because converting one too large
    // for int64_t is undefined. The cap also keeps the multiplication into ticks from overflowing.
    constexpr double maxMilliseconds =
        static_cast<double>(DateTime::MaxTicks / TimeSpan::TicksPerMillisecond);
    if (rounded > maxMilliseconds) {
        return DateTime(DateTime::MaxTicks, value.Kind());
    }
    if (rounded < -maxMilliseconds) {
        return DateTime(0, value.Kind());
    }
    return value.AddTicks(static_cast<int64_t>(rounded) * TimeSpan::TicksPerMillisecond);
}

const char* KindName(DateTimeKind kind) {
    switch (kind) {
    case DateTimeKind::Utc:
        return "Utc";
    case DateTimeKind::Local:
        return "Local";
    case DateTimeKind::Unspecified:
        break;
    }
    return "Unspecified";
}

// A cursor over the text of an XML dateTime.
class XmlDateTimeReader {
public:
    explicit XmlDateTimeReader(std::string_view text) : text(text) {}

    bool AtEnd() const { return pos == text.size(); }
    bool Peek(char c) const { return pos < text.size() && text[pos] == c; }
    // Leaves the cursor in place on a mismatch, so it also serves to try optional parts such as
    // the dot or the Z.
    bool Expect(char c) {
        if (!Peek(c)) {
            return false;
        }
        ++pos;
        return true;
    }
    // Reads exactly count digits and leaves any further ones: two digits from "075" give 7, with
    // the 5 still to come. On failure the cursor may already have moved, so the caller has to give
    // up.
    bool Digits(int count, int& out) {
        out = 0;
        for (int i = 0; i < count; ++i) {
            if (pos >= text.size() || !IsDigit(text[pos])) {
                return false;
            }
            out = out * 10 + (text[pos++] - '0');
        }
        return true;
    }
    // The digits after a dot as ticks (seven digits), rounding further digits half to even.
    // -1 when there is no digit.
    int64_t FractionTicks() {
        int64_t fraction = 0;
        int count = 0;
        int roundDigit = 0;
        bool restNonZero = false;
        while (pos < text.size() && IsDigit(text[pos])) {
            int digit = text[pos++] - '0';
            // Only seven digits enter the value, so a long fraction cannot overflow it. The eighth
            // decides the rounding, and later ones matter only for telling an exact half from more
            // than a half.
            if (count < 7) {
                fraction = fraction * 10 + digit;
            } else if (count == 7) {
                roundDigit = digit;
            } else if (digit != 0) {
                restNonZero = true;
            }
            ++count;
        }
        if (count == 0) {
            return -1;
        }
        // Scales short fractions up to ticks: "5" becomes 5000000.
        for (int i = count; i < 7; ++i) {
            fraction *= 10;
        }
        // An exact half goes to the even neighbour: "12345675" gives 1234568, and "12345665" gives
        // 1234566. Rounding "99999995" up gives 10000000, a whole second, which the caller's
        // addition carries over.
        if (roundDigit > 5 || (roundDigit == 5 && (restNonZero || fraction % 2 == 1))) {
            ++fraction;
        }
        return fraction;
    }
    std::string_view Rest() const { return text.substr(pos); }

private:
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    std::string_view text;
    size_t pos = 0;
};

} // namespace

DateTime::DateTime(int year, int month, int day, DateTimeKind kind)
    : DateTime(year, month, day, 0, 0, 0, 0, kind) {}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, DateTimeKind kind)
    : DateTime(year, month, day, hour, minute, second, 0, kind) {}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
                   DateTimeKind kind)
    : kind(kind) {
    // The day comes last because its limit depends on the clamped year and month: 2023-02-31
    // becomes 2023-02-28.
    year = std::clamp(year, 1, 9999);
    month = std::clamp(month, 1, 12);
    day = std::clamp(day, 1, DaysInMonth(year, month));
    ticks = ComposeTicks(year, month, day, std::clamp(hour, 0, 23), std::clamp(minute, 0, 59),
                         std::clamp(second, 0, 59), std::clamp(millisecond, 0, 999));
}

Result<DateTime> DateTime::Create(int year, int month, int day, int hour, int minute, int second,
                                  int millisecond, DateTimeKind kind) {
    if (year < 1 || year > 9999) {
        return Error(fmt::format("year {} is outside 1..9999", year));
    }
    if (month < 1 || month > 12) {
        return Error(fmt::format("month {} is outside 1..12", month));
    }
    // Relies on the month check above, as DaysInMonth returns 0 for a month outside 1..12.
    if (day < 1 || day > DaysInMonth(year, month)) {
        return Error(fmt::format("day {} is outside 1..{} for {:04}-{:02}", day, DaysInMonth(year, month),
                                 year, month));
    }
    if (hour < 0 || hour > 23) {
        return Error(fmt::format("hour {} is outside 0..23", hour));
    }
    if (minute < 0 || minute > 59) {
        return Error(fmt::format("minute {} is outside 0..59", minute));
    }
    if (second < 0 || second > 59) {
        return Error(fmt::format("second {} is outside 0..59", second));
    }
    if (millisecond < 0 || millisecond > 999) {
        return Error(fmt::format("millisecond {} is outside 0..999", millisecond));
    }
    return DateTime(ComposeTicks(year, month, day, hour, minute, second, millisecond), kind);
}

DateTime DateTime::UtcNow() {
    return DateTime(WallClock::Current().UtcNowTicks(), DateTimeKind::Utc);
}

DateTime DateTime::Now() {
    return UtcNow().ToLocalTime();
}

DateTime DateTime::Today() {
    return Now().Date();
}

bool DateTime::IsLeapYear(int year) {
    return std::chrono::year{year}.is_leap();
}

int DateTime::DaysInMonth(int year, int month) {
    if (month < 1 || month > 12) {
        return 0;
    }
    using namespace std::chrono;
    year_month_day_last last{std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
                             std::chrono::last};
    return static_cast<int>(static_cast<unsigned>(last.day()));
}

int DateTime::Year() const {
    return static_cast<int>(CivilFromTicks(ticks).year());
}

int DateTime::Month() const {
    return static_cast<int>(static_cast<unsigned>(CivilFromTicks(ticks).month()));
}

int DateTime::Day() const {
    return static_cast<int>(static_cast<unsigned>(CivilFromTicks(ticks).day()));
}

// Day 0 gives 1 and day 6 gives 0, so the enum must have Monday at 1 and Sunday at 0.
engine::DayOfWeek DateTime::DayOfWeek() const {
    // 0001-01-01 was a Monday.
    return static_cast<engine::DayOfWeek>((ticks / TimeSpan::TicksPerDay + 1) % 7);
}

int DateTime::DayOfYear() const {
    // Counts from 1 January of the same year, which is day 1: 1 February gives 31 + 1 = 32.
    return static_cast<int>(ticks / TimeSpan::TicksPerDay - DaysFromCivil(Year(), 1, 1)) + 1;
}

DateTime DateTime::ToLocalTime() const {
    if (kind == DateTimeKind::Local) {
        return *this;
    }
    // An Unspecified time is taken as UTC here, whereas ToUniversalTime takes it as local. Calling
    // the wrong one shifts the value in the opposite direction.
    return DateTime(SaturatingAdd(ticks, WallClock::Current().LocalOffsetAt(ticks).Ticks()),
                    DateTimeKind::Local);
}

DateTime DateTime::ToUniversalTime() const {
    if (kind == DateTimeKind::Utc) {
        return *this;
    }
    // The offset is looked up from the wall time, so inside an hour that a clock change repeats
    // the result is one of two possible moments.
    return DateTime(SaturatingAdd(ticks, -OffsetForLocalTicks(ticks).Ticks()), DateTimeKind::Utc);
}

DateTime DateTime::AddTicks(int64_t value) const {
    return DateTime(SaturatingAdd(ticks, value), kind);
}

DateTime DateTime::AddMilliseconds(double value) const {
    return AddRoundedMilliseconds(*this, value);
}

DateTime DateTime::AddSeconds(double value) const {
    return AddRoundedMilliseconds(*this, value * 1000.0);
}

DateTime DateTime::AddMinutes(double value) const {
    return AddRoundedMilliseconds(*this, value * 60'000.0);
}

DateTime DateTime::AddHours(double value) const {
    return AddRoundedMilliseconds(*this, value * 3'600'000.0);
}

DateTime DateTime::AddDays(double value) const {
    return AddRoundedMilliseconds(*this, value * 86'400'000.0);
}

DateTime DateTime::operator-(TimeSpan span) const {
    // Negating the smallest tick count would overflow; it is far below MinValue anyway.
    if (span.Ticks() == std::numeric_limits<int64_t>::min()) {
        return DateTime(MaxTicks, kind);
    }
    return AddTicks(-span.Ticks());
}

std::string DateTime::ToXmlString() const {
    auto date = CivilFromTicks(ticks);
    std::string text = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(date.year()),
                                   static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                                   Hour(), Minute(), Second());
    int64_t fraction = ticks % TimeSpan::TicksPerSecond;
    if (fraction != 0) {
        // Padding keeps the leading zeros: 500000 ticks become "0500000" and, once trimmed, ".05".
        // The fraction is not zero, so at least one digit remains.
        std::string digits = fmt::format("{:07}", fraction);
        digits.erase(digits.find_last_not_of('0') + 1);
        text += '.';
        text += digits;
    }
    switch (kind) {
    case DateTimeKind::Utc:
        text += 'Z';
        break;
    case DateTimeKind::Local: {
        // The format has no room for seconds, so the offset is cut to whole minutes. The sign is
        // written separately: -330 minutes become "-05:30".
        int64_t minutes = OffsetForLocalTicks(ticks).Ticks() / TimeSpan::TicksPerMinute;
        int64_t magnitude = minutes < 0 ? -minutes : minutes;
        text += fmt::format("{}{:02}:{:02}", minutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
        break;
    }
    // No suffix is written, and FromXmlString reads such text back as Unspecified.
    case DateTimeKind::Unspecified:
        break;
    }
    return text;
}

Result<DateTime> DateTime::FromXmlString(std::string_view text) {
    auto fail = [text](std::string_view why) {
        return Error(fmt::format("\"{}\" is not an XML date-time: {}", text, why));
    };
    XmlDateTimeReader in(text);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The widths are fixed, so a one-digit month or a missing seconds part fails here. Ranges are
    // left to Create.
    if (!in.Digits(4, year) || !in.Expect('-') || !in.Digits(2, month) || !in.Expect('-') ||
        !in.Digits(2, day) || !in.Expect('T') || !in.Digits(2, hour) || !in.Expect(':') ||
        !in.Digits(2, minute) || !in.Expect(':') || !in.Digits(2, second)) {
        return fail("expected the form yyyy-MM-ddTHH:mm:ss");
    }
    // Values such as hour 24 or second 60 are refused here, not clamped as the constructors would
    // do.
    Result<DateTime> whole = Create(year, month, day, hour, minute, second);
    if (!whole) {
        return fail(whole.error());
    }
    int64_t ticks = whole.value().Ticks();
    if (in.Expect('.')) {
        int64_t fraction = in.FractionTicks();
        if (fraction < 0) {
            return fail("no digits after the decimal point");
        }
        // Compares with the room that is left, so the sum cannot pass MaxTicks. Rounding alone can
        // cause this, when a fraction like .99999999 grows to a full second.
        if (fraction > MaxTicks - ticks) {
            return fail("beyond the last representable moment");
        }
        ticks += fraction;
    }

    if (in.Expect('Z')) {
        if (!in.AtEnd()) {
            return fail(fmt::format("unexpected \"{}\" after the time", in.Rest()));
        }
        return DateTime(ticks, DateTimeKind::Utc);
    }
    if (in.Peek('+') || in.Peek('-')) {
        int sign = in.Peek('-') ? -1 : 1;
        in.Expect(sign < 0 ? '-' : '+');
        int offsetHours = 0, offsetMinutes = 0;
        if (!in.Digits(2, offsetHours) || !in.Expect(':') || !in.Digits(2, offsetMinutes) || !in.AtEnd()) {
            return fail("expected a zone offset of the form +HH:mm");
        }
        // Accepts 14:00 itself but not 14:01.
        if (offsetHours > 14 || offsetMinutes > 59 || (offsetHours == 14 && offsetMinutes != 0)) {
            return fail("zone offset outside -14:00..+14:00");
        }
        // The offset says how far local time is ahead of UTC, so it is subtracted: 12:00+02:00 is
        // 10:00 UTC.
        int64_t utc =
            ticks - sign * (offsetHours * TimeSpan::TicksPerHour + offsetMinutes * TimeSpan::TicksPerMinute);
        // A valid wall time close to either end can still leave the range:
        // 0001-01-01T00:00:00+01:00 would fall an hour before tick 0.
        if (utc < 0 || utc > MaxTicks) {
            return fail("outside the representable range once taken to UTC");
        }
        // The moment is kept but the written offset is not: the result is Local, in the zone of
        // the current WallClock.
        return DateTime(utc, DateTimeKind::Utc).ToLocalTime();
    }
    if (!in.AtEnd()) {
        return fail(fmt::format("unexpected \"{}\" after the time", in.Rest()));
    }
    return DateTime(ticks, DateTimeKind::Unspecified);
}

std::ostream& operator<<(std::ostream& out, const DateTime& value) {
    return out << value.ToXmlString() << " (" << KindName(value.Kind()) << ')';
}

} // namespace engine
