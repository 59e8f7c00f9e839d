// Files and folders for tests and their tools: scratch folders under /tmp that go away with
// everything in them, a working-directory switch for a scope, whole-file reads and writes, and
// a program run with its output caught there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A fresh empty folder under /tmp ("/tmp" itself when none can be made).
std::string makeTempDir();
// Removes a folder made by makeTempDir, with everything in it; leaves any other path alone.
void removeTempDir(const std::string& dir);

// A folder from makeTempDir for the object's lifetime.
class ScratchDir {
public:
    ScratchDir() : dir_(makeTempDir()) {}
    ~ScratchDir() { removeTempDir(dir_); }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
};

// Makes dir the working directory until the end of the scope.
class WorkingDir {
public:
    explicit WorkingDir(const std::string& dir);
    ~WorkingDir();
    WorkingDir(const WorkingDir&) = delete;
    WorkingDir& operator=(const WorkingDir&) = delete;

private:
    std::string previous_;
};

// False when the file cannot be written completely.
bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// The whole file; empty when it cannot be read.
std::vector<uint8_t> readBytes(const std::string& path);
// The same for text.
bool writeText(const std::string& path, const std::string& text);
std::string readText(const std::string& path);

// The names in a folder (without "." and ".."), sorted; none when it cannot be read.
std::vector<std::string> filesIn(const std::string& dir);

// What a program run by runInFolder did.
struct ProgramRun {
    int status = -1;  // the exit status; -1 when it could not run or a signal ended it
    std::string out, err;
};

// Runs `program` (a path, or a name looked up on PATH) with `args` as a ChildProcess in
// `folder`, its standard output and error caught in files of `dir` ("stdout", "stderr"), and
// waits for it. No shell reads the words, so any character in an argument is safe.
ProgramRun runInFolder(const ScratchDir& dir, const std::string& folder, const std::string& program,
                       const std::vector<std::string>& args);

// The words of `line` between single spaces, for tables of short literal command lines; an
// empty line has none.
std::vector<std::string> words(const std::string& line);
