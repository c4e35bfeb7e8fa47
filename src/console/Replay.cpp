#include "console/Replay.h"

#include <charconv>
#include <limits>

#include "console/ProgramEnd.h"

namespace zendrak {

namespace {

constexpr std::size_t kShownToken = 40; // characters of a bad token an error shows
constexpr std::size_t kLineWidth = 72;  // a recording's lines break before this column

bool isSpace(char c) {
    return c == ' ' || c == '\t';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A decimal number as a replay writes it: digits without sign or leading zero.
bool isPlainNumber(std::string_view text) {
    if (text.empty() || (text.size() > 1 && text[0] == '0')) {
        return false;
    }
    for (const char c : text) {
        if (!isDigit(c)) {
            return false;
        }
    }
    return true;
}

// The value of a plain number; nothing when it is above max, however many digits it has.
std::optional<std::uint64_t> numberUpTo(std::string_view text, std::uint64_t max) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value > max) {
        return std::nullopt;
    }
    return value;
}

// The text split into tokens with their lines, comments dropped; the first line is kept apart.
class Tokens {
  public:
    explicit Tokens(std::string_view text) : text_(text) {}

    // The first line, without its line end (a CR before the LF is part of the line end).
    std::string_view firstLine() {
        // Has to run before next(), which would otherwise split the first line into tokens.
        // Without a line feed the whole text is the first line and next() finds nothing after it.
        const std::size_t lf = text_.find('\n');
        std::string_view line = text_.substr(0, lf);
        at_ = lf == std::string_view::npos ? text_.size() : lf + 1;
        line_ = 2;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        return line;
    }

    // The next token, or nothing at the end of the text.
    std::optional<std::string_view> next() {
        for (;;) {
            // A carriage return without a line feed after it is not skipped here: it becomes part
            // of a token.
            while (at_ < text_.size() && (isSpace(text_[at_]) || lineEndAt(at_))) {
                ++at_;
            }
            if (at_ >= text_.size()) {
                return std::nullopt;
            }
            if (text_[at_] == '\n') {
                ++at_;
                ++line_;
                continue;
            }
            // Stops at the line feed without taking it, so that the branch above still counts the
            // line.
            if (text_[at_] == '#') {
                while (at_ < text_.size() && text_[at_] != '\n') {
                    ++at_;
                }
                continue;
            }
            const std::size_t start = at_;
            // A # ends a token even with no space before it: "12#x" gives the token 12 and then a
            // comment.
            while (at_ < text_.size() && !isSpace(text_[at_]) && text_[at_] != '\n' &&
                   text_[at_] != '#' && !lineEndAt(at_)) {
                ++at_;
            }
            tokenLine_ = line_;
            return text_.substr(start, at_ - start);
        }
    }
    std::uint32_t line() const { return tokenLine_; }

