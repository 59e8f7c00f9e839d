// steadyPicture: looks every half second until two agree.
#include "steady_picture.h"

#include <unistd.h>

std::vector<uint8_t> steadyPicture(DemoProcess& program, unsigned long window, int* width, int* height,
                                   double seconds, int fullWidth, int fullHeight) {
    std::vector<uint8_t> shot, before;
    // Counts only the sleeps, not the time the screenshots take, so the real wait can be longer
    // than `seconds`.
    for (double waited = 0.0; waited < seconds; waited += 0.5) {
        usleep(500000);
        before = std::move(shot);
        shot = program.screenshot(width, height, window);
        const bool sized = fullWidth == 0 || (*width == fullWidth && *height == fullHeight);
        // The first picture taken meets an empty `before` and cannot match, so two looks are
        // needed at least. The lit share above 1 percent keeps two equal black looks from passing
        // as settled.
        if (sized && shot == before && litShare(shot, *width, 0, 0, *width, *height) > 0.01) break;
    }
    return shot;
}
