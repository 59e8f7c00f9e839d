// Stand-in until the main scene lands: clears the screen.
#include "main_scene.h"

#include <GL/gl.h>

void renderMain(float, DemoAssets&, MainSceneState&) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}
