// The intro's backdrop: starCount grey streaks flying toward the viewer in a narrow tube,
// laid out the same way on every run and moved a fixed step per drawn frame.
#pragma once

struct Star {
    float x, y, z, speed, red, green, blue;
};

// Allocates the stars and gives each its start values. Called once at start-up.
void initStarfield();
// Draws every star as a streak, then advances it. Needs the intro's camera and a GL context.
void drawStarfield();
