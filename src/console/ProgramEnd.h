#pragma once

#include <string>

namespace zendrak {

// Thrown by Console::endProgram and by the failure report; main catches it once the terminal
// is restored, so nothing below main calls exit().
struct ProgramEnd {
    int status = 0;      // exit status: 0 after Esc, 1 after a failure report
    std::string message; // what main says on stderr after a failure; empty after Esc
};

} // namespace zendrak
