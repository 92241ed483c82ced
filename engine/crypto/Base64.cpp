/*
 * Converts between bytes and Base64 text on top of OpenSSL's EVP block functions. Encode sizes its
 * buffer up front and cuts it to what was written; Decode checks length, padding and alphabet
 * itself before OpenSSL sees the text, then drops the bytes that only padding produced.
 */
#include "engine/crypto/Base64.h"

#include <fmt/format.h>
#include <openssl/evp.h>

namespace engine {

namespace {

bool InAlphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

} // namespace

std::string Base64::Encode(std::span<const uint8_t> bytes) {
    if (bytes.empty()) {
        return {};
    }
    // Each started group of 3 bytes gives 4 characters: 4 bytes make (4 + 2) / 3 = 2 groups, so 8
    // characters.
    std::string text(4 * ((bytes.size() + 2) / 3), '\0');
    // EVP_EncodeBlock writes a terminating NUL after the text; leave room for it.
    text.resize(text.size() + 1);
    int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(),
                                  static_cast<int>(bytes.size()));
    // The returned count leaves out the NUL, so this cuts it off again.
    text.resize(static_cast<size_t>(written));
    return text;
}

std::string Base64::Encode(std::string_view bytes) {
    return Encode(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

Result<std::vector<uint8_t>> Base64::Decode(std::string_view text) {
    if (text.size() % 4 != 0) {
        return Error(fmt::format("not Base64: length {} is not a multiple of 4", text.size()));
    }
    size_t padding = 0;
    if (!text.empty() && text.back() == '=') {
        padding = (text.size() >= 2 && text[text.size() - 2] == '=') ? 2 : 1;
    }
    // The loop stops short of the final padding, so any '=' it meets is misplaced: "A=BC" fails at
    // position 1.
    for (size_t i = 0; i < text.size() - padding; ++i) {
        if (!InAlphabet(text[i])) {
            return Error(text[i] == '='
                             ? fmt::format("not Base64: padding '=' before the end, at position {}", i)
                             : fmt::format("not Base64: invalid character at position {}", i));
        }
    }
    if (text.empty()) {
        return std::vector<uint8_t>();
    }
    // The checks above leave EVP_DecodeBlock, which is lenient about whitespace and padding, only
    // well-formed input. It counts padded bytes too, so those are taken off again.
    std::vector<uint8_t> bytes(text.size() / 4 * 3);
    int written = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (written < 0 || static_cast<size_t>(written) != bytes.size()) {
        return Error("not Base64: the text does not decode");
    }
    // "TQ==" decodes to 3 bytes; its padding of 2 leaves the single byte 'M'.
    bytes.resize(bytes.size() - padding);
    return bytes;
}

} // namespace engine
