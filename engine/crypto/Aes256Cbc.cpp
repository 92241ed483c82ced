/*
 * Encrypts and decrypts byte buffers with AES-256 in CBC mode through OpenSSL's EVP interface.
 * Both public calls go to Run, which checks the sizes and then takes a fresh context through init,
 * update and final. Failures come back as an Error. The vector is not part of the output, so the
 * caller has to keep it for decryption.
 */
#include "engine/crypto/Aes256Cbc.h"

#include <climits>
#include <fmt/format.h>
#include <memory>
#include <openssl/err.h>
#include <openssl/evp.h>

namespace engine {

namespace {

struct ContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using Context = std::unique_ptr<EVP_CIPHER_CTX, ContextDeleter>;

// OpenSSL keeps its reasons on a per-thread queue; take them so that they neither pile up nor end
// up attached to some later, unrelated failure.
std::string DrainOpenSslErrors() {
    std::string reasons;
    // ERR_get_error removes the oldest entry and returns 0 once the queue is empty.
    while (unsigned long code = ERR_get_error()) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        if (!reasons.empty()) {
            reasons += "; ";
        }
        reasons += buffer;
    }
    return reasons;
}

Result<std::vector<uint8_t>> Run(bool encrypt, std::span<const uint8_t> input, std::span<const uint8_t> key,
                                 std::span<const uint8_t> iv) {
    const char* what = encrypt ? "AES-256-CBC encryption" : "AES-256-CBC decryption";
    if (key.size() != Aes256Cbc::KeySize) {
        return Error(fmt::format("{}: the key has {} bytes, not {}", what, key.size(), Aes256Cbc::KeySize));
    }
    if (iv.size() != Aes256Cbc::IvSize) {
        return Error(fmt::format("{}: the vector has {} bytes, not {}", what, iv.size(), Aes256Cbc::IvSize));
    }
    // Encryption accepts empty input, since padding alone fills a block; cipher text therefore has
    // at least 16 bytes.
    if (!encrypt && (input.empty() || input.size() % Aes256Cbc::BlockSize != 0)) {
        return Error(fmt::format("{}: {} bytes is not a whole number of 16-byte blocks", what, input.size()));
    }
    // EVP takes lengths as int, and the output can be one block longer than the input, so room for
    // that block is kept below INT_MAX.
    if (input.size() > static_cast<size_t>(INT_MAX) - Aes256Cbc::BlockSize) {
        return Error(fmt::format("{}: {} bytes is too long", what, input.size()));
    }

    Context context(EVP_CIPHER_CTX_new());
    if (!context) {
        return Error(fmt::format("{}: no cipher context ({})", what, DrainOpenSslErrors()));
    }
    // PKCS7 padding is the default of EVP.
    if (EVP_CipherInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data(),
                          encrypt ? 1 : 0) != 1) {
        return Error(fmt::format("{}: the cipher does not start ({})", what, DrainOpenSslErrors()));
    }
    // Padding adds 1 to 16 bytes: 20 bytes of plain text become 32, and so do 16.
    std::vector<uint8_t> output(input.size() + Aes256Cbc::BlockSize);
    int written = 0;
    if (EVP_CipherUpdate(context.get(), output.data(), &written, input.data(),
                         static_cast<int>(input.size())) != 1) {
        return Error(fmt::format("{}: {}", what, DrainOpenSslErrors()));
    }
    int last = 0;
    // Update writes whole blocks only: for 20 plain bytes it gives 16, and this call puts the
    // padded last 16 behind them.
    if (EVP_CipherFinal_ex(context.get(), output.data() + written, &last) != 1) {
        // Called only to empty the queue; the message below does not use the reasons.
        DrainOpenSslErrors();
        return Error(
            encrypt ? fmt::format("{}: the last block does not encipher", what)
                    : fmt::format("{}: the padding does not check out (wrong key or damaged data)", what));
    }
    output.resize(static_cast<size_t>(written + last));
    return output;
}

} // namespace

Result<std::vector<uint8_t>> Aes256Cbc::Encrypt(std::span<const uint8_t> plain, std::span<const uint8_t> key,
                                                std::span<const uint8_t> iv) {
    return Run(true, plain, key, iv);
}

// Takes the key and vector used to encrypt. The padding is removed, so the result is 1 to 16 bytes
// shorter than the input.
Result<std::vector<uint8_t>> Aes256Cbc::Decrypt(std::span<const uint8_t> cipher, std::span<const uint8_t> key,
                                                std::span<const uint8_t> iv) {
    return Run(false, cipher, key, iv);
}

} // namespace engine
