/*
 * Keeps settings in the store with both key and value enciphered, and converts numbers and bools
 * to and from text around that. A read enciphers the plain key, looks the result up and deciphers
 * what it finds; the typed getters then parse the text. The typed setters format their value and
 * go through SetStringValue. Lookups depend on the same key text enciphering to the same stored
 * key each time.
 */
#include "game/settings/EncipheredSettings.h"

#include "engine/core/IgnoringCase.h"
#include "game/settings/AESKrypto.h"

#include <algorithm>
#include <charconv>

namespace quillory {

namespace {

// Returns a view into the argument, not a copy, so the argument must outlive it. For "  42 " the
// first index is 2 and the last 3, giving two characters from index 2.
std::string_view Trim(std::string_view text) {
    constexpr std::string_view space = " \t\r\n\v\f";
    size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// Parses the whole text (surrounding blanks and a leading '+' allowed) or gives nothing.
template <typename T> bool ParseNumber(std::string_view text, T& out) {
    text = Trim(text);
    // std::from_chars takes no leading '+', so it is dropped here. "+-5" keeps its sign and fails
    // instead of reading as -5.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-') {
        text.remove_prefix(1);
    }
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // The end check refuses trailing text: "7.5" read as an int stops at the dot and fails. A
    // number out of range fails through ec.
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

} // namespace

engine::Result<std::string> EncipheredSettings::StoredKey(std::string_view stringKey) {
    return AESKrypto().Encrypt(stringKey);
}

engine::Result<std::string> EncipheredSettings::GetStringValue(std::string_view stringKey,
                                                               bool hasDefaultValue,
                                                               std::string_view defaultValue) const {
    engine::Result<std::string> key = StoredKey(stringKey);
    if (!key) {
        return key;
    }
    if (hasDefaultValue) {
        std::string stored = store.GetString(key.value(), defaultValue);
        if (stored == defaultValue) {
            return stored;
        }
        return AESKrypto().Decrypt(stored);
    }
    // Asked first, so that an absent entry is not handed to Decrypt.
    if (!store.HasKey(key.value())) {
        return std::string();
    }
    return AESKrypto().Decrypt(store.GetString(key.value()));
}

engine::Result<void> EncipheredSettings::SetStringValue(std::string_view stringKey, std::string_view value) {
    engine::Result<std::string> key = StoredKey(stringKey);
    if (!key) {
        return engine::Error(key.error());
    }
    // Key and value are both enciphered before the store is touched, so a failure leaves the
    // earlier entry in place.
    engine::Result<std::string> enciphered = AESKrypto().Encrypt(value);
    if (!enciphered) {
        return engine::Error(enciphered.error());
    }
    store.SetString(key.value(), enciphered.value());
    return engine::Ok();
}

int EncipheredSettings::GetIntValue(std::string_view stringKey, bool hasDefaultValue,
                                    std::string_view defaultValue) const {
    engine::Result<std::string> text = GetStringValue(stringKey, hasDefaultValue, defaultValue);
    int value = 0;
    // The default is parsed too, so an absent entry with default "7" gives 7. A caller cannot tell
    // a stored 0 from a failure.
    return text && ParseNumber(text.value(), value) ? value : 0;
}

bool EncipheredSettings::GetBoolValue(std::string_view stringKey, bool hasDefaultValue,
                                      std::string_view defaultValue) const {
    engine::Result<std::string> text = GetStringValue(stringKey, hasDefaultValue, defaultValue);
    // Anything other than "true" reads as false, "1" included.
    return text && engine::EqualsIgnoringCase(Trim(text.value()), "true");
}

float EncipheredSettings::GetFloatValue(std::string_view stringKey, bool hasDefaultValue,
                                        std::string_view defaultValue) const {
    engine::Result<std::string> text = GetStringValue(stringKey, hasDefaultValue, defaultValue);
    float value = 0.0f;
    return text && ParseNumber(text.value(), value) ? value : 0.0f;
}

engine::Result<void> EncipheredSettings::SetIntValue(std::string_view stringKey, int value) {
    return SetStringValue(stringKey, std::to_string(value));
}

engine::Result<void> EncipheredSettings::SetBoolValue(std::string_view stringKey, bool value) {
    return SetStringValue(stringKey, value ? "True" : "False");
}

engine::Result<void> EncipheredSettings::SetFloatValue(std::string_view stringKey, float value) {
    char buffer[32];
    // Writes the shortest text that reads back as the same float, such as "0.1" for 0.1f, which
    // fits the 32 bytes. No terminator is added, so the length comes from end.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return SetStringValue(stringKey, std::string_view(buffer, static_cast<size_t>(end - buffer)));
}

} // namespace quillory
