// GLWindow on a private X server: present() and the message queue, the window procedure's
// table, the initial GL state, and the construction failures with their messages.
#include "gl_test_window.h"
#include "gl_window.h"
#include "os_test.h"
#include "win32_api.h"
#include "xvfb_server.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// Messages still waiting in the queue (not counting a pending quit).
int queued() {
    // Counting empties the range: each message found is taken out before the next look, so a
    // second call starts again from what is left. The limit of 100 ends the loop even if messages
    // keep coming.
    int n = 0;
    MSG m;
    while (PeekMessageA(&m, nullptr, WM_USER, WM_USER + 100, PM_NOREMOVE) && n < 100) {
        PeekMessageA(&m, nullptr, WM_USER, WM_USER + 100, PM_REMOVE);
        ++n;
    }
    return n;
}

// Drains the whole queue without dispatching anything, so no window procedure runs for what it
// removes. Tests also call it just to start from an empty queue, ignoring the result.
bool quitPending() {
    MSG m;
    bool quit = false;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        if (m.message == WM_QUIT) quit = true;
    return quit;
}

// A fresh window, with no message left over from an earlier test.
class GLWindowPresent : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(w.ok());
        // present() takes one message per call, so a leftover from creating the window would shift
        // the counts the tests check.
        quitPending();
    }
    GLTestWindow w;
};

TEST_F(GLWindowPresent, EmptyQueueSwapsOnceAndReturnsTrue) {
    // The counter runs on across tests, so only its growth is compared.
    unsigned long before = os_test::swapCount();
    EXPECT_TRUE(w.window().present());
    EXPECT_EQ(os_test::swapCount(), before + 1);
}

TEST_F(GLWindowPresent, HandlesOneMessagePerCallAndSwapsEachTime) {
    HWND hwnd = w.window().hwnd;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(PostMessageA(hwnd, WM_USER + i, 0, 0));
    unsigned long before = os_test::swapCount();
    for (int call = 1; call <= 3; ++call) {
        EXPECT_TRUE(w.window().present());
        EXPECT_EQ(os_test::swapCount(), before + call);
        MSG m;
        // A flag, not a count: PM_NOREMOVE leaves the message in place and the same one would be
        // found for ever, so the loop stops at the first find.
        int left = 0;
        while (PeekMessageA(&m, nullptr, WM_USER, WM_USER + 2, PM_NOREMOVE) && left == 0) left = 1;
        // Of the three messages, two remain after call 1 and one after call 2; only after call 3
        // is nothing found.
        EXPECT_EQ(left != 0, call < 3) << "after call " << call;
    }
    EXPECT_EQ(queued(), 0);
}

TEST_F(GLWindowPresent, QuitMessageReturnsFalseWithoutSwapping) {
    PostQuitMessage(0);
    unsigned long before = os_test::swapCount();
    EXPECT_FALSE(w.window().present());
    EXPECT_EQ(os_test::swapCount(), before);
    EXPECT_TRUE(w.window().present());  // the quit message was taken
}

struct ProcCase {
    const char* name;
    UINT message;
    WPARAM wParam;
    // For key messages the low word is the repeat count, and KF_ALTDOWN shifted by 16 sets bit 29,
    // which says that Alt is held.
    LPARAM lParam;
    bool postsQuit;
    bool destroysWindow;
};

TEST(GLWindowProc, FollowsTheMessageTable) {
    // WM_DESTROY is only passed to the procedure here, so the window itself lives on; WM_CLOSE and
    // Alt+F4 really destroy it, and the quit message follows from that.
    const ProcCase cases[] = {
        {"WM_DESTROY", WM_DESTROY, 0, 0, true, false},
        {"WM_ERASEBKGND", WM_ERASEBKGND, 0, 0, false, false},
        {"Escape", WM_KEYDOWN, VK_ESCAPE, 1, true, false},
        {"another key", WM_KEYDOWN, 'A', 1, false, false},
        {"WM_CLOSE", WM_CLOSE, 0, 0, true, true},
        {"Alt+F4", WM_SYSKEYDOWN, VK_F4, LPARAM(1) | (LPARAM(KF_ALTDOWN) << 16), true, true},
        {"F4 without Alt", WM_SYSKEYDOWN, VK_F4, 1, false, false},
    };
    for (const ProcCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each row, as some rows destroy theirs.
        GLTestWindow w;
        ASSERT_TRUE(w.ok());
        quitPending();
        HWND hwnd = w.window().hwnd;
        LRESULT r = GLWindow::windowProc(hwnd, c.message, c.wParam, c.lParam);
        EXPECT_EQ(r, 0);
        EXPECT_EQ(quitPending(), c.postsQuit);
        EXPECT_EQ(IsWindow(hwnd) == FALSE, c.destroysWindow);
    }
}

