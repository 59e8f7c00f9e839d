// XorgServer: Xorg picks its own display number and reports it through -displayfd; modes are
// read with XRandR and set with the `xrandr` tool, as a user would.
#include "xorg_server.h"

#include "monotonic_clock.h"
#include "xvfb_server.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// The first CRTC that shows a mode: its size and the name of its first output.
bool firstLitCrtc(Display* d, int* width, int* height, std::string* output) {
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(d, DefaultRootWindow(d));
    if (!res) return false;
    bool found = false;
    for (int i = 0; i < res->ncrtc && !found; ++i) {
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(d, res, res->crtcs[i]);
        if (!crtc) continue;
        if (crtc->mode != None && crtc->noutput > 0) {
            found = true;
            *width = static_cast<int>(crtc->width);
            *height = static_cast<int>(crtc->height);
            XRROutputInfo* out = XRRGetOutputInfo(d, res, crtc->outputs[0]);
            if (out) {
                *output = out->name;
                XRRFreeOutputInfo(out);
            }
        }
        XRRFreeCrtcInfo(crtc);
    }
    XRRFreeScreenResources(res);
    return found;
}

}  // namespace

XorgServer::XorgServer(const std::string& configPath) {
    FileDescriptor out = FileDescriptor::forWriting(scratch_.path("xorg.out"));
    // A session of its own: no controlling terminal to take over, no terminal signals.
    ChildSetup setup;
    setup.descriptors = {{1, out.get()}, {2, out.get()}};
    setup.newSession = true;
    // -sharevts -novtswitch: the virtual terminal is left as it is (other servers, tests).
    display_ = startXServer({"Xorg", "-config", configPath, "-logfile", scratch_.path("xorg.log"), "-noreset",
                             "-nolisten", "tcp", "-sharevts", "-novtswitch"},
                            setup, 30.0, server_);
}

XorgServer::~XorgServer() {
    if (connection_) XCloseDisplay(static_cast<Display*>(connection_));
    if (server_) server_->stop(SIGTERM, 5);
}

std::string XorgServer::log() const {
    std::vector<uint8_t> out = readBytes(scratch_.path("xorg.out"));
    std::vector<uint8_t> log = readBytes(scratch_.path("xorg.log"));
    return std::string(out.begin(), out.end()) + std::string(log.begin(), log.end());
}

namespace {

// The mode as XorgServer::mode() words it, asked over the connection `d`.
std::string modeOf(Display* d) {
    int w = 0, h = 0;
    std::string output;
    if (!firstLitCrtc(d, &w, &h, &output)) return "";
    // The root window's size is the screen's, asked afresh (Display's copy is from the start).
    Window root;
    int x, y;
    unsigned sw = 0, sh = 0, border, depth;
    XGetGeometry(d, DefaultRootWindow(d), &root, &x, &y, &sw, &sh, &border, &depth);
    std::string crtc = std::to_string(w) + "x" + std::to_string(h);
    std::string screen = std::to_string(sw) + "x" + std::to_string(sh);
    return crtc == screen ? crtc : crtc + " on " + screen;
}

}  // namespace

std::string XorgServer::mode() {
    if (!ok()) return "";
    if (!connection_) {
        connection_ = XOpenDisplay(display_.c_str());
        if (!connection_) return "";
        XSetErrorHandler(ignoreErrors);
    }
    return modeOf(static_cast<Display*>(connection_));
}

std::string screenMode(const std::string& display) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return "";
    XErrorHandler previous = XSetErrorHandler(ignoreErrors);
    const std::string mode = modeOf(d);
    XSetErrorHandler(previous);
    XCloseDisplay(d);
    return mode;
}

double XorgServer::waitForMode(const std::string& wanted, double seconds) {
    double start = monotonicSeconds();
    for (;;) {
        if (mode() == wanted) return monotonicSeconds() - start;
        if (monotonicSeconds() - start > seconds) return -1;
        usleep(1000);
    }
}

bool XorgServer::setMode(const std::string& name) {
    if (!ok() || mode().empty()) return false;
    int w = 0, h = 0;
    std::string output;
    if (!firstLitCrtc(static_cast<Display*>(connection_), &w, &h, &output)) return false;
    ChildProcess xrandr({"xrandr", "--display", display_, "--output", output, "--mode", name});
    return xrandr.wait() && xrandr.status() == 0;
}

std::string xorgDummyConfig(const std::string& name) {
    const char* source = std::getenv("DEMO_SOURCE_DIR");
    return std::string(source ? source : ".") + "/tests/support/" + name;
}
