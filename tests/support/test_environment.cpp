// Linked into every test program: message boxes become stderr lines, audio is discarded
// unless a test asks otherwise, and the build and source folders are known.
#include <cstdlib>

namespace {
struct TestEnvironment {
    TestEnvironment() {
        setenv("DEMO_MSGBOX", "stderr", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("DEMO_BUILD_DIR", DEMO_BUILD_DIR_PATH, 0);
        setenv("DEMO_SOURCE_DIR", DEMO_SOURCE_DIR_PATH, 0);
    }
} testEnvironment;
}  // namespace
