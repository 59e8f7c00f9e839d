// The browser build's link with its page (index.html): what the platform layer and the web
// program ask of the page. The page's side is web_page_library.js.
#pragma once

// Makes the WebGL context on the page's canvas, with Emscripten's fixed-function emulation set
// up on it, and makes it current. False when the browser has no WebGL; the page then says so.
// With keepFrames the drawing buffer is kept between frames, so a held frame can be read back.
bool createPageContext();
void setPageKeepsFrames(bool keepFrames);
// Shows a message of the demo's (a caption and a text) in the page, beside the picture.
void showPageMessage(const char* caption, const char* text);
// Tells the page that the frame of scene time t has been drawn, and that the run has ended.
void reportPageFrame(double t);
void reportPageEnd();
