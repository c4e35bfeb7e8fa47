// The command line from any words: the parser answers play, help, version or a wrong option,
// never crashes or throws; a wrong option says what was wrong in one non-empty line without a
// control code, any other answer says nothing; and the colour mode chosen is one of the two.
//
// Input: the words, each ended by a byte 0; the first is ZENDRAK_COLOUR (an empty first word:
// not set), a last word without its 0 is COLORTERM.

#include <cstdint>
#include <string>
#include <vector>

#include "Checks.h"
#include "cli/Options.h"

using namespace zendrak;
using zendrak::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> words;
    std::string word;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    if (words.empty()) {
        return 0;
    }
    const std::string& colourEnv = words.front();
    std::vector<const char*> argv{"zendrak"};
    for (std::size_t i = 1; i < words.size(); ++i) {
        argv.push_back(words[i].c_str());
    }
    argv.push_back(nullptr);
    const Options options = parseOptions(static_cast<int>(argv.size() - 1), argv.data(),
                                         colourEnv.empty() ? nullptr : colourEnv.c_str());
    if (options.action == Options::Action::fail) {
        require(!options.error.empty());
        for (const char c : options.error) {
            // One line, and no control code of the words reaches the terminal.
            const auto b = static_cast<unsigned char>(c);
            require(b >= 0x20 && b != 0x7F);
        }
    } else {
        require(options.error.empty());
    }
    const char* said = word.empty() ? nullptr : word.c_str();
    const ColourMode mode = chooseColourMode(options, said, said);
    require(mode == ColourMode::sixteen || mode == ColourMode::xterm256 || mode == ColourMode::rgb);
    return 0;
}
