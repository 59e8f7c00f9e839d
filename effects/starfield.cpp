// The starfield: its generator, the layout and the per-frame streaks of one run's stars.
#include "starfield.h"

#include "timeline.h"

#include <GL/gl.h>

#include <algorithm>

namespace {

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

void initStarfield(Starfield& field) {
    CrtRandom random;
    std::vector<Star>& stars = field.stars;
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

void drawStarfield(Starfield& field) {
    // Each star is one segment, bright at its head and black at its tail; one batch of
    // independent segments draws the same pixels as a two-point strip for each star. The
    // segments go from arrays in a single draw: the same vertices as a glBegin batch gives,
    // without two calls a vertex (each a call into the browser's GL emulation).
    std::vector<Star>& stars = field.stars;
    std::vector<float>& streakPositions = field.streakPositions;
    std::vector<float>& streakColours = field.streakColours;
    streakPositions.resize(stars.size() * 6);
    streakColours.resize(stars.size() * 6);
    float* position = streakPositions.data();
    float* colour = streakColours.data();
    for (Star& star : stars) {
        const float head[6] = {star.x, star.y, star.z, star.x, star.y, star.z - star.speed * tailFrames};
        const float shade[6] = {star.red, star.green, star.blue, 0.0f, 0.0f, 0.0f};
        position = std::copy(head, head + 6, position);
        colour = std::copy(shade, shade + 6, colour);
        advanceStar(star);
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, streakPositions.data());
    glColorPointer(3, GL_FLOAT, 0, streakColours.data());
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(stars.size() * 2));
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    // The colour array leaves the current colour undefined; the last tail's black, as before.
    glColor3f(0.0f, 0.0f, 0.0f);
}

void advanceStarfield(Starfield& field, long frames) {
    for (Star& star : field.stars)
        for (long i = 0; i < frames; ++i) advanceStar(star);
}
