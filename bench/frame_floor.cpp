// What a display of 60 frames a second costs at the least on this machine: one sleep to the next
// 1/60 s boundary and one write of a small frame (about what a missile step of the game sends),
// nothing else. peers.py runs it in tmux beside the game as the floor of the game's figures.

#include <cstdio>
#include <cstring>
#include <ctime>

#include <unistd.h>

int main() {
    constexpr long kSecond = 1'000'000'000;
    constexpr long kInterval = kSecond / 60; // ns between two frames
    std::printf("\x1b[2J\x1b[Hframe floor: 60 frames a second\n");
    std::fflush(stdout);
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    char frame[96];
    for (long n = 0;; ++n) {
        next.tv_nsec += kInterval;
        if (next.tv_nsec >= kSecond) {
            next.tv_nsec -= kSecond;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        // A dot falling down a column and one moving along a row: two cells cleared, two drawn.
        const long row = 3 + n % 20, col = 1 + n % 79;
        const int length = std::snprintf(
            frame, sizeof frame, "\x1b[%ld;40H \x1b[%ld;40H*\x1b[24;%ldH \x1b[24;%ldH*",
            row == 3 ? 22 : row - 1, row, col == 1 ? 79 : col - 1, col);
        if (write(STDOUT_FILENO, frame, static_cast<std::size_t>(length)) < 0) {
            return 1;
        }
    }
}
