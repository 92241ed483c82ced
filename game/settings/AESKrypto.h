#pragma once

#include "engine/core/Result.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// The save cipher: AES-256-CBC with PKCS7 padding under one key and one initialisation vector for
// the whole build, so the same text always enciphers to the same Base64 text (lookups of the
// stored record by its enciphered key rely on that). The key and vector are build settings in
// assets/config/cipher.json ({"key": Base64 of 32 bytes, "iv": Base64 of 16 bytes}), read once.
// A missing or malformed file makes every operation fail with an error naming the file.
// Cheap to make: one object per operation is the intended use.
class AESKrypto {
public:
    AESKrypto();

    // UTF-8 bytes of the text, enciphered, as Base64 (standard alphabet, padded).
    engine::Result<std::string> Encrypt(std::string_view unencrypted) const;
    // Base64-decodes and deciphers; fails for text that is not Base64 or does not decipher under
    // this build's key (damaged data, wrong padding).
    engine::Result<std::string> Decrypt(std::string_view encrypted) const;

    engine::Result<std::vector<uint8_t>> Encrypt(std::span<const uint8_t> unencrypted) const;
    engine::Result<std::vector<uint8_t>> Decrypt(std::span<const uint8_t> encrypted) const;

    // Reads the cipher settings again (after the assets folder changed, or in tests).
    static engine::Result<void> ReloadConfig();
    // The file the key and vector come from.
    static std::string ConfigPath();

    struct Config;

private:
    std::shared_ptr<const Config> config;
    std::string configError;
};

} // namespace quillory
