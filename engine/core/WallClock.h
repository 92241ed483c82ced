#pragma once

#include "engine/core/DateTime.h"
#include "engine/core/TimeSpan.h"

#include <atomic>
#include <cstdint>

namespace engine {

// The process-wide source of the calendar: "now" in UTC and the local zone's offset from UTC at a
// given moment. Everything that needs either asks WallClock::Current(), so a test can pin the date
// and the zone with a FixedWallClock and a ScopedWallClock.
class WallClock {
public:
    virtual ~WallClock() = default;

    // Now, in ticks since 0001-01-01 00:00 UTC.
    virtual int64_t UtcNowTicks() const = 0;
    // Local time minus UTC at the UTC moment given in ticks.
    virtual TimeSpan LocalOffsetAt(int64_t utcTicks) const = 0;

    // The installed clock; the system clock unless a ScopedWallClock put another in place.
    static const WallClock& Current();
    // The system's clock and time zone, whatever is installed.
    static const WallClock& System();
};

// Reads the system clock and the system's time zone (TZ is honoured, also when changed at run time).
class SystemWallClock final : public WallClock {
public:
    int64_t UtcNowTicks() const override;
    TimeSpan LocalOffsetAt(int64_t utcTicks) const override;
};

// A clock that stands still until told otherwise, in a zone with one fixed offset.
class FixedWallClock final : public WallClock {
public:
    // The moment's ticks are taken as UTC whatever its kind.
    explicit FixedWallClock(DateTime utcNow = DateTime::UnixEpoch, TimeSpan localOffset = TimeSpan());

    void SetUtcNow(DateTime utcNow) { now.store(utcNow.Ticks()); }
    void Advance(TimeSpan span) { now.fetch_add(span.Ticks()); }
    void SetLocalOffset(TimeSpan localOffset) { offset.store(localOffset.Ticks()); }

    int64_t UtcNowTicks() const override { return now.load(); }
    TimeSpan LocalOffsetAt(int64_t) const override { return TimeSpan(offset.load()); }

private:
    std::atomic<int64_t> now;
    std::atomic<int64_t> offset;
};

// Installs a clock for its lifetime and puts the previous one back afterwards. The clock must
// outlive the guard. Guards nest.
class ScopedWallClock {
public:
    explicit ScopedWallClock(const WallClock& clock);
    ~ScopedWallClock();
    ScopedWallClock(const ScopedWallClock&) = delete;
    ScopedWallClock& operator=(const ScopedWallClock&) = delete;

private:
    const WallClock* previous;
};

} // namespace engine
