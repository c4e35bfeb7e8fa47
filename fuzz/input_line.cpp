// Line input from any keys: the bytes go through the key decoder as a terminal's would, then
// into Console::inputLine, whose every frame is rendered. A line comes back within its limit,
// or the program ends through Ctrl+C; nothing crashes and no frame carries a control byte of
// the game's.

#include <cstdint>
#include <string>
#include <vector>

#include "Checks.h"
#include "frontends/terminal/KeyDecoder.h"
#include "frontends/terminal/Renderer.h"
#include "headless/HeadlessGame.h"

using namespace zendrak;
using zendrak::fuzz::require;

namespace {

class RenderingDisplay : public Display {
  public:
    void show(const Screen& screen) override {
        const std::string bytes = renderer_.frame(screen, (++frames_ & 1) != 0);
        // No byte of the game reaches the terminal as a control code: the only controls are
        // the renderer's own cursor motions (BS, LF, CR) and the escape sequences it starts.
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            require(b >= 0x20 || b == 0x1B || b == '\b' || b == '\n' || b == '\r');
            require(b != 0x7F);
        }
    }

  private:
    Renderer renderer_;
    unsigned frames_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    HeadlessConsole<ScriptedKeys, RenderingDisplay> rig;
    KeyDecoder decoder;
    std::vector<Key> decoded;
    decoder.feed(std::string_view(reinterpret_cast<const char*>(data), size), decoded);
    decoder.flush(decoded);
    for (const Key key : decoded) {
        rig.keys.push(key);
    }
    Console& console = rig.console;
    // Where the game asks for the name, so the line end scrolls and long lines wrap.
    console.moveCursor(24, 25);
    try {
        for (int line = 0; line < 4; ++line) {
            const std::string answer = console.inputLine("Enter your name ");
            require(answer.size() <= kMaxLineLength);
            require(console.screen().cursorCol() >= 1 && console.screen().cursorCol() <= 81);
        }
    } catch (const OutOfKeys&) {
    } catch (const ProgramEnd& end) {
        require(end.status == 1); // Ctrl+C, Ctrl+Break
    }
    return 0;
}
