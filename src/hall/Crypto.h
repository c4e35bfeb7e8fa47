#pragma once
// SHA-256, HMAC-SHA256 and random bytes through OpenSSL, and the run's id.

#include <string>
#include <string_view>

namespace zendrak::hall {

std::string sha256Hex(std::string_view bytes);
std::string hmacSha256Hex(std::string_view key, std::string_view message);
std::string randomHex(std::size_t bytes);
// Compares two strings in a time that does not depend on where they differ.
bool sameSecret(std::string_view a, std::string_view b);

// A run's id: the SHA-256 of the replay's tokens, each followed by one line feed, the first
// line included and comments and spacing left out. Two files that differ only in those are one
// replay. The text must have parsed.
std::string replayId(std::string_view text);

} // namespace zendrak::hall
