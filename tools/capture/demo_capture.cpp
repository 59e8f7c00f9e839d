// demo-capture: renders the demo, frame by frame and with its music, to a video file.
//
//   demo-capture OUT [--fps N] [--size WxH] [--supersample N] [--from S] [--to S]
//                [--crf N | --lossless] [--data DIR]
//
// Frame k of the timeline shows scene time k / fps, drawn offscreen on a private Xvfb the
// size of the picture (N times it with --supersample N, each frame then reduced by the mean
// of each N × N block), as a run at 60 frames a second shows it (the frame replay); the music
// from "long.ogg" is decoded for exactly the same span, so the sample at k / fps lies under
// frame k. ffmpeg, run as a child process, encodes and muxes both into a scratch file beside
// OUT that takes OUT's name only when it is complete. A bad command line is one line on standard
// error with status 2; failures (among them a data folder that holds none of the demo's files)
// are one line with status 1. Ctrl-C, SIGTERM and SIGHUP stop it at any moment, however the
// encoder is doing: the encoder is killed, the threads end, the scratch file goes, and the
// status is 128 + the signal (130 for Ctrl-C). With DEMO_STATS set, one line of timings goes to standard output.
#include "capture_progress.h"
#include "capture_settings.h"
#include "command_line.h"
#include "data_folder.h"
#include "demo_assets.h"
#include "encoder_process.h"
#include "frame_replay.h"
#include "frame_writer.h"
#include "gl_window.h"
#include "monotonic_clock.h"
#include "music_decoder.h"
#include "music_player.h"
#include "output_file.h"
#include "picture.h"
#include "shrink.h"
#include "stop_signals.h"
#include "xvfb_server.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The line and status of a stop.
int stopped(const CaptureSettings& settings) {
    std::fprintf(stderr, "demo-capture: stopped; %s not written\n", settings.output.c_str());
    return stopStatus();
}

// `text` with every `from` in it replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = from.empty() ? std::string::npos : text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Writes the music from sample frame `first` to `end` (exclusive) to the encoder's sound pipe
// in pieces, then closes it. Silence, in the demo's output format, when there is no music.
void feedMusic(EncoderProcess& encoder, MusicDecoder& music, int channels, int64_t first,
               int64_t end) {
    constexpr size_t kPiece = 4096;
    std::vector<int16_t> samples(kPiece * static_cast<size_t>(channels));
    music.seek(first);
    for (int64_t at = first; at < end && !stopSignal();) {
        const size_t n = static_cast<size_t>(std::min<int64_t>(kPiece, end - at));
        // Past the music's end, and without music, silence.
        const size_t got = music.read(samples.data(), n, channels);
        std::fill(samples.begin() + static_cast<long>(got * static_cast<size_t>(channels)), samples.end(), 0);
        if (!encoder.writeAudio(samples.data(), n * static_cast<size_t>(channels) * 2)) break;
        at += static_cast<int64_t>(n);
    }
    encoder.closeAudio();
}

struct Timings {
    double draw = 0.0, readBack = 0.0, encode = 0.0;
    double lastHandedOver = 0.0;  // when the last frame went to the writer: the wait for the
                                  // encoder's end counts from there
};

