// The intro's backdrop: starCount grey streaks flying toward the viewer in a narrow tube,
// laid out the same way on every run and moved a fixed step per drawn frame. Each run owns
// its own Starfield, so runs side by side never move each other's stars.
#pragma once

#include <cstdint>
#include <vector>

struct Star {
    float x, y, z, speed, red, green, blue;
};

// One run's stars, and the storage their streaks are drawn from.
struct Starfield {
    // The stars as they stand now; empty before initStarfield.
    std::vector<Star> stars;
    // The streaks' vertices of the frame being drawn, kept between frames for their storage.
    std::vector<float> streakPositions, streakColours;
};

// The pseudo-random source of the layout: the classic C runtime rand() of the Windows
// platform (range 0 … 32767, start state 1), so every run, on every machine, lays the stars
// out as that platform would.
class CrtRandom {
public:
    // The next value, 0 … 32767.
    int next();

private:
    uint32_t state_ = 1;
};

// Allocates the stars and gives each its start values, drawing four values per star from a
// generator at its start state. Called when a run starts; calling it again starts the same
// layout afresh (the frame replay and tests rely on that).
void initStarfield(Starfield& field);
// Draws every star as a streak, then advances it. Needs the intro's camera and a GL context.
// Leaves the current colour black.
void drawStarfield(Starfield& field);

// One frame's step of a star: z grows by speed; a star that has passed depth 0 (z > 0)
// starts again at exactly -10.
void advanceStar(Star& star);
// Advances every star `frames` steps without drawing, as that many drawStarfield calls would.
void advanceStarfield(Starfield& field, long frames);
