#pragma once

#include <cstdint>

namespace quillory {

// A counter of the save record that never holds its plain number: myValue is the number XOR salt.
// Both halves 0 read as 0, so a fresh record needs no set-up. Plain ints convert in and out
// implicitly, and every conversion in takes a fresh mask, so that `coins = coins + amount` leaves
// nothing recognisable in memory. Arithmetic wraps in 32 bits.
class SecuredInt {
public:
    int32_t myValue = 0;
    int32_t salt = 0;

    SecuredInt() = default;
    // Masked with 1000..3999 from the type's own generator.
    SecuredInt(int32_t value);

    operator int32_t() const { return myValue ^ salt; }

    // Re-masked with a mask from the shared engine::Random over the whole int range but its top.
    SecuredInt& operator++();
    SecuredInt operator++(int);
    SecuredInt& operator--();
    SecuredInt operator--(int);

    // value = value + amount, with a fresh constructor mask as any assignment of a number gets.
    SecuredInt& operator+=(int32_t amount);
    SecuredInt& operator-=(int32_t amount);

    // Seeds the generator of the constructor's masks, which otherwise starts from the clock.
    static void SeedMasks(uint32_t seed);

private:
    int32_t Value() const { return myValue ^ salt; }
    void SetValue(int32_t value);
    static int32_t GenerateRandomNumber();
};

} // namespace quillory
