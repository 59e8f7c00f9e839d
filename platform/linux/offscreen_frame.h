// A frame drawn off the screen, shown in the drawable that the window really got: the whole
// picture at its own shape, centred between black bars. For the Linux window layer
// (win32_api.cpp): XWayland, a Wayland compositor or a window manager may give a fullscreen
// window another size than the display mode it set; and for demo-player, whose window of any
// size shows the demo's 4:3 frame. Where the fitted area is larger than the picture asked for,
// the frame is made at the area's own size (drawnSize) and shown pixel for pixel.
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
    // or ARB_framebuffer_object) ok() is false and nothing is made or bound. With drawnWidth ×
    // drawnHeight given, the back buffer's lower-left corner of that size (where a picture of
    // that size was drawn) is taken scaled into the whole frame instead. The viewport is set
    // over the whole frame, as bind() sets it; the one set before is kept for the destructor.
    OffscreenFrame(int width, int height, int drawableWidth, int drawableHeight, int drawnWidth = 0,
                   int drawnHeight = 0);
    // With its context current: binds the window's own framebuffer, gives back the viewport
    // set before construction and deletes the objects. Otherwise they are left to go with
    // their context, which must then be deleted.
    ~OffscreenFrame();
    OffscreenFrame(const OffscreenFrame&) = delete;
    OffscreenFrame& operator=(const OffscreenFrame&) = delete;

    bool ok() const { return framebuffer_ != 0; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Draws the frame into the window's back buffer of drawableWidth × drawableHeight, scaled
    // (linear) into the largest centred area of the frame's shape (centredFit), the rest
    // black: 1:1 where the area has the frame's size. The window's framebuffer is then the draw
    // target, ready for the swap; no other GL state changes.
    void showIn(int drawableWidth, int drawableHeight);
    // Makes the frame the target of drawing and reading again, after the swap, with the
    // viewport over the whole frame.
    void bind();

private:
    void release();

    int width_ = 0, height_ = 0;
    int savedViewport_[4] = {};  // the viewport before construction
    void* context_ = nullptr;  // the GL context that holds the objects
    const FramebufferCalls* gl_ = nullptr;
    unsigned framebuffer_ = 0, colour_ = 0, depthStencil_ = 0;
};
