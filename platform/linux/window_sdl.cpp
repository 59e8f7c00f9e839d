// The Windows-style calls of win32_api.h on SDL2: one process-wide table of window classes,
// windows, GL contexts and a posted-message queue, fed from SDL's events.
//
// Sections, in file order:
//   Process state            the table, and handles as ids into it
//   Keys                     the one table of the keys the demo uses; key messages
//   Video start-up and end   SDL video, X error handlers, the display given back at exit
//                            (the stopping signals are stop_signals' own)
//   Events                   SDL events turned into posted messages
//   then the calls of win32_api.h, under the header's section names: module, icons and
//   cursors; window classes and windows; messages; keyboard; message boxes; display modes;
//   GL context; clock; and last the hooks of os_test.h.
#include "win32_api.h"

#include "display_mode_guardian.h"
#include "fitted_frame.h"
#include "library_messages.h"
#include "monotonic_clock.h"
#include "offscreen_frame.h"
#include "os_test.h"
#include "stop_signals.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// --- Process state ------------------------------------------------------------------------

struct WindowRecord {
    SDL_Window* sdl = nullptr;
    WNDPROC proc = nullptr;
    std::string className;
    bool pixelFormatSet = false;
    PIXELFORMATDESCRIPTOR pixelFormat{};
    // Made fullscreen, with this client size asked for: the size its drawing expects.
    bool fullscreen = false;
    int width = 0, height = 0;
    // Multisampling asked for (samplesAsked): it is drawn through an offscreen frame of as many
    // samples, as a multisampled visual could not show such a frame (no blit draws into one).
    int samples = 0;
    // Shown again (exposed) since its last WM_PAINT: as on Windows, one WM_PAINT however many
    // exposures, fetched only when no other message waits, so it never delays one.
    bool paintPending = false;
};

struct ContextRecord {
    SDL_GLContext sdl = nullptr;
    // Where drawing goes while the fullscreen window it draws into has another size than it
    // asked for, or multisampling is asked (see SwapBuffers); made at the first swap, for the
    // window drawn into then.
    std::unique_ptr<FittedFrame> fitted;
};

struct State {
    std::map<std::string, WNDCLASSEXA> classes;
    std::map<uintptr_t, WindowRecord> windows;
    std::map<uintptr_t, ContextRecord> contexts;
    // Each message with the modifier keys (SDL's KMOD_*) as it was made, for GetKeyState.
    struct Posted {
        MSG msg;
        uint16_t modifiers;
    };
    std::deque<Posted> posted;
    uint16_t fetchedModifiers = 0;  // those of the last message fetched
    bool quitPosted = false;
    bool windowLost = false;
    bool displayLost = false;
    bool stopSeen = false;  // a stop signal has been turned into the close
    int quitCode = 0;
    uintptr_t nextId = 1;
    int cursorCount = 0;
    bool videoReady = false;
    bool videoFailed = false;
    bool haveRequestedMode = false;
    SDL_DisplayMode requestedMode{};
    // Alive while a fullscreen window may hold the display in the requested mode.
    std::unique_ptr<DisplayModeGuardian> guardian;
    uint8_t pressedSinceQuery[256] = {};
    uint8_t injectedDown[256] = {};
    unsigned long swaps = 0;
    int64_t (*counterOverride)() = nullptr;
    int64_t frequencyOverride = 0;
};

State& state() {
    static State s;
    return s;
}

template <typename Handle>
uintptr_t idOf(Handle h) { return reinterpret_cast<uintptr_t>(h); }

template <typename Handle>
Handle handleOf(uintptr_t id) { return reinterpret_cast<Handle>(id); }

WindowRecord* findWindow(uintptr_t id) {
    auto it = state().windows.find(id);
    return it == state().windows.end() ? nullptr : &it->second;
}

uintptr_t windowIdOfSdl(Uint32 sdlWindowId) {
    for (auto& [id, w] : state().windows)
        if (w.sdl && SDL_GetWindowID(w.sdl) == sdlWindowId) return id;
    return 0;
}

// --- Keys ---------------------------------------------------------------------------------

