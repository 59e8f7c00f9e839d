// FileWatch: one inotify descriptor, read without waiting.
#include "file_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <unordered_set>

// Holds one non-blocking inotify descriptor from construction to destruction and drains it on each
// changes() call. A failed set-up leaves it at -1, which ok() reports and which makes changes()
// return an empty result. Between calls the notices gather in the kernel's queue.
FileWatch::FileWatch(const std::string& folder) {
    descriptor_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (descriptor_ < 0) {
        error_ = std::strerror(errno);
        return;
    }
    if (inotify_add_watch(descriptor_, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_ONLYDIR) < 0) {
        // Taken before close(), which may change errno.
        error_ = std::strerror(errno);
        close(descriptor_);
        descriptor_ = -1;
    }
}

FileWatch::~FileWatch() {
    if (descriptor_ >= 0) close(descriptor_);
}

FileWatch::Changes FileWatch::changes() {
    Changes found;
    std::vector<std::string>& names = found.names;
    if (descriptor_ < 0) return found;
    std::unordered_set<std::string> seen;  // a full queue holds thousands of names
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t got = read(descriptor_, buffer, sizeof buffer);
        if (got <= 0) break;  // nothing more now (EAGAIN), or the descriptor failed
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Names vary in length, so the step is the header plus len: 16 + 16 bytes puts the
            // next event at 32. Stepping before the continue below keeps a skipped event from
            // being read forever.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) found.overflowed = true;
            if (event->len == 0 || (event->mask & IN_ISDIR)) continue;
            std::string name(event->name, strnlen(event->name, event->len));
            if (seen.insert(name).second) names.push_back(std::move(name));
        }
    }
    return found;
}
