// The browser tests' expected pictures: the game played headless with the keys given, up to
// the first wait for a key the script does not hold (or the end of the program), and the
// screen then drawn by the rasteriser in every blink and cursor phase.
//
//   web_expected_screen OUT [--champs HEX | --champs-denied | --champs-full | --champs-locked]
//                       [--reads] KEY...
//
// A KEY is one character, "text:..." for each of its characters, "code:N" for the character
// of code N, or Esc, Enter, Left, Right, Down, F1; "replay:FILE" is every read of a replay file,
// its keys and its reads that found none. OUT gets the four pictures (blink on/off times
// cursor on/off) one after the other, each 720 x 400 RGBA. It prints the champions table's size
// and bytes, and with --reads a third line: the moment on the game's time line of every key
// read after the last wait for a key, in ms from the end of that wait.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "console/Console.h"
#include "console/Replay.h"
#include "console/StepClock.h"
#include "frontends/pixels/Rasteriser.h"
#include "game/ChampsFile.h"
#include "game/Game.h"
#include "platform/Speaker.h"

namespace {

using namespace zendrak;

struct Snapshot {};

class Script : public KeySource {
  public:
    explicit Script(Clock& clock) : clock_(clock) {}
    std::deque<Key> keys;
    std::vector<Nanos> reads; // the moments of the reads since the last wait ended
    Nanos waitEnded = 0;
    Key nextKey() override {
        reads.push_back(clock_.now() - waitEnded);
        if (keys.empty()) {
            // The game plays on without a key: once a few seconds of ticks have gone by the
            // screen is not a prompt's, and the run stops there.
            if (++idlePolls_ > kIdleLimit) {
                throw Snapshot{};
            }
            return {};
        }
        return take();
    }
    Key waitKey() override {
        if (keys.empty()) {
            throw Snapshot{};
        }
        reads.clear();
        waitEnded = clock_.now();
        return take();
    }
    void dropWaiting() override {}

  private:
    static constexpr int kIdleLimit = 100;
    Key take() {
        const Key key = keys.front();
        keys.pop_front();
        return key;
    }
    Clock& clock_;
    int idlePolls_ = 0;
};

class NullDisplay : public Display {
  public:
    void show(const Screen&) override {}
};

// Storage the page may not use: it fails to open as a file without permission does.
class DeniedChamps : public MemoryChampsFile {
  public:
    void open() override { throw ChampsFailure{champsFailureMessage(EACCES), {}}; }
};

// A table on a full disk: nothing can be written.
class FullChamps : public MemoryChampsFile {
  public:
    void write(int, const ChampionRecord&) override {
        throw ChampsFailure{champsFailureMessage(ENOSPC), {}};
    }
    void writeTable(std::span<const ChampionRecord>) override {
        throw ChampsFailure{champsFailureMessage(ENOSPC), {}};
    }
};

// A table whose lock another game holds for longer than the game waits.
class LockedChamps : public MemoryChampsFile {
  public:
    void lock(bool) override { throw ChampsFailure{champsFailureMessage(EWOULDBLOCK), {}}; }
};

bool parseKey(const std::string& word, std::deque<Key>& out) {
    // Esc and Enter by their codes, the others by their scan codes on the PC's chart.
    static const std::map<std::string, Key> named = {
        {"Esc", Key::character(27)},  {"Enter", Key::character(13)}, {"Left", Key::extended(75)},
        {"Right", Key::extended(77)}, {"Down", Key::extended(80)},   {"F1", Key::extended(59)},
    };
    if (word.rfind("text:", 0) == 0) {
        for (const char c : word.substr(5)) {
            out.push_back(Key::character(c));
        }
        return true;
    }
    if (word.rfind("replay:", 0) == 0) {
        std::ifstream file(word.substr(7), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(file), {}};
        const auto parsed = parseReplay(text);
        if (!file || !std::holds_alternative<Replay>(parsed)) {
            return false;
        }
        for (const ReplayStep& step : std::get<Replay>(parsed).steps) {
            if (step.isKey()) {
                out.push_back(step.key());
            } else {
                out.insert(out.end(), step.idle, Key());
            }
        }
        return true;
    }
    if (word.rfind("code:", 0) == 0) {
        out.push_back(Key::character(std::stoi(word.substr(5))));
        return true;
    }
    if (const auto it = named.find(word); it != named.end()) {
        out.push_back(it->second);
        return true;
    }
    if (word.size() == 1) {
        out.push_back(Key::character(word[0]));
        return true;
    }
    return false;
}

std::string fromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: web_expected_screen OUT [--champs HEX | --champs-denied | "
                     "--champs-full | --champs-locked] KEY...\n";
        return 2;
    }
    StepClock clock;
    Script script(clock);
    bool printReads = false;
    MemoryChampsFile memory;
    DeniedChamps denied;
    FullChamps full;
    LockedChamps locked;
    ChampsFile* champs = &memory;
    for (int i = 2; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--champs" && i + 1 < argc) {
            memory = MemoryChampsFile(fromHex(argv[++i]));
        } else if (word == "--champs-denied") {
            champs = &denied;
        } else if (word == "--champs-full") {
            champs = &full;
        } else if (word == "--champs-locked") {
            champs = &locked;
        } else if (word == "--reads") {
            printReads = true;
        } else if (!parseKey(word, script.keys)) {
            std::cerr << "web_expected_screen: no such key: " << word << "\n";
            return 2;
        }
    }
    NullDisplay display;
    NoSpeaker speaker;
    Console console(script, display, speaker, clock);
    Game game(console, *champs);
    try {
        game.runProgram();
    } catch (const Snapshot&) {
    } catch (const ProgramEnd&) {
    }
    std::ofstream out(argv[1], std::ios::binary);
    for (const bool blinkOn : {true, false}) {
        for (const bool cursorOn : {true, false}) {
            Rasteriser rasteriser;
            rasteriser.draw(console.screen(), Phases{blinkOn, cursorOn});
            out.write(reinterpret_cast<const char*>(rasteriser.pixels()),
                      static_cast<std::streamsize>(rasteriser.size()));
        }
    }
    // The champions table as the run left it, for the tests of the page's storage.
    std::cout << memory.bytes().size() << "\n";
    for (const char c : memory.bytes()) {
        std::printf("%02x", static_cast<unsigned char>(c));
    }
    std::printf("\n");
    if (printReads) {
        for (const Nanos at : script.reads) {
            std::printf("%.3f ", static_cast<double>(at) / 1e6);
        }
        std::printf("\n");
    }
    return out ? 0 : 1;
}
