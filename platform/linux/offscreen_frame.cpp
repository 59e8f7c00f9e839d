// OffscreenFrame: the framebuffer-object calls of OpenGL 3.0 (ARB_framebuffer_object), looked
// up through SDL; one blit copies the frame in, one shows it scaled.
#include "offscreen_frame.h"

#include "picture_fit.h"

#include <SDL.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Keeps a drawing target in framebuffer objects and copies it to the window by blits. The
// constructor looks up the GL calls, makes the buffers and takes over the window's picture;
// drawing then lands in the frame until showIn() puts it in the back buffer, and bind() must
// follow the swap before more drawing. With multisampling, drawing goes to one buffer and is
// resolved into a second, single-sampled one, which is the one shown and read. The public methods
// do nothing when construction failed.
struct FramebufferCalls {
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage;
    PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC renderbufferStorageMultisample;
    PFNGLBLITFRAMEBUFFERPROC blitFramebuffer;
};

namespace {

template <typename Call>
Call lookUp(const char* name) {
    return reinterpret_cast<Call>(SDL_GL_GetProcAddress(name));
}

// The calls, when the current context offers them; null otherwise. GLX gives every context of
// the process the same entry points, so they are looked up once.
const FramebufferCalls* framebufferCalls() {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // atoi reads the leading major number: "4.6" gives 4 and passes, while "2.1", or a string that
    // starts with a word (0), has to have the extension.
    const bool offered = (version && std::atoi(version) >= 3) ||
                         SDL_GL_ExtensionSupported("GL_ARB_framebuffer_object");
    if (!offered) return nullptr;
    static const FramebufferCalls calls{
        lookUp<PFNGLGENFRAMEBUFFERSPROC>("glGenFramebuffers"),
        lookUp<PFNGLDELETEFRAMEBUFFERSPROC>("glDeleteFramebuffers"),
        lookUp<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer"),
        lookUp<PFNGLFRAMEBUFFERRENDERBUFFERPROC>("glFramebufferRenderbuffer"),
        lookUp<PFNGLCHECKFRAMEBUFFERSTATUSPROC>("glCheckFramebufferStatus"),
        lookUp<PFNGLGENRENDERBUFFERSPROC>("glGenRenderbuffers"),
        lookUp<PFNGLDELETERENDERBUFFERSPROC>("glDeleteRenderbuffers"),
        lookUp<PFNGLBINDRENDERBUFFERPROC>("glBindRenderbuffer"),
        lookUp<PFNGLRENDERBUFFERSTORAGEPROC>("glRenderbufferStorage"),
        lookUp<PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC>("glRenderbufferStorageMultisample"),
        lookUp<PFNGLBLITFRAMEBUFFERPROC>("glBlitFramebuffer"),
    };
    // One missing entry point rejects the whole table, so code that holds a non-null pointer can
    // call any of them without checking. The version or extension test still runs on every call,
    // since it depends on the current context.
    const bool complete = calls.genFramebuffers && calls.deleteFramebuffers && calls.bindFramebuffer &&
                          calls.framebufferRenderbuffer && calls.checkFramebufferStatus &&
                          calls.genRenderbuffers && calls.deleteRenderbuffers && calls.bindRenderbuffer &&
                          calls.renderbufferStorage && calls.renderbufferStorageMultisample &&
                          calls.blitFramebuffer;
    return complete ? &calls : nullptr;
}

// Clears the colour of the bound draw framebuffer to opaque black, whatever the clear colour,
// colour mask and scissor test of the drawing were, and leaves them as they were.
void clearToBlack() {
    // These two groups cover the clear colour, colour mask and scissor test changed below. glClear
    // obeys the mask and the scissor box, so either could leave old pixels behind.
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glPopAttrib();
}

}  // namespace

int samplesAsked() {
    const char* aa = std::getenv("DEMO_AA");
    // Only the exact text "1" turns it on; "true" or "4" gives 0.
    return aa && std::strcmp(aa, "1") == 0 ? 4 : 0;
}

// Leaves the window's framebuffer bound whether it succeeds or not, so the caller must bind what
// it needs next. Colour and depth-stencil get the same sample count and size, as a complete
// multisampled framebuffer needs.
bool OffscreenFrame::Buffers::make(const FramebufferCalls& gl, int samples, int width, int height) {
    const auto storage = [&](GLenum format) {
        if (samples > 0)
            gl.renderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
        else
            gl.renderbufferStorage(GL_RENDERBUFFER, format, width, height);
    };
    // Colour without alpha: what reaches the window is opaque, whatever its visual.
    gl.genRenderbuffers(1, &colour);
    // The storage helper acts on whichever renderbuffer is bound, so each one is bound before its
    // storage is set.
    gl.bindRenderbuffer(GL_RENDERBUFFER, colour);
    storage(GL_RGB8);
    gl.genRenderbuffers(1, &depthStencil);
    gl.bindRenderbuffer(GL_RENDERBUFFER, depthStencil);
    storage(GL_DEPTH24_STENCIL8);
    gl.bindRenderbuffer(GL_RENDERBUFFER, 0);
    gl.genFramebuffers(1, &framebuffer);
    gl.bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
    const bool complete = gl.checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) release(gl);
    return complete;
}

// A zero framebuffer name marks an empty set, which makes a second release harmless. Zeroing the
// names also turns ok() false when shown_ is the set released.
void OffscreenFrame::Buffers::release(const FramebufferCalls& gl) {
    if (!framebuffer) return;
    gl.deleteFramebuffers(1, &framebuffer);
    gl.deleteRenderbuffers(1, &colour);
    gl.deleteRenderbuffers(1, &depthStencil);
    framebuffer = colour = depthStencil = 0;
}

