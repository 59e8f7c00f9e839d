// Timeline: the two points fixed at start-up and the scene choice per frame.
#include "timeline.h"

Timeline::Timeline(float r) : introEnd(r + introSeconds), timelineEnd(introEnd + mainSeconds) {}

SceneChoice Timeline::sceneAt(float t) const {
    if (t >= timelineEnd) return SceneChoice::End;
    return t < introEnd ? SceneChoice::Intro : SceneChoice::Main;
}
