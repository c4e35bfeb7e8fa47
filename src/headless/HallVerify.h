#pragma once
// A submitted replay played headless with the game's own rules (the headless kit), from an
// empty champions table: each game over in it is a run. The one place the hall of fame plays a
// game, here beside the kit so that the web page can play a game as the hall will before it
// sends it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zendrak::hall {

// One game over: what the game enters in its table, and when.
struct Run {
    std::string name;         // as typed, up to 10 characters (code page 437 bytes)
    std::int64_t score = 0;   // whole points, may be negative
    std::int64_t level = 0;   // the level played when the fourth gun was lost
    char speed = '?';         // the speed letter, A..I
    std::uint64_t keys = 0;   // reads from the replay's first key to this game over
    std::int64_t pacedNs = 0; // the game's paced time from the start to this game over
};

// Bounds on what one replay may cost the server. A read costs the game at most a tick of play
// or one wait, so the reads bound the time of play as well.
struct VerifyLimits {
    std::uint64_t maxReads = 500'000; // 100 times a 10-level game: 0.3 s of play at most
};

struct Verdict {
    std::vector<Run> runs;
    // Why the replay is refused, as --verify says it ("game.zr line 3: '0:x' is not a key");
    // empty when it is accepted.
    std::string refusal;
    bool tooCostly = false; // refused by VerifyLimits rather than by the rules
};

// Plays the replay's text. name: the file's name in the reasons.
Verdict verifyReplay(std::string_view text, std::string_view name, const VerifyLimits& limits);

} // namespace zendrak::hall
