// Music on a loaded machine, as on a Linux desktop: the built demo plays its whole 90 s into a
// private PulseAudio server's null sink while it draws in software (Mesa's llvmpipe, on every
// core) and two busy processes load both cores; the sink's monitor is recorded and compared
// with the music file's decoded sound. Prints the silent gaps the output put in (number, total
// and longest), any other difference, and the output latency: the time from BASS_StreamPlay
// to the first sample reaching the sink, in a few plays under the same load.
//
// music_dropout_bench [build folder]   (default: the build folder it was built in)
#include "audio_test_support.h"
#include "bass_api.h"
#include "demo_process.h"
#include "monotonic_clock.h"
#include "music_decoder.h"
#include "music_player.h"
#include "pulse_server.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
// Longest the load may last: the busy processes end by themselves after this, whatever happens.
constexpr int kLoadBoundSeconds = 400;
constexpr int kLatencyTrials = 7;

// Two processes that keep a core each busy until they are ended (their destructors) or the
// bound runs out.
class BusyLoad {
public:
    BusyLoad() {
        ChildProcess::Setup setup;
        setup.ownProcessGroup = true;  // ending one ends its shell too
        for (int i = 0; i < 2; ++i)
            spinners_.push_back(std::make_unique<ChildProcess>(
                std::vector<std::string>{"timeout", std::to_string(kLoadBoundSeconds), "sh", "-c",
                                         "while :; do :; done"},
                setup));
    }
    bool ok() const {
        return std::all_of(spinners_.begin(), spinners_.end(), [](const auto& s) { return s->started(); });
    }

private:
    std::vector<std::unique_ptr<ChildProcess>> spinners_;
};

// The environment of a program that plays into `pulse`, as a desktop program finds its server.
std::map<std::string, std::string> pulseClient(const PulseServer& pulse) {
    std::map<std::string, std::string> env = pulse.clientEnvironment();
    env["DEMO_STATS"] = "1";
    return env;
}
std::vector<std::string> foreignVariables() {
    std::vector<std::string> names{"SDL_AUDIODRIVER", "AUDIODEV"};
    for (const char* const* v = PulseServer::kForeignVariables; *v; ++v) names.push_back(*v);
    return names;
}

std::string statsLine(const DemoProcess& demo) {
    const std::string out = demo.out();
    const size_t at = out.find("frames: ");
    return at == std::string::npos ? "no frame figures" : out.substr(at, out.find('\n', at) - at);
}

