// The two platform calls that the decoders reach, for fuzz targets built without SDL: no
// message box (nothing the fuzzers feed opens a file) and never a current GL context, so no
// GL call is made and the fixed picture limits apply.
#include "message_box.h"

void messageBox(HWND, const char*, const char*) {}
HGLRC wglGetCurrentContext() { return nullptr; }
