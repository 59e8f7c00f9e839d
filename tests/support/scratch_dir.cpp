// Scratch folders under /tmp with a prefix of their own, so removal never strays; whole-file
// reads and writes; a program run as a ChildProcess with its output caught in a scratch folder.
#include "scratch_dir.h"

#include "child_process.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {
// removeTempDir() deletes only paths that begin with this, so makeTempDir() has to build its names
// from it.
const char kPrefix[] = "/tmp/demo-test-";
}

std::string makeTempDir() {
    std::string pattern = std::string(kPrefix) + "XXXXXX";
    // mkdtemp writes the chosen letters over the six X's, so it needs a writable string, and it
    // creates the folder in the same step, so two tests running at once get different ones.
    const char* dir = mkdtemp(pattern.data());
    // The fallback "/tmp" lacks the prefix, so removeTempDir() will leave it alone.
    return dir ? dir : "/tmp";
}

void removeTempDir(const std::string& dir) {
    if (dir.rfind(kPrefix, 0) != 0) return;
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

// The current folder belongs to the whole process, so relative paths in every thread change with
// it. A folder that cannot be entered throws, and the old one then stays current.
WorkingDir::WorkingDir(const std::string& dir) {
    previous_ = std::filesystem::current_path().string();
    std::filesystem::current_path(dir);
}

WorkingDir::~WorkingDir() {
    // A destructor must not throw, so a previous folder that has since gone is ignored.
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
}

bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // The result is checked again at fclose, because buffered bytes may reach the disk only there
    // and a full disk shows up late. fclose stands first in the return so that the file is closed
    // after a failed write too.
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

bool writeText(const std::string& path, const std::string& text) {
    return writeBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::string readText(const std::string& path) {
    const std::vector<uint8_t> bytes = readBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// A file that cannot be opened gives the same empty result as an empty one; MutterServer's waits
// and its log() rely on this for files not yet there.
std::vector<uint8_t> readBytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    return bytes;
}

std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error))
        names.push_back(entry.path().filename().string());
    // The folder is listed in no particular order; callers such as MutterServer::screenshot() need
    // the names sorted.
    std::sort(names.begin(), names.end());
    return names;
}

// Runs the program to its end, without a time limit, and then reads what it wrote. The files
// "stdout" and "stderr" in `dir` are used again by each run, so runs sharing a `dir` must not
// overlap.
ProgramRun runInFolder(const ScratchDir& dir, const std::string& folder, const std::string& program,
                       const std::vector<std::string>& args) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    ProgramRun run;
    {
        FileDescriptor out = FileDescriptor::forWriting(dir.path("stdout"));
        FileDescriptor err = FileDescriptor::forWriting(dir.path("stderr"));
        ChildSetup setup;
        setup.descriptors = {{1, out.get()}, {2, err.get()}};
        setup.workDir = folder;
        ChildProcess child(argv, setup);
        if (!child.started()) {
            // When the program cannot be started, its error text takes the place of the program's
            // own error output.
            run.err = child.error();
            return run;
        }
        child.wait();
        // Every negative status is reported as -1.
        run.status = child.status() >= 0 ? child.status() : -1;
    }
    run.out = readText(dir.path("stdout"));
    run.err = readText(dir.path("stderr"));
    return run;
}

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> found;
    for (size_t at = 0; at < line.size();) {
        // With no space left, find gives npos and min turns it into the end of the line. Runs of
        // spaces yield no empty words: "a  b " gives "a" and "b".
        const size_t end = std::min(line.find(' ', at), line.size());
        if (end > at) found.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    return found;
}
