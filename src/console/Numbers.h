#pragma once
// The text forms of numbers and the rounding the game uses when a random value becomes a row,
// a column or a frequency.

#include <cstdint>
#include <string>
#include <string_view>

namespace zendrak {

// List form: a sign place (space or "-") and the digits. 20 gives " 20", -5 gives "-5".
std::string numberText(std::int32_t value);
std::string numberText(double value);

// A field as wide as the pattern of "#" signs, right-aligned, the value rounded half away from
// zero; a value too wide for the field comes out as "%" and its digits, running past it.
std::string fieldText(std::string_view pattern, double value);

// Nearest whole number, an exact half going to the even neighbour.
int roundHalfEven(double value);

} // namespace zendrak
