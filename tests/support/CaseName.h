#pragma once
// Names the tests of a table of cases (TEST_P) by each case's name field.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace zendrak::test {

// Letters and digits as they are, anything else as an underscore.
inline std::string testName(std::string_view text) {
    std::string name;
    for (const char c : text) {
        const bool letterOrDigit =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        name += letterOrDigit ? c : '_';
    }
    return name;
}

struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& param) const {
        return testName(param.param.name);
    }
};

} // namespace zendrak::test
