// Whole-demo captures with demo-capture at default quality (.mp4, H.264 + AAC, 60 frames a
// second), at 800 × 600 and at 1440 × 1080, each plain and with --supersample 2. Prints per
// capture the wall time divided by the demo's 90 seconds (1.0 is real time), the shares of
// that time spent drawing, reading back (and reducing) and waiting for the encoder, and the
// processor seconds of the capture (its GL driver threads included) and of the encoder; and
// per size the supersampled capture's wall and processor seconds divided by the plain one's.
// Processor seconds hold steady when other work shares the machine; wall time does not.
//
//   capture_bench [--to S]   (default: the whole 90 s)
#include "scratch_dir.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    std::string to = "90";
    if (argc == 3 && std::strcmp(argv[1], "--to") == 0) {
        to = argv[2];
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: capture_bench [--to S]\n");
        return 1;
    }
    const double seconds = std::atof(to.c_str());
    if (!(seconds > 0.0)) {
        std::fprintf(stderr, "capture_bench: not a time: %s\n", to.c_str());
        return 1;
    }
    ScratchDir scratch;
    // The capture's line of timings, on its standard output.
    setenv("DEMO_STATS", "1", 1);
    int status = 0;
    for (const char* size : {"800x600", "1440x1080"}) {
        double plainWall = 0, plainCpu = 0;
        for (const char* supersample : {"1", "2"}) {
            // A child process of its own, in the data folder, with no shell between.
            const ProgramRun run = runInFolder(scratch, DEMO_DATA_DIR, DEMO_CAPTURE,
                                               {scratch.path("bench.mp4"), "--size", size, "--supersample",
                                                supersample, "--to", to});
            const char* line = run.out.c_str();
            const bool got = run.status == 0 && !run.out.empty();
            long frames = 0;
            int width = 0, height = 0;
            double wall = 0, draw = 0, read = 0, encode = 0, ownCpu = 0, encoderCpu = 0;
            if (!got || std::sscanf(line,
                                    "capture: %ld frames %dx%d in %lf s; drawing %lf s, reading back "
                                    "%lf s, waiting for the encoder %lf s; processor time: capture "
                                    "%lf s, encoder %lf s",
                                    &frames, &width, &height, &wall, &draw, &read, &encode, &ownCpu,
                                    &encoderCpu) != 9 || wall <= 0.0) {
                std::fprintf(stderr, "capture_bench: the %s capture (supersample %s) failed\n", size, supersample);
                status = 1;
                continue;
            }
            std::printf("%-9s supersample %s  %ld frames: %.2f x real time (%.1f s for %.1f s); drawing %.0f %%, "
                        "reading back %.0f %%, waiting for the encoder %.0f %%; processor seconds: "
                        "capture %.1f, encoder %.1f\n",
                        size, supersample, frames, wall / seconds, wall, seconds, 100 * draw / wall,
                        100 * read / wall, 100 * encode / wall, ownCpu, encoderCpu);
            if (supersample[0] == '1') {
                plainWall = wall;
                plainCpu = ownCpu + encoderCpu;
            } else if (plainWall > 0) {
                std::printf("%-9s --supersample 2 / plain: wall %.2f, processor %.2f\n", size, wall / plainWall,
                            (ownCpu + encoderCpu) / plainCpu);
            }
            std::fflush(stdout);
        }
    }
    return status;
}
