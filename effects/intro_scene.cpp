// The intro frame: perspective from the viewer at the origin, the starfield, then "b2.ebr"
// sphere-mapped with "current2.jpg", turning 200 units ahead.
#include "intro_scene.h"

#include "starfield.h"
#include "timeline.h"
#include "win32_api.h"

#include <GL/gl.h>
#include <GL/glu.h>

void renderIntro(float t, DemoAssets& assets) {
    if (!wglGetCurrentContext()) return;  // no window to draw on: nothing is drawn
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, static_cast<double>(screenWidth) / static_cast<double>(screenHeight),
                   1.0, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gluLookAt(0.0, 0.0, 0.0, 0.0, 0.0, -1.0, 0.0, 1.0, 0.0);

    // The stars go first, untextured; they leave the colour black, hence the white after.
    drawStarfield();
    glColor3ub(255, 255, 255);

    glPushMatrix();
    assets.current2.bind();
    enableSphereMap();
    glTranslatef(0.0f, 0.0f, -200.0f);
    // One full turn every 12 seconds about the diagonal; the angle is never wrapped.
    glRotatef(30.0f * t, 1.0f, 1.0f, 1.0f);
    assets.b2.draw();
    disableSphereMap();
    assets.current2.unbind();
    glPopMatrix();
}
