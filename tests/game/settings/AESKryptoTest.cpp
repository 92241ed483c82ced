/*
 * Checks the cipher that turns save texts into Base64 and back: repeatable results, padding,
 * damaged input and the settings file. The settings are shared by all AESKrypto objects, which is
 * why the tests can create a new object for each call. The first tests use the build's own
 * settings. The CipherConfig tests swap in other files through ReloadConfig and must restore the
 * real ones afterwards.
 */
#include "game/settings/AESKrypto.h"

#include "engine/core/Paths.h"
#include "engine/crypto/Base64.h"
#include "tests/support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace quillory {
namespace {

TEST(AESKrypto, SameTextGivesTheSameBase64AndDeciphersBack) {
    const std::string texts[] = {"savedata", "", "<SaveData />", "caf\xC3\xA9 \xE2\x82\xAC"};
    for (const std::string& text : texts) {
        engine::Result<std::string> first = AESKrypto().Encrypt(text);
        // A second object must give the identical text, because records are looked up by their
        // enciphered key.
        engine::Result<std::string> second = AESKrypto().Encrypt(text);
        ASSERT_TRUE(first.ok()) << first.error();
        EXPECT_EQ(first.value(), second.value());
        engine::Result<std::string> back = AESKrypto().Decrypt(first.value());
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(back.value(), text);
    }
    EXPECT_NE(AESKrypto().Encrypt("savedata").value(), AESKrypto().Encrypt("savedatb").value());
}

TEST(AESKrypto, UsesTheBuildsCipherSettings) {
    // Every stored record is found under this key: a change to the cipher settings or their
    // reading orphans the players' saves.
    EXPECT_EQ(AESKrypto().Encrypt("savedata").value(), "tYCtToaSL/vdGPfjlT+C+g==");
}

TEST(AESKrypto, AWholeNumberOfBlocksGainsAPaddingBlock) {
    struct Case {
        std::string text;
        size_t cipherBytes;
    };
    // Padding adds between 1 and 16 bytes: 15 bytes grow to 16, but 16 grow to 32 and 32 to 48.
    // Empty text still fills one block.
    const Case cases[] = {
        {"", 16},
        {"fifteen bytes..", 16},
        {"sixteen bytes...", 32},
        {"\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC", 32}, // 8 characters, 16 bytes
        {std::string(32, 'x'), 48},
    };
    for (const Case& c : cases) {
        engine::Result<std::string> enciphered = AESKrypto().Encrypt(c.text);
        ASSERT_TRUE(enciphered.ok()) << enciphered.error();
        EXPECT_EQ(engine::Base64::Decode(enciphered.value()).value().size(), c.cipherBytes) << c.text;
    }
}

TEST(AESKrypto, DamagedTextFailsToDecipher) {
    std::string good = AESKrypto().Encrypt("a record of some length").value();
    std::vector<uint8_t> bytes = engine::Base64::Decode(good).value();
    // The text is 23 bytes and fills 32 cipher bytes, so this is byte 15, the end of the first
    // block. With chained blocks, a bit changed there changes the same bit at the end of the next
    // block's plain text.
    bytes[bytes.size() - 17] ^= 0x01; // flips the last padding byte
    // Each case gets one step further before it fails: characters outside Base64, a length that is
    // not a multiple of four, valid Base64 holding only 3 bytes, then whole blocks with wrong
    // padding.
    const std::pair<std::string, const char*> cases[] = {
        {"%%%%", "not Base64"},
        {good.substr(0, good.size() - 1), "not Base64"},
        {"AAAA", "16-byte blocks"},
        {engine::Base64::Encode(bytes), "padding"},
    };
    for (const auto& [text, message] : cases) {
        engine::Result<std::string> back = AESKrypto().Decrypt(text);
        ASSERT_FALSE(back.ok()) << text;
        EXPECT_NE(back.error().find(message), std::string::npos) << back.error();
    }
}

TEST(AESKrypto, ByteFormsSkipTheTextSteps) {
    // Zeros at both ends and a 255, which is not valid UTF-8, show that the bytes are not treated
    // as text. Five bytes fill one block.
    const std::vector<uint8_t> plain = {0, 1, 2, 255, 0};
    engine::Result<std::vector<uint8_t>> enciphered = AESKrypto().Encrypt(std::span<const uint8_t>(plain));
    ASSERT_TRUE(enciphered.ok()) << enciphered.error();
    EXPECT_EQ(enciphered.value().size(), 16u);
    EXPECT_EQ(AESKrypto().Decrypt(std::span<const uint8_t>(enciphered.value())).value(), plain);
}

// Points the assets folder at a temporary one for the test and puts the real settings back after.
class CipherConfig : public ::testing::Test {
protected:
    void SetUp() override {
        previous = engine::Paths::AssetsDir();
        // The folder must exist before Write runs, as an ofstream does not create directories.
        std::filesystem::create_directories(assets.Path() / "config");
        engine::Paths::SetAssetsDir(assets.Path());
    }
    void TearDown() override {
        // The path goes back before the reload. In the other order the reload would read the
        // temporary file, and later tests would run with its settings.
        engine::Paths::SetAssetsDir(previous);
        ASSERT_TRUE(AESKrypto::ReloadConfig().ok());
    }
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // reload reads it.
    void Write(const std::string& json) { std::ofstream(assets.Path() / "config" / "cipher.json") << json; }