  private:
    // A carriage return that ends a line with the line feed after it.
    bool lineEndAt(std::size_t i) const {
        return text_[i] == '\r' && i + 1 < text_.size() && text_[i + 1] == '\n';
    }
    std::string_view text_;
    std::size_t at_ = 0;
    std::uint32_t line_ = 1;      // the line at at_
    std::uint32_t tokenLine_ = 1; // the line of the last token
};

// A key token: "N" or "0:N", N 1..255.
std::variant<ReplayStep, std::string> keyToken(std::string_view token) {
    ReplayStep step;
    std::string_view number = token;
    if (token.starts_with("0:")) {
        step.extended = true;
        number = token.substr(2);
    }
    if (!isPlainNumber(number)) {
        return std::string("is not a key");
    }
    const auto value = numberUpTo(number, 255);
    if (!value || *value < 1) {
        return std::string("is not a key (codes are 1 to 255)");
    }
    step.code = static_cast<std::uint8_t>(*value);
    return step;
}

// A run token: "-N", N 1.. with the run before it (idleBefore reads, since the last key) at
// most kMostReadsWithoutKey in all.
std::variant<ReplayStep, std::string> runToken(std::string_view token, std::uint64_t idleBefore) {
    const std::string_view number = token.substr(1);
    if (!isPlainNumber(number)) {
        return std::string("is not a key or a run of reads without one");
    }
    const auto value = numberUpTo(number, kMostReadsWithoutKey - idleBefore);
    if (value && *value == 0) {
        return std::string("is no run: a run of reads without a key is at least -1");
    }
    if (!value) {
        return "runs too long: a replay has at most " + std::to_string(kMostReadsWithoutKey) +
               " reads in a row without a key";
    }
    ReplayStep step;
    step.idle = static_cast<std::uint32_t>(*value);
    return step;
}

// The end line's score: a whole number with an optional minus sign.
std::variant<std::int64_t, std::string> scoreToken(std::string_view token) {
    const bool negative = token.starts_with("-");
    const std::string_view number = negative ? token.substr(1) : token;
    if (!isPlainNumber(number) || (negative && number == "0")) {
        return std::string("is not a score");
    }
    constexpr auto kMost = std::numeric_limits<std::int64_t>::max();
    const auto value = numberUpTo(number, static_cast<std::uint64_t>(kMost));
    if (!value) {
        return "is not a score (scores are -" + std::to_string(kMost) + " to " +
               std::to_string(kMost) + ")";
    }
    const auto score = static_cast<std::int64_t>(*value);
    return negative ? -score : score;
}

// The end line's level, 0..32767.
std::variant<std::int64_t, std::string> levelToken(std::string_view token) {
    if (!isPlainNumber(token)) {
        return std::string("is not a level");
    }
    const auto value = numberUpTo(token, 32767);
    if (!value) {
        return std::string("is not a level (levels are 0 to 32767)");
    }
    return static_cast<std::int64_t>(*value);
}

} // namespace

// The sum is 64 bits wide because a single run can already fill 32: the tokens 32 -12 27 give 1 +
// 12 + 1 = 14.
std::uint64_t Replay::reads() const {
    std::uint64_t n = 0;
    for (const ReplayStep& step : steps) {
        n += step.isKey() ? 1 : step.idle;
    }
    return n;
}

std::variant<Replay, ReplayError> parseReplay(std::string_view text) {
    Tokens tokens(text);
    if (text.empty()) {
        return ReplayError{1, "", "is no replay: the file is empty"};
    }
    if (const std::string_view first = tokens.firstLine(); first != kReplayFirstLine) {
        return ReplayError{1, std::string(first),
                           "is not a replay's first line '" + std::string(kReplayFirstLine) + "'"};
    }
    Replay replay;
    std::uint64_t idleInRow = 0; // reads without a key since the last key
    while (const auto token = tokens.next()) {
        const std::uint32_t line = tokens.line();
        if (replay.end) {
            return ReplayError{line, std::string(*token), "stands after the end line"};
        }
        if (*token == "end") {
            const auto score = tokens.next();
            const auto level = tokens.next();
            if (!score) {
                return ReplayError{line, "end", "needs a score and a level"};
            }
            const auto scoreValue = scoreToken(*score);
            if (const auto* why = std::get_if<std::string>(&scoreValue)) {
                return ReplayError{tokens.line(), std::string(*score), *why};
            }
            if (!level) {
                return ReplayError{line, "end", "needs a level after the score"};
            }
            const auto levelValue = levelToken(*level);
            if (const auto* why = std::get_if<std::string>(&levelValue)) {
                return ReplayError{tokens.line(), std::string(*level), *why};
            }
            replay.end = ReplayEnd{std::get<std::int64_t>(scoreValue),
                                   std::get<std::int64_t>(levelValue), line};
            continue;
        }
        auto step = token->starts_with("-") ? runToken(*token, idleInRow) : keyToken(*token);
        if (const auto* why = std::get_if<std::string>(&step)) {
            return ReplayError{line, std::string(*token), *why};
        }
        ReplayStep& made = std::get<ReplayStep>(step);
        made.line = line;
        idleInRow = made.isKey() ? 0 : idleInRow + made.idle;
        replay.steps.push_back(made);
    }
    return replay;
}

