// Linked into every program of the sanitizer build only. SDL loads libdbus, and GLX loads
// Mesa's driver, by themselves and unload them when they are done; what those libraries leave
// behind would then be reported from an "unknown module" at exit, which no suppression can
// name. Loading them once more, never to be unloaded, keeps their names in the reports.
#include <dlfcn.h>

namespace {
__attribute__((constructor)) void keepLibrariesLoaded() {
    dlopen("libdbus-1.so.3", RTLD_LAZY | RTLD_NODELETE);
#ifdef DEMO_MESA_DRIVER
    dlopen(DEMO_MESA_DRIVER, RTLD_LAZY | RTLD_NODELETE);
#endif
}
}  // namespace
