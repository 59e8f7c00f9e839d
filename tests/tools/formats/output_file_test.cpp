// OutputFile on every kind of target: a new file, a file replaced with its permissions kept,
// symbolic links written through to the file they lead to; and a FIFO, a folder, a device, a
// link loop and a missing folder refused with one line, left as they were.
#include "output_file.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Writes `text` to `path` through an OutputFile, as a tool does; false when the file refused
// it, with the lines it wrote on stderr in `err`.
bool writeThrough(const std::string& path, const std::string& text, std::string& err) {
    testing::internal::CaptureStderr();
    bool ok = false;
    {
        OutputFile file(path);
        ok = file.ready("tool") && writeText(file.temporary(), text) && file.commit("tool");
    }
    err = testing::internal::GetCapturedStderr();
    return ok;
}

std::string linkOf(const std::string& path) {
    char to[4096];
    const ssize_t n = readlink(path.c_str(), to, sizeof to);
    return n > 0 ? std::string(to, static_cast<size_t>(n)) : std::string();
}

}  // namespace

TEST(OutputFile, WritesAWholeFileThroughItsLinksAndKeepsTheModeOfOneItReplaces) {
    struct Case {
        const char* what;
        std::function<void(const ScratchDir&)> make;
        const char* named;  // the path the tool is given
        const char* lands;  // where the content must be
        std::vector<std::string> links;  // every link there, "name>target", unchanged after
        std::vector<std::string> files;  // the whole folder after, its subfolder's names as "sub/…"
        unsigned mode = 0;               // the content's permissions after; 0: not checked
    };
    const Case cases[] = {
        {"a new file", [](const ScratchDir&) {}, "a.txt", "a.txt", {}, {"a.txt"}},
        {"a file replaced", [](const ScratchDir& d) { writeText(d.path("a.txt"), "old"); chmod(d.path("a.txt").c_str(), 0640); },
         "a.txt", "a.txt", {}, {"a.txt"}, 0640},
        {"a relative link", [](const ScratchDir& d) { writeText(d.path("t.txt"), "old"); symlink("t.txt", d.path("l.txt").c_str()); },
         "l.txt", "t.txt", {"l.txt>t.txt"}, {"l.txt", "t.txt"}},
        {"a chain of links to a missing file in another folder",
         [](const ScratchDir& d) {
             mkdir(d.path("sub").c_str(), 0755);
             symlink("sub/l2", d.path("l1.txt").c_str());
             symlink(d.path("sub/new.txt").c_str(), d.path("sub/l2").c_str());
         },
         "l1.txt", "sub/new.txt", {"l1.txt>sub/l2", "sub/l2>"}, {"l1.txt", "sub", "sub/l2", "sub/new.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        c.make(dir);
        std::string err;
        ASSERT_TRUE(writeThrough(dir.path(c.named), "new", err)) << err;
        EXPECT_EQ(err, "");
        EXPECT_EQ(readText(dir.path(c.lands)), "new");
        for (const std::string& link : c.links) {
            const std::string name = link.substr(0, link.find('>'));
            const std::string to = link.substr(link.find('>') + 1);
            EXPECT_EQ(linkOf(dir.path(name)), to.empty() ? dir.path("sub/new.txt") : to) << name;
        }
        std::vector<std::string> files = filesIn(dir.dir());
        for (const std::string& name : filesIn(dir.path("sub"))) files.push_back("sub/" + name);
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, c.files) << "a temporary file left";
        struct stat info {};
        stat(dir.path(c.lands).c_str(), &info);
        if (c.mode) {
            EXPECT_EQ(info.st_mode & 07777, c.mode);
        }
    }
}

TEST(OutputFile, RefusesWhatTakesNoFileAndLeavesItAsItWas) {
    struct Case {
        const char* what;
        std::function<void(const ScratchDir&)> make;
        const char* named;
        const char* reason;
    };
    const Case cases[] = {
        {"a FIFO", [](const ScratchDir& d) { mkfifo(d.path("out").c_str(), 0644); }, "out", "it is a FIFO"},
        {"a folder", [](const ScratchDir& d) { mkdir(d.path("out").c_str(), 0755); }, "out", "it is a folder"},
        {"a link to a device", [](const ScratchDir& d) { symlink("/dev/null", d.path("out").c_str()); }, "out", "it is a device"},
        {"a link loop",
         [](const ScratchDir& d) {
             symlink("b", d.path("out").c_str());
             symlink("out", d.path("b").c_str());
         },
         "out", "Too many levels of symbolic links"},
        {"a missing folder", [](const ScratchDir&) {}, "missing/out", "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        c.make(dir);
        const std::vector<std::string> before = filesIn(dir.dir());
        struct stat was {};
        lstat(dir.path(c.named).c_str(), &was);
        std::string err;
        EXPECT_FALSE(writeThrough(dir.path(c.named), "new", err));
        EXPECT_EQ(err, "tool: cannot write " + dir.path(c.named) + ": " + c.reason + "\n");
        EXPECT_EQ(filesIn(dir.dir()), before);
        struct stat now {};
        lstat(dir.path(c.named).c_str(), &now);
        EXPECT_EQ(now.st_mode, was.st_mode);
        EXPECT_EQ(now.st_ino, was.st_ino);
    }
}
