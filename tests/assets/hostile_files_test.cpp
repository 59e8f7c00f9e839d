// Hostile data files (see hostile_files.h), each loaded the way the demo loads it, in a child
// process of its own so that a hang, an exit or a huge allocation cannot take the test with
// it: each is refused or not kept with its message, a texture gets name 0, nothing waits, and
// the child's peak memory stays small. No GL context: the pictures are still read and decoded
// (the same limits hold, with the fixed largest side). The in-memory decoders that the fuzz
// targets drive refuse the same bytes.
#include "hostile_files.h"
#include "jpeg_reader.h"
#include "forked_call.h"
#include "mesh.h"
#include "music_player.h"
#include "png_bind.h"
#include "scratch_dir.h"
#include "texture.h"

#include <gtest/gtest.h>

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

// The load in a child of its own, in `dir`; a minute is far beyond any load, so a child still
// running then hangs.
ForkedEnd runInChild(const HostileFile& file, const ScratchDir& dir) {
    return runForked(
        [&]() -> int {
            if (chdir(dir.dir().c_str()) != 0) _exit(126);
            const int status = loadAsTheDemoDoes(file);
            std::fflush(nullptr);
            _exit(status);
        },
        60);
}

TEST(HostileFiles, AreRefusedOrNotKeptWithTheirMessageWithoutWaitingOrHugeAllocations) {
    for (const HostileFile& file : hostileFiles()) {
        SCOPED_TRACE(file.what);
        ScratchDir dir;
        ASSERT_TRUE(placeHostileFile(file, dir.path(file.replaces)));
        const ForkedEnd r = runInChild(file, dir);
        ASSERT_TRUE(r.ended) << "still loading after a minute";
        EXPECT_EQ(r.status, file.undecodable ? 1 : 0) << r.err;
        EXPECT_NE(r.err.find(file.message), std::string::npos) << r.err;
        // The files once took gigabytes; a refused one costs next to nothing beyond the
        // process itself (a generous bound, sanitizer builds included).
        EXPECT_LT(r.peakKilobytes, 256L * 1024) << "peak resident memory";
    }
}

}  // namespace
