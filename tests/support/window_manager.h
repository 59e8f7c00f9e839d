// A window manager for a test's private X server, as a desktop user runs one: xfwm4 (Xfce's,
// with its compositor as Xfce starts it) or openbox, each with its own home and settings
// folders in a scratch folder, a private session bus (xfwm4 reads its settings through Xfce's
// xfconfd there) and no session manager, so nothing of a user's desktop is read or written.
#pragma once

#include "child_process.h"
#include "scratch_dir.h"
#include "session_bus.h"

#include <memory>
#include <string>

class WindowManager {
public:
    // Starts `program` ("xfwm4" or "openbox") on the X display `display` and waits until it
    // manages the screen (its _NET_SUPPORTING_WM_CHECK window is on the root).
    WindowManager(const std::string& program, const std::string& display);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    bool ok() const { return process_ && process_->running() && ready_; }
    // What went wrong, with the window manager's output.
    std::string log() const;

private:
    ScratchDir scratch_;
    std::unique_ptr<SessionBus> bus_;
    std::unique_ptr<ChildProcess> process_;
    bool ready_ = false;
    std::string failure_;
};