// The keys the programs use, each with its virtual-key code, SDL key and X keysym: Escape ends
// the demo, Alt+F4 closes its window, the rest are for programs that take more keys. Keys not
// listed make no messages.
struct KeyName {
    int virtualKey;
    SDL_Keycode sdl;
    KeySym x;
};
constexpr KeyName keyTable[] = {
    {VK_ESCAPE, SDLK_ESCAPE, XK_Escape},
    {VK_F4, SDLK_F4, XK_F4},
    {VK_MENU, SDLK_LALT, XK_Alt_L},
    {VK_MENU, SDLK_RALT, XK_Alt_R},
    {VK_SHIFT, SDLK_LSHIFT, XK_Shift_L},
    {VK_SHIFT, SDLK_RSHIFT, XK_Shift_R},
    {VK_TAB, SDLK_TAB, XK_Tab},
    {VK_SPACE, SDLK_SPACE, XK_space},
    {VK_END, SDLK_END, XK_End},
    {VK_HOME, SDLK_HOME, XK_Home},
    {VK_LEFT, SDLK_LEFT, XK_Left},
    {VK_RIGHT, SDLK_RIGHT, XK_Right},
    {VK_F12, SDLK_F12, XK_F12},
    {VK_OEM_COMMA, SDLK_COMMA, XK_comma},
    {VK_OEM_PERIOD, SDLK_PERIOD, XK_period},
    {VK_OEM_4, SDLK_LEFTBRACKET, XK_bracketleft},
    {VK_OEM_6, SDLK_RIGHTBRACKET, XK_bracketright},
    {'I', SDLK_i, XK_i},
    {'L', SDLK_l, XK_l},
    {'O', SDLK_o, XK_o},
    {'Q', SDLK_q, XK_q},
};

// The virtual-key code of an SDL key; 0 for a key not in the table.
int virtualKeyOf(SDL_Keycode key) {
    for (const KeyName& k : keyTable)
        if (k.sdl == key) return k.virtualKey;
    return 0;
}

// The X keysym of a virtual key (the left one of a pair); NoSymbol for a key not in the table.
KeySym keysymOf(int vk) {
    for (const KeyName& k : keyTable)
        if (k.virtualKey == vk) return k.x;
    return NoSymbol;
}

// A key message's lParam: a repeat count of 1, the scan code, and the KF_* flags.
LPARAM keyMessageLParam(int scanCode, bool down, bool wasDown, bool alt) {
    WORD high = static_cast<WORD>(scanCode & 0xFF);
    if (alt) high |= KF_ALTDOWN;
    if (wasDown) high |= KF_REPEAT;
    if (!down) high |= KF_UP;
    return 1 | (static_cast<LPARAM>(high) << 16);
}

// A key message's kind: the system kind while Alt is down or for Alt itself, as on Windows.
UINT keyMessage(int vk, bool down, bool alt) {
    if (alt || vk == VK_MENU) return down ? WM_SYSKEYDOWN : WM_SYSKEYUP;
    return down ? WM_KEYDOWN : WM_KEYUP;
}

// Sees every key press as SDL queues it, so a tap is remembered even if its events are
// fetched only later (or never, while the demo is loading).
int SDLCALL watchKeys(void*, SDL_Event* event) {
    if (event->type == SDL_KEYDOWN) {
        int vk = virtualKeyOf(event->key.keysym.sym);
        if (vk > 0 && vk < 256) state().pressedSinceQuery[vk] = 1;
    }
    return 1;
}

// --- Video start-up and end ----------------------------------------------------------------

void restoreDisplay() {
    // Leaving fullscreen hands the display back its desktop mode.
    for (auto& [id, w] : state().windows)
        if (w.sdl) SDL_SetWindowFullscreen(w.sdl, 0);
}

// A connection of this layer's own to the X display that SDL drives (none under another video
// driver), opened on first use and kept: for what SDL does not tell.
Display* ownXConnection() {
    static Display* display = nullptr;
    static bool tried = false;
    if (!tried) {
        tried = true;
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver && std::strcmp(driver, "x11") == 0) display = XOpenDisplay(nullptr);
    }
    return display;
}

// Whether that display is XWayland's: its outputs are named XWAYLAND0, XWAYLAND1 and so on (its
// XWAYLAND extension is younger than Debian 12's XWayland). Its display modes are only
// pretended: a fullscreen window of a pretended mode is scaled over the whole output at the
// output's shape, stretched (as under GNOME's mutter).
bool onXWayland() {
    Display* d = ownXConnection();
    if (!d) return false;
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(d, DefaultRootWindow(d));
    if (!res) return false;
    bool xwayland = false;
    for (int i = 0; i < res->noutput && !xwayland; ++i) {
        XRROutputInfo* output = XRRGetOutputInfo(d, res, res->outputs[i]);
        if (!output) continue;
        xwayland = std::strncmp(output->name, "XWAYLAND", 8) == 0;
        XRRFreeOutputInfo(output);
    }
    XRRFreeScreenResources(res);
    return xwayland;
}

// On X the mode switch is watched by a separate process, which puts the desktop back should
// this one end without doing so (SIGKILL, the kernel's OOM killer, a signal's default action).
void startGuardian(int width, int height) {
    State& s = state();
    if (s.guardian) return;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return;
    const char* display = std::getenv("DISPLAY");
    s.guardian = std::make_unique<DisplayModeGuardian>(display ? display : "", width, height);
}

