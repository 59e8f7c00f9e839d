// DemoAssets has no code of its own: each member loads itself in its initialiser, in
// declaration order, and C++ destroys the members in the reverse order.
#include "demo_assets.h"
