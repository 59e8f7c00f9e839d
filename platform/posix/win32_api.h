// The Windows-style window, message, display, GL-context, key, message-box and clock calls
// that the demo is written against, with Windows' names and values, for every system but
// Windows: implemented on SDL2 and Xlib by the Linux back end (platform/linux/window_sdl.cpp),
// and on the page's canvas and keys by the browser's (platform/web/window_web.cpp).
//
// Only what the demo uses is declared. Handles are small integer ids, never pointers to freed
// memory, so a call on a destroyed or empty handle fails cleanly instead of crashing.
// Everything runs on the thread that created the first window.
#pragma once

#include <cstdint>

typedef int BOOL;
typedef unsigned int UINT;
typedef uint32_t DWORD;
typedef uint16_t WORD;
typedef uint8_t BYTE;
typedef int32_t LONG;
typedef uint16_t ATOM;
typedef intptr_t LRESULT;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

struct HWND__;     typedef HWND__* HWND;
struct HDC__;      typedef HDC__* HDC;
struct HGLRC__;    typedef HGLRC__* HGLRC;
struct HINSTANCE__; typedef HINSTANCE__* HINSTANCE;
struct HICON__;    typedef HICON__* HICON;
struct HCURSOR__;  typedef HCURSOR__* HCURSOR;
struct HBRUSH__;   typedef HBRUSH__* HBRUSH;
struct HMENU__;    typedef HMENU__* HMENU;
typedef void* HANDLE;

// Windows' calling-convention mark for procedures the system calls; nothing here.
#define CALLBACK
typedef LRESULT (CALLBACK *WNDPROC)(HWND, UINT, WPARAM, LPARAM);

#define MAKEINTRESOURCEA(i) (reinterpret_cast<const char*>(static_cast<uintptr_t>(i)))
#define IDI_APPLICATION MAKEINTRESOURCEA(32512)
#define IDC_ARROW MAKEINTRESOURCEA(32512)

// Window-class styles, window styles, show commands.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;
constexpr int SW_SHOWNORMAL = 1;

// Messages.
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_USER = 0x0400;
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

// Virtual-key codes of the keys the programs use: Escape ends the demo, Alt+F4 closes its
// window; the rest are for programs that take more keys. Other keys make no key messages.
constexpr int VK_MENU = 0x12, VK_ESCAPE = 0x1B, VK_F4 = 0x73;
constexpr int VK_TAB = 0x09, VK_SHIFT = 0x10, VK_SPACE = 0x20, VK_END = 0x23, VK_HOME = 0x24,
              VK_LEFT = 0x25, VK_RIGHT = 0x27, VK_F12 = 0x7B, VK_OEM_COMMA = 0xBC,
              VK_OEM_PERIOD = 0xBE, VK_OEM_4 = 0xDB, VK_OEM_6 = 0xDD;  // OEM_4 '[', OEM_6 ']'
// Letters are their upper-case character codes, as on Windows: 'I', 'L', 'O', 'Q'.

// A mouse message's wParam: the buttons and keys down; its lParam: the pointer's client
// position, x in the low word and y in the high word (GET_X_LPARAM, GET_Y_LPARAM).
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_SHIFT = 0x0004;
inline int GET_X_LPARAM(LPARAM value) { return static_cast<int16_t>(value & 0xFFFF); }
inline int GET_Y_LPARAM(LPARAM value) { return static_cast<int16_t>((value >> 16) & 0xFFFF); }
// WM_SIZE's lParam: the new client width in the low word, height in the high word.
inline WORD LOWORD(LPARAM value) { return static_cast<WORD>(static_cast<uintptr_t>(value) & 0xFFFF); }

// A key message's lParam: bits 0-15 the repeat count, 16-23 the scan code, and in the high
// word the flags below, under Windows' names.
constexpr WORD KF_ALTDOWN = 0x2000;  // Alt is down (bit 29, the context code)
constexpr WORD KF_REPEAT = 0x4000;   // the key was down before this message (bit 30)
constexpr WORD KF_UP = 0x8000;       // the key is going up (bit 31, the transition state)
inline WORD HIWORD(LPARAM value) { return static_cast<WORD>((static_cast<uintptr_t>(value) >> 16) & 0xFFFF); }

// Message boxes.
constexpr UINT MB_OK = 0x0000;
constexpr int IDOK = 1;

