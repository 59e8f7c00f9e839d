// Capture settings: the command line, the frame and sample arithmetic, the letterbox and the
// encoder's arguments.
#include "capture_settings.h"

#include "command_line.h"

#include <cctype>
#include <cmath>
#include <cstring>

namespace {

// Decimal times whose double lies a hair off the frame they name still name it.
constexpr double kFrameSlack = 1e-6;
// The largest side drawn, supersampled: llvmpipe's largest framebuffer.
constexpr int kMaxDrawnSide = 16384;

// Only the text's own letters are lowered, so `tail` must be given in lower case: OUT.MP4 ends
// with ".mp4".
bool endsWith(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i]) return false;
    return true;
}

// The option's own check allows up to 63 whatever the format, because the container is known only
// after the whole line is read; this gives the limit to apply then.
int crfLimit(Container c) { return c == Container::Webm ? 63 : 51; }

}  // namespace

const char* captureUsage() {
    return "usage: demo-capture OUT [--fps N] [--size WxH] [--supersample N] [--from S] [--to S] "
           "[--crf N | --lossless] [--data DIR]\n"
           "  Renders the demo with its music to the video file OUT, frame by frame, without a\n"
           "  display. Run it from the data folder, or name that folder with --data; installed,\n"
           "  it reads the installed data where the working folder has no music.\n"
           "  OUT        .mp4 or .mkv (H.264 + AAC), .webm (VP9 + Vorbis); with --lossless,\n"
           "             .mkv only (FFV1 + FLAC)\n"
           "  --fps N    frames a second, 1 to 240 (default 60)\n"
           "  --size WxH picture size (default 800x600); other shapes than 4:3 get black bars;\n"
           "             width and height even unless --lossless\n"
           "  --supersample N  each frame drawn at N times the size (1 to 4, default 1) and\n"
           "             reduced, each pixel the mean of its N x N: smooth edges, N x N the work\n"
           "  --from S, --to S  the span of scene time in seconds (default 0 to 90)\n"
           "  --crf N    quality, lower is better: H.264 0 to 51 (default 20), VP9 0 to 63\n"
           "             (default 32)\n"
           "  --lossless every pixel and sample exactly as drawn and decoded\n"
           "  --data DIR the folder with the demo's data files\n"
           "  Needs ffmpeg on PATH. Ctrl-C, SIGTERM or a closed terminal (SIGHUP) stops it\n"
           "  at once and leaves no file behind (status 130, 143 or 129).\n"
           "  Status: 0 written, 1 a failure, 2 a bad command line.\n";
}

// The parser checks each option alone; what depends on several of them (container, quality, even
// sides, drawn size, span) is checked afterwards, and the first failure gives the reason. Options
// not given keep the values already in `s`, and a refused line may leave `s` partly filled.
bool parseCaptureArgs(int argc, const char* const* argv, CaptureSettings& s, std::string& error,
                      bool& help) {
    CLI::App app("", "demo-capture");
    setUpCommand(app, captureUsage());
    std::string size;
    app.add_option("OUT", s.output)->required();
    app.add_option("--fps", s.fps)->check(wholeNumberFrom(1, 240));
    app.add_option("--size", size)->check(demoPictureSize(s.width, s.height));
    app.add_option("--supersample", s.supersample)->check(wholeNumberFrom(1, 4));
    // Both ends are allowed, so --to 90 names the whole timeline; --from 90 passes here too and is
    // refused below for leaving no frame. NaN fails both comparisons.
    const CLI::Validator seconds = numberCheck("a time from 0 to " + std::to_string(static_cast<int>(timelineSeconds)),
                                               [](double t) { return t >= 0.0 && t <= timelineSeconds; });
    app.add_option("--from", s.from)->check(seconds);
    app.add_option("--to", s.to)->check(seconds);
    CLI::Option* crf = app.add_option("--crf", s.crf)->check(wholeNumberFrom(0, 63));
    app.add_flag("--lossless", s.lossless)->excludes(crf);
    app.add_option("--data", s.dataDir)->check(CLI::Validator(
        [](std::string& text) { return text.empty() ? std::string("the folder name is empty") : std::string(); }, "DIR"));
    const ParsedLine parsed = parseCommandLine(app, argc, argv);
    help = parsed.kind == ParsedLine::Help;
    if (parsed.kind != ParsedLine::Run) {
        error = parsed.text;
        // True for help and version, whose text is now in `error`; false for a bad line, with its
        // reason there.
        return help;
    }
    const bool crfGiven = crf->count() > 0;
    if (endsWith(s.output, ".mp4")) {
        s.container = Container::Mp4;
    } else if (endsWith(s.output, ".mkv")) {
        s.container = Container::Mkv;
    } else if (endsWith(s.output, ".webm")) {
        s.container = Container::Webm;
    } else {
        error = "the output file must end in .mp4, .mkv or .webm: " + s.output;
        return false;
    }
    if (s.lossless && s.container != Container::Mkv) {
        error = "--lossless writes FFV1 and FLAC, which need a .mkv file";
        return false;
    }
    // --crf 60 passes for .webm but is refused for .mp4 and .mkv, whose limit is 51.
    if (crfGiven && s.crf > crfLimit(s.container)) {
        error = "--crf: at most " + std::to_string(crfLimit(s.container)) + " for this format";
        return false;
    }
    // Both lossy encoders are given yuv420p, which keeps one colour sample for each 2 x 2 pixels;
    // FFV1 is given no such format.
    if (!s.lossless && (s.width % 2 != 0 || s.height % 2 != 0)) {
        error = "--size: H.264 and VP9 need an even width and height (or use --lossless)";
        return false;
    }
    // The limit itself is allowed: 4 times a side of 4096 is exactly 16384.
    if (s.width * s.supersample > kMaxDrawnSide || s.height * s.supersample > kMaxDrawnSide) {
        error = "--supersample: " + std::to_string(s.supersample) + " times " + std::to_string(s.width) + "x" +
                std::to_string(s.height) + " is more than " + std::to_string(kMaxDrawnSide) + " on a side";
        return false;
    }
    // Needs the final fps as well as the times: at 60 frames a second, 1.001 to 1.002 gives 61 for
    // both ends (60.06 and 60.12 rounded up), so there is no frame between them.
    if (captureFrames(s).count <= 0) {
        error = "--from must come before --to, at least one frame apart";
        return false;
    }
    return true;
}

