// The demo's failure messages: a modal box with an OK button, as the system shows it. With
// DEMO_MSGBOX=stderr, or when no box can be shown, the message is one line
// "<caption>: <text>" on standard error instead, so an unattended run never waits on a box.
#pragma once

#include "os_api.h"

// Returns once the box is closed (at once for the standard-error line).
void messageBox(HWND owner, const char* text, const char* caption);

// A program that shows the messages itself (on an overlay of its own) takes them here
// instead: every later messageBox call hands its text and caption to `sink` and returns at
// once. nullptr gives the boxes back. Returns the sink it replaces, for a caller that takes
// the messages for a while and then hands them back.
using MessageSink = void (*)(const char* text, const char* caption);
MessageSink routeMessageBoxes(MessageSink sink);