// Display settings.
constexpr DWORD ENUM_CURRENT_SETTINGS = 0xFFFFFFFF;
constexpr DWORD CDS_FULLSCREEN = 0x00000004;
constexpr DWORD DM_BITSPERPEL = 0x00040000;
constexpr DWORD DM_PELSWIDTH = 0x00080000;
constexpr DWORD DM_PELSHEIGHT = 0x00100000;
constexpr DWORD DM_DISPLAYFREQUENCY = 0x00400000;
constexpr LONG DISP_CHANGE_SUCCESSFUL = 0;
constexpr LONG DISP_CHANGE_FAILED = -1;
constexpr LONG DISP_CHANGE_BADMODE = -2;
constexpr LONG DISP_CHANGE_BADFLAGS = -4;

// Pixel formats.
constexpr DWORD PFD_DOUBLEBUFFER = 0x00000001;
constexpr DWORD PFD_DRAW_TO_WINDOW = 0x00000004;
constexpr DWORD PFD_SUPPORT_OPENGL = 0x00000020;
constexpr BYTE PFD_TYPE_RGBA = 0;
constexpr BYTE PFD_MAIN_PLANE = 0;

struct POINT { LONG x, y; };
struct RECT { LONG left, top, right, bottom; };

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

struct WNDCLASSEXA {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    const char* lpszMenuName;
    const char* lpszClassName;
    HICON hIconSm;
};

// The members of a display mode that this layer fills or honours; dmFields says which of
// width, height, bits and frequency a change request carries.
struct DEVMODEA {
    char dmDeviceName[32];
    WORD dmSize;
    DWORD dmFields;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFrequency;
};

// The 40-byte pixel-format descriptor, member for member.
struct PIXELFORMATDESCRIPTOR {
    WORD nSize;
    WORD nVersion;
    DWORD dwFlags;
    BYTE iPixelType;
    BYTE cColorBits;
    BYTE cRedBits, cRedShift, cGreenBits, cGreenShift, cBlueBits, cBlueShift;
    BYTE cAlphaBits, cAlphaShift;
    BYTE cAccumBits, cAccumRedBits, cAccumGreenBits, cAccumBlueBits, cAccumAlphaBits;
    BYTE cDepthBits;
    BYTE cStencilBits;
    BYTE cAuxBuffers;
    BYTE iLayerType;
    BYTE bReserved;
    DWORD dwLayerMask;
    DWORD dwVisibleMask;
    DWORD dwDamageMask;
};
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40, "PIXELFORMATDESCRIPTOR is 40 bytes");

union LARGE_INTEGER {
    int64_t QuadPart;
};

// --- Module, icons, cursors -------------------------------------------------------------
HINSTANCE GetModuleHandleA(const char* moduleName);
HICON LoadIconA(HINSTANCE instance, const char* name);
HCURSOR LoadCursorA(HINSTANCE instance, const char* name);
// Counts like Windows' display counter: the cursor shows while the count is 0 or more.
int ShowCursor(BOOL show);

// --- Window classes and windows -----------------------------------------------------------
// Registering a class name twice fails (0) until it is unregistered.
ATOM RegisterClassExA(const WNDCLASSEXA* windowClass);
BOOL UnregisterClassA(const char* className, HINSTANCE instance);
// Grows a client rectangle to the outer rectangle of a window of that style. Windows with a
// caption get a fixed frame (4 pixels, 23 at the top); popups have none.
BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu);
// Creates a hidden SDL window with an OpenGL surface (visible at once with WS_VISIBLE). A popup
// of exactly the size of a display mode set by ChangeDisplaySettingsA covers the screen in
// that mode (on Wayland, which has no mode changes, the screen at the desktop's size; see
// SwapBuffers). Without such a mode, a popup of the desktop's own size (EnumDisplaySettingsA's
// current settings) covers the desktop without any mode change. WS_THICKFRAME on a framed
// window lets the user resize it: WM_SIZE tells the new client size. Returns an empty handle
// when the class is not registered or SDL has no video.
HWND CreateWindowExA(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                     int x, int y, int width, int height, HWND parent, HMENU menu,
                     HINSTANCE instance, void* param);
// Sends WM_DESTROY to the window procedure, then removes the window and its pending messages.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
// The client area, 0 to its drawable width and height in pixels.
BOOL GetClientRect(HWND window, RECT* rect);
BOOL ShowWindow(HWND window, int command);
BOOL UpdateWindow(HWND window);
BOOL SetForegroundWindow(HWND window);
HWND SetFocus(HWND window);

