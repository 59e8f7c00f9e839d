// Hostile data files (see hostile_files.h), each loaded the way the demo loads it, in a child
// process of its own so that a hang, an exit or a huge allocation cannot take the test with
// it: each is refused or not kept with its message, a texture gets name 0, nothing waits, and
// the child's peak memory stays small. No GL context: the pictures are still read and decoded
// (the same limits hold, with the fixed largest side). The in-memory decoders that the fuzz
// targets drive refuse the same bytes.
#include "hostile_files.h"
#include "jpeg_reader.h"
#include "mesh.h"
#include "monotonic_clock.h"
#include "music_player.h"
#include "png_bind.h"
#include "scratch_dir.h"
#include "texture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace {

bool endsWith(const std::string& s, const char* tail) {
    size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// What the child checks: 0 when every loader refused or kept nothing, 3 when one took the file.
int loadAsTheDemoDoes(const HostileFile& file) {
    const std::string name = file.replaces;
    const std::vector<uint8_t> bytes = file.kind == HostileFile::Bytes ? readBytes(name) : std::vector<uint8_t>();
    if (endsWith(name, ".ebr")) {
        std::vector<std::unique_ptr<MeshPart>> parts;
        readEbr(bytes.data(), bytes.size(), name.c_str(), parts);
        Mesh mesh(name.c_str());
        return parts.empty() && mesh.partCount == 0 ? 0 : 3;
    }
    if (endsWith(name, ".ogg")) {
        const MusicPlayer music(nullptr, name.c_str());
        return 0;
    }
    if (endsWith(name, ".png")) {
        PngImage image;
        if (!bytes.empty() && decodePng(bytes.data(), bytes.size(), true, &image)) return 3;
        Texture texture(name.c_str());
        return texture.textureName == 0 && texture.width == 0 ? 0 : 3;
    }
    Image image;
    std::string error;
    if (!bytes.empty() && decodeJpegBytes(bytes.data(), bytes.size(), &image, PictureLimits(), &error)) return 3;
    if (!bytes.empty() && error.find(file.undecodable ? "more than 100 scans" : "refused") == std::string::npos)
        return 4;
    Texture texture(name.c_str());  // ends the process with status 1 when undecodable
    return texture.textureName == 0 && texture.width == 0 ? 0 : 3;
}

struct ChildResult {
    bool ended = false;
    int status = -1;  // exit status, or -signal
    long peakKilobytes = 0;
    std::string err;
};

ChildResult runInChild(const HostileFile& file, const ScratchDir& dir) {
    const std::string errPath = dir.path("stderr.txt");
    ChildResult result;
    pid_t pid = fork();
    if (pid == 0) {
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(err, 2);
        if (chdir(dir.dir().c_str()) != 0) _exit(126);
        int status = loadAsTheDemoDoes(file);
        std::fflush(stderr);
        _exit(status);
    }
    if (pid < 0) return result;
    // A minute is far beyond any load; a child still running then hangs.
    const double start = monotonicSeconds();
    for (;;) {
        int st = 0;
        rusage usage{};
        if (wait4(pid, &st, WNOHANG, &usage) == pid) {
            result.ended = true;
            result.status = WIFEXITED(st) ? WEXITSTATUS(st) : -WTERMSIG(st);
            result.peakKilobytes = usage.ru_maxrss;
            break;
        }
        if (monotonicSeconds() - start > 60) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            break;
        }
        usleep(10000);
    }
    std::vector<uint8_t> err = readBytes(errPath);
    result.err.assign(err.begin(), err.end());
    return result;
}

TEST(HostileFiles, AreRefusedOrNotKeptWithTheirMessageWithoutWaitingOrHugeAllocations) {
    for (const HostileFile& file : hostileFiles()) {
        SCOPED_TRACE(file.what);
        ScratchDir dir;
        ASSERT_TRUE(placeHostileFile(file, dir.path(file.replaces)));
        ChildResult r = runInChild(file, dir);
        ASSERT_TRUE(r.ended) << "still loading after a minute";
        EXPECT_EQ(r.status, file.undecodable ? 1 : 0) << r.err;
        EXPECT_NE(r.err.find(file.message), std::string::npos) << r.err;
        // The files once took gigabytes; a refused one costs next to nothing beyond the
        // process itself (a generous bound, sanitizer builds included).
        EXPECT_LT(r.peakKilobytes, 256L * 1024) << "peak resident memory";
    }
}

}  // namespace
