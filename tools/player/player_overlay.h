// What the player shows over the picture: a few lines of text at the top left (time and frame,
// scene, frames a second, the loop, playing or paused, the latest notices) and the time bar
// along the bottom of the window (its marks: every second, the scene change, the beats), drawn with GL 1.1 in stb_easy_font's bitmap font.
#pragma once

#include "player_clock.h"

#include <string>
#include <vector>

struct OverlayFacts {
    float time = 0.0f;
    const char* scene = "";
    double framesPerSecond = 0.0;
    LoopRange loop;
    bool playing = false;
    // The latest two notices (reloads, errors, the clock's source), newest last, each wrapped
    // to the window's width; empty ones are left out.
    std::string notices[2];
    // The main scene's beats (replayPulseStarts), marked on the bar; none when null.
    const std::vector<float>* beats = nullptr;
};

// "m:ss.mmm", the time cut (not rounded) to the millisecond.
std::string clockText(float t);

// The time bar's rows in a window `height` pixels high, counted from the top: a click at
// y >= timeBarTop(height) is on it.
int timeBarTop(int height);
// The scene time at column x of a window `width` pixels wide, 0 at the left edge and the
// timeline's end at the right, clamped.
float timeAtColumn(int x, int width);

// Where a click at column x of the bar lands: on the scene change or one of `beats` when one
// is marked within a few pixels of x (the nearest), else timeAtColumn(x, width).
float timeAtClick(int x, int width, const std::vector<float>& beats);

// The lines `text` takes in the overlay of a window `width` pixels wide: broken between words
// where it can, and inside a word (a long file name) where the word alone is wider than the
// window; never empty, a window too narrow for one letter a line aside.
std::vector<std::string> wrapToWidth(const std::string& text, int width);

// Draws the overlay into the window's framebuffer (bound for drawing), width × height pixels;
// GL state is left as it was found.
void drawOverlay(const OverlayFacts& facts, int width, int height);
