/*
 * Keeps a single generator state for the whole process, first seeded from the steady clock when
 * something touches it. The integer, float and sphere draws all go through NextUInt, so a draw in
 * one place shifts the sequence for the others. InitState or SetState before the first draw makes
 * a run repeatable.
 */
#include "engine/core/Random.h"

#include <chrono>

namespace engine {

namespace {

Random::State MakeState(uint32_t seed) {
    // The same seeding recurrence as the Mersenne twister, so nearby seeds diverge at once.
    Random::State st{};
    st.s[0] = seed;
    st.s[1] = st.s[0] * 1812433253u + 1u;
    st.s[2] = st.s[1] * 1812433253u + 1u;
    st.s[3] = st.s[2] * 1812433253u + 1u;
    if ((st.s[0] | st.s[1] | st.s[2] | st.s[3]) == 0) {
        st.s[0] = 1;
    }
    return st;
}

Random::State& Shared() {
    static Random::State state =
        MakeState(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    return state;
}

} // namespace

void Random::InitState(int32_t seed) {
    Shared() = MakeState(static_cast<uint32_t>(seed));
}

uint32_t Random::NextUInt() {
    State& st = Shared();
    uint32_t t = st.s[0] ^ (st.s[0] << 11);
    st.s[0] = st.s[1];
    st.s[1] = st.s[2];
    st.s[2] = st.s[3];
    // The shift down leaves s[3] unchanged, so both reads of it here still see the previous
    // output.
    st.s[3] = st.s[3] ^ (st.s[3] >> 19) ^ t ^ (t >> 8);
    return st.s[3];
}

int32_t Random::Range(int32_t minInclusive, int32_t maxExclusive) {
    if (maxExclusive <= minInclusive) {
        return minInclusive;
    }
    // Widened first, because the distance between two int32_t values can overflow 32 bits.
    // Multiplying and keeping the high half scales the draw without a modulo: for 2..5 the span is
    // 3, and a draw of 0x80000000 gives offset 1, so 3.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    uint64_t offset = (static_cast<uint64_t>(NextUInt()) * span) >> 32;
    return static_cast<int32_t>(static_cast<int64_t>(minInclusive) + static_cast<int64_t>(offset));
}

float Random::Value() {
    // 24 significant bits mapped onto [0, 1] with both ends reachable.
    return static_cast<float>(NextUInt() >> 8) / static_cast<float>(0xFFFFFF);
}

float Random::Range(float minInclusive, float maxInclusive) {
    float t = Value();
    return minInclusive + (maxInclusive - minInclusive) * t;
}

Vector3 Random::InsideUnitSphere() {
    // Rejection from the cube keeps the draw uniform over the ball.
    Vector3 pick;
    do {
        pick = Vector3(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
    } while (pick.sqrMagnitude() > 1.0f);
    return pick;
}

Random::State Random::GetState() {
    return Shared();
}

void Random::SetState(const State& state) {
    Shared() = state;
}

} // namespace engine
