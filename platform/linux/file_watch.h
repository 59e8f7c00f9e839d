// Which files of one folder have been written or replaced, from the system's own notices
// (inotify), for a program that reloads files as they are saved: an editor saves either by writing the file in place
// or by writing another and renaming it over the old one.
#pragma once

#include <string>
#include <vector>

class FileWatch {
public:
    // Watches `folder` (not its sub-folders). ok() is false, with the reason in error(), when
    // the system refuses.
    explicit FileWatch(const std::string& folder);
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    bool ok() const { return descriptor_ >= 0; }
    const std::string& error() const { return error_; }

    // The names of the folder's files closed after writing or renamed into it since the last
    // call, each once, in the order first seen. Never waits. A file still being written shows
    // only once it is closed. When the system's queue of notices overflowed in between (a
    // great many files written while the caller was busy), the changes after it are lost:
    // `overflowed` says so, and the caller must look at every file it cares about.
    struct Changes {
        std::vector<std::string> names;
        bool overflowed = false;
    };
    Changes changes();

private:
    int descriptor_ = -1;
    std::string error_;
};
