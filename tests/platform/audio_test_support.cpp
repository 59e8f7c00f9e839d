// Audio test helpers: files, oggdec (a ChildProcess), bodies run in forked children (ForkedCall).
#include "audio_test_support.h"

#include "bass_api.h"
#include "child_process.h"
#include "monotonic_clock.h"
#include "music_player.h"
#include "ogg_encoder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

// Makes PCM test signals, turns them into Ogg files and back into samples, runs audio code in
// forked children and measures what was played. Samples are interleaved 16-bit values throughout,
// so positions are either sample indices or frames (sample index divided by channels), and the
// code converts between the two. Recording settings go into the environment, so they must be made
// inside the child before its output opens. A recording is then read back as raw samples and
// aligned with the decoded file by exact matching, after which the comparison walks both frame by
// frame. Failures come back as -1 or an empty vector rather than as exceptions.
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
            // The tones add up to at most 0.85 and the swell to 0.9, so the peak stays below 0.85
            // * 0.9 * 30000 = 22950 and the cast cannot overflow.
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
    // An odd last byte is dropped, so a recording still being written can be read: 7 bytes give 3
    // samples.
    std::vector<int16_t> s(bytes.size() / 2);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return s;
}

std::vector<int16_t> decodeWithOggdec(const std::string& oggPath) {
    // Decoded into the test's own working folder, never beside the file: the demo's data
    // folder holds only the demo's files.
    const std::string raw = "oggdec-" + std::to_string(getpid()) + ".raw";
    ChildProcess oggdec({"oggdec", "-Q", "-R", "-o", raw, oggPath});
    std::vector<int16_t> samples;
    // Samples are taken only after a normal exit with status 0, so a partly written decoding is
    // never returned.
    if (oggdec.wait() && oggdec.status() == 0) samples = readRawSamples(raw);
    std::remove(raw.c_str());
    return samples;
}

// Gives the body a result of 0 when it returns. The lambda refers to the caller's function without
// copying it.
ChildBody::ChildBody(const std::function<void()>& body, unsigned timeoutSeconds)
    : call_(
          [&] {
              body();
              return 0;
          },
          timeoutSeconds) {}

ChildRun ChildBody::finish() {
    ChildRun run;
    ForkedEnd end = call_.finish();
    // Anything but a finished child with a non-negative status leaves exitCode at -1.
    if (end.ended && end.status >= 0) run.exitCode = end.status;
    run.err = std::move(end.err);
    return run;
}

ChildRun runInChild(const std::function<void()>& body, unsigned timeoutSeconds) {
    return ChildBody(body, timeoutSeconds).finish();
}

void recordOutputTo(const std::string& rawPath, bool realTime) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", rawPath.c_str(), 1);
    // The disk output sleeps this many milliseconds per buffer (about 46 ms in real time).
    if (!realTime) setenv("SDL_DISKAUDIODELAY", "1", 1);
}

