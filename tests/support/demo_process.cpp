// DemoProcess: fork and exec with the output in temp files; Xlib and XTest for the rest.
#include "demo_process.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

double monotonicSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

namespace {
std::string readFile(const std::string& path) {
    std::vector<uint8_t> bytes = readBytes(path);
    return std::string(bytes.begin(), bytes.end());
}
}  // namespace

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
        if (!server_->ok()) return;
        displayName_ = server_->display();
    }
    outPath_ = outputs_.path("stdout");
    errPath_ = outputs_.path("stderr");
    startTime_ = monotonicSeconds();
    pid_ = fork();
    if (pid_ == 0) {
        int out = open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (chdir(workDir.c_str()) != 0) _exit(126);
        setenv("DISPLAY", displayName_.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        setenv("DEMO_MSGBOX", "stderr", 1);
        for (const std::string& name : unsetEnv) unsetenv(name.c_str());
        for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
}

DemoProcess::~DemoProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

bool DemoProcess::waitExit(double seconds) {
    if (pid_ <= 0) return true;
    double deadline = monotonicSeconds() + seconds;
    for (;;) {
        int st = 0;
        rusage usage{};
        pid_t r = wait4(pid_, &st, WNOHANG, &usage);
        if (r == pid_) {
            peakKilobytes_ = usage.ru_maxrss;
            endTime_ = monotonicSeconds();
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -WTERMSIG(st);
            pid_ = -1;
            return true;
        }
        if (monotonicSeconds() > deadline) return false;
        usleep(5000);
    }
}

double DemoProcess::secondsSinceStart() const { return monotonicSeconds() - startTime_; }
std::string DemoProcess::out() const { return readFile(outPath_); }
std::string DemoProcess::err() const { return readFile(errPath_); }

namespace {
// A window may go while the tree is walked (SDL makes and drops a small window of its own at
// start-up): the query fails and the walk goes on, instead of Xlib ending the test.
int ignoreXErrors(Display*, XErrorEvent*) { return 0; }
}  // namespace

void* DemoProcess::xdisplay() {
    if (!display_) {
        display_ = XOpenDisplay(displayName_.c_str());
        if (display_) XSetErrorHandler(ignoreXErrors);
    }
    return display_;
}

namespace {
// A window may go away between the listing of the tree and the questions about it (SDL makes
// and drops windows while it starts): that is no reason to end the test program.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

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
    for (unsigned i = 0; i < n && !hit; ++i) hit = findByTitle(d, children[i], title, found);
    if (children) XFree(children);
    return hit;
}
}  // namespace

bool DemoProcess::findWindow(const std::string& title, double seconds, WindowInfo* info) {
    Display* d = static_cast<Display*>(xdisplay());
    if (!d) return false;
    double deadline = monotonicSeconds() + seconds;
    XErrorHandler previous = XSetErrorHandler(ignoreXError);
    struct Restore {
        Display* d;
        XErrorHandler previous;
        ~Restore() {
            XSync(d, False);
            XSetErrorHandler(previous);
        }
    } restore{d, previous};
    while (monotonicSeconds() < deadline) {
        Window w = 0;
        if (findByTitle(d, DefaultRootWindow(d), title, &w)) {
            XWindowAttributes a{};
            XGetWindowAttributes(d, w, &a);
            if (a.map_state == IsViewable) {
                int rx = 0, ry = 0;
                Window child;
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

std::vector<uint8_t> DemoProcess::screenshot(int* width, int* height) {
    std::vector<uint8_t> rgb;
    Display* d = static_cast<Display*>(xdisplay());
    if (!d) return rgb;
    Window root = DefaultRootWindow(d);
    XWindowAttributes a{};
    XGetWindowAttributes(d, root, &a);
    XImage* img = XGetImage(d, root, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!img) return rgb;
    *width = a.width;
    *height = a.height;
    rgb.resize(static_cast<size_t>(a.width) * a.height * 3);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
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
                                                      int* height) {
    std::vector<uint8_t> best;
    double bestLit = -1.0;
    for (int i = 0; i < looks; ++i) {
        while (secondsSinceStart() < from + 0.2 * i) usleep(20000);
        int w = 0, h = 0;
        std::vector<uint8_t> shot = screenshot(&w, &h);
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
            if (i + 2 < rgb.size() && rgb[i] + rgb[i + 1] + rgb[i + 2] > 60) ++lit;
        }
    return all ? static_cast<double>(lit) / all : 0.0;
}

void DemoProcess::key(const char* keysymName, bool press, bool release) {
    Display* d = static_cast<Display*>(xdisplay());
    if (!d) return;
    KeyCode code = XKeysymToKeycode(d, XStringToKeysym(keysymName));
    if (press) XTestFakeKeyEvent(d, code, True, CurrentTime);
    if (release) XTestFakeKeyEvent(d, code, False, CurrentTime);
    XFlush(d);
}

void DemoProcess::stopDisplay() {
    if (display_) XCloseDisplay(static_cast<Display*>(display_));
    display_ = nullptr;
    if (server_) server_->stop();
}

void DemoProcess::signal(int sig) {
    if (pid_ > 0) kill(pid_, sig);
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
    XSendEvent(d, window, False, NoEventMask, &e);
    XFlush(d);
}

std::string buildDir() {
    const char* d = std::getenv("DEMO_BUILD_DIR");
    return d ? d : ".";
}

namespace {
std::map<std::string, std::string> recordingTo(std::map<std::string, std::string> env, const std::string& file) {
    env.emplace("SDL_AUDIODRIVER", "disk");
    env.emplace("SDL_DISKAUDIOFILE", file);
    return env;
}
}  // namespace

RecordedDemo::RecordedDemo(std::map<std::string, std::string> env, const std::string& screen)
    : audioFile(scratch.path("audio.raw")),
      process(buildDir() + "/demo", buildDir() + "/data", recordingTo(std::move(env), audioFile), {}, screen) {}

long RecordedDemo::audioBytes() const {
    std::ifstream audio(audioFile, std::ios::binary | std::ios::ate);
    return audio ? static_cast<long>(audio.tellg()) : 0;
}

void expectIntroThenMainScene(const std::vector<uint8_t>& intro, const std::vector<uint8_t>& main) {
    const double introCentre = litShare(intro, 800, 300, 200, 500, 400);
    const double introAll = litShare(intro, 800, 0, 0, 800, 600);
    const double mainAll = litShare(main, 800, 0, 0, 800, 600);
    EXPECT_GT(introCentre, 0.2) << "intro centre";
    EXPECT_LT(introAll, 0.5) << "intro screen";
    EXPECT_GT(mainAll, introAll) << "main screen";
}
