#pragma once
// Where the picture stands in a window of any size. Pure.

namespace zendrak {

struct PictureRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PictureRect&) const = default;
};

// The 720 x 400 picture in an output of outWidth x outHeight pixels, centred: as many whole
// pixels per pixel as fit (so every pixel of the text mode is the same square of the screen),
// or, in an output smaller than the picture, shrunk to fit. aspect: the picture as the 4:3
// monitors of the time showed it, 720 x 540 at each whole width scale (taller pixels).
PictureRect placePicture(int outWidth, int outHeight, bool aspect);

struct WindowSize {
    int width = 0, height = 0;
    bool operator==(const WindowSize&) const = default;
};

// What the window manager's frame adds on each side of a window.
struct FrameBorders {
    int top = 0, left = 0, bottom = 0, right = 0;
};

// The window's first size on a display whose usable area (the screen less its panels) is
// usableWidth x usableHeight, the frame included: the picture at twice the text mode's size
// where that fits, else at its own size, else the largest of its shape that fits.
WindowSize firstWindowSize(int usableWidth, int usableHeight, FrameBorders frame, bool aspect);

} // namespace zendrak