// Once no fullscreen window is left, SDL has given the desktop its mode back.
void stopGuardianWhenRestored() {
    State& s = state();
    for (auto& [id, w] : s.windows)
        if (w.sdl && (SDL_GetWindowFlags(w.sdl) & SDL_WINDOW_FULLSCREEN)) return;
    s.guardian.reset();
}

// A crash may come with a lock held (Xlib's, SDL's, the GL driver's), and SDL's calls are not
// safe inside a signal handler: with the watcher running, the process ends at once and the
// watcher puts the desktop back. Without one, restoring is a best effort that an alarm bounds,
// so that a lock met on the way can never leave the process hanging.
void onFatalSignal(int sig) {
    if (!state().guardian) {
        alarm(2);
        restoreDisplay();
    }
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void atProcessEnd() {
    if (state().videoReady && !state().displayLost) {
        restoreDisplay();
        SDL_Quit();
    }
    state().guardian.reset();
}

// X errors arrive here, after SDL's video start-up. The one the demo can meet is its window
// destroyed by another client: that is noted, and the next look at the queue turns it into
// WM_CLOSE, the normal shutdown. (SDL's own handler would restore display modes from inside
// Xlib, which can deadlock, and then end the process.)
int onXError(Display*, XErrorEvent* error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable) state().windowLost = true;
    return 0;
}

// The X server went away (closed, killed): there is no display left to restore or draw on.
// Xlib ends the process when this returns; the flag keeps the exit handler away from X.
int onXIOError(Display*) {
    state().displayLost = true;
    std::fprintf(stderr, "Demo: lost the connection to the X display\n");
    return 0;
}

bool ensureVideo() {
    State& s = state();
    if (s.videoReady) return true;
    if (s.videoFailed) return false;
    // The stopping signals are handled by stop_signals alone, never by SDL; they become
    // WM_CLOSE once the program reads its queue (see pumpEvents).
    catchStopSignals();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // SDL tries one video driver after another; a failure is the window's own message.
    holdLibraryMessages();
    const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    endLibraryMessageHold();
    if (!started) {
        s.videoFailed = true;
        return false;
    }
    s.videoReady = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0) {
        XSetErrorHandler(onXError);
        XSetIOErrorHandler(onXIOError);
    }
    SDL_AddEventWatch(watchKeys, nullptr);
    std::atexit(atProcessEnd);
    for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) std::signal(sig, onFatalSignal);
    return true;
}

// --- Events -------------------------------------------------------------------------------

// `modifiers` are SDL's modifier keys as the message was made: by default as they are now.
void post(uintptr_t window, UINT message, WPARAM wParam, LPARAM lParam, int modifiers = -1) {
    MSG m{};
    m.hwnd = handleOf<HWND>(window);
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = SDL_WasInit(SDL_INIT_TIMER) ? SDL_GetTicks() : 0;
    const int held = modifiers >= 0 ? modifiers : (SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetModState() : 0);
    state().posted.push_back({m, static_cast<uint16_t>(held)});
}

// A request to end from outside (a stop signal, SDL_QUIT): every window is closed, which leads
// to the quit message through the normal shutdown; with no window, the quit message itself.
void closeAll() {
    State& s = state();
    if (s.windows.empty()) {
        PostQuitMessage(0);
    } else {
        for (auto& [id, w] : s.windows) post(id, WM_CLOSE, 0, 0);
    }
}

// A mouse or size message's lParam: x (or width) in the low word, y (or height) in the high.
LPARAM pointLParam(int x, int y) {
    return static_cast<LPARAM>(static_cast<WORD>(x)) | (static_cast<LPARAM>(static_cast<WORD>(y)) << 16);
}

// A mouse message's wParam: the left button and Shift as they are now.
WPARAM mouseKeys(bool leftDown) {
    return (leftDown ? MK_LBUTTON : 0) | ((SDL_GetModState() & KMOD_SHIFT) ? MK_SHIFT : 0);
}