std::string printableText(std::string_view text) {
    constexpr char kHex[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    const auto escape = [&](unsigned char byte) {
        shown += "\\x";
        shown += kHex[byte >> 4];
        shown += kHex[byte & 15];
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 32 && byte < 127) {
            shown += static_cast<char>(byte);
            ++i;
            continue;
        }
        // A whole UTF-8 sequence of a character from U+00A0 up stays as it is: a name in
        // another script reads as the player wrote it. C1 codes (U+0080..U+009F), an overlong
        // or cut sequence and any other byte are written out.
        const std::size_t length = byte >= 0xC2 && byte <= 0xDF   ? 2
                                   : byte >= 0xE0 && byte <= 0xEF ? 3
                                   : byte >= 0xF0 && byte <= 0xF4 ? 4
                                                                  : 0;
        bool whole = length > 0 && i + length <= text.size();
        std::uint32_t code = length == 2 ? byte & 0x1F : length == 3 ? byte & 0x0F : byte & 0x07;
        for (std::size_t k = 1; whole && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            whole = (next & 0xC0) == 0x80;
            code = code << 6 | (next & 0x3F);
        }
        const std::uint32_t least = length == 2 ? 0xA0 : length == 3 ? 0x800 : 0x10000;
        whole = whole && code >= least && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        if (whole) {
            shown.append(text.substr(i, length));
            i += length;
        } else {
            escape(byte);
            ++i;
        }
    }
    return shown;
}

std::string printableToken(std::string_view token) {
    std::string shown = printableText(token.substr(0, kShownToken));
    if (token.size() > kShownToken) {
        shown += "...";
    }
    return shown;
}

std::string replayErrorText(std::string_view fileName, const ReplayError& error) {
    return printableText(fileName) + " line " + std::to_string(error.line) + ": '" +
           printableToken(error.token) + "' " + error.why;
}

ReplayWriter::ReplayWriter() : text_(std::string(kReplayFirstLine) + "\n") {}

void ReplayWriter::token(std::string_view text) {
    // The 1 is the space before the token: after 66 characters a token of 5 still fits (72), one
    // of 6 starts a new line.
    if (lineLength_ > 0 && lineLength_ + 1 + text.size() > kLineWidth) {
        text_ += '\n';
        lineLength_ = 0;
    }
    if (lineLength_ > 0) {
        text_ += ' ';
        ++lineLength_;
    }
    text_ += text;
    lineLength_ += text.size();
}

void ReplayWriter::flushIdle() {
    while (idle_ > 0) {
        const std::uint64_t run = std::min<std::uint64_t>(idle_, kMostReadsWithoutKey);
        char text[16] = "-";
        const auto written = std::to_chars(text + 1, text + sizeof text, run);
        token(std::string_view(text, static_cast<std::size_t>(written.ptr - text)));
        idle_ -= run;
    }
}

void ReplayWriter::key(Key key) {
    if (key.none()) {
        noKey();
        return;
    }
    // The empty reads came before this key, so they have to be written before it.
    flushIdle();
    if (key.isExtended() && key.code() == 0) {
        // Ctrl+Break has no token of its own: it is written as Ctrl+C, which every wait and
        // the line take as it.
        token("3");
    } else if (key.isExtended()) {
        token("0:" + std::to_string(key.code()));
    } else {
        token(std::to_string(key.code()));
    }
}

void ReplayWriter::comment(std::string_view text) {
    flushIdle();
    if (lineLength_ > 0) {
        text_ += '\n';
    }
    text_ += "# ";
    // A comment is one line of printable ASCII whatever the game or the player put in it.
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        text_ += byte >= 32 && byte < 127 ? c : '?';
    }
    text_ += '\n';
    lineLength_ = 0;
}

void ReplayWriter::end(std::int64_t score, std::int64_t level) {
    flushIdle();
    if (lineLength_ > 0) {
        text_ += '\n';
    }
    text_ += "end " + std::to_string(score) + " " + std::to_string(level) + "\n";
    lineLength_ = 0;
}

// lineLength_ is kept on purpose: it measures the line in the file, not the buffer. After "32 27"
// has been taken, the next key is written as " 120" and continues that line; without the space the
// two numbers would run together.
std::string ReplayWriter::take() {
    flushIdle();
    std::string taken;
    taken.swap(text_);
    return taken;
}

