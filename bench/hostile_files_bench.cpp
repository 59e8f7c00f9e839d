// The demo's peak memory and start-up time with one data file replaced by a hostile one, for
// each case of the tests' hostile files, beside the untouched data set. Each run is the built
// demo on its own private Xvfb with Escape held from the start, so it loads everything and
// ends without drawing a frame: its run time is start-up plus shutdown. Beside it, the time
// that loading the one file takes on its own (no window: read and decoded, not uploaded), in
// a child process, since an undecodable file ends the process.
// Usage: hostile_files_bench [build folder]   (default: the build folder it was built in)
#include "demo_process.h"
#include "forked_call.h"
#include "hostile_files.h"
#include "mesh.h"
#include "monotonic_clock.h"
#include "scratch_dir.h"
#include "texture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

struct Run {
    bool ended = false;
    int status = 0;
    double seconds = 0;
    long peakKilobytes = 0;
};

// The data folder as symbolic links to the real files, with `replaced` (if any) left out.
bool linkData(const std::string& from, const std::string& to, const std::string& replaced) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(from, error)) {
        const std::string name = entry.path().filename().string();
        if (name == replaced) continue;
        std::filesystem::create_symlink(std::filesystem::absolute(entry.path()), to + "/" + name, error);
        if (error) return false;
    }
    return !error;
}

Run runDemo(const std::string& buildDir, const std::string& dataDir) {
    Run run;
    DemoProcess demo(buildDir + "/demo", dataDir, {{"SDL_AUDIODRIVER", "dummy"}});
    if (!demo.started()) return run;
    demo.key("Escape", true, false);
    run.ended = demo.waitExit(60.0);
    demo.key("Escape", false, true);
    run.status = demo.status();
    run.seconds = demo.runSeconds();
    run.peakKilobytes = demo.peakKilobytes();
    return run;
}

// Milliseconds that loading `name` alone takes in dir (meshes and pictures; -1 for others or
// when the load ends the process).
double loadAloneMs(const std::string& dir, const std::string& name) {
    const bool mesh = name.find(".ebr") != std::string::npos;
    if (!mesh && name.find(".jpg") == std::string::npos && name.find(".png") == std::string::npos) return -1;
    // The child's messages are captured and dropped; its one output is the time, as bytes.
    const ForkedEnd end = runForked(
        [&]() -> int {
            if (chdir(dir.c_str()) != 0) _exit(2);
            const double start = monotonicSeconds();
            if (mesh)
                Mesh loaded(name.c_str());
            else
                Texture loaded(name.c_str());
            const double ms = (monotonicSeconds() - start) * 1000;
            const bool written = std::fwrite(&ms, sizeof ms, 1, stdout) == 1 && std::fflush(stdout) == 0;
            _exit(written ? 0 : 2);
        },
        60);
    double ms = -1;
    if (end.out.size() == sizeof ms) std::memcpy(&ms, end.out.data(), sizeof ms);
    return ms;
}

void print(const char* what, const char* replaces, const Run& run, double aloneMs) {
    if (!run.ended) {
        std::printf("%-40s %-14s did not end within 60 s\n", what, replaces);
        return;
    }
    char alone[32] = "-";
    if (aloneMs >= 0) std::snprintf(alone, sizeof alone, "%.1f ms", aloneMs);
    std::printf("%-40s %-14s %8.1f MB %8.2f s   status %d %12s\n", what, replaces, run.peakKilobytes / 1024.0,
                run.seconds, run.status, alone);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string buildDir = argc > 1 ? argv[1] : DEMO_BUILD_DIR_PATH;
    setenv("DEMO_MSGBOX", "stderr", 1);  // a load alone must never wait on a message box
    const std::string data = buildDir + "/data";
    if (!std::filesystem::exists(data + "/long.ogg")) {
        std::fprintf(stderr, "hostile_files_bench: no demo data in %s (build the data target)\n", data.c_str());
        return 1;
    }
    std::printf("== demo start-up with one data file replaced (Escape held: load, then shut down)\n");
    std::printf("%-40s %-14s %11s %10s %10s %12s\n", "case", "replaces", "peak RSS", "run time", "", "file alone");
    {
        ScratchDir dir;
        if (!linkData(data, dir.dir(), "")) return 1;
        print("none (the data as made)", "-", runDemo(buildDir, dir.dir()), -1);
    }
    for (const HostileFile& file : hostileFiles()) {
        ScratchDir dir;
        if (!linkData(data, dir.dir(), file.replaces) || !placeHostileFile(file, dir.path(file.replaces))) {
            std::fprintf(stderr, "hostile_files_bench: cannot set up %s\n", file.what);
            return 1;
        }
        print(file.what, file.replaces, runDemo(buildDir, dir.dir()), loadAloneMs(dir.dir(), file.replaces));
        std::fflush(stdout);
    }
    return 0;
}
