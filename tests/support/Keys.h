#pragma once
// The keys a test presses, as the console gives them: a character, or 0 and a scan code.

#include <string>

namespace zendrak::test {

inline const std::string kEsc = "\x1b";
inline const std::string kRight = std::string("\0M", 2);
inline const std::string kLeft = std::string("\0K", 2);
inline const std::string kDown = std::string("\0P", 2); // stops the gun
inline const std::string kF1 = std::string("\0;", 2);
inline const std::string kF2 = std::string("\0<", 2);
inline const std::string kAltD = std::string("\0 ", 2); // fires like the space bar

} // namespace zendrak::test
