// A champions table read from whatever a stored CHAMPS file holds, then a score entered and the
// table shown. Whatever the bytes, the game neither crashes nor fails: the file is never cut
// shorter, grows to at most 20 places, keeps every byte past place 20, changes at most one
// place (or, when it held no table, gets the whole seeded one), and the "Champs Row" screen is
// drawn.
//
// Input: 4 bytes of the score (a signed number, little-endian), then the file's bytes.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "Checks.h"
#include "game/ChampsFile.h"
#include "game/Game.h"
#include "headless/HeadlessGame.h"

using namespace zendrak;
using zendrak::fuzz::require;

namespace {

// Any key closes the table.
class OneKey : public KeySource {
  public:
    Key nextKey() override { return Key::character('x'); }
    Key waitKey() override { return Key::character('x'); }
    void dropWaiting() override {}
};

constexpr std::size_t kTableBytes = kRecordSize * kPlaces;

std::string rowText(const Screen& screen, int row, int col, int count) {
    std::string text;
    for (int c = col; c < col + count; ++c) {
        text += static_cast<char>(screen.cell(row, c).code);
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4 || size > 4 + kTableBytes + 64) {
        return 0;
    }
    std::uint32_t raw = 0;
    for (int i = 3; i >= 0; --i) {
        raw = raw << 8 | data[i];
    }
    const std::int32_t score = static_cast<std::int32_t>(raw);
    const std::string before(reinterpret_cast<const char*>(data + 4), size - 4);

    HeadlessGame<OneKey> rig;
    rig.champs = MemoryChampsFile(before);
    const MemoryChampsFile& file = rig.champs;
    const Console& console = rig.console;
    Game& game = rig.game;
    game.state.score = score;
    game.state.playerName = "Fuzz";
    game.state.recordOnly = 0;
    try {
        game.runChampions();
    } catch (const ProgramEnd&) {
        require(false); // a memory file never fails, so the game never ends here
    }
    const std::string& after = file.bytes();
    require(after.size() >= before.size());
    require(after.size() <= std::max(before.size(), kTableBytes));
    if (before.size() > kTableBytes) {
        require(std::memcmp(after.data() + kTableBytes, before.data() + kTableBytes,
                            before.size() - kTableBytes) == 0);
    }
    // Which places changed: none or one, unless the table was seeded first.
    const bool seeded = before.size() < kRecordSize / 2 + 1;
    int changed = 0;
    for (std::size_t at = 0; at < kTableBytes; at += kRecordSize) {
        // A place as it reads: its bytes, then code 0 past the end of the file.
        const auto place = [at](const std::string& bytes) {
            std::string text = at < bytes.size() ? bytes.substr(at, kRecordSize) : "";
            text.resize(kRecordSize, '\0');
            return text;
        };
        changed += place(before) != place(after) ? 1 : 0;
    }
    require(seeded || changed <= 1);
    require(rowText(console.screen(), 1, 35, 10) == "Champs Row");
    return 0;
}
