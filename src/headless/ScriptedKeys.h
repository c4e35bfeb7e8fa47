#pragma once
// Key sources for a game that nobody plays at a keyboard.

#include <cstddef>
#include <string_view>
#include <vector>

#include "console/Ports.h"

namespace zendrak {

// Thrown when the game waits for a key that its source does not hold: the end of a scripted run.
struct OutOfKeys {};

// No key ever: a poll finds none and a wait ends the run. The player's keys of a game whose keys
// all come from a replay.
class NoKeys : public KeySource {
  public:
    Key nextKey() override { return {}; }
    Key waitKey() override { throw OutOfKeys{}; }
    void dropWaiting() override {}
};

// Keys in the order the player presses them. Each entry is either a key or a number of polls
// that find no key, so a script can say on which tick each key arrives (a tick polls once); a
// wait for a key skips the polls that find none.
class ScriptedKeys : public KeySource {
  public:
    void push(Key key) { entries_.push_back({key, 0, false}); }
    void push(char c) { push(Key::character(c)); }
    // Each character of text as one key.
    void type(std::string_view text);
    // n polls that find no key.
    void idle(int n) { entries_.push_back({{}, n, false}); }
    // A key pressed after the console drops the waiting keys (for the failure report).
    void pushAfterDrop(char c) { entries_.push_back({Key::character(c), 0, true}); }

    Key nextKey() override;
    Key waitKey() override; // throws OutOfKeys once the script has run out
    void dropWaiting() override;

    // Entries not yet used.
    std::size_t left() const { return entries_.size() - next_; }
    // Polls of an empty script allowed before it counts as run out (OutOfKeys), so a game that
    // polls on for ever once the script has run out ends instead of hanging.
    int emptyPollLimit = 1'000'000;
    int polls = 0; // nextKey calls
    int waits = 0; // waitKey calls
    int drops = 0; // dropWaiting calls

  private:
    struct Entry {
        Key key;
        int idle;
        bool afterDrop;
    };
    std::vector<Entry> entries_;
    std::size_t next_ = 0; // the first entry not yet used
    int emptyPolls_ = 0;
};

} // namespace zendrak