void translateEvent(const SDL_Event& e) {
    State& s = state();
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            uintptr_t w = windowIdOfSdl(e.key.windowID);
            if (!w && !s.windows.empty()) w = s.windows.begin()->first;
            int vk = virtualKeyOf(e.key.keysym.sym);
            if (!w || !vk) return;
            bool down = e.type == SDL_KEYDOWN;
            bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
            post(w, keyMessage(vk, down, alt), static_cast<WPARAM>(vk),
                 keyMessageLParam(e.key.keysym.scancode, down, e.key.repeat || !down, alt), e.key.keysym.mod);
            return;
        }
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                if (uintptr_t w = windowIdOfSdl(e.window.windowID)) post(w, WM_CLOSE, 0, 0);
            } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
                if (uintptr_t w = windowIdOfSdl(e.window.windowID)) state().windows[w].paintPending = true;
            } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                if (uintptr_t w = windowIdOfSdl(e.window.windowID))
                    post(w, WM_SIZE, 0, pointLParam(e.window.data1, e.window.data2));
            }
            return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT) {
                if (uintptr_t w = windowIdOfSdl(e.button.windowID))
                    post(w, e.type == SDL_MOUSEBUTTONDOWN ? WM_LBUTTONDOWN : WM_LBUTTONUP,
                         mouseKeys(e.type == SDL_MOUSEBUTTONDOWN), pointLParam(e.button.x, e.button.y));
            }
            return;
        case SDL_MOUSEMOTION:
            if (uintptr_t w = windowIdOfSdl(e.motion.windowID))
                post(w, WM_MOUSEMOVE, mouseKeys((e.motion.state & SDL_BUTTON_LMASK) != 0),
                     pointLParam(e.motion.x, e.motion.y));
            return;
        case SDL_QUIT:
            closeAll();
            return;
        default:
            return;
    }
}

// A program that reads its queue ends itself on a stop: from its first look on, a stop signal
// only sets the flag, and the next look turns it into the close (once). Before that (loading,
// or a tool that draws and never looks) a stop ends the process at once, and the display-mode
// watcher puts the desktop back.
void pumpEvents() {
    State& s = state();
    watchStopFlag();
    if (stopSignal() && !s.stopSeen) {
        s.stopSeen = true;
        closeAll();
    }
    if (!s.videoReady) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) translateEvent(e);
    if (s.windowLost) {
        s.windowLost = false;
        for (auto& [id, w] : s.windows) post(id, WM_CLOSE, 0, 0);
    }
}

bool matches(const MSG& m, HWND window, UINT lo, UINT hi) {
    if (window && m.hwnd != window) return false;
    if (lo == 0 && hi == 0) return true;
    return m.message >= lo && m.message <= hi;
}

}  // namespace

// --- Module, icons, cursors -------------------------------------------------------------

HINSTANCE GetModuleHandleA(const char*) { return handleOf<HINSTANCE>(0x400000); }
HICON LoadIconA(HINSTANCE, const char* name) { return handleOf<HICON>(reinterpret_cast<uintptr_t>(name)); }
HCURSOR LoadCursorA(HINSTANCE, const char* name) { return handleOf<HCURSOR>(reinterpret_cast<uintptr_t>(name)); }

int ShowCursor(BOOL show) {
    State& s = state();
    s.cursorCount += show ? 1 : -1;
    if (ensureVideo()) SDL_ShowCursor(s.cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return s.cursorCount;
}

// --- Window classes and windows -----------------------------------------------------------

ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXA) || !wc->lpszClassName || !wc->lpfnWndProc) return 0;
    State& s = state();
    std::string name = wc->lpszClassName;
    if (name.empty() || s.classes.count(name)) return 0;
    s.classes[name] = *wc;
    return static_cast<ATOM>(0xC000 + s.classes.size());
}

BOOL UnregisterClassA(const char* className, HINSTANCE) {
    if (!className) return FALSE;
    State& s = state();
    for (auto& [id, w] : s.windows)
        if (w.className == className) return FALSE;  // still in use, as on Windows
    return s.classes.erase(className) ? TRUE : FALSE;
}

namespace {
constexpr LONG kFrame = 4;
constexpr LONG kCaption = 23;
bool hasFrame(DWORD style) { return (style & WS_CAPTION) != 0 && !(style & WS_POPUP); }
}  // namespace

BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL) {
    if (!rect) return FALSE;
    if (hasFrame(style)) {
        rect->left -= kFrame;
        rect->right += kFrame;
        rect->top -= kCaption;
        rect->bottom += kFrame;
    }
    return TRUE;
}