// Both ends are rounded up, and the end frame is left out. From 1.0 to 1.5 at 25 frames a second,
// first is 25 and the end is 38 (37.5 rounded up), so 13 frames, 25 to 37. Two spans that meet at
// one time share no frame and miss none. The count is zero or negative when the times are too
// close or reversed; the caller must check.
FrameSpan captureFrames(const CaptureSettings& s) {
    FrameSpan span;
    span.first = static_cast<long>(std::ceil(s.from * s.fps - kFrameSlack));
    // Without the slack, a product a hair above a whole number would round up to the next frame,
    // adding one here and losing one at the start.
    const long end = static_cast<long>(std::ceil(s.to * s.fps - kFrameSlack));
    span.count = end - span.first;
    return span;
}

// Counted from frame 0 each time, so rounding does not add up over a capture. Frame 1 at 24 frames
// a second and 44100 Hz is 1837.5 samples: 88224 / 48 = 1838. Needs fps above 0 and a frame not
// below 0, as integer division cuts toward zero.
int64_t sampleAtFrame(long frame, int fps, int rate) {
    // Exact in integers: (2 k rate + fps) / (2 fps) is k rate / fps rounded half up.
    return (2 * static_cast<int64_t>(frame) * rate + fps) / (2 * static_cast<int64_t>(fps));
}

// Fitted at the final size and only then scaled, so each edge lies on a multiple of `scale`;
// otherwise a reduced pixel at the border could mix picture and black bar.
Viewport pictureViewport(int width, int height, int scale) {
    const Viewport v = centredFit(screenWidth, screenHeight, width, height);
    return Viewport{v.x * scale, v.y * scale, v.width * scale, v.height * scale};
}

// The order matters to ffmpeg: options apply to the input or output that follows them, and the
// -map numbers count the inputs, pictures 0 and sound 1. Each branch names its container with -f,
// so the format does not hang on the ending of `path`.
std::vector<std::string> encoderCommand(const CaptureSettings& s, const std::string& path,
                                        int audioRate, int audioChannels, int audioFd) {
    const std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
    // -nostdin keeps ffmpeg from reading key commands off standard input, which carries the
    // pictures; -y lets it write over a file already at `path`.
    std::vector<std::string> a = {
        // Errors only, and any error ends it with a failing status (-xerror): without it, a
        // file's end that cannot be written (a full disk) still gives status 0.
        "ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-xerror", "-y",
        // Pictures on standard input, sound on its own pipe; both exactly as long.
        "-f", "rawvideo", "-pix_fmt", "bgr0", "-s", size, "-framerate", std::to_string(s.fps),
        "-i", "pipe:0",
        "-f", "s16le", "-ar", std::to_string(audioRate), "-ac", std::to_string(audioChannels),
        "-i", "pipe:" + std::to_string(audioFd),
        "-map", "0:v", "-map", "1:a"};
    const auto add = [&a](std::initializer_list<const char*> more) {
        for (const char* m : more) a.push_back(m);
    };
    // Tested before the container, as .mkv serves both the lossless and the H.264 case. Without
    // -pix_fmt the colours are not reduced to yuv420p.
    if (s.lossless) {
        add({"-c:v", "ffv1", "-level", "3", "-c:a", "flac", "-f", "matroska"});
    } else if (s.container == Container::Webm) {
        const std::string crf = std::to_string(s.crf >= 0 ? s.crf : 32);
        // For VP9, -crf means constant quality only with a bitrate of 0; with another bitrate it
        // would be capped by that.
        add({"-c:v", "libvpx-vp9", "-pix_fmt", "yuv420p", "-b:v", "0", "-crf"});
        a.push_back(crf);
        add({"-deadline", "good", "-cpu-used", "4", "-row-mt", "1", "-c:a", "libvorbis", "-q:a",
             "6", "-f", "webm"});
    } else {
        const std::string crf = std::to_string(s.crf >= 0 ? s.crf : 20);
        // x264's "veryfast" search: at its default ("medium") the encoder alone needs more
        // processor time than two cores have in real time next to the drawing.
        add({"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-crf"});
        a.push_back(crf);
        add({"-c:a", "aac", "-b:a", "192k"});
        // +faststart moves the MP4's index to the front once the file is complete, so that
        // playback can begin before all of it is loaded; it is an option of the MP4 writer, not of
        // Matroska's.
        if (s.container == Container::Mp4)
            add({"-movflags", "+faststart", "-f", "mp4"});
        else
            add({"-f", "matroska"});
    }
    // Last, because the codec and format options apply only to an output named after them.
    a.push_back(path);
    return a;
}
