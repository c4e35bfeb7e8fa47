#include "platform/Signals.h"

#include <cerrno>
#include <csignal>
#include <iterator>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace zendrak {

namespace {

// What the handlers see. They only set these, write to the pipe, or (a fatal signal) put the
// terminal back with what is prepared here and let the signal go on.
volatile std::sig_atomic_t gEnding = 0;
int gWake[2] = {-1, -1};

volatile std::sig_atomic_t gPrepared = 0;
pid_t gOwner = 0; // the process that prepared the restore, not a child it forked
int gTty = -1, gOut = -1;
termios gSettings{};
const char* gBytes = nullptr;
std::size_t gCount = 0;

constexpr int kEnding[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

// Every other signal whose default action ends the process (signal(7)), except SIGXFSZ, which
// the program ignores so that a write past a file-size limit fails instead; SIGKILL cannot be
// caught. The real-time signals are added at run time.
constexpr int kFatal[] = {
    SIGILL,    SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV, SIGUSR2,
    SIGPIPE,   SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};
constexpr int kMostSignals = 65; // signal numbers 1 to 64 on Linux

struct sigaction gEndingBefore[std::size(kEnding)];
struct sigaction gFatalBefore[kMostSignals];
bool gFatalOurs[kMostSignals] = {};

void wakeUp() {
    const int saved = errno;
    if (gWake[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(gWake[1], &byte, 1);
    }
    errno = saved;
}

void onEnding(int sig) {
    gEnding = sig;
    wakeUp();
}

void onFatal(int sig) {
    if (gPrepared != 0 && getpid() == gOwner) {
        gPrepared = 0;
        std::size_t done = 0;
        while (done < gCount) {
            const ssize_t n = ::write(gOut, gBytes + done, gCount - done);
            if (n <= 0) {
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        tcsetattr(gTty, TCSAFLUSH, &gSettings);
    }
    // SA_RESETHAND put the default action back; the signal, blocked while this runs, ends the
    // process as it would have once the handler returns (a fault faults again).
    raise(sig);
}

template <typename Each> void forEachFatal(Each each) {
    for (const int sig : kFatal) {
        each(sig);
    }
    for (int sig = SIGRTMIN; sig <= SIGRTMAX && sig < kMostSignals; ++sig) {
        each(sig);
    }
}

} // namespace

EndingSignals::EndingSignals() {
    if (pipe2(gWake, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error("cannot make the wake-up pipe");
    }
    gEnding = 0;
    for (std::size_t i = 0; i < std::size(kEnding); ++i) {
        struct sigaction action {};
        action.sa_handler = onEnding;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // no SA_RESTART: a signal cuts a wait short
        sigaction(kEnding[i], &action, &gEndingBefore[i]);
    }
}

EndingSignals::~EndingSignals() {
    if (notifier_.joinable()) {
        stopping_ = true;
        wake();
        notifier_.join();
    }
    for (std::size_t i = 0; i < std::size(kEnding); ++i) {
        sigaction(kEnding[i], &gEndingBefore[i], nullptr);
    }
    ::close(gWake[0]);
    ::close(gWake[1]);
    gWake[0] = gWake[1] = -1;
}

int EndingSignals::wakeFd() {
    return gWake[0];
}

void EndingSignals::drainWake() {
    char buffer[64];
    while (::read(gWake[0], buffer, sizeof buffer) > 0) {
    }
}

void EndingSignals::wake() {
    wakeUp();
}

int EndingSignals::take() {
    const int sig = gEnding;
    gEnding = 0;
    return sig;
}

bool EndingSignals::pending() {
    return gEnding != 0;
}

void EndingSignals::notifyOnThread(std::function<void()> notify) {
    notifier_ = std::thread([this, notify = std::move(notify)] {
        for (;;) {
            pollfd p{gWake[0], POLLIN, 0};
            if (poll(&p, 1, -1) < 0 && errno != EINTR) {
                return;
            }
            drainWake();
            if (stopping_) {
                return;
            }
            if (gEnding != 0) {
                notify();
            }
        }
    });
}

FatalSignals::FatalSignals() {
    forEachFatal([](int sig) {
        struct sigaction before {};
        sigaction(sig, nullptr, &before);
        gFatalBefore[sig] = before;
        gFatalOurs[sig] = before.sa_handler != SIG_IGN; // started ignored: stays ignored
        if (gFatalOurs[sig]) {
            struct sigaction action {};
            action.sa_handler = onFatal;
            sigfillset(&action.sa_mask); // nothing else runs over the restore
            action.sa_flags = static_cast<int>(SA_RESETHAND);
            sigaction(sig, &action, nullptr);
        }
    });
}

FatalSignals::~FatalSignals() {
    clear();
    forEachFatal([](int sig) {
        if (gFatalOurs[sig]) {
            sigaction(sig, &gFatalBefore[sig], nullptr);
            gFatalOurs[sig] = false;
        }
    });
}

void FatalSignals::prepare(int ttyFd, const termios& settings, int outFd, const char* bytes,
                           std::size_t count) {
    gPrepared = 0;
    gOwner = getpid();
    gTty = ttyFd;
    gSettings = settings;
    gOut = outFd;
    gBytes = bytes;
    gCount = count;
    gPrepared = 1;
}

void FatalSignals::clear() {
    gPrepared = 0;
}

} // namespace zendrak
