// What the player sees and when the game reads its keys, on the step clock, over whole games of
// a seeded player: the moment of every key read and the screen at every 1/60 s boundary of the
// game's time line, folded into one digest a game. The screen at a boundary is the last one shown
// at or before it. frame_reference.txt holds the digests of the build whose every pause was a
// sleep of its own; a console that merges its pauses, or draws at another rhythm, must keep them.

#include <algorithm>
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

// What one tick of play costs: from one key poll to the next, with no prompt and no tone between
// (those wait on purpose), the console may sleep once to read the key and once for each frame,
// and it may show one frame for each display boundary the tick's time passes and one for the
// key's effect. A frame may go out anywhere between its boundary and the one before, so the
// wake-up that reads the key serves a frame too: at most one sleep for each boundary passed.
class TickWatch {
  public:
    TickWatch(const BoundaryClock& clock, const LastShown& shown, const RecordingSpeaker& speaker)
        : clock_(clock), shown_(shown), speaker_(speaker) {}

    void poll(Nanos now) {
        if (valid_ && speaker_.tones.size() == tones_) {
            const long sleeps = clock_.sleeps - sleeps_;
            const long frames = shown_.frames - frames_;
            const long boundaries = now / kBoundary - time_ / kBoundary;
            ++checked;
            if (sleeps > 1 + frames || frames > 1 + boundaries ||
                sleeps > std::max(1L, boundaries)) {
                ++wasteful;
                if (wasteful == 1) {
                    first = "a tick from " + std::to_string(time_) + " ns to " +
                            std::to_string(now) + " ns: " + std::to_string(sleeps) + " sleeps, " +
                            std::to_string(frames) + " frames, " + std::to_string(boundaries) +
                            " boundaries passed";
                }
            }
        }
        valid_ = true;
        note(now);
    }
    void wait(Nanos now) {
        valid_ = false;
        note(now);
    }

    long checked = 0;
    long wasteful = 0;
    std::string first; // the first wasteful tick

  private:
    void note(Nanos now) {
        sleeps_ = clock_.sleeps;
        frames_ = shown_.frames;
        tones_ = speaker_.tones.size();
        time_ = now;
    }
    const BoundaryClock& clock_;
    const LastShown& shown_;
    const RecordingSpeaker& speaker_;
    bool valid_ = false;
    long sleeps_ = 0, frames_ = 0;
    std::size_t tones_ = 0;
    Nanos time_ = 0;
};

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
        if (watch) {
            watch->poll(clock_.now());
        }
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
        if (watch) {
            watch->wait(clock_.now());
        }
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
    TickWatch* watch = nullptr;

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
    long ticksChecked, wastefulTicks;
    std::string firstWasteful;
};

Played play(unsigned seed, char speed, long limit) {
    Digest d;
    LastShown shown;
    BoundaryClock clock(d, shown);
    SeededPlayer player(d, clock, seed, speed, limit);
    RecordingSpeaker speaker;
    TickWatch watch(clock, shown, speaker);
    player.watch = &watch;
    Console console(player, shown, speaker, clock);
    MemoryChampsFile champs;
    Game game(console, champs);
    runPinned(game, d);
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(d.h));
    return {text,         player.reads - 1, clock.boundaries, clock.sleeps,
            shown.frames, watch.checked,    watch.wasteful,   watch.first};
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

TEST(FrameReference, ATickSleepsOnlyToReadItsKeyAndToShowItsFrames) {
    for (const char speed : {'I', 'E', 'A'}) {
        SCOPED_TRACE(std::string("speed ") + speed);
        const Played run = play(5, speed, 6000);
        EXPECT_GT(run.ticksChecked, 3000);
        EXPECT_EQ(run.wastefulTicks, 0) << run.firstWasteful;
    }
}

} // namespace
} // namespace zendrak::test