OffscreenFrame::OffscreenFrame(int width, int height, int drawableWidth, int drawableHeight, int drawnWidth,
                               int drawnHeight, int samples)
    : width_(width), height_(height), context_(SDL_GL_GetCurrentContext()) {
    // Each early return leaves shown_.framebuffer at 0, which is how ok() reports failure.
    if (!context_ || width <= 0 || height <= 0) return;
    gl_ = framebufferCalls();
    if (!gl_) return;
    // Read before bind() at the end sets the frame's own viewport, or the destructor would have
    // nothing to give back.
    glGetIntegerv(GL_VIEWPORT, savedViewport_);
    if (!shown_.make(*gl_, 0, width, height)) return;
    if (samples > 0) {
        GLint most = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &most);
        // samples_ is set only once the buffers exist; left at 0, it sends drawing to shown_. The
        // count is capped: 4 asked with a largest of 2 gives 2.
        if (most > 0 && drawn_.make(*gl_, std::min(samples, static_cast<int>(most)), width, height))
            samples_ = std::min(samples, static_cast<int>(most));
        else
            std::fprintf(stderr, "offscreen frame: no multisampled framebuffer (%d samples) in this GL; drawn "
                                 "without multisampling\n", samples);
    }
    // Binds shown_ for both reading and drawing; the read side alone then moves to the window, so
    // the blits below go from window to frame. Clearing first makes whatever they don't cover
    // black.
    gl_->bindFramebuffer(GL_FRAMEBUFFER, shown_.framebuffer);
    clearToBlack();
    // The frame drawn so far, from the window's back buffer (its read buffer): into the corner,
    // or scaled from a picture of another size into the whole frame.
    gl_->bindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    if (drawnWidth > 0 && drawnHeight > 0) {
        // Only the part of the picture that fits the drawable can be read, and its target shrinks
        // in proportion: a picture 800 wide in a drawable 640 wide, for a frame of 1600, fills 640
        // * 1600 / 800 = 1280. The product is taken in long long so that it cannot overflow int.
        const int w = std::min(drawnWidth, drawableWidth), h = std::min(drawnHeight, drawableHeight);
        if (w > 0 && h > 0)
            gl_->blitFramebuffer(0, 0, w, h, 0, 0, static_cast<int>(static_cast<long long>(w) * width / drawnWidth),
                                 static_cast<int>(static_cast<long long>(h) * height / drawnHeight),
                                 GL_COLOR_BUFFER_BIT, GL_LINEAR);
    } else {
        // Copied 1:1 from the lower-left corner: an 800 × 600 frame from a 1024 × 500 drawable
        // takes 800 × 500, and the top 100 rows stay black.
        const int w = std::min(width, drawableWidth), h = std::min(height, drawableHeight);
        if (w > 0 && h > 0) gl_->blitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    // Multisampled, drawing starts from the same picture: every sample of a pixel takes its
    // colour, so the first showIn, which resolves, shows the frame taken and not black.
    if (samples_ > 0) {
        // Goes through shown_ because a blit into a multisampled framebuffer cannot scale, and the
        // picture may have needed scaling.
        gl_->bindFramebuffer(GL_READ_FRAMEBUFFER, shown_.framebuffer);
        gl_->bindFramebuffer(GL_DRAW_FRAMEBUFFER, drawn_.framebuffer);
        gl_->blitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    bind();
}

OffscreenFrame::~OffscreenFrame() {
    // Object names have meaning only in their own context; under another one these calls could
    // delete objects that are not ours.
    if (!ok() || SDL_GL_GetCurrentContext() != context_) return;
    gl_->bindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(savedViewport_[0], savedViewport_[1], savedViewport_[2], savedViewport_[3]);
    release();
}

// Needs gl_ to be set, which the destructor's ok() test ensures.
void OffscreenFrame::release() {
    drawn_.release(*gl_);
    shown_.release(*gl_);
}

void OffscreenFrame::resolve() {
    if (!ok() || samples_ == 0) return;
    gl_->bindFramebuffer(GL_READ_FRAMEBUFFER, drawn_.framebuffer);
    gl_->bindFramebuffer(GL_DRAW_FRAMEBUFFER, shown_.framebuffer);
    // Resolving needs equal source and target rectangles, so scaling to the window is left to
    // showIn().
    gl_->blitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // glReadPixels cannot read a multisampled framebuffer, so reading is pointed at the resolved
    // copy. Drawing is left on shown_ too: call bind() before drawing more, or the next resolve
    // overwrites it.
    gl_->bindFramebuffer(GL_READ_FRAMEBUFFER, shown_.framebuffer);
}

void OffscreenFrame::showIn(int drawableWidth, int drawableHeight) {
    if (!ok()) return;
    resolve();
    gl_->bindFramebuffer(GL_READ_FRAMEBUFFER, shown_.framebuffer);
    gl_->bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Clears the whole back buffer before the blit, since its old contents would otherwise show in
    // the bars.
    clearToBlack();
    const Viewport v = centredFit(width_, height_, drawableWidth, drawableHeight);
    // At equal size pixels are copied exactly; linear filtering is used only when the picture is
    // really scaled.
    const bool sameSize = v.width == width_ && v.height == height_;
    gl_->blitFramebuffer(0, 0, width_, height_, v.x, v.y, v.x + v.width, v.y + v.height,
                         GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
}

void OffscreenFrame::bind() {
    if (!ok()) return;
    // GL_FRAMEBUFFER sets the read target as well, so with multisampling a read-back needs
    // resolve() first.
    gl_->bindFramebuffer(GL_FRAMEBUFFER, samples_ > 0 ? drawn_.framebuffer : shown_.framebuffer);
    glViewport(0, 0, width_, height_);
}
