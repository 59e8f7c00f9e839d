// Music on a loaded machine, as on a Linux desktop: the built demo plays its whole 90 s into a
// private sound server's null sink (PulseAudio, and PipeWire through pipewire-pulse) while it
// draws in software (Mesa's llvmpipe, on every core) and two busy processes load both cores;
// the sink's monitor is recorded and compared with the music file's decoded sound. Prints, for
// each server, the silent gaps the output put in (number, total and longest), any other
// difference, and the output latency: the time from BASS_StreamPlay to the first sample
// reaching the sink, in a few plays under the same load.
//
// music_dropout_bench [--server pulse|pipewire] [build folder]
//   (default: both servers, the build folder it was built in)
#include "audio_test_support.h"
#include "demo_process.h"
#include "music_decoder.h"
#include "pipewire_server.h"
#include "pulse_server.h"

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

// A private server of the kind `name` names ("pulse" or "pipewire").
std::unique_ptr<SoundServer> startServer(const std::string& name) {
    if (name == "pipewire") return std::make_unique<PipeWireServer>();
    return std::make_unique<PulseServer>();
}

// The environment of a program that plays into `server`, as a desktop program finds its server
// (a PipeWire desktop's programs on SDL reach it through pipewire-pulse).
std::map<std::string, std::string> soundClient(const SoundServer& server) {
    std::map<std::string, std::string> env = server.clientEnvironment();
    env["DEMO_STATS"] = "1";
    return env;
}

std::string statsLine(const DemoProcess& demo) {
    const std::string out = demo.out();
    const size_t at = out.find("frames: ");
    return at == std::string::npos ? "no frame figures" : out.substr(at, out.find('\n', at) - at);
}

// The whole demo into the sink under load; prints how the recording compares with `music`.
bool measureDropOuts(const std::string& buildDir, const std::vector<int16_t>& music, SoundServer& server) {
    ScratchDir scratch;
    const std::string recording = scratch.path("monitor.raw");
    if (!server.ok() || !server.startRecording(recording)) {
        std::fprintf(stderr, "music_dropout_bench: no private %s server:\n%s\n", server.name(), server.log().c_str());
        return false;
    }
    BusyLoad load;
    DemoProcess demo(buildDir + "/demo", buildDir + "/data", soundClient(server), {}, "800x600x24",
                     SoundServer::clientForeignVariables());
    if (!load.ok() || !demo.started()) return false;
    std::printf("playing the whole demo into the sink under load...\n");
    std::fflush(stdout);
    if (!demo.waitExit(180)) {
        std::fprintf(stderr, "music_dropout_bench: the demo did not end within 180 s\n");
        return false;
    }
    server.stopRecording();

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
    // The server's own view: PulseAudio's reports of a stream running dry (its debug log; at
    // pipewire-pulse's info level they do not show), and the buffer each server granted.
    const std::string log = server.log();
    if (std::string(server.name()) == "pulseaudio") {
        size_t underruns = 0;
        for (size_t at = log.find("nderrun"); at != std::string::npos; at = log.find("nderrun", at + 1)) ++underruns;
        std::printf("server              %8zu underrun reports in its log\n", underruns);
    }
    for (const char* granted : {"Final latency", "[demo] maxlength"})
        for (size_t at = log.find(granted); at != std::string::npos; at = log.find(granted, at + 1))
            std::printf("  %s\n", log.substr(at, log.find('\n', at) - at).c_str());
    std::printf("altered frames      %8ld%s\n", c.alteredFrames,
                c.alteredFrames ? (", the first at " + std::to_string(ms(c.firstAltered) / 1000) + " s").c_str() : "");
    std::fflush(stdout);
    return true;
}

// Output latency in plays of a short loud file while the demo draws (silently) under load.
bool measureLatency(const std::string& buildDir, SoundServer& server) {
    ScratchDir scratch;
    const std::string recording = scratch.path("monitor.raw"), ogg = scratch.path("tone.ogg");
    // Recorded in 5 ms pieces: a sample the sink plays reaches the file within about 5 ms.
    constexpr int kPieceMsec = 5;
    if (!server.ok() || !server.startRecording(recording, kPieceMsec) ||
        !writeOgg(ogg, sineTone(kRate, kChannels, kRate, 440.0), kChannels, kRate))
        return false;
    BusyLoad load;
    DemoProcess demo(buildDir + "/demo", buildDir + "/data", {{"SDL_AUDIODRIVER", "dummy"}});
    WindowInfo window;
    if (!load.ok() || !demo.started() || !demo.findWindow("Demo", 60, &window)) return false;
    // A null sink cannot take back what it has rendered: while only the recorder listens it runs
    // up to 2 s ahead, and the first stream to arrive waits that out. A sound card's sink plays a
    // new stream at once, and so does the null sink once a stream has played: one play first.
    const std::vector<std::string> unset = SoundServer::clientForeignVariables();
    secondsToFirstSound(server.clientEnvironment(), unset, ogg, recording);
    std::vector<double> ms;
    std::printf("output latency, each play (ms):");
    for (int i = 0; i < kLatencyTrials; ++i) {
        const double seconds = secondsToFirstSound(server.clientEnvironment(), unset, ogg, recording);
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
    std::string buildDir = DEMO_BUILD_DIR_PATH;
    std::vector<std::string> servers{"pulse", "pipewire"};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            std::printf("usage: music_dropout_bench [--server pulse|pipewire] [build folder]\n"
                        "The whole demo into a private sound server under load (both servers when\n"
                        "none is named): the silent gaps in the music and the output latency.\n");
            return 0;
        }
        if (arg == "--server" && i + 1 < argc && (std::string(argv[i + 1]) == "pulse" ||
                                                   std::string(argv[i + 1]) == "pipewire")) {
            servers = {argv[++i]};
        } else if (arg.rfind("-", 0) == 0) {
            std::fprintf(stderr, "music_dropout_bench: %s: expected --server pulse|pipewire "
                         "(see music_dropout_bench --help)\n", arg.c_str());
            return 2;
        } else {
            buildDir = arg;
        }
    }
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
    bool ok = true;
    for (const std::string& name : servers) {
        std::unique_ptr<SoundServer> server = startServer(name);
        std::printf("== %s%s\n", server->name(), name == "pipewire" ? " (through pipewire-pulse)" : "");
        ok = measureDropOuts(buildDir, music, *server) && ok;
        server = startServer(name);  // a fresh one: the null sink's clock as the first play finds it
        ok = measureLatency(buildDir, *server) && ok;
    }
    std::printf("the machine's load average at the end %s\n", loadAverage().c_str());
    return ok ? 0 : 1;
}
