/*
 * Centres the picture in an output area and picks the window's first size. Whole-number scales are
 * preferred; placePicture() shrinks the picture only when it does not fit at 1, and
 * firstWindowSize() relies on that for small screens.
 */
#include "frontends/window/Layout.h"

#include <algorithm>

#include "frontends/pixels/Rasteriser.h"

namespace zendrak {

namespace {

// The height of the 720-pixel-wide picture on a 4:3 monitor.
constexpr int kAspectHeight = kImageWidth * 3 / 4; // 540

} // namespace

PictureRect placePicture(int outWidth, int outHeight, bool aspect) {
    const int width = kImageWidth;
    const int height = aspect ? kAspectHeight : kImageHeight;
    if (outWidth <= 0 || outHeight <= 0) {
        return PictureRect{};
    }
    const int scale = std::min(outWidth / width, outHeight / height);
    int w = width * scale, h = height * scale;
    // The tighter side decides: with aspect on, 600x600 gives scale 0, the width binds, and the
    // picture becomes 600x450 at (0, 75). The floor of 1 keeps a very thin area from rounding a
    // side to zero.
    if (scale < 1) {
        // Smaller than the picture: the largest size of its shape that fits.
        if (static_cast<long long>(outWidth) * height <=
            static_cast<long long>(outHeight) * width) {
            w = outWidth;
            h = std::max(1, outWidth * height / width);
        } else {
            h = outHeight;
            w = std::max(1, outHeight * width / height);
        }
    }
    return PictureRect{(outWidth - w) / 2, (outHeight - h) / 2, w, h};
}

WindowSize firstWindowSize(int usableWidth, int usableHeight, FrameBorders frame, bool aspect) {
    const int height = aspect ? kAspectHeight : kImageHeight;
    // At least 1, since placePicture() answers an empty rectangle for a size of zero or less.
    const int roomWidth = std::max(1, usableWidth - frame.left - frame.right);
    const int roomHeight = std::max(1, usableHeight - frame.top - frame.bottom);
    for (const int scale : {2, 1}) {
        if (kImageWidth * scale <= roomWidth && height * scale <= roomHeight) {
            return WindowSize{kImageWidth * scale, height * scale};
        }
    }
    const PictureRect shrunk = placePicture(roomWidth, roomHeight, aspect);
    return WindowSize{shrunk.width, shrunk.height};
}

} // namespace zendrak
