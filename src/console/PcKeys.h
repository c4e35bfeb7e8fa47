#pragma once
// The PC keyboard's codes for keys without a character, as the game reads them: 0 and the scan
// code. One table for every front end's keyboard (the terminal's bytes, the window's keys).

#include <array>
#include <cstdint>

#include "console/Key.h"

namespace zendrak {

// The scan codes of one key with each modifier: plain (and Shift where the PC gives the same
// code), Shift, Ctrl, Alt. 0: the PC keyboard has no code for it, the key is dropped.
struct KeyCodes {
    int plain, shift, ctrl, alt;
    constexpr Key key() const { return Key::extended(plain); } // the key with no modifier
    // The code with the modifiers held: Ctrl wins over Alt over Shift.
    constexpr int with(bool withShift, bool withCtrl, bool withAlt) const {
        return withCtrl ? ctrl : withAlt ? alt : withShift ? shift : plain;
    }
};

constexpr KeyCodes kF1{59, 84, 94, 104}, kF2{60, 85, 95, 105}, kF3{61, 86, 96, 106},
    kF4{62, 87, 97, 107}, kF5{63, 88, 98, 108}, kF6{64, 89, 99, 109}, kF7{65, 90, 100, 110},
    kF8{66, 91, 101, 111}, kF9{67, 92, 102, 112}, kF10{68, 93, 103, 113}, kF11{133, 135, 137, 139},
    kF12{134, 136, 138, 140};
constexpr KeyCodes kUp{72, 72, 141, 152}, kDown{80, 80, 145, 160}, kLeft{75, 75, 115, 155},
    kRight{77, 77, 116, 157}, kHome{71, 71, 119, 151}, kEnd{79, 79, 117, 159},
    kPgUp{73, 73, 132, 153}, kPgDn{81, 81, 118, 161}, kInsert{82, 82, 146, 162},
    kDelete{83, 83, 147, 163};

// The scan code of Alt with a letter (either case) or digit, 0 for other characters.
constexpr int altScan(char c) {
    constexpr std::array<std::uint8_t, 26> kLetters = {
        30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, // A..M
        49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44, // N..Z
    };
    if (c >= 'a' && c <= 'z') {
        return kLetters[static_cast<std::size_t>(c - 'a')];
    }
    if (c >= 'A' && c <= 'Z') {
        return kLetters[static_cast<std::size_t>(c - 'A')];
    }
    if (c >= '1' && c <= '9') {
        return 120 + (c - '1');
    }
    if (c == '0') {
        return 129;
    }
    return 0;
}

// Alt+M: the terminal and the window take it to mute and unmute the sound; the game never sees it.
constexpr Key kMuteKey = Key::extended(altScan('m'));

} // namespace zendrak
