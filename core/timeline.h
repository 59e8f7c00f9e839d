// The demo's fixed values and its shape in time: a 30-second intro and a 60-second main
// scene, fixed from one timer reading at start-up, and which scene a frame at scene time t
// shows. The one home of these numbers for the demo, its tools and its music.
#pragma once

constexpr int screenWidth = 800;
constexpr int screenHeight = 600;
constexpr int starCount = 1000;
// The music, read from the data folder like every other file.
constexpr const char* musicFile = "long.ogg";

// The timeline's lengths in seconds.
constexpr float introSeconds = 30.0f;
constexpr float mainSeconds = 60.0f;
constexpr float timelineSeconds = introSeconds + mainSeconds;

enum class SceneChoice { Intro, Main, End };

struct Timeline {
    // From the reading r: introEnd = r + introSeconds, timelineEnd = introEnd + mainSeconds,
    // as floats.
    explicit Timeline(float r);

    // Intro while t < introEnd; main from introEnd on (equality included); End, with no frame
    // drawn, once t >= timelineEnd.
    SceneChoice sceneAt(float t) const;

    float introEnd;
    float timelineEnd;
};
