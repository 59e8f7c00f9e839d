// Timeline: the two points fixed at start-up and the scene choice per frame.
#include "timeline.h"

Timeline::Timeline(float r) : introEnd(r + 30.0f), timelineEnd(introEnd + 60.0f) {}

SceneChoice Timeline::sceneAt(float t) const {
    if (t >= timelineEnd) return SceneChoice::End;
    return t < introEnd ? SceneChoice::Intro : SceneChoice::Main;
}
