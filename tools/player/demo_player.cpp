// demo-player: the demo's data folder played in a window the maker controls: jump anywhere,
// pause, step single frames, loop a stretch, with the music in step, and every file of the
// demo's set reloaded the moment it is saved.
//
//   demo-player [--data DIR] [--at S] [--loop A:B] [--size WxH | --fullscreen] [--watch-obj] [--report]
//
// Each frame is drawn at 800 × 600 by the demo's own frame function with the frame replay's
// rules after a jump: straight into a window of that size, as the demo draws, so that it is
// demo-frames' picture at the same scene time to the pixel; for a window of another size into
// an offscreen frame shown at its shape in the middle, between black bars. Message boxes (a
// missing or broken file) go to the overlay and to stderr instead. Status 0 on Escape, Q or a
// closed window, 1 when it cannot start (no demo data, no display, no GL), 2 on a bad command
// line, 128 + the signal on Ctrl-C, SIGTERM or SIGHUP.
#include "asset_reload.h"
#include "back_buffer.h"
#include "command_line.h"
#include "data_folder.h"
#include "demo_assets.h"
#include "file_stamps.h"
#include "file_watch.h"
#include "frame_replay.h"
#include "gl_window.h"
#include "image_files.h"
#include "jpeg_reader.h"
#include "message_box.h"
#include "monotonic_clock.h"
#include "obj_conversions.h"
#include "fitted_frame.h"
#include "offscreen_frame.h"
#include "picture_fit.h"
#include "player_clock.h"
#include "player_music.h"
#include "player_overlay.h"
#include "stop_signals.h"
#include "timeline.h"

#include <GL/gl.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* kProgram = "demo-player";

const char* kPlayerUsage =
    "usage: demo-player [--data DIR] [--at S] [--loop A:B] [--size WxH | --fullscreen] [--watch-obj]\n"
    "                   [--aa | --no-aa] [--report]\n"
    "  Plays the demo's data folder in a window: the picture follows the music, and a file of\n"
    "  the demo's set is reloaded as soon as it is saved.\n"
    "  --data DIR    the data folder (default: the working folder, or the installed data)\n"
    "  --at S        start at scene time S seconds\n"
    "  --loop A:B    repeat A to B seconds (switched on)\n"
    "  --size WxH    the window's size (default 800x600); --fullscreen covers the desktop\n"
    "  --watch-obj   convert NAME.obj, when saved, into the demo's NAME.ebr as ebr-tool from-obj\n"
    "                does (replacing it) and show it\n"
    "  --aa, --no-aa multisampled edges where the GL offers them, or not (the default: not, as\n"
    "                the demo draws)\n"
    "  --report      one line a frame on stdout: time, frame, playing or paused\n"
    "  Keys: Space play/pause, Left/Right -/+1 s (with Shift 10 s), Home start, End 5 s before\n"
    "  the end, [/] the previous/next beat of the main scene, comma/period one frame back/on\n"
    "  while paused, I/O loop start/end, L loop on/off, Tab overlay, F12 the frame as PNG in the\n"
    "  data folder, Escape or Q quits. A click or drag on the bar at the bottom jumps there (a\n"
    "  click near a beat's or the scene change's mark onto it).\n"
    "  Status: 0 quit, 1 a failure, 2 a bad command line, 130 interrupted.\n";

// The latest notices, newest last; message boxes land here too.
std::string notices[2];

void notify(const std::string& text) {
    notices[0] = notices[1];
    notices[1] = text;
    std::fprintf(stderr, "%s: %s\n", kProgram, text.c_str());
    std::fflush(stderr);
}

void onMessageBox(const char* text, const char* caption) {
    notify(*caption ? std::string(caption) + ": " + text : std::string(text));
}

const char* sceneName(float t) {
    switch (Timeline(0.0f).sceneAt(t)) {
        case SceneChoice::Intro: return "intro";
        case SceneChoice::Main: return "main scene";
        default: return "end";
    }
}

