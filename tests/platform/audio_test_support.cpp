// Audio test helpers: files, oggdec, child processes.
#include "audio_test_support.h"

#include "bass_api.h"
#include "ogg_encoder.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

std::vector<int16_t> testTune(int frames, int channels, int rate) {
    std::vector<int16_t> s(static_cast<size_t>(frames) * channels);
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < frames; ++i) {
        double t = static_cast<double>(i) / rate;
        double swell = 0.6 + 0.3 * std::sin(2 * pi * 0.7 * t);
        for (int c = 0; c < channels; ++c) {
            double v = 0.5 * std::sin(2 * pi * (330.0 + 110.0 * c) * t + 0.3) +
                       0.25 * std::sin(2 * pi * (1250.0 - 200.0 * c) * t) +
                       0.1 * std::sin(2 * pi * 5100.0 * t * (1 + 0.1 * c));
            s[static_cast<size_t>(i) * channels + c] = static_cast<int16_t>(std::lround(v * swell * 30000));
        }
    }
    return s;
}

std::vector<int16_t> sineTone(int frames, int channels, int rate, double hz) {
    std::vector<int16_t> s(static_cast<size_t>(frames) * channels);
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s[static_cast<size_t>(i) * channels + c] =
                static_cast<int16_t>(std::lround(0.6 * 32767 * std::sin(2 * pi * hz * i / rate)));
    return s;
}

bool writeOgg(const std::string& path, const std::vector<int16_t>& samples, int channels, int rate) {
    return encodeOggVorbis(path.c_str(), samples.data(), samples.size() / channels, channels, rate);
}

std::vector<int16_t> readRawSamples(const std::string& path) {
    std::vector<uint8_t> bytes = readBytes(path);
    std::vector<int16_t> s(bytes.size() / 2);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return s;
}

std::vector<int16_t> decodeWithOggdec(const std::string& oggPath) {
    std::string raw = oggPath + ".oggdec.raw";
    std::string command = "oggdec -Q -R -o '" + raw + "' '" + oggPath + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) return {};
    return readRawSamples(raw);
}

ChildRun runInChild(const std::function<void()>& body) {
    ChildRun run;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return run;
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) return run;
    if (pid == 0) {
        close(pipeFds[0]);
        dup2(pipeFds[1], 2);
        close(pipeFds[1]);
        alarm(30);
        body();
        std::exit(0);
    }
    close(pipeFds[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) run.err.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    return run;
}

void recordOutputTo(const std::string& rawPath, bool realTime) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", rawPath.c_str(), 1);
    // The disk output sleeps this many milliseconds per buffer (about 46 ms in real time).
    if (!realTime) setenv("SDL_DISKAUDIODELAY", "1", 1);
}

void waitForStreamsToEnd(double timeoutSeconds) {
    using namespace std::chrono;
    auto deadline = steady_clock::now() + duration<double>(timeoutSeconds);
    uint64_t endedAt = 0;
    while (steady_clock::now() < deadline) {
        bass_test::OutputFigures f = bass_test::outputFigures();
        if (f.streamsEnded && endedAt == 0) endedAt = f.buffers;
        if (endedAt && f.buffers >= endedAt + 3) return;
        std::this_thread::sleep_for(milliseconds(2));
    }
}

long findSamples(const std::vector<int16_t>& hay, const std::vector<int16_t>& needle, size_t probe,
                 int channels, size_t from) {
    if (needle.size() < probe || hay.size() < probe) return -1;
    for (size_t i = from - from % channels; i + probe <= hay.size(); i += channels) {
        size_t k = 0;
        while (k < probe && hay[i + k] == needle[k]) ++k;
        if (k == probe) return static_cast<long>(i);
    }
    return -1;
}
