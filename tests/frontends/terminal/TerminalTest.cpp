// The terminal on a pseudo-terminal: raw mode in and out, keys through the decoder, the Esc
// timeout, signals and a terminal that goes away.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "console/ProgramEnd.h"
#include "console/Screen.h"
#include "frontends/terminal/Terminal.h"
#include "platform/SystemClock.h"
#include "support/ConsoleKeys.h"
#include "support/Keys.h"

namespace zendrak {
namespace {

class Pty : public ::testing::Test {
  protected:
    void SetUp() override {
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
        fcntl(master_, F_SETFL, O_NONBLOCK);
        ASSERT_EQ(tcgetattr(slave_, &before_), 0);
    }
    void TearDown() override {
        if (master_ >= 0) {
            close(master_);
        }
        close(slave_);
    }
    // What the game wrote to the terminal so far.
    std::string output() {
        std::string out;
        char buffer[4096];
        ssize_t n;
        while ((n = read(master_, buffer, sizeof buffer)) > 0) {
            out.append(buffer, static_cast<std::size_t>(n));
        }
        return out;
    }
    // What the terminal sent, read until it holds `needle` or the deadline passes: the pty
    // hands bytes over through a kernel work queue, which a loaded machine may run late.
    std::string outputUntil(std::string_view needle,
                            std::chrono::milliseconds patience = std::chrono::seconds(5)) {
        std::string out = output();
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (out.find(needle) == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            pollfd ready{master_, POLLIN, 0};
            poll(&ready, 1, 50);
            out += output();
        }
        return out;
    }
    void type(const std::string& bytes) {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    static bool sameSettings(const termios& a, const termios& b) {
        return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
               a.c_lflag == b.c_lflag &&
               std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
    }

    int master_ = -1, slave_ = -1;
    termios before_{};
};

TEST_F(Pty, RawModeWhileOpenAndTheSettingsBackAfter) {
    {
        Terminal terminal(slave_, slave_, true);
        test::ConsoleKeys keys(terminal);
        termios raw{};
        tcgetattr(slave_, &raw);
        EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
        EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
        EXPECT_EQ(raw.c_oflag & OPOST, 0u);
        const std::string entered = output();
        EXPECT_NE(entered.find("\x1b[?1049h"), std::string::npos) << "no alternate screen";
        EXPECT_NE(entered.find("\x1b[?25l"), std::string::npos) << "cursor not hidden";
    }
    termios after{};
    tcgetattr(slave_, &after);
    EXPECT_TRUE(sameSettings(before_, after));
    const std::string left = output();
    EXPECT_NE(left.find("\x1b[?1049l"), std::string::npos) << "main screen not back";
    EXPECT_NE(left.find("\x1b[?25h"), std::string::npos) << "cursor not shown";
    EXPECT_NE(left.find("\x1b[0m"), std::string::npos) << "colours not reset";
}

TEST_F(Pty, KeysInOrderAndNothingWhenNoneWaits) {
    Terminal terminal(slave_, slave_, true);
    test::ConsoleKeys keys(terminal);
    EXPECT_EQ(keys.poll(), Key());
    type("a\x1b[Dz\r");
    EXPECT_EQ(keys.wait(), Key::character('a'));
    EXPECT_EQ(keys.wait(), Key::extended(75)); // Left
    EXPECT_EQ(keys.poll(), Key::character('z'));
    EXPECT_EQ(keys.wait(), Key::character('\r'));
    EXPECT_EQ(keys.poll(), Key());

    type("qwe\x1b[1");
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the bytes reach the pty
    keys.dropWaiting();
    EXPECT_EQ(keys.poll(), Key()) << "dropped keys came back";
    type("~x");
    EXPECT_EQ(keys.wait(), Key::character('~')) << "a half sequence survived the drop";
}

TEST_F(Pty, LoneEscIsAKeyAfterItsTimeout) {
    Terminal terminal(slave_, slave_, true);
    test::ConsoleKeys keys(terminal);
    type("\x1b");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(keys.wait(), Key::character('\x1b'));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(kEscTimeoutMs - 5));

