/*
 * Masks and steps integers that are kept XOR-hidden. A number comes in through the constructor or
 * SetValue, each of which draws a mask and stores number XOR mask beside the mask; Value() undoes
 * it with the same XOR. ++ and -- go through SetValue, += and -= through the constructor. The
 * constructor's masks come from one process-wide generator behind a mutex, which SeedMasks
 * restarts.
 */
#include "game/settings/SecuredInt.h"

#include "engine/core/Random.h"

#include <chrono>
#include <limits>
#include <mutex>
#include <random>

namespace quillory {

namespace {

// Two's-complement wrap-around without signed overflow.
int32_t Wrap(int64_t value) {
    // 2147483647 + 1 arrives as 2147483648, keeps its low 32 bits and comes out as -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

struct MaskSource {
    std::mutex syncObj;
    std::minstd_rand random{static_cast<std::minstd_rand::result_type>(
        std::chrono::system_clock::now().time_since_epoch().count())};
};

MaskSource& Masks() {
    static MaskSource source;
    return source;
}

} // namespace

SecuredInt::SecuredInt(int32_t value) {
    int32_t mask = GenerateRandomNumber();
    myValue = value ^ mask;
    salt = mask;
}

int32_t SecuredInt::GenerateRandomNumber() {
    MaskSource& source = Masks();
    std::lock_guard lock(source.syncObj);
    // The 0 to 2999 drawn is shifted by 1000, so this mask is never 0 and the stored half differs
    // from the number.
    return std::uniform_int_distribution<int32_t>(0, 2999)(source.random) + 1000;
}

void SecuredInt::SeedMasks(uint32_t seed) {
    MaskSource& source = Masks();
    std::lock_guard lock(source.syncObj);
    source.random.seed(static_cast<std::minstd_rand::result_type>(seed));
}

void SecuredInt::SetValue(int32_t value) {
    int32_t mask =
        engine::Random::Range(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    myValue = value ^ mask;
    salt = mask;
}

SecuredInt& SecuredInt::operator++() {
    SetValue(Wrap(static_cast<int64_t>(Value()) + 1));
    return *this;
}

SecuredInt SecuredInt::operator++(int) {
    SecuredInt before = *this;
    ++*this;
    return before;
}

SecuredInt& SecuredInt::operator--() {
    SetValue(Wrap(static_cast<int64_t>(Value()) - 1));
    return *this;
}

SecuredInt SecuredInt::operator--(int) {
    SecuredInt before = *this;
    --*this;
    return before;
}

SecuredInt& SecuredInt::operator+=(int32_t amount) {
    return *this = SecuredInt(Wrap(static_cast<int64_t>(Value()) + amount));
}

SecuredInt& SecuredInt::operator-=(int32_t amount) {
    return *this = SecuredInt(Wrap(static_cast<int64_t>(Value()) - amount));
}

} // namespace quillory
