#include "engine/core/WallClock.h"

#include <chrono>
#include <ctime>

namespace engine {

namespace {

std::atomic<const WallClock*>& Installed() {
    static std::atomic<const WallClock*> clock{&WallClock::System()};
    return clock;
}

int64_t FloorDiv(int64_t value, int64_t divisor) {
    int64_t q = value / divisor;
    return (value % divisor != 0 && value < 0) ? q - 1 : q;
}

} // namespace

const WallClock& WallClock::System() {
    static const SystemWallClock clock;
    return clock;
}

const WallClock& WallClock::Current() {
    return *Installed().load();
}

int64_t SystemWallClock::UtcNowTicks() const {
    using namespace std::chrono;
    // system_clock counts from 1970 (UTC, leap seconds not counted, just like the ticks).
    auto sinceEpoch =
        duration_cast<duration<int64_t, std::ratio<1, 10'000'000>>>(system_clock::now().time_since_epoch());
    return DateTime::UnixEpochTicks + sinceEpoch.count();
}

TimeSpan SystemWallClock::LocalOffsetAt(int64_t utcTicks) const {
    std::time_t seconds =
        static_cast<std::time_t>(FloorDiv(utcTicks - DateTime::UnixEpochTicks, TimeSpan::TicksPerSecond));
    // localtime_r need not look at TZ again after the first call; tzset makes a changed TZ count.
    tzset();
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) {
        return TimeSpan();
    }
    return TimeSpan(static_cast<int64_t>(local.tm_gmtoff) * TimeSpan::TicksPerSecond);
}

FixedWallClock::FixedWallClock(DateTime utcNow, TimeSpan localOffset)
    : now(utcNow.Ticks()), offset(localOffset.Ticks()) {}

ScopedWallClock::ScopedWallClock(const WallClock& clock) : previous(Installed().exchange(&clock)) {}

ScopedWallClock::~ScopedWallClock() {
    Installed().store(previous);
}

} // namespace engine
