// Any bytes a terminal may send: the decoder must yield only keys of the game's form, lose no
// key to the way the bytes are cut into reads, never hold more than one unfinished sequence,
// and give the Esc key only for an ESC that nothing followed before the timeout.

#include <cstdint>
#include <string>
#include <vector>

#include "Checks.h"
#include "frontends/terminal/KeyDecoder.h"

using zendrak::kEscKey;
using zendrak::Key;
using zendrak::KeyDecoder;
using zendrak::fuzz::require;

namespace {

void checkKeys(const std::vector<Key>& keys) {
    for (const Key key : keys) {
        require(!key.none());
        if (key.isExtended()) {
            require(key.code() != 0); // Ctrl+Break is no terminal's
        } else {
            const int c = key.code();
            require(c != 127 && c != '\n'); // Backspace reads 8, a line end 13
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte cuts the rest into reads; bit 7 of each cut flushes as if 50 ms passed.
    const unsigned cut = data[0];
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    KeyDecoder whole;
    std::vector<Key> wholeKeys;
    whole.feed(bytes, wholeKeys);
    whole.flush(wholeKeys);
    checkKeys(wholeKeys);
    // Read whole, the only quiet comes at the end: Esc can only be the last key.
    for (std::size_t i = 0; i + 1 < wholeKeys.size(); ++i) {
        require(wholeKeys[i] != kEscKey);
    }

    KeyDecoder pieces;
    std::vector<Key> pieceKeys;
    const std::size_t step = (cut & 0x3F) + 1;
    for (std::size_t at = 0; at < bytes.size(); at += step) {
        pieces.feed(std::string_view(bytes).substr(at, step), pieceKeys);
        if (cut & 0x80) {
            pieces.flush(pieceKeys);
        }
    }
    pieces.flush(pieceKeys);
    checkKeys(pieceKeys);
    // Without timeouts between the reads, the cut must not matter.
    if (!(cut & 0x80)) {
        require(pieceKeys == wholeKeys);
    }
    return 0;
}
