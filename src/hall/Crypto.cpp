/*
 * Turns OpenSSL's hash, HMAC and random output into lowercase hex strings through one shared
 * encoder. A run's id uses the same hash, taken over a normalised copy of the replay text. A
 * failing HMAC or random call throws instead of returning a short or empty string.
 */
#include "hall/Crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <stdexcept>

namespace zendrak::hall {

namespace {

std::string hex(const unsigned char* bytes, std::size_t n) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(2 * n, '0');
    for (std::size_t i = 0; i < n; ++i) {
        // High four bits first, so byte 0x2f becomes "2f".
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    return out;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

std::string sha256Hex(std::string_view bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    return hex(digest, sizeof digest);
}

std::string hmacSha256Hex(std::string_view key, std::string_view message) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
             reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest,
             &length) == nullptr) {
        throw std::runtime_error("HMAC-SHA256 failed");
    }
    // HMAC sets length to the digest's real size, 32 here; the rest of the buffer is unset.
    return hex(digest, length);
}

std::string randomHex(std::size_t bytes) {
    std::string raw(bytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1) {
        throw std::runtime_error("no random bytes from OpenSSL");
    }
    return hex(reinterpret_cast<const unsigned char*>(raw.data()), bytes);
}

bool sameSecret(std::string_view a, std::string_view b) {
    // The sizes must match first, as CRYPTO_memcmp reads a.size() bytes from both.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string replayId(std::string_view text) {
    std::string tokens;
    tokens.reserve(text.size());
    const std::size_t firstEnd = text.find('\n');
    std::string_view first = text.substr(0, firstEnd);
    // A first line ending in CRLF must give the same id as one ending in LF.
    if (!first.empty() && first.back() == '\r') {
        first.remove_suffix(1);
    }
    tokens.append(first).push_back('\n');
    std::size_t i = firstEnd == std::string_view::npos ? text.size() : firstEnd + 1;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '#') {
            while (i < text.size() && text[i] != '\n') {
                ++i;
            }
        } else if (isSpace(c)) {
            ++i;
        } else {
            const std::size_t start = i;
            // A '#' ends a token even without a space: "v 1\r\na  b#c" is hashed as "v 1\na\nb\n".
            while (i < text.size() && !isSpace(text[i]) && text[i] != '#') {
                ++i;
            }
            tokens.append(text.substr(start, i - start)).push_back('\n');
        }
    }
    return sha256Hex(tokens);
}

} // namespace zendrak::hall
