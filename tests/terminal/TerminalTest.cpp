// The terminal on a pseudo-terminal: raw mode in and out, keys through the decoder, the Esc
// timeout, signals and a terminal that goes away.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "console/ProgramEnd.h"
#include "console/Screen.h"
#include "console/terminal/Terminal.h"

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
    EXPECT_EQ(terminal.nextKey(), std::nullopt);
    type("a\x1b[Dz\r");
    EXPECT_EQ(terminal.waitKey(), "a");
    EXPECT_EQ(terminal.waitKey(), std::string("\0K", 2)); // Left: 0, 75
    EXPECT_EQ(terminal.nextKey(), "z");
    EXPECT_EQ(terminal.waitKey(), "\r");
    EXPECT_EQ(terminal.nextKey(), std::nullopt);

    type("qwe\x1b[1");
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the bytes reach the pty
    terminal.dropWaiting();
    EXPECT_EQ(terminal.nextKey(), std::nullopt) << "dropped keys came back";
    type("~x");
    EXPECT_EQ(terminal.waitKey(), "~") << "a half sequence survived the drop";
}

TEST_F(Pty, LoneEscIsAKeyAfterItsTimeout) {
    Terminal terminal(slave_, slave_, true);
    type("\x1b");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(terminal.waitKey(), "\x1b");
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(kEscTimeoutMs - 5));

    type("\x1b"
         "d");
    EXPECT_EQ(terminal.waitKey(), std::string("\0\x20", 2)) << "Alt+D";
}

TEST_F(Pty, AWaitingTerminalWakesToBlink) {
    Terminal terminal(slave_, slave_, true);
    Screen screen;
    screen.cell(5, 10) = Cell{'X', 14, 1, true};
    terminal.show(screen);
    output();
    std::thread player([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(3 * kBlinkPhaseMs / 2));
        type("k");
    });
    EXPECT_EQ(terminal.waitKey(), "k");
    player.join();
    // A wait of one and a half phases holds at least one phase change, drawn at that cell.
    const std::string drawn = output();
    EXPECT_NE(drawn.find("\x1b[5;10H"), std::string::npos) << "the blinking cell was not redrawn";
}

// A paste of 1000 Right arrows and then Esc: the keyboard keeps 15 keys, the last of them Esc,
// so the game reads Esc after 14 arrows instead of a thousand.
TEST_F(Pty, APasteKeepsFifteenKeysAndTheEscBehindIt) {
    Terminal terminal(slave_, slave_, true);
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
    std::string key;
    // The game reads a key a tick; a few ticks pass before the paste is all in.
    while ((key = terminal.waitKey()) == std::string("\0M", 2)) {
        ++arrows;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    player.join();
    EXPECT_EQ(key, "\x1b");
    EXPECT_LT(arrows, 100) << "the arrows of the paste were all kept";
    EXPECT_GE(arrows, 15);
    EXPECT_TRUE(terminal.takeDropped());
    EXPECT_EQ(terminal.nextKey(), std::nullopt);
}

// Bytes a terminal or a paste may send with an ESC in front: none of them is the Esc key.
TEST_F(Pty, AltKeysAndTerminalStringsAreNoEsc) {
    Terminal terminal(slave_, slave_, true);
    type("\x1b \x1b\r\x1b!\x1b]11;rgb:1111/2222/3333\a\x1b]0;title\x1b\\\x1bPq\x1b\\k");
    EXPECT_EQ(terminal.waitKey(), "k");
    EXPECT_EQ(terminal.nextKey(), std::nullopt);
}

TEST_F(Pty, CtrlCIsAnOrdinaryKey) {
    Terminal terminal(slave_, slave_, true);
    type("\x03");
    EXPECT_EQ(terminal.waitKey(), "\x03");
}

TEST_F(Pty, SignalWakesABlockedWaitAndEndsTheProgram) {
    for (const int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        Terminal terminal(slave_, slave_, true);
        std::thread sender([sig] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            kill(getpid(), sig);
        });
        int status = -1;
        try {
            terminal.waitKey();
        } catch (const ProgramEnd& end) {
            status = end.status;
        }
        sender.join();
        EXPECT_EQ(status, 128 + sig);
    }
}

TEST_F(Pty, EndOfInputEndsTheProgramInsteadOfSpinning) {
    Terminal terminal(slave_, slave_, true);
    close(master_);
    master_ = -1;
    try {
        terminal.waitKey();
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
