// Hooks into the OS layer of win32_api.h for tests and tools: a clock they drive, the count
// of buffer swaps, and keys pressed without a keyboard. The demo itself never calls them.
// Implemented in the Linux back end (window_sdl.cpp), beside the state they reach.
#pragma once

#include <cstdint>

namespace os_test {
// Replaces the performance counter; pass nullptr to restore the monotonic clock.
void setPerformanceCounter(int64_t (*counter)(), int64_t frequency);
// Buffer swaps made by SwapBuffers since the process started.
unsigned long swapCount();
// Simulates a key going down or up, as the keyboard would: the key state that
// GetAsyncKeyState reports, and a key message to the first window.
void injectKey(int virtualKey, bool down, bool alt = false);
}  // namespace os_test
