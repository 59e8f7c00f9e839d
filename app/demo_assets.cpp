// Stand-in until the asset set lands.
#include "demo_assets.h"
