// What the player sees and when the game reads its keys, on the step clock, over whole games of
// a seeded player: the moment of every key read and the screen at every 1/60 s boundary of the
// game's time line, folded into one digest a game. The screen at a boundary is the last one shown
// at or before it. frame_reference.txt holds the digests of the build whose every pause was a
// sleep of its own; a console that merges its pauses, or draws at another rhythm, must keep them.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/Console.h"
#include "console/Key.h"
#include "console/StepClock.h"
#include "game/ChampsFile.h"
#include "game/Game.h"
#include "support/Digest.h"
#include "support/Headless.h"

namespace zendrak::test {
namespace {

constexpr Nanos kBoundary = 1'000'000'000 / 60; // ns between two boundaries (the last digit
                                                // dropped)

std::uint64_t screenHash(const Screen& screen) {
    Digest d;
    addScreen(d, screen);
    return d.h;
}

// What the player has been shown last, and when.
class LastShown : public Display {
  public:
    void show(const Screen& screen) override {
        hash = screenHash(screen);
        ++frames;
    }
    std::uint64_t hash = 0;
    long frames = 0;
};

// The step clock, noting at every boundary it passes the screen last shown. Every show so far
// happened at or before the clock's time, and the next comes at the deadline or later, so the
// boundaries from now up to the deadline all saw the last show.
class BoundaryClock : public StepClock {
  public:
    BoundaryClock(Digest& d, const LastShown& shown) : d_(d), shown_(shown) {}
    void sleepUntil(Nanos deadline) override {
        ++sleeps;
        for (; next_ < deadline; next_ += kBoundary) {
            if (next_ >= now_) {
                d_.add(static_cast<std::uint64_t>(next_));
                d_.add(shown_.hash);
                ++boundaries;
            }
        }
        StepClock::sleepUntil(deadline);
    }
    long sleeps = 0;
    long boundaries = 0;

  private:
    Digest& d_;
    const LastShown& shown_;
    Nanos next_ = 0;
};

struct Stop {};

// Presses a fixed opening (any key, the speed, a name), then keys at random: in play one poll in
// eight finds a key, and every wait gets one. Never Esc or Ctrl+C, so the read limit ends the run.
class SeededPlayer : public KeySource {
  public:
    SeededPlayer(Digest& d, Clock& clock, unsigned seed, char speed, long limit)
        : d_(d), clock_(clock), random_(seed),
          limit_(limit), opening_{Key::character(' '), Key::character(speed),
                                  Key::character('Z'), Key::character('e'),
                                  Key::character('d'), Key::character('\r')} {}

    Key nextKey() override {
        note();
        if (pick(8) != 0) {
            return {};
        }
        static constexpr Key kPlay[] = {
            Key::extended(75),   Key::extended(77),   Key::extended(80),  Key::character(' '),
            Key::character(' '), Key::character('s'), Key::character('b')};
        return kPlay[pick(7)];
    }
    Key waitKey() override {
        note();
        if (next_ < opening_.size()) {
            return opening_[next_++];
        }
        static constexpr Key kWait[] = {
            Key::character(' '), Key::character('\r'), Key::character('c'), Key::character('s'),
            Key::character('y'), Key::character('n'),  Key::character('1'), Key::extended(75)};
        return kWait[pick(8)];
    }
    void dropWaiting() override { d_.add(0xd509); }
    long reads = 0;

  private:
    void note() {
        if (++reads > limit_) {
            throw Stop{};
        }
        d_.add(0x4b45u);
        d_.add(static_cast<std::uint64_t>(clock_.now()));
    }
    unsigned pick(unsigned n) { return static_cast<unsigned>(random_() % n); }

    Digest& d_;
    Clock& clock_;
    std::mt19937 random_;
    long limit_;
    std::vector<Key> opening_;
    std::size_t next_ = 0;
};

// One game's digest, with what went into it.
struct Played {
    std::string digest;
    long reads, boundaries, sleeps, frames;
};

Played play(unsigned seed, char speed, long limit) {
    Digest d;
    LastShown shown;
    BoundaryClock clock(d, shown);
    SeededPlayer player(d, clock, seed, speed, limit);
    RecordingSpeaker speaker;
    Console console(player, shown, speaker, clock);
    MemoryChampsFile champs;
    Game game(console, champs);
    try {
        game.runProgram();
    } catch (const Stop&) {
    } catch (const ProgramEnd& e) {
        d.add(0xe0d0u + static_cast<unsigned>(e.status));
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(d.h));
    return {text, player.reads - 1, clock.boundaries, clock.sleeps, shown.frames};
}

// seed speed reads -> digest, from the reference file.
std::map<std::string, std::string> reference() {
    std::ifstream in(ZENDRAK_FRAME_REFERENCE);
    std::map<std::string, std::string> digests;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        std::string seed, speed, reads, digest;
        fields >> seed >> speed >> reads >> digest;
        digests[seed + " " + speed + " " + reads] = digest;
    }
    return digests;
}

TEST(FrameReference, KeyReadTimesAndTheScreenAtEveryBoundaryAreThoseOfThePausesSleptOneByOne) {
    struct Case {
        unsigned seed;
        char speed;
        long reads;
    };
    const Case cases[] = {{1, 'I', 10000}, {2, 'I', 10000}, {3, 'A', 10000}, {4, 'E', 10000}};
    const auto expected = reference();
    for (const Case& c : cases) {
        const std::string key =
            std::to_string(c.seed) + " " + c.speed + " " + std::to_string(c.reads);
        const Played run = play(c.seed, c.speed, c.reads);
        SCOPED_TRACE(key + " " + run.digest + "  (" + std::to_string(run.boundaries) +
                     " boundaries, " + std::to_string(run.sleeps) + " sleeps, " +
                     std::to_string(run.frames) + " frames)");
        const auto found = expected.find(key);
        if (found == expected.end()) {
            ADD_FAILURE() << "no reference for this game in " << ZENDRAK_FRAME_REFERENCE;
            continue;
        }
        EXPECT_EQ(run.digest, found->second);
    }
}

} // namespace
} // namespace zendrak::test