HWND CreateWindowExA(DWORD, const char* className, const char* windowName, DWORD style, int x,
                     int y, int width, int height, HWND, HMENU, HINSTANCE, void*) {
    State& s = state();
    if (!className || !s.classes.count(className)) return nullptr;
    if (!ensureVideo()) return nullptr;

    int clientX = x, clientY = y, clientW = width, clientH = height;
    if (hasFrame(style)) {
        clientX += kFrame;
        clientY += kCaption;
        clientW -= 2 * kFrame;
        clientH -= kCaption + kFrame;
    }
    if (clientW < 1) clientW = 1;
    if (clientH < 1) clientH = 1;

    // The visual is fixed when an X window is made, so ask now for what SetPixelFormat will
    // confirm: double-buffered RGBA with depth and stencil, fixed-function GL.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);

    Uint32 flags = SDL_WINDOW_OPENGL;
    flags |= (style & WS_VISIBLE) ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    bool fullscreen = (style & WS_POPUP) && s.haveRequestedMode && clientW == s.requestedMode.w &&
                      clientH == s.requestedMode.h;
    // A Wayland client cannot change the display's mode: SDL only pretends to, stretching the
    // asked-for size over the whole output, and XWayland pretends the same to X programs. The
    // window takes the desktop's size instead, and its picture is fitted into it with its shape
    // kept (see SwapBuffers).
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool desktopSize = fullscreen && ((driver && std::strcmp(driver, "wayland") == 0) || onXWayland());
    if (fullscreen) flags |= desktopSize ? SDL_WINDOW_FULLSCREEN_DESKTOP : SDL_WINDOW_FULLSCREEN;
    // A popup as large as the desktop, with no mode asked for it, covers the desktop as it is.
    SDL_DisplayMode desktop{};
    if (!fullscreen && (style & WS_POPUP) && SDL_GetDesktopDisplayMode(0, &desktop) == 0 &&
        clientW == desktop.w && clientH == desktop.h)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (!(style & WS_POPUP) && (style & WS_THICKFRAME)) flags |= SDL_WINDOW_RESIZABLE;
    if (style & WS_POPUP) flags |= SDL_WINDOW_BORDERLESS;

    // Made at the desktop's size from the start: a window manager that misses the fullscreen
    // request of a new window (weston's XWayland one, now and then) still shows all of it.
    int createW = clientW, createH = clientH;
    if (desktopSize && SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
        createW = desktop.w;
        createH = desktop.h;
    }
    // Only a real mode switch needs a watcher to give the desktop its mode back.
    if (fullscreen && !desktopSize) startGuardian(clientW, clientH);
    SDL_Window* sdl = SDL_CreateWindow(windowName ? windowName : "", clientX, clientY, createW,
                                       createH, flags);
    if (!sdl) {
        stopGuardianWhenRestored();
        return nullptr;
    }
    if (fullscreen && !desktopSize) SDL_SetWindowDisplayMode(sdl, &s.requestedMode);

    uintptr_t id = s.nextId++;
    WindowRecord& w = s.windows[id];
    w.sdl = sdl;
    w.proc = s.classes[className].lpfnWndProc;
    w.className = className;
    w.fullscreen = fullscreen;
    w.width = clientW;
    w.height = clientH;
    w.samples = samplesAsked();
    return handleOf<HWND>(id);
}

BOOL DestroyWindow(HWND window) {
    State& s = state();
    uintptr_t id = idOf(window);
    WindowRecord* w = findWindow(id);
    if (!w) return FALSE;
    if (w->proc) w->proc(window, WM_DESTROY, 0, 0);
    w = findWindow(id);  // the procedure may have destroyed it already
    if (!w) return TRUE;
    if (w->sdl) SDL_DestroyWindow(w->sdl);
    s.windows.erase(id);
    stopGuardianWhenRestored();
    for (auto it = s.posted.begin(); it != s.posted.end();)
        it = it->msg.hwnd == window ? s.posted.erase(it) : it + 1;
    return TRUE;
}

BOOL IsWindow(HWND window) { return findWindow(idOf(window)) ? TRUE : FALSE; }

BOOL GetClientRect(HWND window, RECT* rect) {
    WindowRecord* w = findWindow(idOf(window));
    if (!w || !rect) return FALSE;
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(w->sdl, &width, &height);
    *rect = RECT{0, 0, width, height};
    return TRUE;
}

BOOL ShowWindow(HWND window, int) {
    WindowRecord* w = findWindow(idOf(window));
    if (!w) return FALSE;
    bool wasVisible = (SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_SHOWN) != 0;
    SDL_ShowWindow(w->sdl);
    return wasVisible ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND window) { return IsWindow(window); }

BOOL SetForegroundWindow(HWND window) {
    WindowRecord* w = findWindow(idOf(window));
    if (!w) return FALSE;
    SDL_RaiseWindow(w->sdl);
    return TRUE;
}

HWND SetFocus(HWND window) {
    WindowRecord* w = findWindow(idOf(window));
    if (!w) return nullptr;
    SDL_SetWindowInputFocus(w->sdl);
    return window;
}

// --- Messages -----------------------------------------------------------------------------

