// DemoProcess: the program a ChildProcess with its output in scratch files; Xlib and XTest for the rest.
#include "demo_process.h"

#include "monotonic_clock.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <time.h>
#include <unistd.h>

// Runs a program as a child on an X display and drives it through an Xlib connection of the test's
// own. The constructor settles the display first, then the environment, then spawns. xdisplay()
// opens the connection on first use, and the window, screenshot and input methods give up quietly
// when there is none. The free functions measure brightness, find processes through /proc and set
// up a demo whose sound goes to a file.
DemoProcess::DemoProcess(const std::string& program, const std::string& workDir,
                         const std::map<std::string, std::string>& env,
                         const std::vector<std::string>& args, const std::string& screen,
                         const std::vector<std::string>& unsetEnv) {
    auto display = env.find("DISPLAY");
    if (display != env.end()) {
        displayName_ = display->second;
    } else if (screen.empty()) {
        displayName_ = XvfbServer::absentDisplay();
    } else {
        server_ = std::make_unique<XvfbServer>(screen);
        // Leaves child_ null, which the methods below allow for: started() is then false, status()
        // -1 and waitExit() true at once.
        if (!server_->ok()) return;
        displayName_ = server_->display();
    }
    outPath_ = outputs_.path("stdout");
    errPath_ = outputs_.path("stderr");
    FileDescriptor out = FileDescriptor::forWriting(outPath_), err = FileDescriptor::forWriting(errPath_);
    ChildProcess::Setup setup;
    setup.descriptors = {{1, out.get()}, {2, err.get()}};
    setup.workDir = workDir;
    setup.setEnv = {{"DISPLAY", displayName_}, {"DEMO_MSGBOX", "stderr"}};
    setup.unsetEnv = unsetEnv;
    setup.unsetEnv.push_back("WAYLAND_DISPLAY");
    // The order matters: unsetEnv removes defaults set above, then env is laid over the rest, so a
    // caller's DEMO_MSGBOX replaces "stderr".
    for (const std::string& name : unsetEnv) setup.setEnv.erase(name);
    for (const auto& [name, value] : env) setup.setEnv[name] = value;
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    startTime_ = monotonicSeconds();
    child_ = std::make_unique<ChildProcess>(argv, setup);
    if (!child_->started()) ADD_FAILURE() << child_->error();
}

DemoProcess::~DemoProcess() {
    // Members are destroyed after this body, so the program is killed before its private server is
    // torn down.
    child_.reset();  // kills the program if it is still running
    if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

bool DemoProcess::started() const { return child_ && child_->started(); }

bool DemoProcess::waitExit(double seconds) {
    if (!child_ || !child_->running()) return true;
    if (!child_->wait(seconds)) return false;
    endTime_ = monotonicSeconds();
    return true;
}

int DemoProcess::status() const { return child_ ? child_->status() : -1; }

long DemoProcess::peakKilobytes() const { return child_ ? child_->peakKilobytes() : 0; }

double DemoProcess::secondsSinceStart() const { return monotonicSeconds() - startTime_; }
std::string DemoProcess::out() const { return readText(outPath_); }
std::string DemoProcess::err() const { return readText(errPath_); }

namespace {
// A window may go while the tree is walked (SDL makes and drops a small window of its own at
// start-up): the query fails and the walk goes on, instead of Xlib ending the test.
int ignoreXErrors(Display*, XErrorEvent*) { return 0; }
}  // namespace

void* DemoProcess::xdisplay() {
    if (!display_) {
        display_ = XOpenDisplay(displayName_.c_str());
        // Xlib keeps one error handler per process, not per connection, so this one also covers
        // any other Xlib connection of the test program.
        if (display_) XSetErrorHandler(ignoreXErrors);
    }
    return display_;
}

namespace {
// Depth first: a window is compared before its children, at any depth, and the first exact match
// ends the search. A window without a name is passed over, but its children are still searched.
bool findByTitle(Display* d, Window w, const std::string& title, Window* found) {
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        bool same = title == name;
        XFree(name);
        if (same) {
            *found = w;
            return true;
        }
    }
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &n)) return false;
    bool hit = false;
    // The loop stops through its condition, not a return, so the child list is still freed after a
    // hit.
    for (unsigned i = 0; i < n && !hit; ++i) hit = findByTitle(d, children[i], title, found);
    if (children) XFree(children);
    return hit;
}
}  // namespace