// What the keys and the mouse ask of the player, applied between frames.
struct Controls {
    bool quit = false;
    bool overlay = true;
    bool screenshot = false;
    bool dragging = false;
    std::vector<float> beats = replayPulseStarts();  // where [ and ] and a click on the bar land
};

void onKey(int key, PlayerClock& clock, Controls& controls) {
    // Shift as it was when the key went down, not when the message is handled: a quick tap
    // of Shift+Right may be over by then.
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    const float jump = shift ? 10.0f : 1.0f;
    switch (key) {
        case VK_ESCAPE:
        case 'Q': controls.quit = true; break;
        case VK_SPACE: clock.setPlaying(!clock.playing()); break;
        case VK_LEFT: clock.jumpTo(clock.current() - jump); break;
        case VK_RIGHT: clock.jumpTo(clock.current() + jump); break;
        case VK_HOME: clock.jumpTo(0.0f); break;
        case VK_END: clock.jumpTo(timelineSeconds - 5.0f); break;
        case VK_OEM_4: {
            const auto before = std::lower_bound(controls.beats.begin(), controls.beats.end(), clock.current());
            if (before != controls.beats.begin()) clock.jumpTo(*(before - 1));
            break;
        }
        case VK_OEM_6: {
            const auto after = std::upper_bound(controls.beats.begin(), controls.beats.end(), clock.current());
            if (after != controls.beats.end()) clock.jumpTo(*after);
            break;
        }
        case VK_OEM_COMMA: clock.step(-1); break;
        case VK_OEM_PERIOD: clock.step(1); break;
        case 'I': clock.loop.start = clock.current(); break;
        case 'O': clock.loop.end = clock.current(); break;
        case 'L': clock.loop.on = !clock.loop.on; break;
        case VK_TAB: controls.overlay = !controls.overlay; break;
        case VK_F12: controls.screenshot = true; break;
        default: break;
    }
}

// Handles the window's pending messages; false once it is gone. `handled` is set when there
// was any (the picture may change).
bool handleMessages(GLWindow& window, PlayerClock& clock, Controls& controls, bool& handled) {
    MSG msg{};
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        handled = true;
        RECT client{};
        GetClientRect(window.hwnd, &client);
        switch (msg.message) {
            case WM_QUIT: return false;
            case WM_KEYDOWN: onKey(static_cast<int>(msg.wParam), clock, controls); break;
            case WM_LBUTTONDOWN:
                controls.dragging = controls.overlay && GET_Y_LPARAM(msg.lParam) >= timeBarTop(client.bottom);
                if (controls.dragging) clock.jumpTo(timeAtClick(GET_X_LPARAM(msg.lParam), client.right, controls.beats));
                break;
            case WM_MOUSEMOVE:
                if (controls.dragging && (msg.wParam & MK_LBUTTON))
                    clock.jumpTo(timeAtColumn(GET_X_LPARAM(msg.lParam), client.right));
                break;
            case WM_LBUTTONUP: controls.dragging = false; break;
            default:
                TranslateMessage(&msg);
                DispatchMessageA(&msg);  // a close destroys the window, which posts the quit
                break;
        }
    }
    return !controls.quit;
}

// The files the player looks at: the demo's set, and with --watch-obj the meshes' OBJ sources.
std::vector<std::string> watchedFiles(bool watchObj) {
    std::vector<std::string> all(std::begin(demoDataFiles), std::end(demoDataFiles));
    if (watchObj)
        for (const std::string& name : objSources()) all.push_back(name);
    return all;
}

// The files saved since the last look: those the watch names, and when it lost track of some,
// every watched file that looks otherwise than when it was last loaded.
std::vector<std::string> savedFiles(FileWatch& watch, FileStamps& stamps, bool watchObj) {
    FileWatch::Changes changes = watch.changes();
    for (const std::string& name : changes.names)
        if (name == musicFile || isReloadableAsset(name) || (watchObj && !meshForObj(name).empty())) stamps.note(name);
    if (changes.overflowed) {
        for (const std::string& name : stamps.changed(watchedFiles(watchObj)))
            if (std::find(changes.names.begin(), changes.names.end(), name) == changes.names.end())
                changes.names.push_back(name);
    }
    return changes.names;
}