// encodeSpan's drawing: frame after frame of the span drawn, read back (reduced with
// --supersample), turned top down and handed to the encoder, frame k from the writer's thread
// while frame k + 1 is drawn. Gives true when the encoder went away while it took them. The
// writer has ended when it returns; after a stop it has not waited for the frames it held.
bool drawSpan(const CaptureSettings& settings, const FrameSpan& span, DemoAssets& assets, EncoderProcess& encoder,
              CaptureProgress& progress, double start, Timings& timings) {
    const size_t stride = static_cast<size_t>(settings.width) * 4;
    const int n = settings.supersample;
    Picture drawn(settings.width * n, settings.height * n, 4);  // BGRA, bottom row first
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadBuffer(GL_BACK);
    ReplayedRun run;
    FrameWriter writer(encoder, stride * static_cast<size_t>(settings.height));
    for (long done = 0; done < span.count && !stopSignal(); ++done) {
        const long k = span.first + done;
        const double t0 = monotonicSeconds();
        run.drawFrame(static_cast<float>(static_cast<double>(k) / settings.fps), assets);
        glFinish();
        const double t1 = monotonicSeconds();
        uint8_t* frame = writer.nextBuffer();
        const double t2 = monotonicSeconds();
        if (!frame) break;
        glReadPixels(0, 0, drawn.width(), drawn.height(), GL_BGRA, GL_UNSIGNED_BYTE, drawn.pixel(0, 0));
        const Picture reduced = n > 1 ? shrink(drawn, settings.width, settings.height) : Picture(0, 0, 4);
        const Picture& rows = n > 1 ? reduced : drawn;
        // GL's rows run bottom up; the encoder takes them top down.
        for (int y = 0; y < settings.height; ++y)
            std::memcpy(&frame[static_cast<size_t>(y) * stride], rows.pixel(0, settings.height - 1 - y), stride);
        writer.submit();
        const double t3 = monotonicSeconds();
        timings.draw += t1 - t0;
        timings.encode += t2 - t1;
        timings.readBack += t3 - t2;
        progress.update(done + 1, t3 - start);
    }
    // The writes watch for a stop, so a stop ends the writer's and the music's writes.
    timings.lastHandedOver = monotonicSeconds();
    return !stopSignal() && !writer.drain();
}

// encodeSpan's end, once the encoder has all the pictures and sound: waits for its file and
// judges it. 0 when the file has its name (OUT); 1 after a failure, its line on stderr;
// stopStatus() after a stop.
int settleFile(const CaptureSettings& settings, EncoderProcess& encoder, bool encoderGone, CaptureProgress& progress,
               OutputFile& file, Timings& timings) {
    // The encoder makes the file's end once it has everything; a stop meanwhile ends it. It
    // speaks only of errors, and may still exit with 0 after one (a full disk under the file's
    // end): any line from it is a failure, and so is a file it left empty.
    const bool encoded = !stopSignal() && encoder.finish() && !encoderGone && !encoder.spoke();
    progress.finish();
    if (stopSignal()) {
        encoder.stop();
        return stopped(settings);
    }
    timings.encode += monotonicSeconds() - timings.lastHandedOver;
    // Its messages name the file it was given; the user knows the file as OUT.
    if (!encoded)
        return fail("demo-capture", "the encoder failed: " + replaced(encoder.error(), file.temporary(), settings.output));
    struct stat written {};
    if (stat(file.temporary().c_str(), &written) != 0 || written.st_size == 0)
        return fail("demo-capture", "the encoder failed: it wrote nothing to " + settings.output);
    if (!file.commit("demo-capture")) return kFailure;
    return kSuccess;
}

// The line on a written file, and with DEMO_STATS the line of timings on standard output.
void reportWritten(const CaptureSettings& settings, const FrameSpan& span, double wall, const Timings& timings,
                   const EncoderProcess& encoder) {
    std::fprintf(stderr, "demo-capture: wrote %s (%ld frames, %.2f s)\n", settings.output.c_str(),
                 span.count, static_cast<double>(span.count) / settings.fps);
    if (!std::getenv("DEMO_STATS")) return;
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    const double ownCpu = self.ru_utime.tv_sec + self.ru_utime.tv_usec * 1e-6 +
                          self.ru_stime.tv_sec + self.ru_stime.tv_usec * 1e-6;
    std::printf("capture: %ld frames %dx%d in %.2f s; drawing %.2f s, reading back %.2f s, "
                "waiting for the encoder %.2f s; processor time: capture %.2f s, encoder "
                "%.2f s\n",
                span.count, settings.width, settings.height, wall, timings.draw,
                timings.readBack, timings.encode, ownCpu, encoder.cpuSeconds());
}

