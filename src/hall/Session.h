#pragma once
// Session tokens: "1.<server time in ms>.<nonce>.<HMAC-SHA256 of the rest>", signed with the
// store's secret. A token shows when the server saw the game start; it proves nothing else.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zendrak::hall {

struct SessionToken {
    std::int64_t issuedMs = 0; // milliseconds since 1970
    std::string nonce;         // 32 hex digits
};

std::string makeSessionToken(std::string_view secret, std::int64_t nowMs);
// The token when it is well formed and signed with this secret; why says what is wrong.
std::optional<SessionToken> readSessionToken(std::string_view secret, std::string_view token,
                                             std::string& why);

} // namespace zendrak::hall
