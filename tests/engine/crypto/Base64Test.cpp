/*
 * Checks Base64 in both directions with short known strings, then with all 256 byte values, and
 * finally with malformed text that must be refused. Decoding returns a result object, so a refusal
 * is tested through its error message.
 */
#include "engine/crypto/Base64.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace engine {
namespace {

std::string AsText(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
    // The lengths 0 to 6 cover each remainder modulo three: one byte left over ends in "==", two
    // end in "=", and none needs padding.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(Base64::Encode(std::string_view(plain)), encoded);
        Result<std::vector<uint8_t>> decoded = Base64::Decode(encoded);
        ASSERT_TRUE(decoded.ok()) << encoded << ": " << decoded.error();
        EXPECT_EQ(AsText(decoded.value()), plain);
    }
}

TEST(Base64, RoundTripsEveryByteValue) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 256; ++i) {
        // Counting down puts FF FE FD first, which encodes to "//79". The last byte, 0, is left
        // over after 85 groups of three, so the padding path runs too.
        bytes.push_back(static_cast<uint8_t>(255 - i));
    }
    std::string text = Base64::Encode(bytes);
    EXPECT_NE(text.find('+'), std::string::npos);
    EXPECT_NE(text.find('/'), std::string::npos);
    Result<std::vector<uint8_t>> decoded = Base64::Decode(text);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(decoded.value(), bytes);
}

TEST(Base64, RefusesInvalidCharactersAndBadPadding) {
    // "Zm 9" has four characters, so its length alone does not rule it out; the space must.
    const char* cases[] = {
        "Zg=",      // not a multiple of four
        "Zm9vY",    // not a multiple of four
        "Zg=a",     // padding before the end
        "Z===",     // three padding characters
        "====",     // nothing but padding
        "Zg==Zg==", // padding in the middle
        "Zm9v\n",   // whitespace
        "Zm 9",     // whitespace
        "Zm9v*A==", // not in the alphabet
        "Zm9v-_==", // the URL-safe alphabet is another one
    };
    for (const char* text : cases) {
        Result<std::vector<uint8_t>> decoded = Base64::Decode(text);
        EXPECT_FALSE(decoded.ok()) << "\"" << text << "\" decoded";
        // EXPECT_FALSE lets the loop go on, so the error is read only after a refusal.
        if (!decoded.ok()) {
            EXPECT_NE(decoded.error().find("not Base64"), std::string::npos) << decoded.error();
        }
    }
}

} // namespace
} // namespace engine