bool DemoProcess::findWindow(const std::string& title, double seconds, WindowInfo* info) {
    Display* d = static_cast<Display*>(xdisplay());
    if (!d) return false;
    double deadline = monotonicSeconds() + seconds;
    // The deadline is tested before each look, so 0 seconds means no look at all and false.
    while (monotonicSeconds() < deadline) {
        Window w = 0;
        if (findByTitle(d, DefaultRootWindow(d), title, &w)) {
            // Zeroed attributes read as IsUnmapped, so a window that went away since the search is
            // not taken and the loop tries again.
            XWindowAttributes a{};
            XGetWindowAttributes(d, w, &a);
            if (a.map_state == IsViewable) {
                int rx = 0, ry = 0;
                Window child;
                // The attributes' own x and y are relative to the parent window; translating the
                // corner (0, 0) gives the place on the screen.
                XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &rx, &ry, &child);
                info->id = w;
                info->title = title;
                info->x = rx;
                info->y = ry;
                info->width = a.width;
                info->height = a.height;
                return true;
            }
        }
        usleep(20000);
    }
    return false;
}

std::vector<uint8_t> DemoProcess::screenshot(int* width, int* height, unsigned long window) {
    std::vector<uint8_t> rgb;
    Display* d = static_cast<Display*>(xdisplay());
    if (!d) return rgb;
    Window shown = window ? window : DefaultRootWindow(d);
    XWindowAttributes a{};
    // On failure the picture is empty and *width and *height keep the caller's values.
    if (!XGetWindowAttributes(d, shown, &a)) return rgb;
    XImage* img = XGetImage(d, shown, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!img) return rgb;
    *width = a.width;
    *height = a.height;
    rgb.resize(static_cast<size_t>(a.width) * a.height * 3);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            // The pixel is read as 0xRRGGBB, the usual layout at depth 24: 0xFF8000 is stored as
            // 255, 128, 0.
            unsigned long p = XGetPixel(img, x, y);
            size_t i = (static_cast<size_t>(y) * a.width + x) * 3;
            rgb[i] = (p >> 16) & 0xFF;
            rgb[i + 1] = (p >> 8) & 0xFF;
            rgb[i + 2] = p & 0xFF;
        }
    XDestroyImage(img);
    return rgb;
}

std::vector<uint8_t> DemoProcess::brightestScreenshot(double from, int looks, int* width,
                                                      int* height, unsigned long window) {
    std::vector<uint8_t> best;
    // Below any real share, so the first look wins even when it is all black, and one look is
    // enough to set *width and *height. On a tie the earlier picture stays.
    double bestLit = -1.0;
    // Look i waits for from + 0.2 * i since the start: from 3.0, three looks fall due at 3.0, 3.2
    // and 3.4 s. The times are fixed in advance, so small delays do not add up.
    for (int i = 0; i < looks; ++i) {
        while (secondsSinceStart() < from + 0.2 * i) usleep(20000);
        int w = 0, h = 0;
        std::vector<uint8_t> shot = screenshot(&w, &h, window);
        double lit = litShare(shot, w, 0, 0, w, h);
        if (lit > bestLit) {
            bestLit = lit;
            best = std::move(shot);
            *width = w;
            *height = h;
        }
    }
    return best;
}

double litShare(const std::vector<uint8_t>& rgb, int width, int x0, int y0, int x1, int y1) {
    long lit = 0, all = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++all) {
            size_t i = (static_cast<size_t>(y) * width + x) * 3;
            // A pixel of 20, 20, 20 sums to 60 and is dark; 21, 20, 20 is lit. Pixels beyond the
            // end of the buffer count as dark, so an empty picture gives 0.
            if (i + 2 < rgb.size() && rgb[i] + rgb[i + 1] + rgb[i + 2] > 60) ++lit;
        }
    return all ? static_cast<double>(lit) / all : 0.0;
}

void DemoProcess::key(const char* keysymName, bool press, bool release) {
    Display* d = static_cast<Display*>(xdisplay());
    if (!d) return;
    // XTest works with keycodes, and no modifier is added: "A" presses the same key as "a". The
    // server passes the event on like real typing, to the window with the focus.
    KeyCode code = XKeysymToKeycode(d, XStringToKeysym(keysymName));
    if (press) XTestFakeKeyEvent(d, code, True, CurrentTime);
    if (release) XTestFakeKeyEvent(d, code, False, CurrentTime);
    XFlush(d);
}

void DemoProcess::click(unsigned long window, int x, int y) {
    Display* d = static_cast<Display*>(xdisplay());
    if (!d) return;
    int screenX = 0, screenY = 0;
    Window child = 0;
    XTranslateCoordinates(d, window, DefaultRootWindow(d), x, y, &screenX, &screenY, &child);
    // The button events carry no position, so the pointer has to move first. It moves in screen
    // coordinates, hence the translation above.
    XTestFakeMotionEvent(d, -1, screenX, screenY, CurrentTime);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
}