// The whole demo into the sink under load; prints how the recording compares with `music`.
bool measureDropOuts(const std::string& buildDir, const std::vector<int16_t>& music) {
    PulseServer pulse;
    ScratchDir scratch;
    const std::string recording = scratch.path("monitor.raw");
    if (!pulse.ok() || !pulse.startRecording(recording)) {
        std::fprintf(stderr, "music_dropout_bench: no private PulseAudio server:\n%s\n", pulse.log().c_str());
        return false;
    }
    BusyLoad load;
    DemoProcess demo(buildDir + "/demo", buildDir + "/data", pulseClient(pulse), {}, "800x600x24",
                     foreignVariables());
    if (!load.ok() || !demo.started()) return false;
    std::printf("playing the whole demo into the sink under load...\n");
    std::fflush(stdout);
    if (!demo.waitExit(180)) {
        std::fprintf(stderr, "music_dropout_bench: the demo did not end within 180 s\n");
        return false;
    }
    pulse.stopRecording();

    const std::vector<int16_t> heard = readRawSamples(recording);
    // Two output buffers of the opening may sound before the move to the start; the fade at the
    // end is not the file.
    const long fadeFrames = kRate / 50;
    const PlaybackComparison c = compareWithFile(heard, music, 8192, fadeFrames);
    std::printf("demo: status %d, %s\n", demo.status(), statsLine(demo).c_str());
    if (c.heardStart < 0) {
        std::printf("the music file's sound is nowhere in the recording (%.1f s recorded)\n",
                    static_cast<double>(heard.size()) / kChannels / kRate);
        return true;
    }
    auto ms = [](long frames) { return 1000.0 * static_cast<double>(frames) / kRate; };
    std::printf("heard               %8.2f s of the music, from its %.3f s on\n",
                static_cast<double>(c.framesCompared) / kRate, static_cast<double>(c.fileStart) / kRate);
    std::printf("silent gaps         %8ld, %.1f ms in all, the longest %.1f ms\n", c.gaps,
                ms(c.gapFrames), ms(c.longestGapFrames));
    std::printf("music lost in gaps  %8.1f ms\n", ms(c.skippedFrames));
    if (!c.gapList.empty()) {
        std::printf("gaps at (s, ms):   ");
        for (size_t i = 0; i < c.gapList.size() && i < 12; ++i)
            std::printf(" %.2f/%.0f", static_cast<double>(c.gapList[i].first - c.heardStart) / kRate,
                        ms(c.gapList[i].second));
        std::printf("%s\n", c.gapList.size() > 12 ? " ..." : "");
    }
    // The server's own view: its reports of a stream running dry, and the buffer it granted.
    const std::string log = pulse.log();
    size_t underruns = 0;
    for (size_t at = log.find("nderrun"); at != std::string::npos; at = log.find("nderrun", at + 1)) ++underruns;
    std::printf("server              %8zu underrun reports in its log\n", underruns);
    for (size_t at = log.find("Final latency"); at != std::string::npos; at = log.find("Final latency", at + 1))
        std::printf("  %s\n", log.substr(at, log.find('\n', at) - at).c_str());
    std::printf("altered frames      %8ld%s\n", c.alteredFrames,
                c.alteredFrames ? (", the first at " + std::to_string(ms(c.firstAltered) / 1000) + " s").c_str() : "");
    std::fflush(stdout);
    return true;
}

// Plays `ogg` through the music player in a child, as the demo starts its music; returns the
// seconds from the call of BASS_StreamPlay (inside playMusic) to the first sound in
// `recording`, or -1.
double playOnce(const std::map<std::string, std::string>& env, const std::string& ogg,
                const std::string& recording) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        for (const std::string& name : foreignVariables()) unsetenv(name.c_str());
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        setenv("DEMO_MSGBOX", "stderr", 1);
        alarm(20);
        initMusic(nullptr);
        loadMusic(ogg.c_str());
        usleep(500000);  // the output runs, as it does in the demo while it loads
        const double called = monotonicSeconds();
        playMusic(0.0);
        if (write(fds[1], &called, sizeof called) != sizeof called) std::exit(2);
        usleep(700000);
        closeMusic();  // the output fades and closes, as at the demo's shutdown
        std::exit(0);
    }
    close(fds[1]);
    double called = -1, heardAt = -1;
    // Reads the recording as it grows, from where it stands now, for the first sound.
    const int in = open(recording.c_str(), O_RDONLY);
    if (in >= 0) lseek(in, 0, SEEK_END);
    if (pid > 0 && in >= 0 && read(fds[0], &called, sizeof called) == sizeof called) {
        std::vector<int16_t> block(4096);
        const double deadline = monotonicSeconds() + 2;
        size_t carry = 0;  // bytes of a sample begun in the last read
        while (heardAt < 0 && monotonicSeconds() < deadline) {
            const ssize_t n = read(in, reinterpret_cast<char*>(block.data()) + carry, block.size() * 2 - carry);
            if (n <= 0) {
                usleep(200);
                continue;
            }
            const size_t bytes = carry + static_cast<size_t>(n);
            for (size_t i = 0; i < bytes / 2 && heardAt < 0; ++i)
                if (block[i] != 0) heardAt = monotonicSeconds();
            carry = bytes % 2;
            if (carry) reinterpret_cast<char*>(block.data())[0] = reinterpret_cast<char*>(block.data())[bytes - 1];
        }
    }
    if (in >= 0) close(in);
    close(fds[0]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    return called >= 0 && heardAt >= 0 ? heardAt - called : -1;
}

