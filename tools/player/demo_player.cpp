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
    "                   [--report]\n"
    "  Plays the demo's data folder in a window: the picture follows the music, and a file of\n"
    "  the demo's set is reloaded as soon as it is saved.\n"
    "  --data DIR    the data folder (default: the working folder, or the installed data)\n"
    "  --at S        start at scene time S seconds\n"
    "  --loop A:B    repeat A to B seconds (switched on)\n"
    "  --size WxH    the window's size (default 800x600); --fullscreen covers the desktop\n"
    "  --watch-obj   convert NAME.obj, when saved, into the demo's NAME.ebr as ebr-tool from-obj\n"
    "                does (replacing it) and show it\n"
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

}  // namespace

int main(int argc, char** argv) {
    // Start-up: the command line, the data folder, the window, the assets, the music.
    catchStopSignals();
    std::string dataDir;
    float at = 0.0f;
    LoopRange loop;
    int width = screenWidth, height = screenHeight;
    bool fullscreen = false, report = false, watchObj = false;
    CLI::App app("", kProgram);
    setUpCommand(app, kPlayerUsage);
    app.add_option("--data", dataDir);
    char sceneTime[64];
    std::snprintf(sceneTime, sizeof sceneTime, "a scene time from 0 to under %g", static_cast<double>(timelineSeconds));
    app.add_option("--at", at)->check(numberCheck(sceneTime, [](double t) { return t >= 0.0 && t < timelineSeconds; }));
    std::string loopText, sizeText;
    app.add_option("--loop", loopText)->check(loopCheck(loop));
    CLI::Option* size = app.add_option("--size", sizeText)->check(pictureSize(width, height, 16, 16384));
    app.add_flag("--fullscreen", fullscreen)->excludes(size);
    app.add_flag("--watch-obj", watchObj);
    app.add_flag("--report", report);
    int status = kSuccess;
    if (endsAtParse(parseCommandLine(app, argc, argv), status)) return status;

    if (dataDir.empty()) dataDir = defaultDataFolder(kProgram);
    std::string error;
    if (!dataDir.empty() && !enterDataFolder(dataDir, {}, error)) return fail(kProgram, "--data " + dataDir + ": " + error);
    if (!holdsDemoData(kProgram, dataDir)) return kFailure;
    routeMessageBoxes(onMessageBox);
    if (!displaySystem()) {
        const char* display = std::getenv("DISPLAY");
        return fail(kProgram, display && *display ? std::string("no display: cannot open DISPLAY ") + display
                                                  : std::string("no display: DISPLAY is not set"));
    }
    FileWatch watch(".");
    if (!watch.ok()) notify("cannot watch the data folder (" + watch.error() + "): no live reload");
    // How the files looked when loaded, for when the watch loses track (before the loads, so
    // that a save during them counts as one).
    FileStamps stamps;
    for (const std::string& name : watchedFiles(watchObj)) stamps.note(name);

    DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    if (fullscreen) {
        DEVMODEA desktop{};
        desktop.dmSize = sizeof desktop;
        if (EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &desktop)) {
            width = static_cast<int>(desktop.dmPelsWidth);
            height = static_cast<int>(desktop.dmPelsHeight);
            style = WS_POPUP | WS_VISIBLE;
        }
    }
    GLWindow window(width, height, style, kProgram);
    if (!window.hrc) return fail(kProgram, "no window with a GL context");
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    // Drawn straight into a window of the demo's size, as the demo draws; else into a frame
    // shown fitted into the window (made when the sizes part, made again when the window's
    // size changes, gone when they agree again), of the fitted area's own size where that is
    // larger (drawn at the screen's resolution), else of the demo's size, scaled down.
    RECT client{};
    std::unique_ptr<OffscreenFrame> frame;

    // A broken file, at start-up or saved later, leaves its asset empty or as it was.
    keepRunningOnJpegErrors();
    auto assets = std::make_unique<DemoAssets>();

    PlayerMusic music(musicFile);
    if (!music.hasOutput()) notify("no sound device: the clock runs on the timer");
    else if (!music.ok()) notify(std::string(musicFile) + ": " + music.problem() + ": the clock runs on the timer");
    PlayerClock clock(at, monotonicSeconds, &music);
    clock.loop = loop;
    if (loop.on) clock.jumpTo(std::max(at, loop.start));
    ReplayedRun run;
    Controls controls;
    std::unique_ptr<ObjConversions> conversions;
    if (watchObj) conversions = std::make_unique<ObjConversions>();

    // Frame loop.
    double fpsSince = monotonicSeconds();
    long framesSince = 0;
    double fps = 0.0;
    // Paused, an unchanged picture is not drawn again: the loop waits for a message (input, a
    // new size, an exposed window), looking at the data folder between waits.
    constexpr DWORD kPausedWaitMilliseconds = 100;
    bool redraw = true;
    while (handleMessages(window, clock, controls, redraw)) {
        for (const std::string& name : savedFiles(watch, stamps, watchObj)) {
            reloadFile(name, *assets, music, clock, conversions.get());
            redraw = true;
        }
        if (conversions)
            for (const std::string& notice : conversions->ended()) {
                notify(notice);
                redraw = true;
            }
        if (!clock.playing() && !redraw) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, kPausedWaitMilliseconds, QS_ALLINPUT);
            continue;
        }
        redraw = false;

        const float t = clock.frameTime();
        GetClientRect(window.hwnd, &client);
        const Viewport drawn = drawnSize(screenWidth, screenHeight, client.right, client.bottom);
        if (client.right == screenWidth && client.bottom == screenHeight) {
            frame.reset();
        } else if (!frame || frame->width() != drawn.width || frame->height() != drawn.height) {
            frame.reset();
            frame = std::make_unique<OffscreenFrame>(drawn.width, drawn.height, client.right, client.bottom);
            if (!frame->ok()) return fail(kProgram, "no framebuffer objects in this GL context for another size");
        }
        glViewport(0, 0, drawn.width, drawn.height);
        run.drawFrame(t, *assets);
        if (controls.screenshot) {
            controls.screenshot = false;
            writeScreenshot(t, drawn.width, drawn.height);
        }
        if (frame) frame->showIn(client.right, client.bottom);
        if (controls.overlay) {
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
        glFlush();
        SwapBuffers(window.hdc);
        if (frame) frame->bind();
        if (report) {
            std::printf("time %.9g frame %ld %s\n", static_cast<double>(t), framesBefore(t),
                        clock.playing() ? "playing" : "paused");
            std::fflush(stdout);
        }
        ++framesSince;
        const double now = monotonicSeconds();
        if (now - fpsSince >= 0.5) {
            fps = framesSince / (now - fpsSince);
            fpsSince = now;
            framesSince = 0;
        }
    }

    // Shutdown: everything goes in reverse order of creation, the frame's objects before the
    // context. A stop signal came as a close of the window: the status says which.
    return stopSignal() ? stopStatus() : kSuccess;
}