    type("\x1b"
         "d");
    EXPECT_EQ(keys.wait(), Key::extended(32)) << "Alt+D";
}

// A waiting terminal redraws a blinking cell when its phase turns: when it turns during the
// wait, and at once when it turned while nobody asked the terminal anything (the wait then
// ends after the next turn, which brings back the phase last drawn).
TEST_F(Pty, AWaitingTerminalWakesToBlink) {
    using std::chrono::milliseconds;
    const milliseconds phase(kBlinkPhaseMs);
    struct Case {
        const char* what;
        bool idleAcrossATurn;  // left alone past a turn of the phase before the wait
        milliseconds keyAfter; // from the start of the wait
    } const cases[] = {
        {"a turn during the wait", false, 3 * phase / 2},
        {"a turn before the wait", true, phase},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Terminal terminal(slave_, slave_, true);
        test::ConsoleKeys keys(terminal);
        Screen screen;
        screen.cell(5, 10) = Cell{'X', 14, 1, true};
        terminal.show(screen);
        outputUntil("\x1b[2J"); // the first frame, drawn at once
        if (c.idleAcrossATurn) {
            // To 100 ms into the next phase (the clock the terminal blinks by).
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            const auto turn = (now / phase + 1) * phase;
            std::this_thread::sleep_for(turn - now + milliseconds(100));
        }
        std::thread player([this, &c] {
            std::this_thread::sleep_for(c.keyAfter);
            type("k");
        });
        EXPECT_EQ(keys.wait(), Key::character('k'));
        player.join();
        const std::string drawn = outputUntil("\x1b[5;10H");
        EXPECT_NE(drawn.find("\x1b[5;10H"), std::string::npos)
            << "the blinking cell was not redrawn";
    }
}

// A paste of 1000 Right arrows and then Esc: the keyboard keeps 15 keys, the last of them Esc,
// so the game reads Esc after 14 arrows instead of a thousand.
TEST_F(Pty, APasteKeepsFifteenKeysAndTheEscBehindIt) {
    Terminal terminal(slave_, slave_, true);
    test::ConsoleKeys keys(terminal);
    std::string paste;
    for (int i = 0; i < 1000; ++i) {
        paste += "\x1b[C";
    }
    std::thread player([&] {
        // The pty holds a few kilobytes: write as it takes them, as a terminal does.
        std::size_t done = 0;
        while (done < paste.size()) {
            const ssize_t n = write(master_, paste.data() + done, paste.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kEscTimeoutMs * 2));
        type("\x1b");
    });
    int arrows = 0;
    Key key;
    // The game reads a key a tick; a few ticks pass before the paste is all in.
    while ((key = keys.wait()) == test::kRight) {
        ++arrows;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    player.join();
    EXPECT_EQ(key, test::kEsc);
    EXPECT_LT(arrows, 100) << "the arrows of the paste were all kept";
    EXPECT_GE(arrows, 15);
    EXPECT_TRUE(keys.takeDropped());
    EXPECT_EQ(keys.poll(), Key());
}

// Bytes a terminal or a paste may send with an ESC in front: none of them is the Esc key.
TEST_F(Pty, AltKeysAndTerminalStringsAreNoEsc) {
    Terminal terminal(slave_, slave_, true);
    test::ConsoleKeys keys(terminal);
    type("\x1b \x1b\r\x1b!\x1b]11;rgb:1111/2222/3333\a\x1b]0;title\x1b\\\x1bPq\x1b\\k");
    EXPECT_EQ(keys.wait(), Key::character('k'));
    EXPECT_EQ(keys.poll(), Key());
}

TEST_F(Pty, CtrlCIsAnOrdinaryKey) {
    Terminal terminal(slave_, slave_, true);
    test::ConsoleKeys keys(terminal);
    type("\x03");
    EXPECT_EQ(keys.wait(), Key::character('\x03'));
}

TEST_F(Pty, SignalWakesABlockedWaitAndEndsTheProgram) {
    for (const int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        Terminal terminal(slave_, slave_, true);
        test::ConsoleKeys keys(terminal);
        std::thread sender([sig] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            kill(getpid(), sig);
        });
        int status = -1;
        try {
            keys.wait();
        } catch (const ProgramEnd& end) {
            status = end.status;
        }
        sender.join();
        EXPECT_EQ(status, 128 + sig);
    }
}

TEST_F(Pty, EndOfInputEndsTheProgramInsteadOfSpinning) {
    Terminal terminal(slave_, slave_, true);
    test::ConsoleKeys keys(terminal);
    close(master_);
    master_ = -1;
    try {
        keys.wait();
        ADD_FAILURE() << "waitKey returned on a closed terminal";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.status, 1);
        EXPECT_FALSE(end.message.empty());
    }
}

TEST(Terminal, RefusesWhatIsNoTerminal) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    EXPECT_THROW(Terminal(fds[0], fds[1], true), std::runtime_error);
    close(fds[0]);
    close(fds[1]);
}

} // namespace
} // namespace zendrak