BOOL PeekMessageA(MSG* msg, HWND window, UINT lo, UINT hi, UINT removeFlags) {
    if (!msg) return FALSE;
    State& s = state();
    pumpEvents();
    for (auto it = s.posted.begin(); it != s.posted.end(); ++it) {
        if (!matches(it->msg, window, lo, hi)) continue;
        *msg = it->msg;
        s.fetchedModifiers = it->modifiers;
        if (removeFlags & PM_REMOVE) s.posted.erase(it);
        return TRUE;
    }
    if (s.quitPosted && matches(MSG{nullptr, WM_QUIT, 0, 0, 0, {}}, nullptr, lo, hi)) {
        *msg = MSG{};
        msg->message = WM_QUIT;
        msg->wParam = static_cast<WPARAM>(s.quitCode);
        if (removeFlags & PM_REMOVE) s.quitPosted = false;
        return TRUE;
    }
    for (auto& [id, record] : s.windows) {
        MSG paint{};
        paint.hwnd = handleOf<HWND>(id);
        paint.message = WM_PAINT;
        if (!record.paintPending || !matches(paint, window, lo, hi)) continue;
        *msg = paint;
        s.fetchedModifiers = 0;
        if (removeFlags & PM_REMOVE) record.paintPending = false;
        return TRUE;
    }
    return FALSE;
}

namespace {

bool paintPending() {
    for (const auto& entry : state().windows)
        if (entry.second.paintPending) return true;
    return false;
}

}  // namespace

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE*, BOOL, DWORD milliseconds, DWORD) {
    if (count != 0) return WAIT_FAILED;
    State& s = state();
    pumpEvents();
    if (s.posted.empty() && !s.quitPosted && !paintPending() && s.videoReady) {
        SDL_Event e;
        // A stop signal may not end SDL's wait: it is seen when the wait ends.
        if (SDL_WaitEventTimeout(&e, static_cast<int>(std::min<DWORD>(milliseconds, 0x7FFFFFFF))))
            translateEvent(e);
        pumpEvents();
    }
    return s.posted.empty() && !s.quitPosted && !paintPending() ? WAIT_TIMEOUT : WAIT_OBJECT_0 + count;
}

BOOL TranslateMessage(const MSG* msg) {
    // Character messages are of no use to the demo; key messages pass on unchanged.
    return msg && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) ? TRUE : FALSE;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRecord* w = findWindow(idOf(window));
    if (!w || !w->proc) return 0;
    return w->proc(window, message, wParam, lParam);
}

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg || !msg->hwnd) return 0;
    return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window && !IsWindow(window)) return FALSE;
    post(idOf(window), message, wParam, lParam);
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    state().quitPosted = true;
    state().quitCode = exitCode;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        case WM_SYSKEYDOWN:
            if (wParam == static_cast<WPARAM>(VK_F4) && (HIWORD(lParam) & KF_ALTDOWN))
                SendMessageA(window, WM_CLOSE, 0, 0);
            return 0;
        default:
            return 0;
    }
}

// --- Keyboard -----------------------------------------------------------------------------

namespace {

// Whether the X server has the key down now, whichever window has the focus: the desktop-wide
// state that Windows reports, including a key that went down before our window existed.
bool xKeyDown(int vk) {
    Display* display = ownXConnection();
    KeySym sym = keysymOf(vk);
    if (!display || sym == NoSymbol) return false;
    KeyCode code = XKeysymToKeycode(display, sym);
    if (code == 0) return false;
    char keys[32];
    XQueryKeymap(display, keys);
    return (keys[code / 8] & (1 << (code % 8))) != 0;
}

}  // namespace

int16_t GetAsyncKeyState(int vk) {
    if (vk <= 0 || vk >= 256) return 0;
    State& s = state();
    bool down = s.injectedDown[vk] != 0;
    if (s.videoReady) {
        SDL_PumpEvents();  // key presses since the last look reach watchKeys
        down = down || xKeyDown(vk);
    }
    int16_t result = static_cast<int16_t>((down ? 0x8000 : 0) | (s.pressedSinceQuery[vk] ? 1 : 0));
    s.pressedSinceQuery[vk] = 0;
    return result;
}

int16_t GetKeyState(int vk) {
    const uint16_t held = state().fetchedModifiers;
    bool down = false;
    if (vk == VK_SHIFT) down = (held & KMOD_SHIFT) != 0;
    if (vk == VK_MENU) down = (held & KMOD_ALT) != 0;
    return static_cast<int16_t>(down ? 0x8000 : 0);
}

// --- Display --------------------------------------------------------------------------------

const char* displaySystem() {
    if (!ensureVideo()) return nullptr;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) return nullptr;
    return driver;
}

// --- Message boxes ------------------------------------------------------------------------

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT) {
    WindowRecord* w = findWindow(idOf(owner));
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption ? caption : "", text ? text : "",
                                 w ? w->sdl : nullptr) == 0)
        return IDOK;
    return 0;
}

