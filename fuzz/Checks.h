#pragma once
// What the fuzz targets check: a broken promise names its line and ends the run (a finding).

#include <cstdio>
#include <cstdlib>

namespace zendrak::fuzz {

inline void require(bool condition, int line = __builtin_LINE()) {
    if (!condition) {
        std::fprintf(stderr, "fuzz: the requirement on line %d was not met\n", line);
        std::abort();
    }
}

} // namespace zendrak::fuzz
