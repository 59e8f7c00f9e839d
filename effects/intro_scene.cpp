// The intro frame: perspective from the viewer at the origin, the starfield, then "b2.ebr"
// sphere-mapped with "current2.jpg", turning 200 units ahead.
#include "intro_scene.h"

#include "os_api.h"
#include "scene_projection.h"
#include "starfield.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

namespace {
constexpr float modelDistance = 200.0f;
// One full turn every 12 seconds about the diagonal; the angle is never wrapped.
constexpr float turnDegreesPerSecond = 30.0f;
}  // namespace

void setIntroView() {
    loadSceneProjection();
    gluLookAt(0.0, 0.0, 0.0, 0.0, 0.0, -1.0, 0.0, 1.0, 0.0);
}

void placeIntroModel(float t, float scale, Vec3 pivot) {
    glTranslatef(0.0f, 0.0f, -modelDistance);
    glRotatef(turnDegreesPerSecond * t, 1.0f, 1.0f, 1.0f);
    if (scale != 1.0f) glScalef(scale, scale, scale);
    if (pivot.x != 0.0f || pivot.y != 0.0f || pivot.z != 0.0f) glTranslatef(-pivot.x, -pivot.y, -pivot.z);
}

void drawIntroModel(float t, const Mesh& mesh, Texture& texture, float scale, Vec3 pivot) {
    glPushMatrix();
    texture.bind();
    enableSphereMap();
    placeIntroModel(t, scale, pivot);
    mesh.draw();
    disableSphereMap();
    texture.unbind();
    glPopMatrix();
}

float introTurnSeconds() { return 360.0f / turnDegreesPerSecond; }

float introVisibleRadius() {
    // A sphere seen from distance d fills a vertical field of view f when its radius is
    // d·sin(f/2); the wider horizontal field takes it whole as well.
    const double halfAngle = sceneFieldOfView / 2.0 * M_PI / 180.0;
    return static_cast<float>(modelDistance * std::sin(halfAngle));
}

void renderIntro(float t, DemoAssets& assets, Starfield& stars) {
    if (!wglGetCurrentContext()) return;  // no window to draw on: nothing is drawn
    // Clearing first: the matrices set next do not touch the clear.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    setIntroView();

    // The stars go first, untextured; they leave the colour black, hence the white after.
    drawStarfield(stars);
    glColor3ub(255, 255, 255);
    drawIntroModel(t, assets.b2, assets.current2);
}
