// The demo's shape in time: a 30-second intro and a 60-second main scene, fixed from one
// timer reading at start-up, and which scene a frame at scene time t shows.
#pragma once

constexpr int screenWidth = 800;
constexpr int screenHeight = 600;
constexpr int starCount = 1000;

enum class SceneChoice { Intro, Main, End };

struct Timeline {
    // From the reading r: introEnd = r + 30, timelineEnd = introEnd + 60, as floats.
    explicit Timeline(float r);

    // Intro while t < introEnd; main from introEnd on (equality included); End, with no frame
    // drawn, once t >= timelineEnd.
    SceneChoice sceneAt(float t) const;

    float introEnd;
    float timelineEnd;
};
