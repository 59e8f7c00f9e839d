// Output files written the safe way, as rsync does: the content goes to a hidden temporary
// name beside the target and is renamed over it only once complete, so that nobody sees a
// half-written file. The temporary file goes away on failure, at exit (even one that a
// library forces) and on a stop (SIGINT, SIGTERM, SIGHUP) that ends the tool at once; a tool
// that watches for a stop removes it as it ends (see stop_signals.h).
#pragma once

#include <string>

class OutputFile {
public:
    // Picks the temporary name ".<name>.<pid>.part<extension>": hidden, beside `path`, and
    // ending in the target's own extension, for writers that choose the format by it.
    explicit OutputFile(const std::string& path);
    // Removes the temporary file unless commit() succeeded.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Where the writer writes.
    const std::string& temporary() const { return temporary_; }
    // Creates the temporary file empty, to learn before any long work whether the target's
    // folder takes files. False, with a one-line message on stderr prefixed by `tool`, when
    // it does not.
    bool ready(const char* tool);
    // Renames the temporary file to the target. False, with a one-line message on stderr
    // prefixed by `tool`, when that fails (the temporary file is then removed).
    bool commit(const char* tool);

private:
    std::string path_;
    std::string temporary_;
    int slot_ = -1;  // its removal registered as a stop's cleanup
};
