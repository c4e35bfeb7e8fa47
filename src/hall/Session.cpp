/*
 * Makes and reads session tokens without storing them: the issue time and a random nonce travel in
 * the token itself, and an HMAC over both binds them to the secret, so reading needs the secret
 * used in making.
 */
#include "hall/Session.h"

#include <charconv>

#include "hall/Crypto.h"

namespace zendrak::hall {

namespace {

constexpr std::size_t kNonceDigits = 32;
constexpr std::size_t kMacDigits = 64;
// Above the longest token that can pass: 2 + 19 time digits + 1 + 32 + 1 + 64 = 119.
constexpr std::size_t kLongestToken = 128;

bool allHex(std::string_view text) {
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

} // namespace

std::string makeSessionToken(std::string_view secret, std::int64_t nowMs) {
    const std::string body = "1." + std::to_string(nowMs) + "." + randomHex(kNonceDigits / 2);
    return body + "." + hmacSha256Hex(secret, body);
}

std::optional<SessionToken> readSessionToken(std::string_view secret, std::string_view token,
                                             std::string& why) {
    // Set first, so that each early return for a malformed token carries it.
    why = "the session token is not one this server gave";
    if (token.size() > kLongestToken || token.substr(0, 2) != "1.") {
        return std::nullopt;
    }
    // The prefix check guarantees a dot; for "1.5" it is the prefix's own, body is "1" and the
    // search for timeEnd fails.
    const std::size_t lastDot = token.rfind('.');
    const std::string_view body = token.substr(0, lastDot);
    const std::string_view mac = token.substr(lastDot + 1);
    const std::size_t timeEnd = body.find('.', 2);
    if (timeEnd == std::string_view::npos || mac.size() != kMacDigits) {
        return std::nullopt;
    }
    SessionToken out;
    const std::string_view time = body.substr(2, timeEnd - 2);
    const auto [end, error] = std::from_chars(time.data(), time.data() + time.size(), out.issuedMs);
    out.nonce = std::string(body.substr(timeEnd + 1));
    // from_chars stops quietly at "12x", so end must reach the last character.
    if (error != std::errc() || end != time.data() + time.size() || out.issuedMs < 0 ||
        out.nonce.size() != kNonceDigits || !allHex(out.nonce) || !allHex(mac)) {
        return std::nullopt;
    }
    if (!sameSecret(hmacSha256Hex(secret, body), mac)) {
        why = "the session token's signature is wrong: forged, or signed by another server";
        return std::nullopt;
    }
    why.clear();
    return out;
}

} // namespace zendrak::hall
