// Where a picture lands in an area of another shape: as large as it fits without changing its
// shape, centred, the rest left to black bars; and the size to draw it at there. Shared by the
// window layer, which shows the demo's picture in whatever drawable a fullscreen window was
// given, and by programs that lay it out in a window, video frame or picture of any size.
#pragma once

// A rectangle in the area's pixels: x from the left, y from whichever edge the caller counts
// rows from (the two bars differ by a pixel at most).
struct Viewport {
    int x = 0, y = 0, width = 0, height = 0;
};

// The whole area when the picture has the area's shape to the nearest pixel (a side is rounded
// to the nearest pixel), else the largest area of the picture's shape centred in it. A picture
// without a size (a side of 0 or less) gets the whole area.
Viewport centredFit(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight);

// The size (x and y 0) at which a picture of pictureWidth × pictureHeight is drawn to be shown
// in the area: the fitted area's own (centredFit) where that is larger than the picture, so
// that it is drawn at the screen's own resolution and shown without scaling; else the
// picture's own size, drawn so and scaled down.
Viewport drawnSize(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight);