// --- Display modes ------------------------------------------------------------------------

BOOL EnumDisplaySettingsA(const char*, DWORD modeNumber, DEVMODEA* mode) {
    if (!mode || !ensureVideo()) return FALSE;
    SDL_DisplayMode m{};
    int ok = modeNumber == ENUM_CURRENT_SETTINGS ? SDL_GetCurrentDisplayMode(0, &m)
                                                 : SDL_GetDisplayMode(0, static_cast<int>(modeNumber), &m);
    if (ok != 0) return FALSE;
    std::memset(mode, 0, sizeof *mode);
    std::snprintf(mode->dmDeviceName, sizeof mode->dmDeviceName, "%s",
                  SDL_GetDisplayName(0) ? SDL_GetDisplayName(0) : "display");
    mode->dmSize = sizeof(DEVMODEA);
    mode->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    mode->dmBitsPerPel = SDL_BYTESPERPIXEL(m.format) == 4 ? 32 : SDL_BITSPERPIXEL(m.format);
    mode->dmPelsWidth = static_cast<DWORD>(m.w);
    mode->dmPelsHeight = static_cast<DWORD>(m.h);
    mode->dmDisplayFrequency = static_cast<DWORD>(m.refresh_rate);
    return TRUE;
}

LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags) {
    State& s = state();
    if (!mode) {  // back to the stored mode
        s.haveRequestedMode = false;
        restoreDisplay();
        stopGuardianWhenRestored();
        return DISP_CHANGE_SUCCESSFUL;
    }
    if (flags != CDS_FULLSCREEN) return DISP_CHANGE_BADFLAGS;
    if (!ensureVideo()) return DISP_CHANGE_FAILED;
    DEVMODEA current{};
    if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &current)) return DISP_CHANGE_FAILED;
    DWORD w = (mode->dmFields & DM_PELSWIDTH) ? mode->dmPelsWidth : current.dmPelsWidth;
    DWORD h = (mode->dmFields & DM_PELSHEIGHT) ? mode->dmPelsHeight : current.dmPelsHeight;
    DWORD bits = (mode->dmFields & DM_BITSPERPEL) ? mode->dmBitsPerPel : current.dmBitsPerPel;
    int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode m{};
        if (SDL_GetDisplayMode(0, i, &m) != 0) continue;
        DWORD mBits = SDL_BYTESPERPIXEL(m.format) == 4 ? 32 : SDL_BITSPERPIXEL(m.format);
        if (static_cast<DWORD>(m.w) != w || static_cast<DWORD>(m.h) != h || mBits != bits) continue;
        if ((mode->dmFields & DM_DISPLAYFREQUENCY) && mode->dmDisplayFrequency &&
            static_cast<DWORD>(m.refresh_rate) != mode->dmDisplayFrequency)
            continue;
        s.requestedMode = m;
        s.haveRequestedMode = true;
        return DISP_CHANGE_SUCCESSFUL;
    }
    return DISP_CHANGE_BADMODE;
}

// --- GL context (WGL/GDI) -----------------------------------------------------------------

// A window's device context is the window itself.
HDC GetDC(HWND window) { return IsWindow(window) ? handleOf<HDC>(idOf(window)) : nullptr; }
int ReleaseDC(HWND, HDC) { return 1; }

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* request) {
    if (!findWindow(idOf(dc)) || !request || request->nSize != sizeof(PIXELFORMATDESCRIPTOR)) return 0;
    const DWORD needed = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
    if ((request->dwFlags & needed) != needed || request->iPixelType != PFD_TYPE_RGBA) return 0;
    return 1;
}

BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* request) {
    WindowRecord* w = findWindow(idOf(dc));
    if (!w || format != 1 || !request || w->pixelFormatSet) return FALSE;
    w->pixelFormatSet = true;
    w->pixelFormat = *request;
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, (request->dwFlags & PFD_DOUBLEBUFFER) ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, request->cDepthBits < 16 ? 16 : 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, request->cStencilBits);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    return TRUE;
}

HGLRC wglCreateContext(HDC dc) {
    WindowRecord* w = findWindow(idOf(dc));
    if (!w || !w->pixelFormatSet) return nullptr;
    SDL_GLContext ctx = SDL_GL_CreateContext(w->sdl);
    if (!ctx) return nullptr;
    // SDL makes a new context current; WGL leaves that to wglMakeCurrent.
    SDL_GL_MakeCurrent(w->sdl, nullptr);
    uintptr_t id = state().nextId++;
    state().contexts[id].sdl = ctx;
    return handleOf<HGLRC>(id);
}

