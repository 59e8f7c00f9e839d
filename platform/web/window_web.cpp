// The Windows-style calls of win32_api.h, implemented for the browser: the one window is the
// page's canvas, its GL context a WebGL context with Emscripten's fixed-function emulation,
// keys come from the page's key events, a message box is a line in the page, and there are no
// display modes to switch (the page scales the canvas itself). What a call cannot mean here
// succeeds without effect, so the demo's start-up runs as it does elsewhere.
#include "win32_api.h"

#include "monotonic_clock.h"
#include "web_page.h"

#include <emscripten/html5.h>

#include <deque>
#include <set>
#include <string>

namespace {

// The one window, its context, the registered classes and the queue of posted messages.
struct PageWindow {
    bool exists = false;
    bool contextMade = false;
    bool contextCurrent = false;
    bool pixelFormatSet = false;
    // Shared by all the registered classes: the latest successful RegisterClassExA sets it, and
    // UnregisterClassA leaves it in place.
    WNDPROC procedure = nullptr;
    std::set<std::string> classes;
    std::deque<MSG> queue;
    // A flag of its own, not a queued message, so that clearing the queue in DestroyWindow does
    // not lose a quit posted while WM_DESTROY is handled.
    bool quitPosted = false;
    bool escapeDown = false;
    // Set when Escape goes down and held until GetAsyncKeyState reads it, so a tap between two
    // polls still shows.
    bool escapePressed = false;
    int cursorCount = 0;
};
PageWindow page;

// The handles are only compared, never dereferenced; they are 1 because null means failure to
// callers.
HWND const kWindow = reinterpret_cast<HWND>(1);
HDC const kDc = reinterpret_cast<HDC>(1);
HGLRC const kContext = reinterpret_cast<HGLRC>(1);

// Takes Escape alone: EM_TRUE keeps the browser from its default action for it, and EM_FALSE
// leaves other keys to the page.
EM_BOOL keyEvent(int type, const EmscriptenKeyboardEvent* event, void*) {
    if (std::string(event->key) != "Escape") return EM_FALSE;
    if (type == EMSCRIPTEN_EVENT_KEYDOWN) {
        // Tests escapeDown before it is set below, so the browser's repeats of a held key do not
        // count as new presses.
        if (!page.escapeDown) page.escapePressed = true;
        // The message's lParam has repeat count 1 in its low bits, and bit 30 when the key was
        // already down: 1 for the first press, 0x40000001 for a repeat.
        if (page.exists)
            page.queue.push_back(MSG{kWindow, WM_KEYDOWN, static_cast<WPARAM>(VK_ESCAPE),
                                     static_cast<LPARAM>(event->repeat ? KF_REPEAT << 16 : 0) | 1, 0, {0, 0}});
        page.escapeDown = true;
    } else {
        page.escapeDown = false;
    }
    return EM_TRUE;
}

bool keysWatched = false;
// Runs at each window creation but registers only once, since the callbacks outlive the window.
// They listen on the browser window, so the canvas need not have the focus.
void watchKeys() {
    if (keysWatched) return;
    keysWatched = true;
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, keyEvent);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, keyEvent);
}

}  // namespace

HINSTANCE GetModuleHandleA(const char*) { return reinterpret_cast<HINSTANCE>(1); }
HICON LoadIconA(HINSTANCE, const char*) { return reinterpret_cast<HICON>(1); }
HCURSOR LoadCursorA(HINSTANCE, const char*) { return reinterpret_cast<HCURSOR>(1); }
// Only the count is kept, from 0: the first hide returns -1, which ends a caller's loop that hides
// until the result is negative.
int ShowCursor(BOOL show) { return show ? ++page.cursorCount : --page.cursorCount; }

ATOM RegisterClassExA(const WNDCLASSEXA* windowClass) {
    if (!windowClass || !windowClass->lpszClassName) return 0;
    if (!page.classes.insert(windowClass->lpszClassName).second) return 0;
    page.procedure = windowClass->lpfnWndProc;
    return 1;
}

BOOL UnregisterClassA(const char* className, HINSTANCE) {
    return className && page.classes.erase(className) ? TRUE : FALSE;
}

// The rectangle stays as given, as the canvas has no frame to add.
BOOL AdjustWindowRect(RECT* rect, DWORD, BOOL) { return rect ? TRUE : FALSE; }

HWND CreateWindowExA(DWORD, const char* className, const char*, DWORD, int, int, int, int, HWND,
                     HMENU, HINSTANCE, void*) {
    if (page.exists || !className || !page.classes.count(className)) return nullptr;
    page.exists = true;
    // A quit left from an earlier window would otherwise end the new window's message loop at
    // once.
    page.quitPosted = false;
    watchKeys();
    return kWindow;
}

BOOL DestroyWindow(HWND window) {
    if (window != kWindow || !page.exists) return FALSE;
    // The procedure runs while the window still exists, so its calls on the handle succeed;
    // messages it posts are dropped by the clear below.
    if (page.procedure) page.procedure(window, WM_DESTROY, 0, 0);
    page.exists = false;
    page.queue.clear();
    return TRUE;
}

