// The Windows calls that the demo is written against: window classes and windows, messages,
// display modes, WGL, key state, message boxes and the performance counter. On Windows these
// are the system's own; elsewhere our stand-in layer supplies the same names and values. This
// is the one place that chooses.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include "win32_api.h"
#endif
