// Output files written the safe way, as rsync does: the content goes to a hidden temporary
// name beside the target and is renamed over it only once complete and on disk, so that nobody
// sees a half-written file. The temporary file goes away on failure, at exit (even one that a
// library forces) and on a stop (SIGINT, SIGTERM, SIGHUP) that ends the tool at once; a tool
// that watches for a stop removes it as it ends (see stop_signals.h).
//
// A target that is a symbolic link is written through: the link stays as it is and the file
// it leads to gets the new content (the temporary file then sits beside that file). A target
// that is a folder, a FIFO, a device or a socket is refused, never replaced.
#pragma once

#include <string>

class OutputFile {
public:
    // Picks the temporary name ".<name>.<pid>.part<extension>": hidden, beside the file that
    // `path` leads to, and ending in `path`'s own extension, for writers that choose the
    // format by it.
    explicit OutputFile(const std::string& path);
    // Removes the temporary file unless commit() succeeded.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Where the writer writes.
    const std::string& temporary() const { return temporary_; }
    // Checks that the target takes a file and creates the temporary file empty, to learn
    // before any long work whether its folder takes files. False, with a one-line message on
    // stderr prefixed by `tool`, when either fails.
    bool ready(const char* tool);
    // Flushes the temporary file to disk and renames it to the target (keeping the mode of a
    // file it replaces). False, with a one-line message on stderr prefixed by `tool`, when
    // any step fails (the temporary file is then removed) or the target no longer takes a file.
    bool commit(const char* tool);
    // The line "<tool>: cannot write <path>: <reason>" on stderr, naming the target as the
    // caller gave it, for a writer's failure. Always false, to be returned as it is.
    bool fail(const char* tool, const std::string& reason) const;

private:
    // False, with its line, when the target is there and is not a regular file (or cannot
    // be looked at).
    bool takesFile(const char* tool) const;

    std::string path_;    // as the caller named it: every message names this
    std::string target_;  // where the content lands: path_, or the end of its symbolic links
    std::string temporary_;
    int slot_ = -1;  // its removal registered as a stop's cleanup
};