TEST(GLWindowProc, EscapeFromTheKeyboardEndsPresentWithTheQuitMessage) {
    GLTestWindow w;
    ASSERT_TRUE(w.ok());
    quitPending();
    os_test::injectKey(VK_ESCAPE, true);
    // This read also uses up the remembered press; without it the read after the release could
    // still report the tap.
    EXPECT_NE(GetAsyncKeyState(VK_ESCAPE), 0);
    os_test::injectKey(VK_ESCAPE, false);
    // The tap is remembered once; the key is up now.
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);
    EXPECT_TRUE(w.window().present());   // dispatches WM_KEYDOWN: posts the quit message
    // The release was queued before the first present() posted the quit message, so it is handled
    // first.
    EXPECT_TRUE(w.window().present());   // WM_KEYUP
    EXPECT_FALSE(w.window().present());  // WM_QUIT
}

TEST(GLWindowState, InitialStateAfterConstruction) {
    GLTestWindow w;
    ASSERT_TRUE(w.ok());
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 800);
    EXPECT_EQ(viewport[3], 600);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    GLint mode;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    // The projection's aspect is 4/3: x scale = y scale / aspect.
    GLdouble p[16];
    glGetDoublev(GL_PROJECTION_MATRIX, p);
    // GL stores matrices by column, so p[0] is the x scale and p[5] the y scale; their ratio is
    // 800 / 600 = 1.333.
    EXPECT_NEAR(p[5] / p[0], 800.0 / 600.0, 1e-6);
    GLint depth = 0, stencil = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    EXPECT_GE(depth, 16);
    EXPECT_GE(stencil, 8);
}

TEST(GLWindowFailure, AModeTheDisplayCannotTakeCreatesNoWindow) {
    XvfbServer::shared();
    testing::internal::CaptureStderr();
    {
        // The inner block destroys the window before the captured text is read, so the
        // destructor's output is included.
        GLWindow w(1234, 567, 32, true, "OddMode");
        EXPECT_EQ(w.hwnd, nullptr);
        EXPECT_EQ(w.hrc, nullptr);
        EXPECT_TRUE(w.present());  // safe on an empty object
        const MusicPlayer music = w.startMusic("missing.ogg", 0.0f);
    }
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("GLWindow::GLWindow: Unable to switch to fullscreen\n"), std::string::npos) << err;
}

TEST(GLWindowFailure, ASecondClassOfTheSameNameIsRefused) {
    GLTestWindow first;
    ASSERT_TRUE(first.ok());
    testing::internal::CaptureStderr();
    {
        // Registration fails only because this name is the one the first window's class already
        // has.
        GLWindow second(800, 600, 32, true, "GLTest");
        EXPECT_EQ(second.hwnd, nullptr);
    }
    std::string err = testing::internal::GetCapturedStderr();
    // Compared whole, so a further message from the constructor or destructor would fail the test.
    EXPECT_EQ(err, "GLWindow::GLWindow: Unable to register window class\n");
    // The first window's class survives the second object's destruction.
    EXPECT_TRUE(IsWindow(first.window().hwnd));
    EXPECT_TRUE(first.window().present());
}

TEST(GLWindowShutdown, DestructionFreesTheClassNameForANewWindow) {
    XvfbServer::shared();
    // The second round can register "Windowed" only if the first round's destructor gave the name
    // back.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        GLWindow w(800, 600, 32, false, "Windowed");
        EXPECT_NE(w.hrc, nullptr);
    }
}

}  // namespace