// --- Messages -----------------------------------------------------------------------------
// Fetches at most one message without waiting, after turning pending SDL events into
// messages: key presses become WM_KEYDOWN/WM_SYSKEYDOWN with virtual-key codes, the left
// button and the pointer WM_LBUTTONDOWN/WM_LBUTTONUP/WM_MOUSEMOVE, a new size WM_SIZE, a close
// request from outside becomes WM_CLOSE, and so does a stop signal (SIGINT, SIGTERM, SIGHUP)
// from the program's first call on: a program that reads its queue ends itself on a stop (see
// stop_signals.h). WM_QUIT comes once the posted messages ahead of it are gone.
BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// Waits up to `milliseconds` for a message to fetch (input, a new size, an exposed window,
// a close, a stop signal's close): WAIT_OBJECT_0 + count as soon as one is there, WAIT_TIMEOUT
// when none came. Only `count` 0 is taken (no handles to wait on besides); `waitAll` and
// `wakeMask` are accepted as given.
constexpr DWORD WAIT_OBJECT_0 = 0, WAIT_TIMEOUT = 258, WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD QS_ALLINPUT = 0x04FF;
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask);
// WM_CLOSE destroys the window; Alt+F4 (WM_SYSKEYDOWN with VK_F4) sends WM_CLOSE.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// --- Keyboard -----------------------------------------------------------------------------
// Bit 15 set while the key is down now, on the whole desktop (on X11 the server's keymap, so a
// key held since before the window existed counts); bit 0 set when it was pressed since the
// previous query of the same key, so that a quick tap between two queries is not lost.
int16_t GetAsyncKeyState(int virtualKey);
// Bit 15 set when the key (VK_SHIFT or VK_MENU, either side) was down as the last message
// fetched with PeekMessageA was made: a key message carries the state at the time of its key,
// however late it is handled. 0 for other keys.
int16_t GetKeyState(int virtualKey);

// --- Display (not a Windows call) ----------------------------------------------------------
// The system that shows the windows ("x11" or "wayland", SDL's names), or null when there is
// none to show them on (no DISPLAY, or no server there): SDL then stands in with a window
// nobody can see. Starts SDL's video when it has not started yet.
const char* displaySystem();

// --- Message boxes ------------------------------------------------------------------------
// A modal SDL box with an OK button; IDOK once it is closed, 0 when no box can be shown.
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);

// --- Display modes ------------------------------------------------------------------------
BOOL EnumDisplaySettingsA(const char* deviceName, DWORD modeNumber, DEVMODEA* mode);
// With CDS_FULLSCREEN: accepts a width, height and bit depth that the display offers (32 bits
// is a 24-bit colour mode stored in 32 bits) and makes it the mode of the fullscreen window.
// The change is temporary: it is undone when the window goes and whenever the process ends,
// normally, by exit(), by a fatal signal, or killed outright (on X a watcher process started
// with the fullscreen window puts the desktop back; see display_mode_guardian.h).
LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags);

// --- GL context (WGL/GDI) -----------------------------------------------------------------
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
// Format 1 when the request is for an RGBA OpenGL window surface; 0 otherwise.
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* request);
// Once per window, as on Windows: double buffering, colour, depth (16 at least) and stencil.
BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* request);
// A compatibility-profile (fixed-function) context; needs the pixel format set first.
HGLRC wglCreateContext(HDC dc);
BOOL wglMakeCurrent(HDC dc, HGLRC context);
// The context current on the calling thread, or an empty handle: the one question that code
// above this layer asks before any GL or GLU call (without a window there is no context, and
// GLU then crashes on what GL cannot answer).
HGLRC wglGetCurrentContext();
BOOL wglDeleteContext(HGLRC context);
// Shows the back buffer. A fullscreen window that the system gave another size than it asked
// for (XWayland, Wayland, a window manager) shows the whole picture of the asked size scaled
// into its centre at the same shape, between black bars: GL drawing into it goes meanwhile to
// an offscreen frame of the asked size, so viewport and projection stay as they were set.
// Without framebuffer objects in the context, drawing goes straight into the window.
BOOL SwapBuffers(HDC dc);

// --- Clock --------------------------------------------------------------------------------
// The monotonic clock (monotonic_clock.h) in nanoseconds: the frequency is 1000000000.
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
BOOL QueryPerformanceCounter(LARGE_INTEGER* counter);
