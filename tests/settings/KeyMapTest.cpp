// The player's keys as the game reads them (docs/settings.md): each remapped key is read as the
// game's own key where its action counts, as itself elsewhere, and never at the name line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/PcKeys.h"
#include "settings/Settings.h"
#include "support/Headless.h"

namespace zendrak::test {
namespace {

// The wasd preset, with more keys for the pause's help, after a lost gun, and to end.
constexpr const char* kSettings = "[keys]\n"
                                  "preset = \"wasd\"\n"
                                  "help = [\"h\"]\n"
                                  "continue = [\"Enter\"]\n"
                                  "end = [\"x\"]\n";

KeyMap keysOf(const char* text) {
    const SettingsRead read = parseSettings(text);
    EXPECT_FALSE(read.error) << read.error->what;
    KeyMap map;
    buildKeyMap(read.settings, map);
    return map;
}

struct Pressed {
    Prompt prompt;
    Key pressed;
    Key read; // what docs/settings.md says the game reads
};

TEST(KeyMap, EachKeyIsTheGamesOwnWhereItsActionCounts) {
    const Key d = Key::character('d');
    const Key s = Key::character('s');
    const Key x = Key::character('x');
    const Key h = Key::character('h');
    const std::vector<Pressed> cases = {
        // In play: the preset's keys, either case, the game's own keys as they were.
        {Prompt::kPlay, d, kRight.key()},
        {Prompt::kPlay, Key::character('D'), kRight.key()},
        {Prompt::kPlay, Key::character('a'), kLeft.key()},
        {Prompt::kPlay, s, kDown.key()}, // S itself now stops: the shield is on E
        {Prompt::kPlay, Key::character('w'), kSpaceKey},
        {Prompt::kPlay, Key::character('E'), Key::character('s')},
        {Prompt::kPlay, Key::character('b'), Key::character('b')},
        {Prompt::kPlay, kRight.key(), kRight.key()},
        {Prompt::kPlay, x, kEscKey},
        {Prompt::kPlay, kEscKey, kEscKey},
        {Prompt::kPlay, h, h}, // help counts at the pause only
        // A button's key is the game's own already: the touch screen's shield stays S.
        {Prompt::kPlay, Key::given(s), s},
        {Prompt::kPause, Key::given(h), h},
        // The speed screen's letters are never remapped; only Esc's keys count there.
        {Prompt::kSpeed, d, d},
        {Prompt::kSpeed, h, h},
        {Prompt::kSpeed, x, kEscKey},
        // The level pause: S is the scores again, H the help pages.
        {Prompt::kPause, s, s},
        {Prompt::kPause, h, kF1.key()},
        {Prompt::kPause, d, d},
        {Prompt::kPause, x, kEscKey},
        {Prompt::kContinue, kEnterKey, Key::character('c')},
        {Prompt::kContinue, x, kEscKey},
        {Prompt::kContinue, d, d},
        // Where any key goes on, a key is itself.
        {Prompt::kAnyKey, x, x},
        {Prompt::kHelp, d, d},
        {Prompt::kChampions, x, x},
        {Prompt::kFailure, x, x},
    };
    const KeyMap map = keysOf(kSettings);
    for (const Pressed& c : cases) {
        SCOPED_TRACE("prompt " + std::to_string(static_cast<int>(c.prompt)) + ", key " +
                     std::to_string(c.pressed.code()));
        Headless game;
        game.console.remapKeys(&map);
        game.keys.push(c.pressed);
        const Key read =
            c.prompt == Prompt::kPlay ? game.console.pollKey() : game.console.waitKey(c.prompt);
        EXPECT_EQ(read, c.read);
    }
}

TEST(KeyMap, TheNameLineKeepsTheLettersTyped) {
    const KeyMap map = keysOf(kSettings);
    Headless h;
    h.console.remapKeys(&map);
    h.console.moveCursor(24, 25);
    h.keys.type("WasdEhx");
    h.keys.push('\r'); // Enter ends the line, though after a lost gun it would be C
    EXPECT_EQ(h.console.inputLine("Enter your name "), "WasdEhx");
}

TEST(KeyMap, NoSettingsBindNothing) {
    EXPECT_TRUE(keysOf("").empty());
    EXPECT_TRUE(keysOf("volume = 3\n[keys]\npreset = \"arrows\"\n").empty());
    EXPECT_FALSE(keysOf("[keys]\npreset = \"vi\"\n").empty());
}

} // namespace
} // namespace zendrak::test