void waitForStreamsToEnd(double timeoutSeconds) {
    const double deadline = monotonicSeconds() + timeoutSeconds;
    uint64_t endedAt = 0;
    while (monotonicSeconds() < deadline) {
        bass_test::OutputFigures f = bass_test::outputFigures();
        // The buffer count is noted once, when the streams are first seen ended; if that is 40,
        // the wait is over at 43. Zero means not noted yet. Running into the deadline returns in
        // the same way, without telling the caller.
        if (f.streamsEnded && endedAt == 0) endedAt = f.buffers;
        if (endedAt && f.buffers >= endedAt + 3) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

double secondsToFirstSound(const std::map<std::string, std::string>& env, const std::vector<std::string>& unset,
                           const std::string& ogg, const std::string& recording) {
    ForkedCall player(
        [&] {
            // Removal comes before setting, so a name found in both lists ends up with the value
            // from `env`.
            for (const std::string& name : unset) unsetenv(name.c_str());
            for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
            setenv("DEMO_MSGBOX", "stderr", 1);
            {
                MusicPlayer music(nullptr, ogg.c_str());
                usleep(500000);  // the output runs, as it does in the demo while it loads
                const double called = monotonicSeconds();
                music.playFrom(0.0);
                // The child sends its start time over standard output, and the parent subtracts it
                // from its own reading, so both must read the same clock.
                if (write(STDOUT_FILENO, &called, sizeof called) != sizeof called) return 2;
                usleep(700000);
            }  // the output fades and closes, as at the demo's shutdown
            return 0;
        },
        20);
    double called = -1, heardAt = -1;
    // Reads the recording as it grows, from where it stands now, for the first sound.
    const int in = open(recording.c_str(), O_RDONLY);
    // The end is sought before the wait for the child's start time. Sound from earlier plays is
    // skipped, while sound that arrives before that time has been read still lies ahead.
    if (in >= 0) lseek(in, 0, SEEK_END);
    if (player.started() && in >= 0 && read(player.outputFd(), &called, sizeof called) == sizeof called) {
        std::vector<int16_t> block(4096);
        const double deadline = monotonicSeconds() + 2;
        size_t carry = 0;  // bytes of a sample begun in the last read
        while (heardAt < 0 && monotonicSeconds() < deadline) {
            const ssize_t n = read(in, reinterpret_cast<char*>(block.data()) + carry, block.size() * 2 - carry);
            // At the end of a growing file read returns 0, so the loop tries again until the
            // deadline; the short sleep keeps the measured time fine-grained.
            if (n <= 0) {
                usleep(200);
                continue;
            }
            const size_t bytes = carry + static_cast<size_t>(n);
            for (size_t i = 0; i < bytes / 2 && heardAt < 0; ++i)
                if (block[i] != 0) heardAt = monotonicSeconds();
            // After a read of 5 bytes, two samples are checked and the fifth byte moves to the
            // front, where the next read continues behind it. Without this, later samples would be
            // put together from the wrong bytes.
            carry = bytes % 2;
            if (carry) reinterpret_cast<char*>(block.data())[0] = reinterpret_cast<char*>(block.data())[bytes - 1];
        }
    }
    if (in >= 0) close(in);
    // Waiting for the child here keeps its shutdown out of the measured time and ends this play
    // before the caller starts another.
    player.finish();
    return called >= 0 && heardAt >= 0 ? heardAt - called : -1;
}

long findSamples(const std::vector<int16_t>& hay, const std::vector<int16_t>& needle, size_t probe,
                 int channels, size_t from, size_t until) {
    // A needle shorter than the probe would be read past its end below.
    if (needle.size() < probe || hay.size() < probe) return -1;
    // Stepping by whole frames keeps a left sample from being matched with a right one.
    for (size_t i = from - from % channels; i + probe <= hay.size() && i < until; i += channels) {
        size_t k = 0;
        while (k < probe && hay[i + k] == needle[k]) ++k;
        if (k == probe) return static_cast<long>(i);
    }
    return -1;
}

namespace {

constexpr int kStereo = 2;

long frameCount(const std::vector<int16_t>& s) { return static_cast<long>(s.size() / kStereo); }

bool silentFrame(const std::vector<int16_t>& s, long frame) {
    return s[frame * kStereo] == 0 && s[frame * kStereo + 1] == 0;
}

// Whether `frames` frames of `a` from frame `at` equal those of `b` from `bt`.
bool sameFrames(const std::vector<int16_t>& a, long at, const std::vector<int16_t>& b, long bt, long frames) {
    // A range running past either end counts as different, so callers near an end must shorten
    // their probe.
    if (at + frames > frameCount(a) || bt + frames > frameCount(b)) return false;
    return std::equal(a.begin() + at * kStereo, a.begin() + (at + frames) * kStereo, b.begin() + bt * kStereo);
}

}  // namespace

long firstSoundFrame(const std::vector<int16_t>& s) {
    for (long f = 0; f < frameCount(s); ++f)
        if (!silentFrame(s, f)) return f;
    return -1;
}

PlaybackComparison compareWithFile(const std::vector<int16_t>& heard, const std::vector<int16_t>& file,
                                   long moveSpanFrames, long endFrames) {
    PlaybackComparison c;
    const long firstSound = firstSoundFrame(heard), fileFirstSound = firstSoundFrame(file);
    if (firstSound < 0 || fileFirstSound < 0) return c;
    const size_t probe = 256 * kStereo;
    const std::vector<int16_t> opening(file.begin() + fileFirstSound * kStereo, file.end());
    long heardStart = firstSound;
    // With the first sound at frame 1000 and a span of 4096, later starts are looked for at frames
    // 1001 to 5096.
    const size_t until = static_cast<size_t>(firstSound + moveSpanFrames + 1) * kStereo;
    // Each match moves the start on and the search resumes one frame later, so the last match
    // within the span wins.
    for (long at = findSamples(heard, opening, probe, kStereo, (firstSound + 1) * kStereo, until); at >= 0;
         at = findSamples(heard, opening, probe, kStereo, at + kStereo, until))
        heardStart = at / kStereo;
    const std::vector<int16_t> heardOpening(heard.begin() + heardStart * kStereo, heard.end());
    // Looks up the 256 frames heard from that start; with fewer left, or no match, heardStart
    // stays -1.
    const long fileAt = findSamples(file, heardOpening, probe, kStereo);
    if (fileAt < 0) return c;
    c.heardStart = heardStart;
    c.fileStart = fileAt / kStereo;

    long heardEnd = frameCount(heard);
    if (endFrames > 0) {
        long lastSound = heardEnd - 1;
        while (lastSound > heardStart && silentFrame(heard, lastSound)) --lastSound;
        // Trailing silence does not count: a last sound at frame 9999 and endFrames of 2000 end
        // the comparison before frame 8000.
        heardEnd = std::max(heardStart, lastSound + 1 - endFrames);
    }
    const long fileEnd = frameCount(file);
    const long resumeProbe = 64;  // frames that identify where the file goes on
    const long skipSearch = 10L * 44100;
    long r = heardStart, f = c.fileStart;
    while (r < heardEnd && f < fileEnd) {
        // Silence that the file has too matches here, so it is not taken for a gap.
        if (sameFrames(heard, r, file, f, 1)) {
            ++r, ++f;
            continue;
        }
        long silent = 0;
        while (r + silent < heardEnd && silentFrame(heard, r + silent)) ++silent;
        if (silent > 0) {
            // The file goes on where it left off, after the silence...
            long resume = -1;
            // The probe is shortened near the file's end, where fewer than 64 frames may be left
            // to compare.
            for (long at = r + 1; at <= r + silent && resume < 0; ++at)
                if (sameFrames(heard, at, file, f, std::min(resumeProbe, fileEnd - f))) resume = at;
            // ...or further on, what was due meanwhile lost; or the silence lasts to the end.
            long skipTo = -1;
            // The search starts at f itself, so it also finds an unskipped continuation when the
            // recording has fewer than 64 frames left for the test above.
            if (resume < 0 && r + silent < heardEnd)
                for (long at = f; at < std::min(fileEnd, f + skipSearch) && skipTo < 0; ++at)
                    if (sameFrames(heard, r + silent, file, at, std::min(resumeProbe, heardEnd - r - silent)))
                        skipTo = at;
            if (resume >= 0 || skipTo >= 0 || r + silent == heardEnd) {
                const long length = resume >= 0 ? resume - r : silent;
                ++c.gaps;
                c.gapFrames += length;
                c.longestGapFrames = std::max(c.longestGapFrames, length);
                c.gapList.emplace_back(r, length);
                // If the file goes on 500 frames further, f jumps by 500 and those frames count as
                // skipped; after a plain resume f stays, as nothing was lost.
                if (skipTo >= 0) c.skippedFrames += skipTo - f, f = skipTo;
                r += length;
                continue;
            }
        }
        // Reached by a differing sound, or by silence that no continuation explains. Both sides
        // advance one frame, so a single changed sample costs one altered frame and the alignment
        // holds.
        if (c.firstAltered < 0) c.firstAltered = r;
        ++c.alteredFrames;
        ++r, ++f;
    }
    c.framesCompared = r - heardStart;
    return c;
}
