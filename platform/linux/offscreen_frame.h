// A frame drawn off the screen, shown in the drawable that the window really got: the whole
// picture at its own shape, centred between black bars. For the Linux window layer
// (window_sdl.cpp): XWayland, a Wayland compositor or a window manager may give a fullscreen
// window another size than the display mode it set; and for a program whose window of any
// size shows the demo's 4:3 frame. Where the fitted area is larger than the picture asked for,
// the frame is made at the area's own size (drawnSize) and shown pixel for pixel.
#pragma once

struct FramebufferCalls;

// The samples of each pixel where multisampling is asked for, by DEMO_AA=1 in the environment
// (set by the installed command's --aa and by the tools' --aa): 4. Otherwise (unset, or
// DEMO_AA=0 from --no-aa) 0, the default.
int samplesAsked();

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
    // With `samples` above 0, drawing goes into a multisampled frame of that many samples (at
    // most the GL's largest) that is resolved before it is shown; it starts with the picture
    // taken, in every sample. Where the GL has none, one line on stderr says so and the frame
    // is drawn without.
    OffscreenFrame(int width, int height, int drawableWidth, int drawableHeight, int drawnWidth = 0,
                   int drawnHeight = 0, int samples = 0);
    // With its context current: binds the window's own framebuffer, gives back the viewport
    // set before construction and deletes the objects. Otherwise they are left to go with
    // their context, which must then be deleted.
    ~OffscreenFrame();
    OffscreenFrame(const OffscreenFrame&) = delete;
    OffscreenFrame& operator=(const OffscreenFrame&) = delete;

    bool ok() const { return shown_.framebuffer != 0; }
    int width() const { return width_; }
    int height() const { return height_; }
    // The samples of each pixel drawn: 0 without multisampling.
    int samples() const { return samples_; }

    // Multisampled, resolves what was drawn so far into the frame that is shown and read (the
    // read framebuffer then), for reading it back before showIn; nothing otherwise.
    void resolve();

    // Draws the frame into the window's back buffer of drawableWidth × drawableHeight, scaled
    // (linear) into the largest centred area of the frame's shape (centredFit), the rest
    // black: 1:1 where the area has the frame's size; resolved first when multisampled. The window's framebuffer is then the draw
    // target, ready for the swap; no other GL state changes.
    void showIn(int drawableWidth, int drawableHeight);
    // Makes the frame the target of drawing and reading again, after the swap, with the
    // viewport over the whole frame.
    void bind();

private:
    // A framebuffer object with its colour and depth-stencil renderbuffers.
    struct Buffers {
        unsigned framebuffer = 0, colour = 0, depthStencil = 0;
        // False, with nothing left made, where the GL cannot complete it.
        bool make(const FramebufferCalls& gl, int samples, int width, int height);
        void release(const FramebufferCalls& gl);
    };
    void release();

    int width_ = 0, height_ = 0;
    int samples_ = 0;
    int savedViewport_[4] = {};  // the viewport before construction
    void* context_ = nullptr;  // the GL context that holds the objects
    const FramebufferCalls* gl_ = nullptr;
    Buffers shown_;  // single-sampled: what showIn shows; drawn into without multisampling
    Buffers drawn_;  // multisampled, when there are samples
};
