#pragma once
// Text from players and files made safe to show.

#include <string>
#include <string_view>

namespace zendrak::hall {

// The name as the game shows it: each byte its glyph of code page 437, in UTF-8.
std::string nameUtf8(std::string_view bytes);
// One line for a log or a terminal: control bytes (and DEL) as \xNN, the rest as it is.
std::string safeLine(std::string_view text);

} // namespace zendrak::hall