    testing_support::TempDir assets;
    std::filesystem::path previous;
};

TEST_F(CipherConfig, AMissingOrMalformedFileMakesEveryOperationFail) {
    // Both fragments are valid, with a key of 32 bytes and an iv of 16, so each case below that
    // uses one of them has a single defect.
    const std::string key = "\"key\": \"" + engine::Base64::Encode(std::string(32, 'k')) + "\"";
    const std::string iv = "\"iv\": \"" + engine::Base64::Encode(std::string(16, 'v')) + "\"";
    struct Case {
        // No value means that the file does not exist at all, unlike a file with bad content.
        std::optional<std::string> json;
        const char* message;
    };
    const Case cases[] = {
        {std::nullopt, "cannot be read"},
        {"{ not json", "not a JSON object"},
        {"[1, 2]", "not a JSON object"},
        {"{" + iv + "}", "\"key\" is missing"},
        {"{" + key + "}", "\"iv\" is missing"},
        {"{\"key\": 5, " + iv + "}", "\"key\" is missing or not a text"},
        {"{\"key\": \"not base64!\", " + iv + "}", "not Base64"},
        {"{\"key\": \"" + engine::Base64::Encode(std::string(16, 'k')) + "\", " + iv + "}",
         "16 bytes, not 32"},
        {"{" + key + ", \"iv\": \"" + engine::Base64::Encode(std::string(32, 'v')) + "\"}",
         "32 bytes, not 16"},
    };
    for (const Case& c : cases) {
        // Clears the previous case's file, so that the case without a file really has none.
        // Removing a file that does not exist is no error here.
        std::filesystem::remove(assets.Path() / "config" / "cipher.json");
        if (c.json) {
            Write(*c.json);
        }
        engine::Result<void> reloaded = AESKrypto::ReloadConfig();
        ASSERT_FALSE(reloaded.ok()) << c.json.value_or("(no file)");
        EXPECT_NE(reloaded.error().find(c.message), std::string::npos) << reloaded.error();
        EXPECT_NE(reloaded.error().find("cipher.json"), std::string::npos) << reloaded.error();

        engine::Result<std::string> enciphered = AESKrypto().Encrypt("savedata");
        ASSERT_FALSE(enciphered.ok());
        // A failed reload also drops the settings that worked before, and operations repeat its
        // message instead of carrying on with the old key.
        EXPECT_EQ(enciphered.error(), reloaded.error());
        // This text deciphers under the build's settings, so a success here would mean that they
        // were still in use.
        EXPECT_FALSE(AESKrypto().Decrypt("tYCtToaSL/vdGPfjlT+C+g==").ok());
    }

    // Another valid pair of settings is simply another cipher.
    Write("{" + key + ", " + iv + "}");
    ASSERT_TRUE(AESKrypto::ReloadConfig().ok());
    engine::Result<std::string> other = AESKrypto().Encrypt("savedata");
    ASSERT_TRUE(other.ok()) << other.error();
    EXPECT_NE(other.value(), "tYCtToaSL/vdGPfjlT+C+g==");
}

} // namespace
} // namespace quillory
