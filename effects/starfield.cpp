// The starfield: its generator, the layout and the per-frame streaks.
#include "starfield.h"

#include "timeline.h"

#include <GL/gl.h>

namespace {

std::vector<Star> stars;

// The layout's constants as single-precision values; the products are formed in double.
constexpr float inverseRandMax = 1.0f / 32767.0f;
constexpr float speedScale = 0.0025f;
constexpr float brightnessScale = 300.0f;
// A streak's tail trails the head by this many frames of travel.
constexpr float tailFrames = 20.0f;

}  // namespace

int CrtRandom::next() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7fff);
}

void initStarfield() {
    CrtRandom random;
    stars.assign(starCount, Star{});
    for (Star& star : stars) {
        const int r1 = random.next();
        const int r2 = random.next();
        const int r3 = random.next();
        const int r4 = random.next();
        star.x = static_cast<float>(r1 * static_cast<double>(inverseRandMax) - 0.5);
        star.y = static_cast<float>(r2 * static_cast<double>(inverseRandMax) - 0.5);
        star.z = static_cast<float>(-(r3 % 10 + 1));
        star.speed = static_cast<float>(r4 * static_cast<double>(inverseRandMax) *
                                        static_cast<double>(speedScale));
        star.red = star.green = star.blue = star.speed * brightnessScale;
    }
}

void advanceStar(Star& star) {
    star.z = star.z + star.speed;
    if (star.z > 0.0f) star.z = -10.0f;
}

void drawStarfield() {
    // Each star is one segment, bright at its head and black at its tail; one batch of
    // independent segments draws the same pixels as a two-point strip for each star, in a
    // single draw where the browser's GL emulation would otherwise make a thousand.
    glBegin(GL_LINES);
    for (Star& star : stars) {
        glColor3f(star.red, star.green, star.blue);
        glVertex3f(star.x, star.y, star.z);
        glColor3f(0.0f, 0.0f, 0.0f);
        glVertex3f(star.x, star.y, star.z - star.speed * tailFrames);
        advanceStar(star);
    }
    glEnd();
}

void advanceStarfield(long frames) {
    for (Star& star : stars)
        for (long i = 0; i < frames; ++i) advanceStar(star);
}

const std::vector<Star>& starfield() { return stars; }
