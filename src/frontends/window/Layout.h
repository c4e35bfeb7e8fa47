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

} // namespace zendrak