// Draws the span with `assets` on the current GL context and has the encoder make `file`'s
// temporary file of it, then gives the file its name: the encoder and the music feed start,
// the frames are drawn (drawSpan), the file is settled (settleFile) and reported. 0 when it is
// written; 1 after a failure, its line on stderr; stopStatus() after a stop. The encoder and
// the writer and music threads have ended when it returns, whichever way.
int encodeSpan(const CaptureSettings& settings, DemoAssets& assets, OutputFile& file) {
    MusicDecoder music(musicFile);
    if (!music.ok()) reportMusicNotFound();
    const int rate = music.ok() ? music.rate() : musicOutputRate;
    const int channels = music.ok() ? music.channels() : 2;

    const FrameSpan span = captureFrames(settings);
    EncoderProcess encoder(encoderCommand(settings, file.temporary(), rate, channels, 3), 3, stopFd());
    if (!encoder.ok()) return fail("demo-capture", encoder.error());
    std::thread musicFeed(feedMusic, std::ref(encoder), std::ref(music), channels,
                          sampleAtFrame(span.first, settings.fps, rate),
                          sampleAtFrame(span.first + span.count, settings.fps, rate));

    CaptureProgress progress(span.count, isatty(2) != 0);
    Timings timings;
    const double start = monotonicSeconds();
    const bool encoderGone = drawSpan(settings, span, assets, encoder, progress, start, timings);
    encoder.closeVideo();  // before the join: the encoder may wait for the pictures' end
    musicFeed.join();
    const int status = settleFile(settings, encoder, encoderGone, progress, file, timings);
    if (status == kSuccess) reportWritten(settings, span, monotonicSeconds() - start, timings, encoder);
    return status;
}

// The window system's teardown at the end talks to the X server. A private server that has
// gone by now (killed, or ended with its session) would have Xlib end the process there with
// status 1, turning a settled outcome (a file written, or a stop) into a failure: the process
// then ends here, with its own status, and the window goes with it. Called once everything
// else the capture started has ended and its files are settled.
int leaveDisplay(int status, XvfbServer& server) {
    if (server.display().empty() || server.alive()) return status;  // the usual teardown
    std::fflush(nullptr);
    _exit(status);
}

}  // namespace

int main(int argc, char** argv) {
    // It watches for a stop from the start and ends itself, its encoder and its Xvfb; it
    // writes into the encoder's pipes.
    watchStopFlag();
    ignoreBrokenPipe();
    CaptureSettings settings;
    std::string error;
    bool help = false;
    if (!parseCaptureArgs(argc, argv, settings, error, help)) return usageError("demo-capture", error);
    if (help) {
        std::fputs(error.c_str(), stdout);  // the usage, or the version line
        return kSuccess;
    }
    std::string output = settings.output;  // made absolute when the working folder changes
    if (settings.dataDir.empty()) settings.dataDir = defaultDataFolder("demo-capture");
    if (!settings.dataDir.empty() && !enterDataFolder(settings.dataDir, {&output}, error))
        return fail("demo-capture", "--data: not a folder: " + settings.dataDir);
    // A video of nothing at all (the wrong folder) is a failure, told before anything starts.
    if (!holdsDemoData("demo-capture", settings.dataDir)) return kFailure;
    if (ChildProcess::findOnPath("ffmpeg").empty())
        return fail("demo-capture", "ffmpeg not found on PATH; it is the encoder (Debian package ffmpeg)");
    // Removed however the capture ends before it is complete, even by a library's exit; a
    // folder, FIFO or device in OUT's place is refused here, before anything starts.
    auto file = std::make_unique<OutputFile>(output);
    if (!file->ready("demo-capture")) return kFailure;

    // A screen the size of the picture as drawn, kept until after the window system's
    // exit-time cleanup. Without it the frames are drawn in a plain window on DISPLAY.
    const int drawnWidth = settings.width * settings.supersample, drawnHeight = settings.height * settings.supersample;
    const std::string screen = std::to_string(drawnWidth) + "x" + std::to_string(drawnHeight) + "x24";
    const bool privateServer = XvfbServer::startForDrawing("demo-capture", screen, stopFd());
    if (stopSignal()) return stopped(settings);
    GLWindow window(drawnWidth, drawnHeight, 32, privateServer, "demo-capture");
    if (!window.hrc) return fail("demo-capture", "no GL context for a " + screen + " picture");
    const Viewport view = pictureViewport(settings.width, settings.height, settings.supersample);
    glViewport(view.x, view.y, view.width, view.height);
    // The starfield's one-pixel streaks, drawn N times as wide, keep their width and
    // brightness once each N × N block is reduced to a pixel.
    glLineWidth(static_cast<float>(settings.supersample));
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    DemoAssets assets;
    const int status = stopSignal() ? stopped(settings) : encodeSpan(settings, assets, *file);
    file.reset();  // a file not written goes now: the end may skip destructors
    return leaveDisplay(status, XvfbServer::shared());
}
