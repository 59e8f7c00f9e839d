// Stand-in until the starfield lands.
#include "starfield.h"

void initStarfield() {}
void drawStarfield() {}
