/*
 * Enciphers and deciphers bytes or text with a key and vector that all objects share. The first
 * object constructed loads the JSON settings into a cache guarded by a mutex, and later ones take
 * the cached result, whether it is a configuration or an error text. The text overloads wrap the
 * byte overloads, adding Base64 after enciphering and removing it before deciphering.
 */
#include "game/settings/AESKrypto.h"

#include "engine/core/Files.h"
#include "engine/core/Paths.h"
#include "engine/crypto/Aes256Cbc.h"
#include "engine/crypto/Base64.h"

#include <fmt/format.h>
#include <mutex>
#include <nlohmann/json.hpp>

namespace quillory {

struct AESKrypto::Config {
    std::vector<uint8_t> key;
    std::vector<uint8_t> vector;
};

namespace {

// Either config is set and error is empty, or config is null and error says why.
struct LoadedConfig {
    std::shared_ptr<const AESKrypto::Config> config;
    std::string error;
};

// Checks presence, then Base64, then exact length, so the cipher calls get arrays of the expected
// size. An "iv" that decodes to 12 bytes fails with "holds 12 bytes, not 16".
engine::Result<std::vector<uint8_t>> ReadBytes(const nlohmann::json& document, const char* name, size_t size,
                                               const std::string& file) {
    auto it = document.find(name);
    if (it == document.end() || !it->is_string()) {
        return engine::Error(fmt::format("cipher settings {}: \"{}\" is missing or not a text", file, name));
    }
    engine::Result<std::vector<uint8_t>> bytes = engine::Base64::Decode(it->get<std::string>());
    if (!bytes) {
        return engine::Error(fmt::format("cipher settings {}: \"{}\" is {}", file, name, bytes.error()));
    }
    if (bytes.value().size() != size) {
        return engine::Error(fmt::format("cipher settings {}: \"{}\" holds {} bytes, not {}", file, name,
                                         bytes.value().size(), size));
    }
    return bytes;
}

LoadedConfig LoadConfig() {
    std::filesystem::path path = AESKrypto::ConfigPath();
    std::string file = path.string();
    engine::Result<std::string> text = engine::ReadFile(path);
    if (!text) {
        return {nullptr, fmt::format("cipher settings {} cannot be read ({})", file, text.error())};
    }
    engine::Result<nlohmann::json> parsed = engine::ParseJson(text.value(), file);
    if (!parsed || !parsed.value().is_object()) {
        return {nullptr, fmt::format("cipher settings {} is not a JSON object{}", file,
                                     parsed ? "" : " (" + parsed.error() + ")")};
    }
    const nlohmann::json& document = parsed.value();
    auto key = ReadBytes(document, "key", engine::Aes256Cbc::KeySize, file);
    if (!key) {
        return {nullptr, key.error()};
    }
    auto vector = ReadBytes(document, "iv", engine::Aes256Cbc::IvSize, file);
    if (!vector) {
        return {nullptr, vector.error()};
    }
    // Filled while still mutable, then handed out as a pointer to const, so sharing objects cannot
    // change it.
    auto config = std::make_shared<AESKrypto::Config>();
    config->key = std::move(key).value();
    config->vector = std::move(vector).value();
    return {std::move(config), {}};
}

struct ConfigCache {
    std::mutex lock;
    bool loaded = false;
    LoadedConfig current;
};

ConfigCache& Cache() {
    // A local static is built on first use, whatever the order in which other statics are
    // initialised.
    static ConfigCache cache;
    return cache;
}

LoadedConfig SharedConfig() {
    ConfigCache& cache = Cache();
    // The lock is held during the load, so threads that arrive together wait for one read of the
    // file.
    std::lock_guard guard(cache.lock);
    if (!cache.loaded) {
        cache.current = LoadConfig();
        // Set after a failure too, so a missing file is not read again for each new object.
        cache.loaded = true;
    }
    return cache.current;
}

// The span only refers to the text, which must outlive it.
std::span<const uint8_t> AsBytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

} // namespace

std::string AESKrypto::ConfigPath() {
    return (engine::Paths::AssetsDir() / "config" / "cipher.json").string();
}

AESKrypto::AESKrypto() {
    LoadedConfig loaded = SharedConfig();
    config = std::move(loaded.config);
    configError = std::move(loaded.error);
}

// Replaces the cached result for objects made afterwards. Existing objects keep the configuration
// or error they copied at construction, and their shared pointer keeps the old key alive.
engine::Result<void> AESKrypto::ReloadConfig() {
    ConfigCache& cache = Cache();
    std::lock_guard guard(cache.lock);
    cache.current = LoadConfig();
    cache.loaded = true;
    if (!cache.current.config) {
        return engine::Error(cache.current.error);
    }
    return engine::Ok();
}

engine::Result<std::vector<uint8_t>> AESKrypto::Encrypt(std::span<const uint8_t> unencrypted) const {
    if (!config) {
        return engine::Error(configError);
    }
    return engine::Aes256Cbc::Encrypt(unencrypted, config->key, config->vector);
}

engine::Result<std::vector<uint8_t>> AESKrypto::Decrypt(std::span<const uint8_t> encrypted) const {
    if (!config) {
        return engine::Error(configError);
    }
    return engine::Aes256Cbc::Decrypt(encrypted, config->key, config->vector);
}

engine::Result<std::string> AESKrypto::Encrypt(std::string_view unencrypted) const {
    engine::Result<std::vector<uint8_t>> cipher = Encrypt(AsBytes(unencrypted));
    if (!cipher) {
        return engine::Error(cipher.error());
    }
    return engine::Base64::Encode(cipher.value());
}

engine::Result<std::string> AESKrypto::Decrypt(std::string_view encrypted) const {
    // Decoding comes first, so text that is not Base64 reports that error even when the cipher
    // settings failed to load.
    engine::Result<std::vector<uint8_t>> cipher = engine::Base64::Decode(encrypted);
    if (!cipher) {
        return engine::Error(cipher.error());
    }
    engine::Result<std::vector<uint8_t>> plain = Decrypt(std::span<const uint8_t>(cipher.value()));
    if (!plain) {
        return engine::Error(plain.error());
    }
    // The bytes are handed back as they are; the record's reader decides what it makes of them.
    return std::string(plain.value().begin(), plain.value().end());
}

} // namespace quillory
