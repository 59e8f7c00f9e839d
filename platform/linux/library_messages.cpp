// Drops the lines of libwayland-client and ALSA while SDL starts its video and audio, through
// wl_log_set_handler_client and snd_lib_error_set_handler. Both libraries are reached with
// dlopen, as SDL itself loads them: a system without them needs nothing here, and the hook set
// on the one copy of the library in the process is the one SDL's probes go through.
#include "library_messages.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// Set while SDL starts; the hooks run on whichever thread the library calls them from.
std::atomic<bool> holding{false};

// One finished line, dropped or printed.
void take(const std::string& line) {
    if (!holding.load()) std::fputs(line.c_str(), stderr);
}

std::string format(const char* fmt, va_list args) {
    char text[1024];
    std::vsnprintf(text, sizeof text, fmt, args);
    return text;
}

// libwayland-client's log: the format already ends its line.
void onWaylandLine(const char* fmt, va_list args) {
    take(format(fmt, args));
}

// ALSA's error hook, printed as ALSA's own default handler does.
void onAlsaLine(const char* file, int line, const char* function, int err, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = format(fmt, args);
    va_end(args);
    char where[512];
    std::snprintf(where, sizeof where, "ALSA lib %s:%i:(%s) ", file ? file : "?", line, function ? function : "?");
    if (err != 0) text += std::string(": ") + std::strerror(err > 0 ? err : -err);
    take(where + text + "\n");
}

// The hooks, installed once. The libraries stay loaded: SDL will load them anyway, and the
// hook must outlive every probe.
void installHooks() {
    static std::once_flag once;
    std::call_once(once, [] {
        using WaylandLog = void (*)(const char*, va_list);
        using WaylandSetHandler = void (*)(WaylandLog);
        if (void* wayland = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_LOCAL)) {
            auto set = reinterpret_cast<WaylandSetHandler>(dlsym(wayland, "wl_log_set_handler_client"));
            if (set) set(onWaylandLine);
        }
        using AlsaHandler = void (*)(const char*, int, const char*, int, const char*, ...);
        using AlsaSetHandler = int (*)(AlsaHandler);
        if (void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL)) {
            auto set = reinterpret_cast<AlsaSetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
            if (set) set(onAlsaLine);
        }
    });
}

}  // namespace

void holdLibraryMessages() {
    installHooks();
    holding.store(true);
}

void endLibraryMessageHold() {
    holding.store(false);
}
