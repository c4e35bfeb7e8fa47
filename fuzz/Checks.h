#pragma once
// What the fuzz targets check: a broken promise names its line and ends the run (a finding).

#include <cstdio>
#include <cstdlib>
#include <string>

namespace zendrak::fuzz {

inline void require(bool condition, int line = __builtin_LINE()) {
    if (!condition) {
        std::fprintf(stderr, "fuzz: the requirement on line %d was not met\n", line);
        std::abort();
    }
}

// A key of the game's form: one byte that is no NUL, or 0 and a scan code (0 itself is
// Ctrl+Break).
inline bool gameKeyForm(const std::string& key) {
    return key.size() == 2 ? key[0] == '\0' : key.size() == 1 && key[0] != '\0';
}

} // namespace zendrak::fuzz