BOOL wglMakeCurrent(HDC dc, HGLRC context) {
    State& s = state();
    if (!s.videoReady) return FALSE;
    if (!context) {
        WindowRecord* w = findWindow(idOf(dc));
        SDL_GL_MakeCurrent(w ? w->sdl : nullptr, nullptr);
        return TRUE;
    }
    WindowRecord* w = findWindow(idOf(dc));
    auto it = s.contexts.find(idOf(context));
    if (!w || it == s.contexts.end()) return FALSE;
    return SDL_GL_MakeCurrent(w->sdl, it->second.sdl) == 0 ? TRUE : FALSE;
}

HGLRC wglGetCurrentContext() {
    State& s = state();
    if (!s.videoReady) return nullptr;
    SDL_GLContext current = SDL_GL_GetCurrentContext();
    if (!current) return nullptr;
    for (const auto& [id, ctx] : s.contexts)
        if (ctx.sdl == current) return handleOf<HGLRC>(id);
    return nullptr;
}

BOOL wglDeleteContext(HGLRC context) {
    State& s = state();
    auto it = s.contexts.find(idOf(context));
    if (it == s.contexts.end()) return FALSE;
    it->second.fitted.reset();  // its objects go with the context when it is not current
    if (SDL_GL_GetCurrentContext() == it->second.sdl) SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(it->second.sdl);
    s.contexts.erase(it);
    return TRUE;
}

namespace {

// The context current on the calling thread when it draws into `w`; null otherwise.
ContextRecord* contextDrawingInto(const WindowRecord& w) {
    SDL_GLContext current = SDL_GL_GetCurrentContext();
    if (!current || SDL_GL_GetCurrentWindow() != w.sdl) return nullptr;
    for (auto& [id, ctx] : state().contexts)
        if (ctx.sdl == current) return &ctx;
    return nullptr;
}

}  // namespace

// A fullscreen window whose drawable is not the size it asked for (XWayland's emulated modes,
// a Wayland compositor, a window manager that refuses the size) is drawn into an offscreen
// frame, and each swap shows that frame centred in the drawable between black bars, so the
// picture is whole and keeps its shape. Where the drawable's fitted area is larger than the
// size asked for, the frame has the area's own size (drawnSize), its viewport over all of it,
// so the picture is drawn at the screen's resolution and shown pixel for pixel; else it has
// the asked size, scaled down. A window with multisampling asked for is always drawn through
// a multisampled frame. The drawable's size is looked at on every swap: the frame comes when
// the sizes part (taking the frame just drawn with it), is made again at a new size when the
// drawable changes, and goes when they agree again (the viewport then as it was). While they
// agree, drawing goes straight into the window, as on Windows.
BOOL SwapBuffers(HDC dc) {
    WindowRecord* w = findWindow(idOf(dc));
    if (!w) return FALSE;
    ContextRecord* c = contextDrawingInto(*w);
    int drawableW = 0, drawableH = 0;
    if (c) {
        if (!c->fitted) c->fitted = std::make_unique<FittedFrame>(w->width, w->height, w->samples, w->fullscreen);
        SDL_GL_GetDrawableSize(w->sdl, &drawableW, &drawableH);
        // Without framebuffer objects drawing goes straight on, as it always has: no message.
        c->fitted->takeDrawn(drawableW, drawableH);
        c->fitted->show();
    }
    SDL_GL_SwapWindow(w->sdl);
    if (c) c->fitted->follow(drawableW, drawableH);
    ++state().swaps;
    return TRUE;
}

// --- Clock --------------------------------------------------------------------------------

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (!frequency) return FALSE;
    frequency->QuadPart = state().counterOverride ? state().frequencyOverride : 1000000000;
    return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* counter) {
    if (!counter) return FALSE;
    if (state().counterOverride) {
        counter->QuadPart = state().counterOverride();
        return TRUE;
    }
    counter->QuadPart = monotonicNanoseconds();
    return TRUE;
}

// --- Hooks for tests and tools (os_test.h) -------------------------------------------------

namespace os_test {

void setPerformanceCounter(int64_t (*counter)(), int64_t frequency) {
    state().counterOverride = counter;
    state().frequencyOverride = frequency;
}

unsigned long swapCount() { return state().swaps; }

void injectKey(int vk, bool down, bool alt) {
    if (vk <= 0 || vk >= 256) return;
    State& s = state();
    s.injectedDown[vk] = down ? 1 : 0;
    if (down) s.pressedSinceQuery[vk] = 1;
    if (s.windows.empty()) return;
    uintptr_t w = s.windows.begin()->first;
    post(w, keyMessage(vk, down, alt), static_cast<WPARAM>(vk), keyMessageLParam(0, down, !down, alt));
}

}  // namespace os_test
