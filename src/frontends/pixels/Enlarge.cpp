/*
 * Copies a rectangle of the RGBA picture into a destination, turning each pixel into a scale by
 * scale block in the destination's pixel layout. Each source row is converted once into a full
 * output line, which is then duplicated below itself. The caller must provide room for the scaled
 * rectangle at its offset, as nothing is clipped.
 */
#include "frontends/pixels/Enlarge.h"

#include <algorithm>
#include <cstring>

namespace zendrak {

void enlarge(const std::uint8_t* rgba, PixelRect from, const Destination& to) {
    const PixelLayout& layout = to.layout;
    const int scale = to.scale;
    const auto bytes = static_cast<std::size_t>(from.width * scale) * 4; // one row out
    // The picture has sixteen colours and long runs of each: the last one is kept converted.
    std::uint32_t lastIn = 0;
    std::uint32_t lastOut = 0;
    bool known = false;
    for (int y = from.y; y < from.y + from.height; ++y) {
        const std::uint8_t* in = rgba + static_cast<std::ptrdiff_t>(y) * Rasteriser::kPitch +
                                 static_cast<std::ptrdiff_t>(from.x) * 4;
        std::uint8_t* line = to.pixels +
                             static_cast<std::ptrdiff_t>(to.top + y * scale) * to.pitch +
                             static_cast<std::ptrdiff_t>(to.left + from.x * scale) * 4;
        auto* out = reinterpret_cast<std::uint32_t*>(line);
        for (int x = 0; x < from.width; ++x, in += 4) {
            std::uint32_t packedIn = 0;
            std::memcpy(&packedIn, in, 4);
            // packedIn serves only for comparison; the channels are read byte by byte, so the
            // result does not depend on byte order.
            if (!known || packedIn != lastIn) {
                lastIn = packedIn;
                lastOut = static_cast<std::uint32_t>(in[0]) << layout.redShift |
                          static_cast<std::uint32_t>(in[1]) << layout.greenShift |
                          static_cast<std::uint32_t>(in[2]) << layout.blueShift | layout.always;
                known = true;
            }
            out = std::fill_n(out, scale, lastOut);
        }
        for (int copy = 1; copy < scale; ++copy) {
            std::memcpy(line + static_cast<std::ptrdiff_t>(copy) * to.pitch, line, bytes);
        }
    }
}

} // namespace zendrak
