/*
 * Runs AES-256-CBC encryption and decryption through a fixture that holds one published key,
 * vector, plaintext and ciphertext. The first test compares the output with the known blocks, the
 * second tries lengths around the block boundaries, and the third checks that bad input comes back
 * as an error result. The tests read a result's value after asserting that it succeeded, or from
 * the fixture's known good input.
 */
#include "engine/crypto/Aes256Cbc.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace engine {
namespace {

// Reads two digits at a time, so "603d" becomes the bytes 0x60 and 0x3d. A leftover odd digit is
// dropped, and std::stoi throws if a pair does not start with a hex digit.
std::vector<uint8_t> FromHex(std::string_view hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

// The CBC-AES256 example of NIST SP 800-38A (F.2.5 and F.2.6).
struct NistVector : ::testing::Test {
    std::vector<uint8_t> key = FromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    std::vector<uint8_t> iv = FromHex("000102030405060708090a0b0c0d0e0f");
    std::vector<uint8_t> plain = FromHex("6bc1bee22e409f96e93d7e117393172a"
                                         "ae2d8a571e03ac9c9eb76fac45af8e51"
                                         "30c81c46a35ce411e5fbc1191a0a52ef"
                                         "f69f2445df4f9b17ad2b417be66c3710");
    std::vector<uint8_t> cipher = FromHex("f58c4c04d6e5f1ba779eabfb5f7bfbd6"
                                          "9cfc4e967edb808d679f777bc6702c7d"
                                          "39f23369a9d9bacfa530e26304231461"
                                          "b2eb05e2c39be9fcda6c19078c6a9d1b");
};

TEST_F(NistVector, EnciphersToTheStandardBlocksPlusAPaddingBlock) {
    Result<std::vector<uint8_t>> out = Aes256Cbc::Encrypt(plain, key, iv);
    ASSERT_TRUE(out.ok()) << out.error();
    // The 64 plaintext bytes already fill four blocks, so padding adds a whole fifth one: 80
    // bytes.
    ASSERT_EQ(out.value().size(), plain.size() + Aes256Cbc::BlockSize);
    EXPECT_EQ(std::vector<uint8_t>(out.value().begin(), out.value().begin() + 64), cipher);

    Result<std::vector<uint8_t>> back = Aes256Cbc::Decrypt(out.value(), key, iv);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back.value(), plain);
}

TEST_F(NistVector, PadsEveryLengthToTheNextWholeBlock) {
    // These lengths sit on both sides of the block edges: 15 bytes give 16, 16 give 32, and 63
    // give 64. None may exceed the 64 bytes of the plaintext they are cut from.
    for (size_t length : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 63u}) {
        std::vector<uint8_t> text(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(length));
        Result<std::vector<uint8_t>> out = Aes256Cbc::Encrypt(text, key, iv);
        ASSERT_TRUE(out.ok()) << out.error();
        EXPECT_EQ(out.value().size(), (length / 16 + 1) * 16) << length << " bytes";
        Result<std::vector<uint8_t>> back = Aes256Cbc::Decrypt(out.value(), key, iv);
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(back.value(), text);
    }
}

TEST_F(NistVector, ReportsEveryFailureAsAnError) {
    std::vector<uint8_t> good = Aes256Cbc::Encrypt(plain, key, iv).value();

    std::vector<uint8_t> otherKey = key;
    // A single changed key bit garbles the whole decrypted last block. The inputs are fixed, so
    // the padding check meets the same garbled bytes on each run.
    otherKey[0] ^= 0x01;
    // Flipping the last byte of the next-to-last block flips the last padding byte: 16 becomes 17.
    std::vector<uint8_t> damaged = good;
    // Of 80 bytes this is index 63, the end of the fourth block, which CBC XORs into the decrypted
    // fifth.
    damaged[damaged.size() - 17] ^= 0x01;

    struct Case {
        const char* what;
        Result<std::vector<uint8_t>> result;
        const char* message;
    };
    Case cases[] = {
        {"wrong key", Aes256Cbc::Decrypt(good, otherKey, iv), "padding"},
        {"damaged padding", Aes256Cbc::Decrypt(damaged, key, iv), "padding"},
        {"partial block", Aes256Cbc::Decrypt(std::span(good).first(good.size() - 1), key, iv),
         "16-byte blocks"},
        {"no blocks", Aes256Cbc::Decrypt({}, key, iv), "16-byte blocks"},
        {"short key", Aes256Cbc::Encrypt(plain, std::span(key).first(16), iv), "key"},
        {"long vector", Aes256Cbc::Decrypt(good, key, std::vector<uint8_t>(17)), "vector"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.result.ok()) << c.what;
        EXPECT_NE(c.result.error().find(c.message), std::string::npos) << c.what << ": " << c.result.error();
    }
}

} // namespace
} // namespace engine
