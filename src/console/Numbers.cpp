#include "console/Numbers.h"

#include <cmath>
#include <cstdio>

namespace zendrak {

std::string numberText(std::int32_t value) {
    const std::int64_t v = value;
    const std::string digits = std::to_string(v < 0 ? -v : v);
    return (v < 0 ? "-" : " ") + digits;
}

std::string numberText(double value) {
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e16) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%c%.0f", value < 0 ? '-' : ' ', std::fabs(value));
        return buf;
    }
    // No score of the game is fractional or that large; give a readable form all the same.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%c%.16G", value < 0 ? '-' : ' ', std::fabs(value));
    return buf;
}

std::string fieldText(std::string_view pattern, double value) {
    const std::size_t width = pattern.size();
    const double rounded = std::round(value); // halves go away from zero
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s%.0f", rounded < 0 ? "-" : "", std::fabs(rounded));
    const std::string text = buf;
    if (text.size() <= width) {
        return std::string(width - text.size(), ' ') + text;
    }
    return "%" + text;
}

int roundHalfEven(double value) {
    return static_cast<int>(std::nearbyint(value));
}

} // namespace zendrak