ReplayTap::ReplayTap(Mode mode, const Replay* replay, std::string name, KeySource& keys,
                     Clock& clock, ReplaySink* sink)
    : mode_(mode), replay_(replay), name_(std::move(name)), keys_(keys), clock_(clock), sink_(sink),
      lastFlush_(clock.now()) {}

// Having no replay counts as done, so once playing() is true replay_ can be followed and next_ is
// in range.
bool ReplayTap::replayDone() const {
    return replay_ == nullptr || next_ >= replay_->steps.size();
}

// reads_ is not reset: it counts on through a demo's loops.
void ReplayTap::restart() {
    next_ = 0;
    idleUsed_ = 0;
}

void ReplayTap::lookAtPlayer() {
    // Takes the keys until none is left, so keys pressed during a replay are not kept for the
    // game.
    while (const Key key = keys_.nextKey()) {
        if (mode_ == Mode::demo || key == kEscKey) {
            throw ProgramEnd{0, {}};
        }
    }
    keys_.takeDropped(); // keys lost while a replay plays were ignored anyway
}

void ReplayTap::outOfStep(const ReplayStep& step) {
    const std::string token = "-" + std::to_string(step.idle);
    throw ReplayOutOfStep{{1, printableText(name_) + " line " + std::to_string(step.line) +
                                  ": key " + std::to_string(reads_ + 1) + " ('" + token +
                                  "') is out of step: the game waits for a key there"},
                          step.line,
                          token};
}

std::optional<Key> ReplayTap::replace(KeyRead read, std::uint64_t screen) {
    if (read != KeyRead::poll) {
        flush(); // everything up to a wait is on disk while the player thinks
    }
    if (!playing()) {
        if (mode_ == Mode::verify || mode_ == Mode::demo) {
            if (replay_ != nullptr) {
                throw ReplayDone{};
            }
        }
        return std::nullopt;
    }
    if (mode_ != Mode::verify) {
        // A wait stands on the screen once: the keys it refuses without a change to the
        // screen (300 presses at a pause that takes only C) come at once after the first.
        if (read != KeyRead::poll && screen != heldScreen_) {
            heldScreen_ = screen;
            clock_.sleepUntil(clock_.now() + (read == KeyRead::line ? kLineHold : kWaitHold));
        }
        lookAtPlayer();
    }
    const ReplayStep& step = replay_->steps[next_];
    if (step.isKey()) {
        ++next_;
        return step.key();
    }
    if (read != KeyRead::poll) {
        outOfStep(step);
    }
    if (++idleUsed_ == step.idle) {
        idleUsed_ = 0;
        ++next_;
    }
    return Key();
}

void ReplayTap::read(Key key, KeyRead read) {
    ++reads_;
    if (!recording()) {
        return;
    }
    if (key.none() && idleInRow_ == kMostReadsWithoutKey) {
        // No reader would take the read after: the file ends on the last one it takes.
        flush();
        stopped_ = std::to_string(kMostReadsWithoutKey) +
                   " reads in a row without a key, the most a replay holds";
        return;
    }
    idleInRow_ = key.none() ? idleInRow_ + 1 : 0;
    writer_.key(key);
    if (read == KeyRead::poll && clock_.now() - lastFlush_ >= kFlushEvery) {
        flush();
    }
}

void ReplayTap::note(std::string_view text) {
    if (recording()) {
        writer_.comment(text);
    }
}

void ReplayTap::flush() {
    if (!recording()) {
        return;
    }
    lastFlush_ = clock_.now();
    if (!writer_.empty()) {
        sink_->append(writer_.take());
    }
}

void ReplayTap::finish(std::int64_t score, std::int64_t level) {
    if (recording()) {
        writer_.end(score, level);
        flush();
    }
}

std::optional<Key> HandOverTap::replace(KeyRead read, std::uint64_t screen) {
    std::optional<Key> key = tap_.replace(read, screen);
    if (handedOver_ && tap_.replayDone()) {
        const std::function<void()> say = std::move(handedOver_);
        handedOver_ = nullptr;
        say();
    }
    return key;
}

} // namespace zendrak
