// The screen and the moment of every key read, every tone played and the champions table over
// long games of a random player, folded into one digest. The value below was recorded once from the
// build before the code was reorganised into its layers: a reorganisation that changes a cell, a
// colour, a tone, a score, a CHAMPS byte or when a key is read changes it.

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "console/Console.h"
#include "console/PcKeys.h"
#include "game/ChampsFile.h"
#include "game/Game.h"
#include "support/Digest.h"
#include "support/Headless.h"

namespace zendrak::test {
namespace {

class DigestSpeaker : public Speaker {
  public:
    explicit DigestSpeaker(Digest& d) : d_(d) {}
    void play(int frequency, Nanos start, Nanos end) override {
        ++tones;
        d_.add(static_cast<std::uint64_t>(frequency));
        d_.add(static_cast<std::uint64_t>(start));
        d_.add(static_cast<std::uint64_t>(end));
    }
    void silence() override { d_.add(0xdead); }
    int tones = 0;

  private:
    Digest& d_;
};

// Presses keys at random, in play and at every wait; never Esc or Ctrl+C, so only the read
// limit ends the run.
class RandomPlayer : public KeySource {
  public:
    RandomPlayer(Digest& d, Clock& clock, unsigned seed) : d_(d), clock_(clock), random_(seed) {}

    Key nextKey() override {
        note();
        if (pick(10) != 0) {
            return {};
        }
        // Left, Right, Down (scan codes 75, 77, 80), the space bar twice, S, B, X.
        static constexpr Key kPlay[] = {
            Key::extended(75),   Key::extended(77),   Key::extended(80),   Key::character(' '),
            Key::character(' '), Key::character('s'), Key::character('b'), Key::character('x')};
        return kPlay[pick(8)];
    }
    Key waitKey() override {
        note();
        // F1 is scan code 59, Left 75.
        static constexpr Key kWait[] = {
            Key::character(' '),  Key::character('\r'), Key::character('c'), Key::character('C'),
            Key::character('s'),  Key::character('a'),  Key::character('i'), Key::character('z'),
            Key::character('\b'), Key::extended(59),    Key::extended(75),   Key::character('q'),
            Key::character('n'),  Key::character('1')};
        return kWait[pick(14)];
    }
    void dropWaiting() override { d_.add(0xd509); }

    const Console* console = nullptr;
    long reads = 0;
    long limit = 0;

  private:
    // The time of the read and the screen the player sees at it.
    void note() {
        if (++reads > limit) {
            throw Stop{};
        }
        d_.add(static_cast<std::uint64_t>(clock_.now()));
        addScreen(d_, console->screen());
    }
    unsigned pick(unsigned n) { return static_cast<unsigned>(random_() % n); }

    Digest& d_;
    Clock& clock_;
    std::mt19937 random_;
};

TEST(Digest, ScreensTonesAndKeyTimesOfRandomGamesAreUnchanged) {
    struct Case {
        unsigned seed;
        long reads;
        const char* expected;
    };
    const Case cases[] = {
        {1, 40000, "5a6deec9d3f1390e"},
        {2, 40000, "6f7e05fd62543f5b"},
        {3, 120000, "d3f066de5c6e5ddc"},
    };
    for (const Case& c : cases) {
        Digest d;
        FakeClock clock;
        RandomPlayer player(d, clock, c.seed);
        player.limit = c.reads;
        CountingDisplay display;
        DigestSpeaker speaker(d);
        Console console(player, display, speaker, clock);
        player.console = &console;
        MemoryChampsFile champs;
        Game game(console, champs);
        runPinned(game, d);
        for (const char b : champs.bytes()) {
            d.add(static_cast<unsigned char>(b));
        }
        d.add(static_cast<std::uint64_t>(game.state.score));
        char text[17];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(d.h));
        SCOPED_TRACE("seed " + std::to_string(c.seed) + ": " + std::to_string(display.frames) +
                     " frames, " + std::to_string(speaker.tones) + " tones, score " +
                     std::to_string(game.state.score) + ", CHAMPS " +
                     std::to_string(champs.bytes().size()) + " bytes\n" + dump(console.screen()));
        EXPECT_EQ(std::string(text), c.expected);
    }
}

} // namespace
} // namespace zendrak::test
