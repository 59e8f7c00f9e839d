// The frame a window that asked for width × height draws into, for the drawable it really got:
// none while the two sizes agree and no multisampling is asked (drawing goes straight into the
// window), else an OffscreenFrame of the drawable's drawnSize shown fitted into it. One home
// for when such a frame is made, made again and dropped, for the window layer's SwapBuffers
// and for a program that draws the demo's picture into a window of any size.
#pragma once

#include "offscreen_frame.h"
#include "picture_fit.h"

#include <memory>

class FittedFrame {
public:
    // For a picture asked at width × height, drawn with `samples` samples a pixel (0: none).
    // `anySize`: a drawable of another size calls for a frame; otherwise only multisampling
    // does (a window whose drawing follows its drawable's size itself).
    FittedFrame(int width, int height, int samples, bool anySize);
    FittedFrame(const FittedFrame&) = delete;
    FittedFrame& operator=(const FittedFrame&) = delete;

    // Whether a drawable of drawableWidth × drawableHeight is drawn through a frame: it has a
    // size, and it differs from the asked size (with anySize) or multisampling is asked.
    bool calledFor(int drawableWidth, int drawableHeight) const;

    // Before drawing, or after the swap: brings the frame in line with the drawable. None when
    // not called for (the viewport then as it was before the frame); else a frame of
    // drawnSize, made where there is none or it has another size (starting black), left as it
    // is otherwise. Then the frame, if any, is bound for drawing. False only the one time a
    // frame is called for and cannot be made (no framebuffer objects in the GL context): from
    // then on drawing goes straight into the window.
    bool follow(int drawableWidth, int drawableHeight);
    // At the swap, for drawing done at the asked size with no frame yet: where one is called
    // for and none is there, a frame is made that takes the picture just drawn into the back
    // buffer, scaled to its size. The same failure as follow's.
    bool takeDrawn(int drawableWidth, int drawableHeight);

    // The frame drawn into; null while drawing goes straight into the window.
    OffscreenFrame* frame() const { return frame_.get(); }
    // The size drawn at for the drawable last followed: drawnSize of the asked size in it.
    const Viewport& drawn() const { return drawn_; }

    // With a frame: resolves a multisampled one for reading back; shows it in the drawable
    // last followed, ready for the swap; binds it for drawing again after the swap. Nothing
    // without one.
    void resolve();
    void show();
    void bind();

private:
    // The frame for the drawable, taking the back buffer's picture of the asked size or
    // starting black; false, with none made, where it cannot be made.
    bool make(bool takePicture);

    int width_, height_, samples_;
    bool anySize_;
    int drawableWidth_ = 0, drawableHeight_ = 0;
    Viewport drawn_;
    std::unique_ptr<OffscreenFrame> frame_;
    bool unavailable_ = false;  // a frame could not be made once: none is tried again
};
