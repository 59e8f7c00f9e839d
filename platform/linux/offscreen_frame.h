// A frame drawn off the screen at the size that a fullscreen window asked for, shown in the
// drawable that the window really got: the whole picture at its own shape, scaled, centred
// between black bars. For the Linux window layer (window_sdl.cpp): XWayland, a Wayland
// compositor or a window manager may give a fullscreen window another size than the display
// mode it set, while everything drawn expects the size it asked for; and for demo-player,
// whose window of any size shows the demo's 800 × 600 frame.
#pragma once

struct FramebufferCalls;

class OffscreenFrame {
public:
    // On the GL context current now, while the window's own framebuffer is bound: a
    // width × height framebuffer object with 8-bit RGBA colour, 24-bit depth and 8-bit stencil,
    // bound for drawing and reading in its place, so that drawing meant for the window lands
    // here. It starts with what the lower-left width × height corner of the window's back
    // buffer (drawableWidth × drawableHeight) holds, black where the drawable is smaller: the
    // frame drawn just before the switch is not lost. Without framebuffer objects (OpenGL 3.0
    // or ARB_framebuffer_object) ok() is false and nothing is made or bound.
    OffscreenFrame(int width, int height, int drawableWidth, int drawableHeight);
    // With its context current: binds the window's own framebuffer and deletes the objects.
    // Otherwise they are left to go with their context, which must then be deleted.
    ~OffscreenFrame();
    OffscreenFrame(const OffscreenFrame&) = delete;
    OffscreenFrame& operator=(const OffscreenFrame&) = delete;

    bool ok() const { return framebuffer_ != 0; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Draws the frame into the window's back buffer of drawableWidth × drawableHeight, scaled
    // (linear) into the largest centred area of the frame's shape (centredFit), the rest
    // black. The window's framebuffer is then the draw target, ready for the swap; no other
    // GL state changes.
    void showIn(int drawableWidth, int drawableHeight);
    // Makes the frame the target of drawing and reading again, after the swap.
    void bind();

private:
    void release();

    int width_ = 0, height_ = 0;
    void* context_ = nullptr;  // the GL context that holds the objects
    const FramebufferCalls* gl_ = nullptr;
    unsigned framebuffer_ = 0, colour_ = 0, depthStencil_ = 0;
};
