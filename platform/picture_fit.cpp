// centredFit: exact integer arithmetic, each rounded side half up; drawnSize from it.
#include "picture_fit.h"

#include <cstdint>

Viewport centredFit(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight) {
    Viewport v{0, 0, areaWidth, areaHeight};
    if (pictureWidth <= 0 || pictureHeight <= 0) return v;
    const int64_t pw = pictureWidth, ph = pictureHeight, aw = areaWidth, ah = areaHeight;
    if (aw * ph > ah * pw) {  // the area is wider: bars left and right
        v.width = static_cast<int>((2 * ah * pw + ph) / (2 * ph));
        v.x = (areaWidth - v.width) / 2;
    } else if (aw * ph < ah * pw) {  // taller: bars above and below
        v.height = static_cast<int>((2 * aw * ph + pw) / (2 * pw));
        v.y = (areaHeight - v.height) / 2;
    }
    return v;
}

Viewport drawnSize(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight) {
    const Viewport fit = centredFit(pictureWidth, pictureHeight, areaWidth, areaHeight);
    if (static_cast<int64_t>(fit.width) * fit.height > static_cast<int64_t>(pictureWidth) * pictureHeight)
        return Viewport{0, 0, fit.width, fit.height};
    return Viewport{0, 0, pictureWidth, pictureHeight};
}
