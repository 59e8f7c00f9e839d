// FittedFrame: the rules for the frame a window draws into when its drawable does not match
// what it asked for, over OffscreenFrame.
#include "fitted_frame.h"

// Decides when drawing goes through an OffscreenFrame and owns the one in use. follow() and
// takeDrawn() record the drawable's size, which show() uses later, so one of them must come first.
// A failed creation is remembered in unavailable_, after which no frame exists and resolve(),
// show() and bind() do nothing.
FittedFrame::FittedFrame(int width, int height, int samples, bool anySize)
    : width_(width), height_(height), samples_(samples), anySize_(anySize) {}

bool FittedFrame::calledFor(int drawableWidth, int drawableHeight) const {
    if (drawableWidth <= 0 || drawableHeight <= 0) return false;
    return (anySize_ && (drawableWidth != width_ || drawableHeight != height_)) || samples_ > 0;
}

bool FittedFrame::make(bool takePicture) {
    // True here means nothing new to report, not that a frame exists: callers test frame() for
    // that.
    if (unavailable_) return true;  // reported already
    frame_.reset();  // first, so that the viewport the old frame kept is the one kept again
    // Without a picture the drawable size is passed as 0 × 0, which leaves the copy from the back
    // buffer empty, so the frame stays black.
    frame_ = takePicture ? std::make_unique<OffscreenFrame>(drawn_.width, drawn_.height, drawableWidth_,
                                                           drawableHeight_, width_, height_, samples_)
                         : std::make_unique<OffscreenFrame>(drawn_.width, drawn_.height, 0, 0, 0, 0, samples_);
    if (frame_->ok()) return true;
    frame_.reset();
    unavailable_ = true;
    return false;
}

bool FittedFrame::follow(int drawableWidth, int drawableHeight) {
    drawableWidth_ = drawableWidth;
    drawableHeight_ = drawableHeight;
    drawn_ = drawnSize(width_, height_, drawableWidth, drawableHeight);
    if (!calledFor(drawableWidth, drawableHeight)) {
        frame_.reset();
        return true;
    }
    // Compared by drawn size, not drawable size: a drawable that changes only the width of its
    // bars keeps its frame and contents.
    if (frame_ && frame_->width() == drawn_.width && frame_->height() == drawn_.height) {
        frame_->bind();
        return true;
    }
    return make(false);
}

bool FittedFrame::takeDrawn(int drawableWidth, int drawableHeight) {
    drawableWidth_ = drawableWidth;
    drawableHeight_ = drawableHeight;
    drawn_ = drawnSize(width_, height_, drawableWidth, drawableHeight);
    // An existing frame already holds the drawing, so it is kept even at an outdated size; the
    // next follow() replaces it.
    if (frame_ || !calledFor(drawableWidth, drawableHeight)) return true;
    return make(true);
}

void FittedFrame::resolve() {
    if (frame_) frame_->resolve();
}

void FittedFrame::show() {
    if (frame_) frame_->showIn(drawableWidth_, drawableHeight_);
}

void FittedFrame::bind() {
    if (frame_) frame_->bind();
}
