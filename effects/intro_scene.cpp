// Stand-in until the intro scene lands: clears the screen.
#include "intro_scene.h"

#include <GL/gl.h>

void renderIntro(float, DemoAssets&) { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }
