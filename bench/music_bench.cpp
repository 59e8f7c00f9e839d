// Music playback costs: the share of one core that decoding takes, and whether the output is
// ever fed late or short while two busy threads (a frame loop with no frame limiter, and one more)
// keep both cores loaded. Prints its figures; each run happens in a child process because the
// audio output opens once per process.
//
// music_bench [seconds of real-time play under load, default 20]
#include "bass_api.h"
#include "forked_call.h"
#include "monotonic_clock.h"
#include "ogg_encoder.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kRate = 44100;

// A minute of a busy two-channel tune: chords, a moving tone and noise, so the encoder spends
// bits as on real music.
bool writeTune(const std::string& path, int seconds) {
    std::vector<int16_t> s(static_cast<size_t>(seconds) * kRate * 2);
    const double pi = 3.14159265358979323846;
    uint32_t noise = 12345;
    for (size_t i = 0; i < s.size() / 2; ++i) {
        double t = static_cast<double>(i) / kRate;
        for (int c = 0; c < 2; ++c) {
            noise = noise * 1664525u + 1013904223u;
            double v = 0.3 * std::sin(2 * pi * (220.0 + 55.0 * c) * t) +
                       0.2 * std::sin(2 * pi * (330.0 * (1 + 0.5 * std::sin(0.3 * t))) * t) +
                       0.15 * std::sin(2 * pi * 880.0 * t) * std::sin(2 * pi * 2.0 * t) +
                       0.05 * ((noise >> 8) / 8388608.0 - 1.0);
            s[2 * i + c] = static_cast<int16_t>(std::lround(v * 30000));
        }
    }
    return encodeOggVorbis(path.c_str(), s.data(), s.size() / 2, 2, kRate, 0.5f);
}

void printFigures(const char* title, const bass_test::OutputFigures& f, double wallSeconds) {
    double audioSeconds = static_cast<double>(f.framesPlayed) / kRate;
    std::printf("%s\n", title);
    std::printf("  sound played        %8.2f s in %.2f s\n", audioSeconds, wallSeconds);
    std::printf("  buffers             %8llu of %.1f ms\n", static_cast<unsigned long long>(f.buffers),
                f.bufferSeconds * 1000);
    std::printf("  decode cost         %8.3f %% of one core (%.3f s busy, on the decoder thread)\n",
                audioSeconds > 0 ? 100.0 * f.decodeSeconds / audioSeconds : 0.0, f.decodeSeconds);
    std::printf("  fill cost           %8.3f %% of one core (%.3f s busy, in the output's callback)\n",
                audioSeconds > 0 ? 100.0 * f.busySeconds / audioSeconds : 0.0, f.busySeconds);
    std::printf("  longest fill        %8.3f ms\n", f.longestFillSeconds * 1000);
    std::printf("  longest gap         %8.3f ms between fills\n", f.longestGapSeconds * 1000);
    std::printf("  late fills          %8llu (fills that began more than one buffer period late)\n",
                static_cast<unsigned long long>(f.lateBuffers));
    std::printf("  underruns           %8llu (fills that found the decoded sound short)\n",
                static_cast<unsigned long long>(f.underruns));
    std::fflush(stdout);
}

// Runs `body` in a forked child, its figures printed once it has ended; a child still running
// after `seconds` is stopped.
void inChild(double seconds, const std::function<void()>& body) {
    const ForkedEnd end = runForked(
        [&] {
            body();
            BASS_Free();
            return 0;
        },
        seconds);
    std::fputs(end.out.c_str(), stdout);
    std::fputs(end.err.c_str(), stderr);
    if (!end.ended || end.status != 0) std::printf("  the run ended abnormally (status %d)\n", end.status);
    std::fflush(stdout);
}

// Plays the file and waits until it has ended or `seconds` have passed; returns wall time.
double play(const std::string& ogg, double seconds) {
    const double start = monotonicSeconds();
    if (!BASS_Init(1, kRate, 0, nullptr, nullptr)) {
        std::printf("  no audio output\n");
        return 0;
    }
    HSTREAM stream = BASS_StreamCreateFile(FALSE, ogg.c_str(), 0, 0, kMusicStreamFlags);
    if (!stream || !BASS_StreamPlay(stream, FALSE, 0)) {
        std::printf("  the stream does not play\n");
        return 0;
    }
    for (;;) {
        double wall = monotonicSeconds() - start;
        if (bass_test::outputFigures().streamsEnded || wall >= seconds) return wall;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

int main(int argc, char** argv) {
    double loadSeconds = argc > 1 ? std::atof(argv[1]) : 20.0;
    std::string dir = "/tmp/music_bench_" + std::to_string(getpid());
    std::string ogg = dir + ".ogg";
    std::printf("encoding 60 s of test music...\n");
    if (!writeTune(ogg, 60)) return 1;

    // 1. Decoding alone, as fast as the disk output takes it: the time spent filling buffers
    //    per second of sound is the share of one core that playing costs.
    inChild(120 + 60, [&] {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
        setenv("SDL_DISKAUDIODELAY", "0", 1);
        double wall = play(ogg, 120);
        printFigures("decoding, output as fast as it goes (disk driver to /dev/null):",
                     bass_test::outputFigures(), wall);
    });

    // 2. Real-time output (the dummy driver keeps a sound card's pace) while two threads spin.
    inChild(loadSeconds + 60, [&] {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::atomic<bool> stop{false};
        std::vector<std::thread> load;
        for (int i = 0; i < 2; ++i)
            load.emplace_back([&stop] {
                volatile double x = 1;
                while (!stop.load(std::memory_order_relaxed)) x = std::sqrt(x + 1.0);
            });
        double wall = play(ogg, loadSeconds);
        stop = true;
        for (auto& t : load) t.join();
        printFigures("real-time output with both cores kept busy (dummy driver):",
                     bass_test::outputFigures(), wall);
    });

    unlink(ogg.c_str());
    return 0;
}
