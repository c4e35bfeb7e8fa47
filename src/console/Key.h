#pragma once
// A key as the game reads it: a character of code page 437 (code 1..255), or a key without a
// character, which the PC keyboard reports as 0 and then the key's scan code (0..255; Ctrl+Break
// is scan code 0). Or no key at all, when nothing waits. Two bytes, copied by value.

#include <cstdint>

namespace zendrak {

class Key {
  public:
    constexpr Key() = default; // no key

    // A character; code 0 is no character, so it makes no key.
    static constexpr Key character(int code) {
        return Key(static_cast<std::uint16_t>(code & 0xFF));
    }
    static constexpr Key character(char c) { return character(static_cast<unsigned char>(c)); }
    // A key without a character, by its scan code 0..255.
    static constexpr Key extended(int scan) {
        return Key(static_cast<std::uint16_t>(kExtended | (scan & 0xFF)));
    }

    // A key that a front end gives as the game's own already (a button's): the player's own
    // keys (KeyMap) leave it as it is. The console reads it as plain().
    static constexpr Key given(Key key) {
        return key.none() ? key : Key(static_cast<std::uint16_t>(key.bits_ | kGiven));
    }
    constexpr bool isGiven() const { return (bits_ & kGiven) != 0; }
    constexpr Key plain() const { return Key(static_cast<std::uint16_t>(bits_ & ~kGiven)); }

    constexpr bool none() const { return bits_ == 0; }
    constexpr explicit operator bool() const { return !none(); }
    constexpr bool isExtended() const { return (bits_ & kExtended) != 0; }
    constexpr bool isCharacter() const { return !none() && !isExtended(); }
    // The key's last byte as the PC reports it: the character's code, or the scan code.
    constexpr std::uint8_t code() const { return static_cast<std::uint8_t>(bits_ & 0xFF); }
    // Whether this is the character c (a letter in either case for isLetter).
    constexpr bool is(char c) const {
        return isCharacter() && code() == static_cast<std::uint8_t>(c);
    }
    constexpr bool isLetter(char upper) const {
        return is(upper) || is(static_cast<char>(upper - 'A' + 'a'));
    }

    constexpr bool operator==(const Key&) const = default;

  private:
    static constexpr std::uint16_t kExtended = 0x100;
    static constexpr std::uint16_t kGiven = 0x200;
    constexpr explicit Key(std::uint16_t bits) : bits_(bits) {}
    // 0: none; 1..255: a character; 0x100 + scan code: extended; either + 0x200: given
    std::uint16_t bits_ = 0;
};

// The keys the game and the line editor name by their character.
constexpr Key kEscKey = Key::character(27);
constexpr Key kEnterKey = Key::character(13);
constexpr Key kBackspaceKey = Key::character(8);
constexpr Key kCtrlCKey = Key::character(3);
constexpr Key kSpaceKey = Key::character(' ');
constexpr Key kCtrlBreakKey = Key::extended(0);

} // namespace zendrak
