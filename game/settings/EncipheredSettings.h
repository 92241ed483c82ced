#pragma once

#include "engine/core/Result.h"
#include "engine/storage/SettingsStore.h"

#include <string>
#include <string_view>

namespace quillory {

// Typed settings kept enciphered in the settings store: key and value are each enciphered with
// AESKrypto and stored as Base64 text. GameSettings forwards its operations of these names here.
// Setters do not flush; the store's Flush makes the writes durable.
class EncipheredSettings {
public:
    explicit EncipheredSettings(engine::SettingsStore& store) : store(store) {}

    // With a default: a stored text equal to defaultValue (ordinal) comes back unchanged without
    // being deciphered, which is how an absent entry reads as the default. Otherwise the stored text
    // is deciphered; failing that is an error. Without a default an absent entry reads as the
    // empty text.
    engine::Result<std::string> GetStringValue(std::string_view stringKey, bool hasDefaultValue = false,
                                               std::string_view defaultValue = {}) const;
    // Fails only when the cipher settings are unusable; nothing is written then.
    engine::Result<void> SetStringValue(std::string_view stringKey, std::string_view value);

    // As GetStringValue, then parsed; a text that does not parse, or does not decipher, gives 0,
    // false or 0.0. Bools read "True"/"False" in any case.
    int GetIntValue(std::string_view stringKey, bool hasDefaultValue = false,
                    std::string_view defaultValue = {}) const;
    bool GetBoolValue(std::string_view stringKey, bool hasDefaultValue = false,
                      std::string_view defaultValue = {}) const;
    float GetFloatValue(std::string_view stringKey, bool hasDefaultValue = false,
                        std::string_view defaultValue = {}) const;

    // The value's text form ("True"/"False" for bools, invariant numbers), stored as SetStringValue does.
    engine::Result<void> SetIntValue(std::string_view stringKey, int value);
    engine::Result<void> SetBoolValue(std::string_view stringKey, bool value);
    engine::Result<void> SetFloatValue(std::string_view stringKey, float value);

    // The key under which stringKey is stored: enciphered, as Base64.
    static engine::Result<std::string> StoredKey(std::string_view stringKey);

private:
    engine::SettingsStore& store;
};

} // namespace quillory