// Output latency in plays of a short loud file while the demo draws (silently) under load.
bool measureLatency(const std::string& buildDir) {
    PulseServer pulse;
    ScratchDir scratch;
    const std::string recording = scratch.path("monitor.raw"), ogg = scratch.path("tone.ogg");
    // Recorded in 5 ms pieces: a sample the sink plays reaches the file within about 5 ms.
    constexpr int kPieceMsec = 5;
    if (!pulse.ok() || !pulse.startRecording(recording, kPieceMsec) ||
        !writeOgg(ogg, sineTone(kRate, kChannels, kRate, 440.0), kChannels, kRate))
        return false;
    BusyLoad load;
    DemoProcess demo(buildDir + "/demo", buildDir + "/data", {{"SDL_AUDIODRIVER", "dummy"}});
    WindowInfo window;
    if (!load.ok() || !demo.started() || !demo.findWindow("Demo", 60, &window)) return false;
    // A null sink cannot take back what it has rendered: while only the recorder listens it runs
    // up to 2 s ahead, and the first stream to arrive waits that out. A sound card's sink plays a
    // new stream at once, and so does the null sink once a stream has played: one play first.
    playOnce(pulse.clientEnvironment(), ogg, recording);
    std::vector<double> ms;
    std::printf("output latency, each play (ms):");
    for (int i = 0; i < kLatencyTrials; ++i) {
        const double seconds = playOnce(pulse.clientEnvironment(), ogg, recording);
        if (seconds >= 0) ms.push_back(1000 * seconds);
        std::printf(" %.1f", 1000 * seconds);
        std::fflush(stdout);
    }
    std::printf("\n");
    if (ms.empty()) {
        std::printf("output latency: no sound reached the sink\n");
        return true;
    }
    std::sort(ms.begin(), ms.end());
    std::printf("output latency      %8.1f ms median, %.1f to %.1f ms in %zu of %d plays "
                "(BASS_StreamPlay to the sink, recorded in %d ms pieces)\n",
                ms[ms.size() / 2], ms.front(), ms.back(), ms.size(), kLatencyTrials, kPieceMsec);
    return true;
}

// The first three figures of /proc/loadavg: how busy the machine was besides this benchmark.
std::string loadAverage() {
    std::string text = readText("/proc/loadavg");
    size_t end = 0;
    for (int field = 0; field < 3 && end != std::string::npos; ++field) end = text.find(' ', end + 1);
    return text.substr(0, end);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string buildDir = argc > 1 ? argv[1] : DEMO_BUILD_DIR_PATH;
    const std::string musicPath = buildDir + "/data/long.ogg";
    if (!std::filesystem::exists(musicPath)) {
        std::fprintf(stderr, "music_dropout_bench: no demo data in %s/data (build the data target)\n",
                     buildDir.c_str());
        return 1;
    }
    MusicDecoder decoder(musicPath.c_str());
    if (!decoder.ok() || decoder.rate() != kRate || decoder.channels() != kChannels) {
        std::fprintf(stderr, "music_dropout_bench: %s is not 44.1 kHz stereo Ogg Vorbis\n", musicPath.c_str());
        return 1;
    }
    std::vector<int16_t> music(static_cast<size_t>(120) * kRate * kChannels);
    music.resize(decoder.read(music.data(), music.size() / kChannels, kChannels) * kChannels);
    while (music.size() >= 2 && music[music.size() - 1] == 0 && music[music.size() - 2] == 0)
        music.resize(music.size() - 2);

    std::printf("load: the demo drawn in software, and two busy processes; before, the machine's "
                "load average %s\n", loadAverage().c_str());
    bool ok = measureDropOuts(buildDir, music);
    ok = measureLatency(buildDir) && ok;
    std::printf("the machine's load average at the end %s\n", loadAverage().c_str());
    return ok ? 0 : 1;
}