// A saved file loaded again: the music in place at the clock's time, or an asset; the notice
// says what came of it. A mesh's OBJ source, with `conversions`, is converted into the mesh.
void reloadFile(const std::string& name, DemoAssets& assets, PlayerMusic& music, PlayerClock& clock,
                ObjConversions* conversions) {
    std::string message;
    if (conversions && !meshForObj(name).empty()) {
        notify("converting " + name + " to " + meshForObj(name));
        conversions->convert(name);
    } else if (name == musicFile) {
        if (music.reload(musicFile, clock.current(), message)) {
            notify(std::string("reloaded ") + musicFile);
            clock.jumpTo(clock.current());  // the picture waits for the new music to start
        } else {
            notify(name + ": " + message + (music.ok() ? "; the previous music stays" : ""));
        }
    } else if (isReloadableAsset(name)) {
        reloadAsset(assets, name, message);
        notify(message);
    }
}

// The frame in the offscreen frame, as a PNG beside the data: frame_<seconds>.png.
// The frame as drawn, width × height (the demo's size, or the fitted area's own).
void writeScreenshot(float t, int width, int height) {
    char name[64];
    std::snprintf(name, sizeof name, "frame_%.3f.png", static_cast<double>(t));
    if (writePicture(name, readBackBuffer(width, height)))
        notify(std::string("wrote ") + name);
    else
        notify(std::string("could not write ") + name);
}

// --loop A:B: two times, 0 <= A < B <= the timeline's end.
CLI::Validator loopCheck(LoopRange& loop) {
    return CLI::Validator(
        [&loop](std::string& text) -> std::string {
            const size_t colon = text.find(':');
            double a = 0, b = 0;
            const bool ok = colon != std::string::npos && CLI::detail::lexical_cast(text.substr(0, colon), a) &&
                            CLI::detail::lexical_cast(text.substr(colon + 1), b) && a >= 0 && a < b &&
                            b <= timelineSeconds;
            char reason[96];
            std::snprintf(reason, sizeof reason, " is not A:B with 0 <= A < B <= %g", static_cast<double>(timelineSeconds));
            if (!ok) return text + reason;
            loop = LoopRange{static_cast<float>(a), static_cast<float>(b), true};
            return "";
        },
        "A:B");
}

// What the command line asks for.
struct PlayerOptions {
    std::string dataDir;
    float at = 0.0f;
    LoopRange loop;
    int width = screenWidth, height = screenHeight;
    bool fullscreen = false, report = false, watchObj = false;
    int samples = 0;  // of each pixel of the player's own frame: --aa, or DEMO_AA=1 and no --no-aa
};

// Reads the command line into `options`; false when the program ends here, with `status`.
bool readCommandLine(int argc, char** argv, PlayerOptions& options, int& status) {
    CLI::App app("", kProgram);
    setUpCommand(app, kPlayerUsage);
    app.add_option("--data", options.dataDir);
    char sceneTime[64];
    std::snprintf(sceneTime, sizeof sceneTime, "a scene time from 0 to under %g", static_cast<double>(timelineSeconds));
    app.add_option("--at", options.at)
        ->check(numberCheck(sceneTime, [](double t) { return t >= 0.0 && t < timelineSeconds; }));
    std::string loopText, sizeText;
    app.add_option("--loop", loopText)->check(loopCheck(options.loop));
    CLI::Option* size = app.add_option("--size", sizeText)->check(pictureSize(options.width, options.height, 16, 16384));
    app.add_flag("--fullscreen", options.fullscreen)->excludes(size);
    app.add_flag("--watch-obj", options.watchObj);
    app.add_flag("--report", options.report);
    bool aa = false, noAa = false;
    CLI::Option* aaOption = app.add_flag("--aa", aa);
    app.add_flag("--no-aa", noAa)->excludes(aaOption);
    if (endsAtParse(parseCommandLine(app, argc, argv), status)) return false;
    // Its own frame is multisampled with --aa (or DEMO_AA=1 and no --no-aa); the window layer
    // is left out of it, as it would draw through a frame of its own.
    if (aa || noAa) setenv("DEMO_AA", aa ? "1" : "0", 1);
    options.samples = samplesAsked();
    unsetenv("DEMO_AA");
    return true;
}

