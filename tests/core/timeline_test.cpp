// The timeline's two points and its boundaries: the main scene from introEnd on, nothing
// drawn once timelineEnd is reached.
#include "timeline.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Timeline, FixesBothPointsFromOneReading) {
    Timeline tl(0.25f);
    EXPECT_FLOAT_EQ(tl.introEnd, 30.25f);
    EXPECT_FLOAT_EQ(tl.timelineEnd, 90.25f);
}

TEST(Timeline, ChoosesTheSceneAtTheBoundaries) {
    Timeline tl(0.0f);
    struct Case {
        float t;
        SceneChoice scene;
    } cases[] = {
        {0.0f, SceneChoice::Intro},
        {std::nextafter(30.0f, 0.0f), SceneChoice::Intro},
        {30.0f, SceneChoice::Main},  // t = introEnd draws the main scene
        {std::nextafter(90.0f, 0.0f), SceneChoice::Main},
        {90.0f, SceneChoice::End},   // t = timelineEnd draws nothing
        {500.0f, SceneChoice::End},
    };
    for (const Case& c : cases) EXPECT_EQ(tl.sceneAt(c.t), c.scene) << "t = " << c.t;
}

TEST(Timeline, ALongFirstFrameGoesStraightToTheMainScene) {
    Timeline tl(0.0f);
    EXPECT_EQ(tl.sceneAt(45.0f), SceneChoice::Main);
}
