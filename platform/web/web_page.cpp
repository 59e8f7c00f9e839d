// web_page.h's calls into the page, through web_page_library.js.
#include "web_page.h"

#include <emscripten/emscripten.h>

extern "C" {
int web_create_context();
void web_keep_frames(int keep);
void web_show_message(const char* caption, const char* text);
void web_frame_drawn(double t);
void web_demo_ended();
}

bool createPageContext() { return web_create_context() != 0; }
void setPageKeepsFrames(bool keepFrames) { web_keep_frames(keepFrames ? 1 : 0); }
void showPageMessage(const char* caption, const char* text) { web_show_message(caption, text); }
void reportPageFrame(double t) { web_frame_drawn(t); }
void reportPageEnd() { web_demo_ended(); }

// The page's ?unpaced: each frame follows the last at once instead of at the display's next
// refresh (set after the program's main loop is).
extern "C" EMSCRIPTEN_KEEPALIVE void webUnpaced() {
    emscripten_set_main_loop_timing(EM_TIMING_SETIMMEDIATE, 0);
}