// Enters the data folder (the one named, or the default) and checks that it holds the demo's
// data and that there is a display; false, with the message shown, when it cannot start.
bool enterDemoData(std::string dataDir) {
    if (dataDir.empty()) dataDir = defaultDataFolder(kProgram);
    std::string error;
    if (!dataDir.empty() && !enterDataFolder(dataDir, {}, error)) {
        fail(kProgram, "--data " + dataDir + ": " + error);
        return false;
    }
    if (!holdsDemoData(kProgram, dataDir)) return false;
    routeMessageBoxes(onMessageBox);
    if (displaySystem()) return true;
    const char* display = std::getenv("DISPLAY");
    fail(kProgram, display && *display ? std::string("no display: cannot open DISPLAY ") + display
                                       : std::string("no display: DISPLAY is not set"));
    return false;
}

// The player's window: framed at the asked size, or with --fullscreen a popup covering the
// desktop at its size.
GLWindow openWindow(const PlayerOptions& options) {
    int width = options.width, height = options.height;
    DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    if (options.fullscreen) {
        DEVMODEA desktop{};
        desktop.dmSize = sizeof desktop;
        if (EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &desktop)) {
            width = static_cast<int>(desktop.dmPelsWidth);
            height = static_cast<int>(desktop.dmPelsHeight);
            style = WS_POPUP | WS_VISIBLE;
        }
    }
    return GLWindow(width, height, style, kProgram);
}

// The files saved since the last look, each loaded again; true when there was any, or a
// conversion of an OBJ source ended (the picture may change).
bool reloadSavedFiles(FileWatch& watch, FileStamps& stamps, bool watchObj, DemoAssets& assets, PlayerMusic& music,
                      PlayerClock& clock, ObjConversions* conversions) {
    bool any = false;
    for (const std::string& name : savedFiles(watch, stamps, watchObj)) {
        reloadFile(name, assets, music, clock, conversions);
        any = true;
    }
    if (conversions)
        for (const std::string& notice : conversions->ended()) {
            notify(notice);
            any = true;
        }
    return any;
}

// Frames shown a second, counted over half a second or more.
class FrameRate {
public:
    void count() {
        ++frames_;
        const double now = monotonicSeconds();
        if (now - since_ < 0.5) return;
        perSecond_ = frames_ / (now - since_);
        since_ = now;
        frames_ = 0;
    }
    double perSecond() const { return perSecond_; }

private:
    double since_ = monotonicSeconds();
    long frames_ = 0;
    double perSecond_ = 0.0;
};

// The overlay over the whole client area: the time, the scene, the loop, the notices and the
// time bar.
void drawPlayerOverlay(float t, const PlayerClock& clock, const Controls& controls, double fps, const RECT& client) {
    OverlayFacts facts;
    facts.time = t;
    facts.scene = sceneName(t);
    facts.framesPerSecond = fps;
    facts.loop = clock.loop;
    facts.playing = clock.playing();
    facts.notices[0] = notices[0];
    facts.notices[1] = notices[1];
    facts.beats = &controls.beats;
    drawOverlay(facts, client.right, client.bottom);
}

