/*
 * Evaluates keyed curves and builds the common shapes. Evaluate first folds or holds a time
 * outside the keys, then finds the two keys around it by bisection and blends them with Hermite.
 * That search expects keys in time order, which AddKey maintains but direct writes to keys do not.
 */
#include "engine/animation/AnimationCurve.h"

#include <cmath>

namespace engine {

namespace {

// Rounding down also folds negative times: for t = -0.5 and a length of 2, floor gives -1 and the
// result is 1.5. The clamp on return absorbs rounding errors.
double Repeat(double t, double length) {
    if (length <= 0.0) {
        return 0.0;
    }
    double r = t - std::floor(t / length) * length;
    return r < 0.0 ? 0.0 : (r > length ? length : r);
}

// With a length of 2, t = 3 gives 2 - |3 - 2| = 1.
double PingPong(double t, double length) {
    return length - std::fabs(Repeat(t, length * 2.0) - length);
}

float Hermite(const Keyframe& a, const Keyframe& b, float time) {
    float span = b.time - a.time;
    if (!(span > 0.0f)) {
        return b.value;
    }
    // Slopes are per second while s runs from 0 to 1, so they are scaled by the segment's
    // duration: a slope of 2 over 0.5 s becomes 1.
    float m0 = a.outTangent * span;
    float m1 = b.inTangent * span;
    // One infinite tangent on either side is enough to make a step. This must come before the
    // formula, which would yield infinity or NaN.
    if (!std::isfinite(m0) || !std::isfinite(m1)) {
        return a.value;
    }
    float s = (time - a.time) / span;
    float s2 = s * s;
    float s3 = s2 * s;
    return (2.0f * s3 - 3.0f * s2 + 1.0f) * a.value + (s3 - 2.0f * s2 + s) * m0 +
           (-2.0f * s3 + 3.0f * s2) * b.value + (s3 - s2) * m1;
}

} // namespace

void Keyframe::Describe(FieldList<Keyframe>& f) {
    f.Field("time", &Keyframe::time)
        .Field("value", &Keyframe::value)
        .Field("inTangent", &Keyframe::inTangent)
        .Field("outTangent", &Keyframe::outTangent);
}

void AnimationCurve::Describe(FieldList<AnimationCurve>& f) {
    NameWrapModes(f);
    f.Field("keys", &AnimationCurve::keys)
        .Field("preWrapMode", &AnimationCurve::preWrapMode)
        .Field("postWrapMode", &AnimationCurve::postWrapMode);
}

float AnimationCurve::Evaluate(float time) const {
    const size_t n = keys.size();
    if (n == 0) {
        return 0.0f;
    }
    // NaN would fail every comparison below and reach the blend, so it gets the first value.
    if (n == 1 || std::isnan(time)) {
        return keys.front().value;
    }
    const double first = keys.front().time;
    const double last = keys.back().time;
    const double span = last - first;
    if (time < first || time > last) {
        const bool before = time < first;
        const WrapMode mode = before ? preWrapMode : postWrapMode;
        // An infinite time cannot be folded, so it holds the end value even in Loop.
        if (!(span > 0.0) || !std::isfinite(time) || (mode != WrapMode::Loop && mode != WrapMode::PingPong)) {
            return before ? keys.front().value : keys.back().value;
        }
        // Folding is relative to the first key: with keys from 1 to 3 in Loop, time 4 becomes 1 +
        // 1 = 2.
        time = static_cast<float>(
            first + (mode == WrapMode::Loop ? Repeat(time - first, span) : PingPong(time - first, span)));
    }
    // On the last key a step has reached it.
    if (time >= last) {
        return keys.back().value;
    }
    // The segment whose start is the last key at or before time; a plain bisection stays in range
    // even when authored keys are out of order.
    size_t lo = 0;
    size_t hi = n - 1;
    while (hi - lo > 1) {
        size_t mid = lo + (hi - lo) / 2;
        if (keys[mid].time <= time) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return Hermite(keys[lo], keys[hi], time);
}

// Adding 1.5 to keys at 0, 1 and 2 returns index 2.
int AnimationCurve::AddKey(Keyframe key) {
    size_t i = 0;
    while (i < keys.size() && keys[i].time < key.time) {
        ++i;
    }
    if (i < keys.size() && keys[i].time == key.time) {
        return -1;
    }
    keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(i), key);
    return static_cast<int>(i);
}

void AnimationCurve::RemoveKey(int index) {
    if (index >= 0 && static_cast<size_t>(index) < keys.size()) {
        keys.erase(keys.begin() + index);
    }
}

AnimationCurve AnimationCurve::Linear(float timeStart, float valueStart, float timeEnd, float valueEnd) {
    if (timeStart == timeEnd) {
        return AnimationCurve({Keyframe(timeStart, valueStart)});
    }
    // Giving both facing tangents the line's own slope makes the cubic a straight line: from (0,
    // 0) to (2, 4) the slope is 2 and time 1 gives 2.
    float slope = (valueEnd - valueStart) / (timeEnd - timeStart);
    return AnimationCurve(
        {Keyframe(timeStart, valueStart, 0.0f, slope), Keyframe(timeEnd, valueEnd, slope, 0.0f)});
}

AnimationCurve AnimationCurve::EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd) {
    if (timeStart == timeEnd) {
        return AnimationCurve({Keyframe(timeStart, valueStart)});
    }
    return AnimationCurve({Keyframe(timeStart, valueStart), Keyframe(timeEnd, valueEnd)});
}

AnimationCurve AnimationCurve::Constant(float timeStart, float timeEnd, float value) {
    return Linear(timeStart, value, timeEnd, value);
}

} // namespace engine