void DemoProcess::stopDisplay() {
    // The test's connection closes before the server stops, because Xlib by default ends the whole
    // process when a connection breaks. On a caller's display only this connection goes.
    if (display_) XCloseDisplay(static_cast<Display*>(display_));
    display_ = nullptr;
    if (server_) server_->stop();
}

void DemoProcess::signal(int sig) {
    if (child_) child_->signal(sig);
}

void DemoProcess::closeWindow(unsigned long window) {
    Display* d = static_cast<Display*>(xdisplay());
    if (!d) return;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With no event mask the message goes to the client that created the window. It is only a
    // request: the program decides whether to close.
    XSendEvent(d, window, False, NoEventMask, &e);
    XFlush(d);
}

void DemoProcess::resizeWindow(unsigned long window, int width, int height) {
    Display* d = static_cast<Display*>(xdisplay());
    if (!d) return;
    XResizeWindow(d, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFlush(d);
}

int processesOn(const std::string& program, const std::string& display) {
    char resolved[PATH_MAX];
    // /proc/<pid>/exe gives a resolved path, so the program's path is resolved too before the two
    // are compared. A path that does not exist counts as 0 processes.
    if (!realpath(program.c_str(), resolved)) return 0;
    const std::string wanted = std::string("DISPLAY=") + display;
    int count = 0;
    DIR* proc = opendir("/proc");
    if (!proc) return 0;
    while (dirent* e = readdir(proc)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        std::string dir = std::string("/proc/") + e->d_name;
        char exe[PATH_MAX];
        // readlink writes no terminating zero; one byte is held back for it.
        ssize_t n = readlink((dir + "/exe").c_str(), exe, sizeof exe - 1);
        if (n <= 0) continue;  // gone, or a zombie
        exe[n] = 0;
        if (std::strcmp(exe, resolved) != 0) continue;
        std::vector<uint8_t> env = readBytes(dir + "/environ");
        std::string entry;
        bool match = false;
        // Entries in environ end with a zero byte and are compared whole, so DISPLAY=:1 does not
        // match DISPLAY=:10.
        for (uint8_t c : env) {
            if (c != 0) {
                entry += static_cast<char>(c);
                continue;
            }
            match = match || entry == wanted;
            entry.clear();
        }
        if (match) ++count;
    }
    closedir(proc);
    return count;
}

bool noneLeft(const std::string& program, const std::string& display, double seconds) {
    double deadline = monotonicSeconds() + seconds;
    // Counts before testing the deadline, so even 0 seconds gets one look.
    while (processesOn(program, display) > 0) {
        if (monotonicSeconds() > deadline) return false;
        usleep(5000);
    }
    return true;
}

std::string buildDir() {
    const char* d = std::getenv("DEMO_BUILD_DIR");
    return d ? d : ".";
}

namespace {
std::map<std::string, std::string> recordingTo(std::map<std::string, std::string> env, const std::string& file) {
    // emplace leaves a name that is already in env alone, so a caller's own audio driver or file
    // wins.
    env.emplace("SDL_AUDIODRIVER", "disk");
    env.emplace("SDL_DISKAUDIOFILE", file);
    return env;
}
}  // namespace

// The members depend on their declared order: the folder gives the file's path, and the path goes
// into the program's environment. Destruction runs backwards, so the program ends before its
// folder goes.
RecordedDemo::RecordedDemo(std::map<std::string, std::string> env, const std::string& screen)
    : audioFile(scratch.path("audio.raw")),
      process(buildDir() + "/demo", buildDir() + "/data", recordingTo(std::move(env), audioFile), {}, screen) {}

long RecordedDemo::audioBytes() const {
    // Opened at its end, the file gives its size as the position; one not yet made counts as 0
    // bytes.
    std::ifstream audio(audioFile, std::ios::binary | std::ios::ate);
    return audio ? static_cast<long>(audio.tellg()) : 0;
}

void expectIntroThenMainScene(const std::vector<uint8_t>& intro, const std::vector<uint8_t>& main) {
    // The middle 200 × 200 square must have over 8,000 of its 40,000 pixels lit, while the whole
    // screen stays under 240,000 of 480,000.
    const double introCentre = litShare(intro, 800, 300, 200, 500, 400);
    const double introAll = litShare(intro, 800, 0, 0, 800, 600);
    const double mainAll = litShare(main, 800, 0, 0, 800, 600);
    EXPECT_GT(introCentre, 0.2) << "intro centre";
    EXPECT_LT(introAll, 0.5) << "intro screen";
    EXPECT_GT(mainAll, introAll) << "main screen";
}
