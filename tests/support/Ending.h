#pragma once
// How a piece of the game ends the program, as one string a test can compare.

#include <functional>
#include <string>

#include "console/ProgramEnd.h"

namespace zendrak::test {

// "status N", with ": message" after it when the end has one, or "did not end" when the
// scenario returns. After Esc it is "status 0".
inline std::string endOf(const std::function<void()>& scenario) {
    try {
        scenario();
    } catch (const ProgramEnd& end) {
        return "status " + std::to_string(end.status) +
               (end.message.empty() ? "" : ": " + end.message);
    }
    return "did not end";
}

} // namespace zendrak::test