// Successive windows share one handle value, so an old handle is valid again once another window
// is made.
BOOL IsWindow(HWND window) { return window == kWindow && page.exists; }
BOOL ShowWindow(HWND window, int) { return IsWindow(window); }
BOOL UpdateWindow(HWND window) { return IsWindow(window); }
BOOL SetForegroundWindow(HWND window) { return IsWindow(window); }
HWND SetFocus(HWND window) { return IsWindow(window) ? window : nullptr; }

// Queued messages come first and WM_QUIT only when none remain. Without PM_REMOVE either one stays
// and is returned again by the next call.
BOOL PeekMessageA(MSG* msg, HWND, UINT, UINT, UINT removeFlags) {
    if (!msg) return FALSE;
    if (page.queue.empty()) {
        if (!page.quitPosted) return FALSE;
        *msg = MSG{nullptr, WM_QUIT, 0, 0, 0, {0, 0}};
        if (removeFlags & PM_REMOVE) page.quitPosted = false;
        return TRUE;
    }
    *msg = page.queue.front();
    if (removeFlags & PM_REMOVE) page.queue.pop_front();
    return TRUE;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg || msg->hwnd != kWindow || !page.procedure) return 0;
    return page.procedure(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(window) || !page.procedure) return 0;
    return page.procedure(window, message, wParam, lParam);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(window)) return FALSE;
    page.queue.push_back(MSG{window, message, wParam, lParam, 0, {0, 0}});
    return TRUE;
}

void PostQuitMessage(int) { page.quitPosted = true; }

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM, LPARAM) {
    // DestroyWindow calls the window procedure again, with WM_DESTROY, before this returns.
    if (message == WM_CLOSE) DestroyWindow(window);
    return 0;
}

int16_t GetAsyncKeyState(int virtualKey) {
    if (virtualKey != VK_ESCAPE) return 0;
    // Bit 15 says the key is down now, bit 0 that it was pressed since the last call. A tap
    // already released gives 1, then 0; a held key gives 0x8001, then 0x8000, both negative as
    // int16_t.
    int16_t state = static_cast<int16_t>((page.escapeDown ? 0x8000 : 0) | (page.escapePressed ? 1 : 0));
    page.escapePressed = false;
    return state;
}

int MessageBoxA(HWND, const char* text, const char* caption, UINT) {
    showPageMessage(caption ? caption : "", text ? text : "");
    return IDOK;
}

// The mode number is ignored: each request gets this one mode, and only a null pointer fails.
BOOL EnumDisplaySettingsA(const char*, DWORD, DEVMODEA* mode) {
    if (!mode) return FALSE;
    mode->dmBitsPerPel = 32;
    mode->dmPelsWidth = 800;
    mode->dmPelsHeight = 600;
    mode->dmDisplayFrequency = 60;
    return TRUE;
}

LONG ChangeDisplaySettingsA(DEVMODEA*, DWORD) { return DISP_CHANGE_SUCCESSFUL; }

HDC GetDC(HWND window) { return IsWindow(window) ? kDc : nullptr; }
int ReleaseDC(HWND, HDC dc) { return dc == kDc ? 1 : 0; }

// Format 1 is the only one, and 0 means failure. SetPixelFormat must then accept it before
// wglCreateContext will make a context.
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* request) {
    return dc == kDc && request && (request->dwFlags & PFD_SUPPORT_OPENGL) &&
                   request->iPixelType == PFD_TYPE_RGBA ? 1 : 0;
}

BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR*) {
    if (dc != kDc || format != 1 || page.pixelFormatSet) return FALSE;
    page.pixelFormatSet = true;
    return TRUE;
}

HGLRC wglCreateContext(HDC dc) {
    if (dc != kDc || !page.pixelFormatSet || page.contextMade) return nullptr;
    if (!createPageContext()) return nullptr;
    page.contextMade = true;
    return kContext;
}

BOOL wglMakeCurrent(HDC dc, HGLRC context) {
    if (!context) {
        // Releasing clears only this flag, which SwapBuffers and wglGetCurrentContext go by; the
        // page is not called.
        page.contextCurrent = false;
        return TRUE;
    }
    if (dc != kDc || context != kContext || !page.contextMade) return FALSE;
    page.contextCurrent = true;
    return TRUE;
}

HGLRC wglGetCurrentContext() { return page.contextCurrent ? kContext : nullptr; }

BOOL wglDeleteContext(HGLRC context) {
    if (context != kContext || !page.contextMade) return FALSE;
    // Only the flags are cleared, so a later wglCreateContext asks the page for a context again.
    page.contextMade = page.contextCurrent = false;
    return TRUE;
}

// The browser shows what was drawn when the frame's callback returns.
BOOL SwapBuffers(HDC dc) { return dc == kDc && page.contextCurrent ? TRUE : FALSE; }

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (!frequency) return FALSE;
    // Ticks are nanoseconds, to match monotonicNanoseconds in QueryPerformanceCounter; change both
    // together. A difference of 16,000,000 ticks is 16 ms.
    frequency->QuadPart = 1000000000;
    return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* counter) {
    if (!counter) return FALSE;
    counter->QuadPart = monotonicNanoseconds();
    return TRUE;
}
