// messageBox: the system's MessageBoxA, or the standard-error line that stands in for it.
#include "message_box.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
MessageSink routedTo = nullptr;
}

MessageSink routeMessageBoxes(MessageSink sink) {
    const MessageSink previous = routedTo;
    routedTo = sink;
    return previous;
}

void messageBox(HWND owner, const char* text, const char* caption) {
    if (routedTo) {
        routedTo(text ? text : "", caption ? caption : "");
        return;
    }
    const char* mode = std::getenv("DEMO_MSGBOX");
    bool toStderr = mode && std::strcmp(mode, "stderr") == 0;
    // MessageBoxA returns 0 when it could not show the box.
    if (!toStderr && MessageBoxA(owner, text, caption, MB_OK) != 0) return;
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    std::fflush(stderr);
}
