#pragma once

#include "engine/core/Result.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace engine {

// AES with a 256-bit key in CBC mode with PKCS7 padding: a plain text of n bytes enciphers to the
// next multiple of 16 above n (a whole block of padding when n already is one). Every failure (a
// key or vector of the wrong size, a cipher text that is not whole blocks, padding that does not
// check out because the key is wrong or the data damaged) comes back as an error.
class Aes256Cbc {
public:
    static constexpr size_t KeySize = 32;
    static constexpr size_t IvSize = 16;
    static constexpr size_t BlockSize = 16;

    static Result<std::vector<uint8_t>> Encrypt(std::span<const uint8_t> plain, std::span<const uint8_t> key,
                                                std::span<const uint8_t> iv);
    static Result<std::vector<uint8_t>> Decrypt(std::span<const uint8_t> cipher, std::span<const uint8_t> key,
                                                std::span<const uint8_t> iv);
};

} // namespace engine
