// The demo's one window with its OpenGL context: switches the display mode for fullscreen,
// creates the window and context, sets the initial GL state, and presents each frame.
#pragma once

#include "music_player.h"
#include "os_api.h"

class GLWindow {
public:
    // Does all the work; a failing step shows its message box and ends construction early.
    // The object is then still safe to present, start music on and destroy. `name` is kept by
    // pointer (class name, title, unregistration) and must outlive the object.
    GLWindow(int width, int height, int colourBits, bool fullscreen, const char* name);
    // The same window without any display-mode switch: `style` as
    // CreateWindowExA takes it (WS_OVERLAPPEDWINDOW for a framed window the user may resize, or
    // WS_POPUP with a client area the desktop's size, which then covers the desktop as it is),
    // with 32-bit colour and the same GL state.
    GLWindow(int width, int height, DWORD style, const char* name);
    // Releases the context, destroys the window, gives the display its own mode back when
    // construction switched it, and unregisters the class.
    ~GLWindow();
    GLWindow(const GLWindow&) = delete;
    GLWindow& operator=(const GLWindow&) = delete;

    // Handles at most one window message, then flushes and swaps. False when the message
    // fetched was the quit message; that frame is then not swapped. Without a current GL
    // context (construction failed) it waits 10 ms instead of flushing and swapping.
    bool present();
    // initMusic(hwnd), loadMusic(fileName), playMusic(startSeconds), in this order. The music
    // plays for as long as the MusicPlayer returned is kept.
    [[nodiscard]] MusicPlayer startMusic(const char* fileName, float startSeconds);

    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND hwnd = nullptr;
    HDC hdc = nullptr;
    HGLRC hrc = nullptr;
    WNDCLASSEXA windowClass{};
    const char* className = nullptr;
    // Construction switched the display mode for fullscreen.
    bool modeSwitched = false;
    // The result of the class unregistration at destruction (non-zero on success).
    BOOL unregistered = FALSE;

private:
    // Registers the class; false after its message box when that fails.
    bool registerClass(const char* name);
    // Everything after the display mode: the window of `style`, its pixel format and context,
    // and the initial GL state.
    void create(int width, int height, int colourBits, DWORD style);
};
