#include "frontends/terminal/Terminal.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "console/PcKeys.h"
#include "console/ProgramEnd.h"
#include "platform/SystemClock.h"

namespace zendrak {

namespace {

// Main screen back, autowrap on, plain colours, cursor shown.
constexpr char kRestore[] = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";
constexpr char kEnter[] = "\x1b[?1049h\x1b[?7l\x1b[?25l";
constexpr Nanos kMs = 1'000'000;

// A fatal signal's bytes: CAN first, which cuts short an escape sequence the frame being
// written may have left open.
constexpr char kFatalRestore[] = "\x18\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";
constexpr char kFocusOn[] = "\x1b[?1004h";
constexpr char kFocusOff[] = "\x1b[?1004l";
constexpr char kPopTitle[] = "\x1b[23;0t";

// What the terminal's own handlers see: they only set these flags and wake the wait. The
// ending and fatal signals are the platform's (platform/Signals.h).
volatile std::sig_atomic_t gResized = 0;
volatile std::sig_atomic_t gStop = 0;
volatile std::sig_atomic_t gContinued = 0;

void onResize(int) {
    gResized = 1;
    EndingSignals::wake();
}
void onStop(int) {
    gStop = 1;
    EndingSignals::wake();
}
void onContinue(int) {
    gContinued = 1;
    EndingSignals::wake();
}

struct Handler {
    int sig;
    void (*handler)(int);
};
constexpr Handler kHandlers[] = {
    {SIGWINCH, onResize},
    {SIGTSTP, onStop},
    {SIGCONT, onContinue},
};
struct sigaction gPrevious[std::size(kHandlers)];

void install(const Handler& h, struct sigaction* previous) {
    struct sigaction action {};
    action.sa_handler = h.handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a signal wakes the poll
    sigaction(h.sig, &action, previous);
}

} // namespace

bool localeIsUtf8() {
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

bool Terminal::blinkPhase(Nanos at) {
    return (at / (kBlinkPhaseMs * kMs)) % 2 == 0;
}

Nanos Terminal::nextBlinkFlip(Nanos t) {
    const Nanos phase = kBlinkPhaseMs * kMs;
    return (t / phase + 1) * phase;
}

Terminal::Terminal(int inFd, int outFd, bool utf8, ColourMode colours, int frameRate,
                   const Appearance& appearance)
    : in_(inFd), out_(outFd), renderer_(!utf8, colours, appearance), frameRate_(frameRate),
      blink_(appearance.blink) {
    frame_.reserve(64 * 1024); // a full frame of exact colours fits
    if (!isatty(in_) || !isatty(out_)) {
        throw std::runtime_error("the game needs a terminal on its input and output");
    }
    if (tcgetattr(in_, &saved_) != 0) {
        throw std::runtime_error(std::string("cannot read the terminal's settings: ") +
                                 std::strerror(errno));
    }
    gResized = 0;
    gStop = 0;
    gContinued = 0;
    for (std::size_t i = 0; i < std::size(kHandlers); ++i) {
        install(kHandlers[i], &gPrevious[i]);
    }
    enterRaw();
    measure();
}

Terminal::~Terminal() {
    restore();
    for (std::size_t i = 0; i < std::size(kHandlers); ++i) {
        sigaction(kHandlers[i].sig, &gPrevious[i], nullptr);
    }
}

void Terminal::enterRaw() {
    termios raw = saved_;
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON | INLCR | IGNCR);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_cflag |= CS8;
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(in_, TCSAFLUSH, &raw);
    raw_ = true;
    armFatalRestore();
    write(kEnter);
    if (focusReports_) {
        write(kFocusOn);
    }
    renderer_.invalidate();
    if (!title_.empty()) {
        sendTitle(); // back from a suspend
    }
}

// What a fatal signal writes: the restore, with the focus reports turned off and the player's
// title taken back from the title stack where the game turned them on or set its own. The
// signal handler writes the bytes as they stand here.
void Terminal::armFatalRestore() {
    std::string bytes = "\x18"; // CAN first: it cuts short an escape sequence left open
    if (focusReports_) {
        bytes += kFocusOff;
    }
    bytes.append(kFatalRestore + 1, sizeof kFatalRestore - 2);
    if (titlePushed_) {
        bytes += kPopTitle;
    }
    // The plain restore stands while the buffer is written, so a signal meanwhile finds whole
    // bytes.
    FatalSignals::prepare(in_, saved_, out_, kFatalRestore, sizeof kFatalRestore - 1);
    fatalBytes_.fill('\0');
    std::copy(bytes.begin(), bytes.end(), fatalBytes_.begin());
    FatalSignals::prepare(in_, saved_, out_, fatalBytes_.data(), bytes.size());
}

void Terminal::setTitle(const std::string& title) {
    title_.clear();
    for (std::size_t i = 0; i < title.size(); ++i) {
        const auto b = static_cast<unsigned char>(title[i]);
        const auto next = i + 1 < title.size() ? static_cast<unsigned char>(title[i + 1]) : 0;
        if (b == 0xC2 && next >= 0x80 && next <= 0x9F) {
            ++i; // a C1 control in UTF-8
        } else if (b < 0x20 || b == 0x7F ||
                   (b >= 0x80 && b <= 0x9F &&
                    (i == 0 || static_cast<unsigned char>(title[i - 1]) < 0x80))) {
            continue; // C0, DEL, and C1 as a byte of its own
        } else {
            title_ += static_cast<char>(b);
        }
    }
    if (raw_) {
        sendTitle();
    }
}

void Terminal::sendTitle() {
    if (!titlePushed_) {
        write("\x1b[22;0t");
        titlePushed_ = true;
        armFatalRestore();
    }
    write("\x1b]2;" + title_ + "\x07");
}

void Terminal::pauseOnFocusLoss() {
    focusReports_ = true;
    armFatalRestore();
    write(kFocusOn);
}

void Terminal::restore() {
    if (!raw_) {
        return;
    }
    FatalSignals::clear();
    raw_ = false;
    if (focusReports_) {
        write(kFocusOff);
    }
    write(kRestore);
    if (titlePushed_) {
        write(kPopTitle);
        titlePushed_ = false;
    }
    // Keys typed and not read go nowhere, not to the shell.
    tcsetattr(in_, TCSAFLUSH, &saved_);
}

void Terminal::write(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size() && !outputDead_) {
        const ssize_t n = ::write(out_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{out_, POLLOUT, 0};
            poll(&p, 1, 100);
        } else {
            outputDead_ = true; // the terminal is gone; its input will say so
        }
    }
}

