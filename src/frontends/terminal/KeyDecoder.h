#pragma once
// Turns the bytes a terminal sends into the game's keys: a character of code page 437, or the
// PC scan code of a key without a character. Knows the xterm, rxvt and Linux console forms
// alike, whatever TERM says. Pure: bytes in, keys out; the caller owns reading and the clock.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/Key.h"

namespace zendrak {

// How long a lone Esc waits for a following byte before it counts as the Esc key.
constexpr int kEscTimeoutMs = 50;

class KeyDecoder {
  public:
    // Decodes what it can of bytes, appending keys to out. A sequence cut off at the end of
    // the bytes waits for the next call (or for flush).
    void feed(std::string_view bytes, std::vector<Key>& out);
    // No byte came within the Esc timeout: a lone Esc is the Esc key, Esc and a letter that
    // also opens a sequence (O, P, X) is Alt with that letter, and anything else unfinished
    // (a sequence, a terminal's string) is dropped.
    void flush(std::vector<Key>& out);
    // The focus reports (CSI I, CSI O) seen since the last call: the last one, or none.
    enum class Focus { none, in, out };
    Focus takeFocus() { return std::exchange(focus_, Focus::none); }
    // Whether bytes wait for more (the caller then flushes after kEscTimeoutMs of quiet).
    bool pending() const { return !held_.empty() || inString_; }
    void reset() {
        held_.clear();
        afterCr_ = false;
        skipping_ = false;
        inString_ = false;
    }

  private:
    // Decodes one key or swallows one sequence at the start of in; returns the bytes used, or
    // 0 when in starts with an unfinished sequence.
    std::size_t step(std::string_view in, std::vector<Key>& out);
    std::size_t escape(std::string_view in, std::vector<Key>& out);
    std::size_t sequence(std::string_view in, bool alt, std::vector<Key>& out);
    std::size_t string(std::string_view in, std::vector<Key>& out);
    std::size_t utf8(std::string_view in, std::vector<Key>& out);

    std::string held_;             // bytes of an unfinished sequence, at most one
    bool afterCr_ = false;         // a line feed right after a carriage return is one Enter
    bool skipping_ = false;        // dropping the rest of an overlong sequence
    bool inString_ = false;        // inside a terminal's string (OSC, DCS, APC, PM, SOS)
    std::size_t stringLength_ = 0; // bytes of that string so far
    Focus focus_ = Focus::none;
};

} // namespace zendrak
