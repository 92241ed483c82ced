/*
 * Builds spans from fractional units: the factories scale to milliseconds and share one rounding
 * step.
 */
#include "engine/core/TimeSpan.h"

#include <cmath>

namespace engine {

namespace {

TimeSpan FromMilliseconds(double ms) {
    // Halves round away from zero: 1.5 ms gives 2, and -1.5 gives -2, which is -20,000 ticks.
    double rounded = ms >= 0 ? std::floor(ms + 0.5) : std::ceil(ms - 0.5);
    return TimeSpan(static_cast<int64_t>(rounded) * TimeSpan::TicksPerMillisecond);
}

} // namespace

TimeSpan TimeSpan::FromSeconds(double seconds) {
    return FromMilliseconds(seconds * 1000.0);
}
TimeSpan TimeSpan::FromMinutes(double minutes) {
    return FromMilliseconds(minutes * 60'000.0);
}
TimeSpan TimeSpan::FromHours(double hours) {
    return FromMilliseconds(hours * 3'600'000.0);
}
TimeSpan TimeSpan::FromDays(double days) {
    return FromMilliseconds(days * 86'400'000.0);
}

} // namespace engine
