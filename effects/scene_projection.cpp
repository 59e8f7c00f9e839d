// The scenes' projection, from the screen's fixed size.
#include "scene_projection.h"

#include "timeline.h"

#include <GL/gl.h>
#include <GL/glu.h>

void loadSceneProjection() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(sceneFieldOfView, static_cast<double>(screenWidth) / static_cast<double>(screenHeight), 1.0, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