void Terminal::measure() {
    winsize size{};
    if (ioctl(out_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        rows_ = size.ws_row;
        cols_ = size.ws_col;
    }
    small_ = rows_ < kRows || cols_ < kCols;
    if (!small_) {
        // A larger terminal shows the picture in its middle.
        renderer_.place((rows_ - kRows) / 2, (cols_ - kCols) / 2);
    }
}

void Terminal::paint(Nanos t) {
    if (!haveFrame_ || small_) {
        return;
    }
    blinkOn_ = blinkPhase(t);
    frame_.clear();
    renderer_.frame(last_.screen(), blinkOn_, frame_);
    if (!frame_.empty()) {
        write(frame_);
    }
}

// Blinking cells whose phase turned.
void Terminal::paintIfDue() {
    if (blinking_ && blinkPhase(monotonicNow()) != blinkOn_) {
        attend();
        paint();
    }
}

void Terminal::keep(std::vector<Key>& keys) {
    for (const Key key : keys) {
        if (key == Key::character(26)) {
            suspendAsked_ = true; // Ctrl+Z: the keys before it stay in their order
        } else if (key == kMuteKey && muteToggle_) {
            muteToggle_();
        } else if (keys_ != nullptr) {
            keys_->push(key);
        }
    }
    keys.clear();
}

void Terminal::decode(const char* bytes, std::size_t count) {
    // In small pieces, so that a paste never makes a long list of keys on the way to the
    // buffer that drops them.
    constexpr std::size_t kPiece = 64;
    for (std::size_t at = 0; at < count; at += kPiece) {
        decoder_.feed(std::string_view(bytes + at, std::min(kPiece, count - at)), decoded_);
        keep(decoded_);
        if (const auto focus = decoder_.takeFocus(); focus != KeyDecoder::Focus::none) {
            unfocused_ = focus == KeyDecoder::Focus::out;
        }
    }
    lastByte_ = monotonicNow();
}

void Terminal::readAvailable(int waitMs) {
    // What the keyboard collects on its own: everything that has come, so that a key typed
    // behind a paste (Esc) is seen now and not a read per tick later. Bounded, so that a
    // terminal that never stops sending cannot hold the game here.
    constexpr int kMostReads = 16;
    for (int reads = 0; reads < kMostReads; ++reads) {
        pollfd fds[2] = {{in_, POLLIN, 0}, {EndingSignals::wakeFd(), POLLIN, 0}};
        const int ready = poll(fds, 2, reads == 0 ? waitMs : 0);
        if (ready <= 0) {
            return; // timed out, or a signal: the caller attends to it
        }
        if (fds[1].revents != 0) {
            EndingSignals::drainWake();
        }
        if (fds[0].revents == 0) {
            return;
        }
        char buffer[4096];
        const ssize_t n = ::read(in_, buffer, sizeof buffer);
        if (n > 0) {
            decode(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            return;
        }
        // End of input or a read error: the terminal is gone (a dropped connection).
        throw ProgramEnd{1, n == 0
                                ? "the terminal closed its input"
                                : std::string("cannot read the terminal: ") + std::strerror(errno)};
    }
}

void Terminal::attend() {
    for (;;) {
        if (const int sig = EndingSignals::take(); sig != 0) {
            throw ProgramEnd{128 + sig, {}};
        }
        if (gStop != 0) {
            gStop = 0;
            suspend();
            continue;
        }
        if (gContinued != 0) {
            // Stopped and continued from outside: the shell may have changed the settings and
            // drawn on the screen meanwhile.
            gContinued = 0;
            enterRaw();
            measure();
            paint();
            continue;
        }
        if (gResized != 0) {
            gResized = 0;
            measure();
            renderer_.invalidate();
            if (!small_) {
                paint();
            }
            continue;
        }
        if (small_) {
            pauseWhileSmall();
            continue;
        }
        if (unfocused_ && focusReports_) {
            pauseWhileUnfocused();
            continue;
        }
        // Ctrl+Z typed: suspend right away; keys typed before it stay in their order.
        if (suspendAsked_) {
            suspendAsked_ = false;
            suspend();
        }
        return;
    }
}

void Terminal::suspend() {
    restore();
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    struct sigaction ours {};
    sigaction(SIGTSTP, &stop, &ours);
    // The whole job stops, as the terminal's own Ctrl+Z would stop it, so that a shell running
    // the game from a script sees the job stopped. Here the game waits for fg.
    kill(0, SIGTSTP);
    sigaction(SIGTSTP, &ours, nullptr);
    gContinued = 0;
    enterRaw();
    measure();
    paint();
}

void Terminal::pauseWhileSmall() {
    std::string notice = "\x1b[0m\x1b[H\x1b[2J";
    const std::string lines[] = {
        "Zendrak needs a terminal of 80 x 25.",
        "This one is " + std::to_string(cols_) + " x " + std::to_string(rows_) + ".",
        "Make the window larger to go on.",
    };
    int row = 1;
    for (const std::string& line : lines) {
        notice += "\x1b[" + std::to_string(row++) + ";1H";
        notice += line.substr(0, static_cast<std::size_t>(cols_));
    }
    write(notice);
    // Wait for a resize (or a signal); keys typed meanwhile are decoded and kept for later.
    while (gResized == 0 && !EndingSignals::pending() && gStop == 0 && gContinued == 0) {
        readAvailable(-1);
    }
    renderer_.invalidate();
}

// The game's time stands still until the focus comes back (or a signal, a resize); keys typed
// meanwhile are kept for later.
void Terminal::pauseWhileUnfocused() {
    while (unfocused_ && gResized == 0 && !EndingSignals::pending() && gStop == 0 &&
           gContinued == 0) {
        readAvailable(-1);
    }
}

void Terminal::show(const Screen& screen) {
    attend();
    last_.follow(screen);
    haveFrame_ = true;
    blinking_ = blink_ && last_.anyBlinking(); // steady cells ask for no turn
    const Nanos t = monotonicNow();
    if (renderer_.behind(last_.screen(), blinkPhase(t))) {
        paint(t);
    }
}

void Terminal::sleepUntil(Clock& clock, Nanos until) {
    clock.sleepUntil(until);
    paintIfDue();
}

Nanos Terminal::due() const {
    Nanos due = kNever;
    if (decoder_.pending()) {
        due = lastByte_ + kEscTimeoutMs * kMs;
    }
    if (haveFrame_ && blinking_) {
        // Now, when the phase turned since it was last drawn (nobody asked the terminal
        // anything meanwhile); else at the next turn.
        const Nanos t = monotonicNow();
        due = std::min(due, blinkPhase(t) != blinkOn_ ? t : nextBlinkFlip(t));
    }
    return due;
}

void Terminal::pump() {
    attend();
    readAvailable(0);
    if (decoder_.pending() && monotonicNow() - lastByte_ >= kEscTimeoutMs * kMs) {
        decoder_.flush(decoded_);
        keep(decoded_);
    }
    attend();
    paintIfDue();
}

void Terminal::waitForEvent(Nanos until) {
    attend();
    // A byte, a signal or the time, whichever comes first.
    int waitMs = -1;
    if (until != kNever) {
        const Nanos t = monotonicNow();
        waitMs = until <= t ? 0 : static_cast<int>((until - t + kMs - 1) / kMs);
    }
    readAvailable(waitMs);
    pump();
}

void Terminal::dropInput() {
    readAvailable(0);
    decoder_.reset();
}

} // namespace zendrak