// One frame at scene time t: drawn into the window or its fitted frame, written out when F12
// asked for it, shown, the overlay drawn over it into the window, presented. False when the
// window needs a frame and the GL context cannot make one.
bool playFrame(GLWindow& window, FittedFrame& fitted, float t, DemoAssets& assets, ReplayedRun& run,
               const PlayerClock& clock, Controls& controls, double fps) {
    RECT client{};
    GetClientRect(window.hwnd, &client);
    if (!fitted.follow(client.right, client.bottom)) return false;
    const Viewport drawn = fitted.drawn();
    glViewport(0, 0, drawn.width, drawn.height);
    run.drawFrame(t, assets);
    if (controls.screenshot) {
        controls.screenshot = false;
        fitted.resolve();
        writeScreenshot(t, drawn.width, drawn.height);
    }
    fitted.show();
    if (controls.overlay) drawPlayerOverlay(t, clock, controls, fps, client);
    glFlush();
    SwapBuffers(window.hdc);
    fitted.bind();
    return true;
}

// --report's line for a frame shown.
void reportFrame(float t, const PlayerClock& clock) {
    std::printf("time %.9g frame %ld %s\n", static_cast<double>(t), framesBefore(t), clock.playing() ? "playing" : "paused");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    // Start-up: the command line, the data folder, the window, the assets, the music.
    catchStopSignals();
    PlayerOptions options;
    int status = kSuccess;
    if (!readCommandLine(argc, argv, options, status)) return status;
    if (!enterDemoData(options.dataDir)) return kFailure;
    FileWatch watch(".");
    if (!watch.ok()) notify("cannot watch the data folder (" + watch.error() + "): no live reload");
    // How the files looked when loaded, for when the watch loses track (before the loads, so
    // that a save during them counts as one).
    FileStamps stamps;
    for (const std::string& name : watchedFiles(options.watchObj)) stamps.note(name);

    GLWindow window = openWindow(options);
    if (!window.hrc) return fail(kProgram, "no window with a GL context");
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    // Drawn straight into a window of the demo's size, as the demo draws; else into a frame
    // shown fitted into the window (made when the sizes part, made again when the window's
    // size changes, gone when they agree again), of the fitted area's own size where that is
    // larger (drawn at the screen's resolution), else of the demo's size, scaled down.
    FittedFrame fitted(screenWidth, screenHeight, options.samples, true);

    // A broken file, at start-up or saved later, leaves its asset empty or as it was.
    keepRunningOnJpegErrors();
    auto assets = std::make_unique<DemoAssets>();

    PlayerMusic music(musicFile);
    if (!music.hasOutput()) notify("no sound device: the clock runs on the timer");
    else if (!music.ok()) notify(std::string(musicFile) + ": " + music.problem() + ": the clock runs on the timer");
    PlayerClock clock(options.at, monotonicSeconds, &music);
    clock.loop = options.loop;
    if (options.loop.on) clock.jumpTo(std::max(options.at, options.loop.start));
    ReplayedRun run;
    Controls controls;
    std::unique_ptr<ObjConversions> conversions;
    if (options.watchObj) conversions = std::make_unique<ObjConversions>();

    // Frame loop. Paused, an unchanged picture is not drawn again: the loop waits for a message
    // (input, a new size, an exposed window), looking at the data folder between waits.
    constexpr DWORD kPausedWaitMilliseconds = 100;
    FrameRate rate;
    bool redraw = true;
    while (handleMessages(window, clock, controls, redraw)) {
        if (reloadSavedFiles(watch, stamps, options.watchObj, *assets, music, clock, conversions.get())) redraw = true;
        if (!clock.playing() && !redraw) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, kPausedWaitMilliseconds, QS_ALLINPUT);
            continue;
        }
        redraw = false;
        const float t = clock.frameTime();
        if (!playFrame(window, fitted, t, *assets, run, clock, controls, rate.perSecond()))
            return fail(kProgram, "no framebuffer objects in this GL context for another size");
        if (options.report) reportFrame(t, clock);
        rate.count();
    }

    // Shutdown: everything goes in reverse order of creation, the frame's objects before the
    // context. A stop signal came as a close of the window: the status says which.
    return stopSignal() ? stopStatus() : kSuccess;
}
