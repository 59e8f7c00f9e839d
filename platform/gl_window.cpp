// GLWindow: construction step by step, each failure with its own message; present() and the
// window procedure that turns Escape and the window's destruction into the quit message.
#include "gl_window.h"

#include "message_box.h"
#include "music_player.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <chrono>
#include <thread>

namespace {
// The title on the failure boxes here, except the one for unreadable display settings, which is
// titled Error.
const char* const kCaption = "GLWindow::GLWindow";
}

// Runs in order: class, display mode, then window and context. Handles stay null from the step
// that fails onward, and present() and the destructor rely on that.
GLWindow::GLWindow(int width, int height, int colourBits, bool fullscreen, const char* name) {
    if (!registerClass(name)) return;

    DWORD style;
    if (fullscreen) {
        DEVMODEA mode{};
        mode.dmSize = sizeof(DEVMODEA);  // Windows reads the record's size before filling it
        if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode)) {
            messageBox(nullptr, "Unable to get displaysettings", "Error");
            return;
        }
        mode.dmPelsWidth = static_cast<DWORD>(width);
        mode.dmPelsHeight = static_cast<DWORD>(height);
        mode.dmBitsPerPel = static_cast<DWORD>(colourBits);
        // Only the members flagged here count in the mode change; the rest of what was read from
        // the current mode is ignored.
        mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
        if (ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) != DISP_CHANGE_SUCCESSFUL) {
            messageBox(nullptr, "Unable to switch to fullscreen", kCaption);
            return;
        }
        // Set before create() runs, so the destructor restores the desktop's mode even when a
        // later step fails.
        modeSwitched = true;
        ShowCursor(FALSE);
        style = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    } else {
        style = WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    }
    create(width, height, colourBits, style);
}

GLWindow::GLWindow(int width, int height, DWORD style, const char* name) {
    // An OpenGL window needs both clip styles, so they are added whatever the caller passes.
    if (registerClass(name)) create(width, height, 32, style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
}

bool GLWindow::registerClass(const char* name) {
    className = name;
    HINSTANCE instance = GetModuleHandleA(nullptr);

    windowClass.cbSize = sizeof(WNDCLASSEXA);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = windowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // With no background brush, Windows does not paint over the GL picture.
    windowClass.hbrBackground = nullptr;
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = name;
    windowClass.hIconSm = LoadIconA(nullptr, IDI_APPLICATION);
    if (!RegisterClassExA(&windowClass)) {
        messageBox(nullptr, "Unable to register window class", kCaption);
        return false;
    }
    return true;
}

void GLWindow::create(int width, int height, int colourBits, DWORD style) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    RECT rect{0, 0, width, height};
    // Grows the client area to the outer window, which can make left and top negative; hence the
    // differences below. With 8-pixel side borders, a width of 640 runs from -8 to 648, so the
    // window is 656 wide and its client area is still 640.
    AdjustWindowRect(&rect, style, FALSE);
    hwnd = CreateWindowExA(0, className, className, style, 0, 0, rect.right - rect.left,
                           rect.bottom - rect.top, nullptr, nullptr, instance, nullptr);
    if (!hwnd) return;
    hdc = GetDC(hwnd);

    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = static_cast<BYTE>(colourBits);
    pfd.cDepthBits = 16;
    pfd.cStencilBits = 8;
    pfd.iLayerType = PFD_MAIN_PLANE;
    // Returns the nearest format on offer, which may differ from the request; 0 means failure.
    int format = ChoosePixelFormat(hdc, &pfd);
    if (!format) {
        messageBox(hwnd, "Unable to find a suitable pixelformat", kCaption);
        return;
    }
    // Must come before wglCreateContext, which builds the context for the device context's format.
    // A window's pixel format can be set only once.
    if (!SetPixelFormat(hdc, format, &pfd)) {
        messageBox(hwnd, "Unable to set pixel format", kCaption);
        return;
    }
    hrc = wglCreateContext(hdc);
    if (!hrc) {
        messageBox(hwnd, "Unable to create HRC", kCaption);
        return;
    }
    // A context is current for one thread, so drawing and present() belong on the thread that
    // constructed the window.
    if (!wglMakeCurrent(hdc, hrc)) {
        messageBox(hwnd, "Unable to select HRC", kCaption);
        return;
    }

    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);
    SetForegroundWindow(hwnd);
    SetFocus(hwnd);

    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The casts keep the aspect fractional: 640 by 480 gives 1.333, where integer division would
    // give 1.
    gluPerspective(45.0, static_cast<double>(width) / static_cast<double>(height), 1.0, 10000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    // Rescales normals to unit length after the modelview transform, so scaled models keep correct
    // lighting.
    glEnable(GL_NORMALIZE);
    glEnable(GL_CULL_FACE);
}

// The context is released before it is deleted, and the class goes last because Windows refuses to
// unregister one that still has a window.
GLWindow::~GLWindow() {
    wglMakeCurrent(hdc, nullptr);
    wglDeleteContext(hrc);
    DestroyWindow(hwnd);
    // A temporary mode change is not undone by every system when the program ends (Wine keeps
    // it), so the desktop gets its own mode back here.
    if (modeSwitched) ChangeDisplaySettingsA(nullptr, 0);
    unregistered = UnregisterClassA(className, GetModuleHandleA(nullptr));
}

bool GLWindow::present() {
    MSG msg{};
    // The null window filter matters: WM_QUIT belongs to the thread, not to a window, and a filter
    // on hwnd would miss it.
    bool fetched = PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) != FALSE;
    if (fetched && msg.message == WM_QUIT) return false;
    if (wglGetCurrentContext()) {
        glFlush();
        SwapBuffers(hdc);
    } else {
        // Nothing to show without a context: a frame's time passes instead of a swap, so a
        // run without a window follows its timeline without keeping a processor busy.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Dispatch follows the swap, so Escape handled here only queues the quit message; a later call
    // fetches it and returns false.
    if (fetched) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return true;
}

MusicPlayer GLWindow::startMusic(const char* fileName, float startSeconds) {
    return MusicPlayer(hwnd, fileName, static_cast<double>(startSeconds));
}

LRESULT CALLBACK GLWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        case WM_ERASEBKGND:
            return 0;
        case WM_KEYDOWN:
            // Only asks the loop to end; the window itself stays until the destructor destroys it.
            if (wParam == static_cast<WPARAM>(VK_ESCAPE)) PostQuitMessage(0);
            return DefWindowProcA(window, message, wParam, lParam);
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}
