#pragma once
// The keys a test presses, written out from the PC keyboard's chart: a character's code, or the
// scan code of a key without a character.

#include <ostream>
#include <string>
#include <vector>

#include "console/Key.h"

namespace zendrak::test {

inline constexpr Key kEsc = Key::character(27);
inline constexpr Key kSpace = Key::character(' ');
inline constexpr Key kRight = Key::extended(77);
inline constexpr Key kLeft = Key::extended(75);
inline constexpr Key kDown = Key::extended(80); // stops the gun
inline constexpr Key kF1 = Key::extended(59);
inline constexpr Key kF2 = Key::extended(60);
inline constexpr Key kAltD = Key::extended(32); // fires like the space bar

// A key a table of cases expects: an extended key, or a character written as its one byte.
struct Expected {
    Expected(Key k) : key(k) {}                            // NOLINT: a table entry
    Expected(const char* c) : key(Key::character(c[0])) {} // NOLINT: a table entry
    Key key;
};

inline std::vector<Key> keysOf(const std::vector<Expected>& expected) {
    std::vector<Key> keys;
    for (const Expected& e : expected) {
        keys.push_back(e.key);
    }
    return keys;
}

// Keys as a readable list: "97", "0,59", "27".
inline std::string show(const std::vector<Key>& keys) {
    std::string out;
    for (const Key key : keys) {
        if (!out.empty()) {
            out += ' ';
        }
        out += (key.isExtended() ? "0," : "") + std::to_string(key.code());
    }
    return out;
}

} // namespace zendrak::test

namespace zendrak {
// How a failing check shows a key.
inline void PrintTo(Key key, std::ostream* out) {
    if (key.none()) {
        *out << "no key";
    } else {
        *out << (key.isExtended() ? "scan " : "char ") << static_cast<int>(key.code());
    }
}
} // namespace zendrak
