// The two platform calls that the decoders reach, for fuzz targets built without SDL: no
// message box (nothing the fuzzers feed opens a file) and never a current GL context, so no
// GL call is made and the fixed picture limits apply.
#include "win32_api.h"

int MessageBoxA(HWND, const char*, const char*, UINT) { return IDOK; }
HGLRC wglGetCurrentContext() { return nullptr; }
