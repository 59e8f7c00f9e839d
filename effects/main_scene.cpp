// The main-scene frame and its pulse machine. Sines are taken in double precision; every
// angle, offset and colour reaches GL as a float.
#include "main_scene.h"

#include "os_api.h"
#include "scene_projection.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

namespace {

// The okube pair swinging in depth behind the scene's centre: a small copy up and to the
// right, and a large one whose brightness follows sin(6t + 20), black while that is <= 0.
void drawOkubePair(float t, DemoAssets& assets) {
    glPushMatrix();
    glRotatef(180.0f, 1.0f, 0.0f, 0.0f);
    glTranslatef(0.0f, 0.0f, static_cast<float>(100.0 - 40.0 * std::sin(2.0 * t + 10.0)));

    glPushMatrix();
    glTranslatef(100.0f, -100.0f, -10.0f);
    assets.tvshop.bind();
    glScalef(0.5f, 0.5f, 0.5f);
    assets.okube.draw();
    assets.tvshop.unbind();
    glPopMatrix();

    glScalef(5.0f, 5.0f, 5.0f);
    assets.macgyver.bind();
    const float grey = static_cast<float>(std::sin(6.0 * t + 20.0));
    glColor3f(grey, grey, grey);
    glEnable(GL_BLEND);
    assets.okube.draw();
    glDisable(GL_BLEND);
    glColor3f(1.0f, 1.0f, 1.0f);
    assets.macgyver.unbind();
    glPopMatrix();
}

void drawSpinningSphere(float t, DemoAssets& assets) {
    glPushMatrix();
    glTranslatef(0.0f, 0.0f, static_cast<float>(100.0 * std::sin(1.5 * t)));
    glRotatef(330.0f * t, 1.5f, static_cast<float>(1.2 * std::sin(static_cast<double>(t))), 1.5f);
    assets.red.bind();
    glScalef(0.5f, 0.5f, 0.5f);
    assets.hisphere.draw();
    assets.red.unbind();
    glPopMatrix();
}

// Up to seven panels spaced evenly on the circle of radius 70, spinning at 165 degrees a
// second, all at the pulse machine's scale. None, and no division, when panelCount <= 0.
void drawPulseRing(float t, DemoAssets& assets, const MainSceneState& state) {
    if (state.panelCount <= 0) return;
    const float step = 360.0f / static_cast<float>(state.panelCount);
    const float spin = 165.0f * t;
    const float w = 5.0f * t;
    const float tilt = static_cast<float>(10.0 - 20.0 * std::sin(static_cast<double>(w)));
    const float scale = state.pulseScale;
    for (int i = 0; i < state.panelCount; ++i) {
        glPushMatrix();
        glRotatef(static_cast<float>(i) * step, 0.0f, 0.0f, 1.0f);
        glRotatef(spin, 0.0f, 0.0f, 1.0f);
        glTranslatef(70.0f, 0.0f, 0.0f);
        glScalef(scale, scale, scale);
        glRotatef(tilt, 2.0f, 0.0f, 0.0f);
        Texture& texture = i % 2 == 0 ? assets.brvbth02 : assets.texture;
        texture.bind();
        glScalef(1.0f, 4.0f, 1.0f);
        assets.smult.draw();
        texture.unbind();
        glPopMatrix();
    }
}

// 25 elements at every 15 degrees from 0 to 360 inclusive, so the first and the last stand
// at the same place, turned apart by 1.17 × 360 degrees about y. The sphere-mapped zkube
// wears "star.png" in even whole seconds and "blue.jpg" in odd ones.
void drawOuterRing(float t, DemoAssets& assets) {
    const float u = static_cast<float>(1.5 * (t + 0.3));
    const float swing = static_cast<float>(360.0 * std::sin(static_cast<double>(u)));
    const int parity = static_cast<int>(t) % 2;
    Texture& cubeTexture = parity == 0 ? assets.star : assets.blue;
    for (float a = 0.0f; a <= 360.0f; a += 15.0f) {
        glPushMatrix();
        glRotatef(a, 0.0f, 0.0f, 1.0f);
        glTranslatef(70.0f, 0.0f, 0.0f);
        glRotatef(static_cast<float>(1.17 * a), 0.0f, 1.0f, 0.0f);
        glRotatef(swing, 0.0f, 1.0f, 0.0f);

        glPushMatrix();
        glRotatef(180.0f, 1.0f, 1.0f, 0.0f);
        assets.brvnet01.bind();
        assets.ledd.draw();
        assets.brvnet01.unbind();
        glPopMatrix();

        cubeTexture.bind();
        enableSphereMap();
        assets.zkube.draw();
        disableSphereMap();
        cubeTexture.unbind();
        glPopMatrix();
    }
}

}  // namespace

MainSceneState initialMainSceneState(float introEnd) {
    MainSceneState state;
    state.beatTime = introEnd;
    return state;
}

void stepPulseMachine(float t, MainSceneState& state) {
    // The window's edges are formed in double from the float beat time, with 1.05 as a float
    // constant and 0.55 as a double one, so a frame that falls near an edge lands on the same
    // side on every machine.
    const double beat = state.beatTime;
    const double time = t;
    if (!(beat < time && time <= beat + static_cast<double>(1.05f))) return;

    if (time < beat + 0.5) {
        state.phase = PulsePhase::PulseRunning;
    } else if (beat + 0.55 < time && time < beat + 1.0) {
        if (state.phase == PulsePhase::PulseRunning) {
            state.panelCount += state.countStep;
            if (state.panelCount < 0)
                state.countStep = 1;
            else if (state.panelCount > 6)
                state.countStep = -1;
            state.phase = PulsePhase::CountStepped;
        }
    } else if (state.phase == PulsePhase::CountStepped) {
        state.beatTime = t + 3.0f;
        state.phase = PulsePhase::WaitingForBeat;
    }

    if (state.phase == PulsePhase::PulseRunning || state.phase == PulsePhase::CountStepped)
        state.pulseScale = 2.0f - 4.0f * (t - state.beatTime);
}

void renderMain(float t, DemoAssets& assets, MainSceneState& state) {
    if (!wglGetCurrentContext()) return;  // no window to draw on: nothing is drawn
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    loadSceneProjection();
    gluLookAt(0.0, 0.0, 230.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);

    drawOkubePair(t, assets);
    // The tumble holds for the rest of the frame; the next frame's camera undoes it.
    glRotatef(40.0f * t, 1.5f, 0.7f, 1.0f);
    drawSpinningSphere(t, assets);
    stepPulseMachine(t, state);
    drawPulseRing(t, assets, state);
    drawOuterRing(t, assets);
}
