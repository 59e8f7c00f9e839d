// Runs a built program of the demo as a child process under a private X server and watches
// it as a user would: its window, the screen, the keyboard, a close from outside, its output.
#pragma once

#include "child_process.h"
#include "scratch_dir.h"
#include "xvfb_server.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct WindowInfo {
    unsigned long id = 0;
    std::string title;
    int x = 0, y = 0, width = 0, height = 0;
};

class DemoProcess {
public:
    // Starts `program` (a path) in `workDir` with extra environment variables, without those
    // named in `unsetEnv`, its standard output and error captured. Message boxes go to standard
    // error (DEMO_MSGBOX=stderr). It runs under a private Xvfb whose one mode is `screen`, or on
    // the display that `env` names as DISPLAY (a server the caller owns); an empty screen runs
    // the program with DISPLAY naming a display where no server listens.
    DemoProcess(const std::string& program, const std::string& workDir,
                const std::map<std::string, std::string>& env = {},
                const std::vector<std::string>& args = {}, const std::string& screen = "800x600x24",
                const std::vector<std::string>& unsetEnv = {});
    ~DemoProcess();  // kills the program if it is still running
    DemoProcess(const DemoProcess&) = delete;
    DemoProcess& operator=(const DemoProcess&) = delete;

    // False, with a test failure naming the reason, when the program could not be run.
    bool started() const;
    // Waits up to `seconds` for the program to end; true when it has.
    bool waitExit(double seconds);
    // The exit status, or -signal when a signal ended it; valid after waitExit.
    int status() const;
    // Seconds from start to the moment waitExit saw the end.
    double runSeconds() const { return endTime_ - startTime_; }
    // The program's peak resident memory in kilobytes; valid after waitExit.
    long peakKilobytes() const;
    double secondsSinceStart() const;
    std::string out() const;
    std::string err() const;

    // The first top-level window whose title is `title`, waiting up to `seconds` for it.
    bool findWindow(const std::string& title, double seconds, WindowInfo* info);
    // The screen as RGB, top row first; with a window, what that window shows.
    std::vector<uint8_t> screenshot(int* width, int* height, unsigned long window = 0);
    // The brightest of `looks` screenshots taken 0.2 s apart from `secondsSinceStart` on (by
    // litShare over the whole screen or window): the main scene's backdrop pulses once a
    // second and is black half of the time.
    std::vector<uint8_t> brightestScreenshot(double secondsSinceStart, int looks, int* width,
                                             int* height, unsigned long window = 0);
    // Presses (and with `release` lets go of) a key by X keysym name, e.g. "Escape".
    void key(const char* keysymName, bool press, bool release);
    // Clicks the left button at (x, y) of the window's client area.
    void click(unsigned long window, int x, int y);
    // Takes the private X server away under the program.
    void stopDisplay();
    // Sends a signal to the program, as `kill` would.
    void signal(int sig);
    // Asks the window to close, as a window manager's close button does.
    void closeWindow(unsigned long window);
    // Gives the window another size, as a window manager may.
    void resizeWindow(unsigned long window, int width, int height);

private:
    std::unique_ptr<XvfbServer> server_;  // none on a display of the caller's
    std::string displayName_;
    ScratchDir outputs_;  // the program's standard output and error
    std::unique_ptr<ChildProcess> child_;
    double startTime_ = 0, endTime_ = 0;
    std::string outPath_, errPath_;
    void* display_ = nullptr;  // the Xlib connection, opened on first use
    void* xdisplay();
};

// Live processes running `program` with DISPLAY=`display` in their environment: on a display
// of its own, the demo and its watcher (a fork of the demo), and nothing of other tests.
int processesOn(const std::string& program, const std::string& display);
// Waits up to `seconds` for no process of `program` on `display` to be left.
bool noneLeft(const std::string& program, const std::string& display, double seconds);

// The build folder under test: DEMO_BUILD_DIR, which every test program sets, or ".".
std::string buildDir();

// The built demo run from the build's data folder on its own Xvfb of `screen` (none when
// empty), its sound recorded by SDL's disk driver into a scratch file instead of played.
struct RecordedDemo {
    explicit RecordedDemo(std::map<std::string, std::string> env = {}, const std::string& screen = "800x600x24");
    // The bytes of sound recorded so far.
    long audioBytes() const;

    ScratchDir scratch;
    std::string audioFile;
    DemoProcess process;
};

// Share of pixels brighter than a dim grey in a region of an RGB screenshot `width` wide.
double litShare(const std::vector<uint8_t>& rgb, int width, int x0, int y0, int x1, int y1);

// Checks 800x600 screenshots of the two scenes as a viewer would tell them apart: the intro is
// mostly black space around a bright centre, and the main scene fills more of the screen.
void expectIntroThenMainScene(const std::vector<uint8_t>& intro, const std::vector<uint8_t>& main);
