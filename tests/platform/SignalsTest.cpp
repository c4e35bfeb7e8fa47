// The signals that would end the game, each in a child process of its own: a fatal one puts the
// terminal back (its settings and the prepared bytes) and then ends the process as that signal;
// one the program was started with ignored stays ignored; a process the game forked puts
// nothing back; an ending signal is only noted, wakes the pipe and the notifier, and ends
// nothing by itself.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "platform/Signals.h"

namespace zendrak {
namespace {

constexpr char kBack[] = "back!";

struct Outcome {
    int status = 0;      // from waitpid
    std::string written; // what reached the terminal
    bool cooked = false; // ICANON and ECHO on again afterwards
};

// Runs body in a child whose terminal is a fresh pty, in raw mode, with the restore prepared.
template <typename Body> Outcome inRawChild(Body body) {
    int master = -1, slave = -1;
    EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios cooked{};
    tcgetattr(slave, &cooked);
    const pid_t pid = fork();
    if (pid == 0) {
        termios raw = cooked;
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
        FatalSignals fatal;
        FatalSignals::prepare(slave, cooked, slave, kBack, sizeof kBack - 1);
        body();
        _exit(0);
    }
    Outcome out;
    waitpid(pid, &out.status, 0);
    termios after{};
    tcgetattr(slave, &after);
    out.cooked = (after.c_lflag & ICANON) != 0 && (after.c_lflag & ECHO) != 0;
    fcntl(master, F_SETFL, O_NONBLOCK);
    char buffer[256];
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) {
        out.written.append(buffer, static_cast<std::size_t>(n));
    }
    close(master);
    close(slave);
    return out;
}

// signal(7): the signals whose default action ends the process, beside the four that end the
// game in order; from a fault (SEGV by a real bad access) as well as sent.
TEST(Signals, AFatalSignalPutsTheTerminalBackThenEndsTheProcessAsItself) {
    const int sent[] = {SIGILL,  SIGTRAP,   SIGABRT, SIGBUS,   SIGFPE,       SIGUSR1, SIGSEGV,
                        SIGUSR2, SIGPIPE,   SIGALRM, SIGXCPU,  SIGVTALRM,    SIGPROF, SIGIO,
                        SIGPWR,  SIGSTKFLT, SIGSYS,  SIGRTMIN, SIGRTMIN + 7, SIGRTMAX};
    for (const int sig : sent) {
        SCOPED_TRACE(strsignal(sig));
        const Outcome out = inRawChild([sig] { kill(getpid(), sig); });
        ASSERT_TRUE(WIFSIGNALED(out.status));
        EXPECT_EQ(WTERMSIG(out.status), sig);
        EXPECT_EQ(out.written, kBack);
        EXPECT_TRUE(out.cooked);
    }
    const Outcome fault = inRawChild([] {
        // A page that may only be read, written to.
        void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        *static_cast<volatile char*>(page) = 1;
    });
    ASSERT_TRUE(WIFSIGNALED(fault.status));
    EXPECT_EQ(WTERMSIG(fault.status), SIGSEGV);
    EXPECT_EQ(fault.written, kBack);
    EXPECT_TRUE(fault.cooked);
}

TEST(Signals, ASignalStartedIgnoredStaysIgnored) {
    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGUSR1, SIG_IGN);
        {
            FatalSignals fatal;
            kill(getpid(), SIGUSR1);
        }
        // And the one the handlers replaced is back afterwards.
        struct sigaction now {};
        sigaction(SIGUSR1, nullptr, &now);
        _exit(now.sa_handler == SIG_IGN ? 0 : 3);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Signals, AForkedProcessPutsNothingBack) {
    const Outcome out = inRawChild([] {
        const pid_t child = fork();
        if (child == 0) {
            kill(getpid(), SIGUSR2); // the sound's probe, say, killed on its own
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        _exit(WIFSIGNALED(status) && WTERMSIG(status) == SIGUSR2 ? 0 : 3);
    });
    ASSERT_TRUE(WIFEXITED(out.status));
    EXPECT_EQ(WEXITSTATUS(out.status), 0);
    EXPECT_EQ(out.written, "");
    EXPECT_FALSE(out.cooked); // still raw: the game itself goes on
}

TEST(Signals, AnEndingSignalIsNotedWakesThePipeAndTheNotifier) {
    for (const int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        SCOPED_TRACE(strsignal(sig));
        EndingSignals ending;
        std::atomic<int> told{0};
        ending.notifyOnThread([&] { ++told; });
        EXPECT_EQ(EndingSignals::take(), 0);
        raise(sig); // noted only: the test goes on
        pollfd p{EndingSignals::wakeFd(), POLLIN, 0};
        EXPECT_EQ(poll(&p, 1, 5000), 1);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (told == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        EXPECT_EQ(told, 1);
        EXPECT_TRUE(EndingSignals::pending());
        EXPECT_EQ(EndingSignals::take(), sig);
        EXPECT_EQ(EndingSignals::take(), 0);
    }
}

} // namespace
} // namespace zendrak
