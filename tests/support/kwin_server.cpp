// KWinServer: kwin_wayland --virtual --xwayland with the session probe as the one application it
// starts once XWayland is up; the screenshot is CaptureActiveScreen called through libdbus with
// the write end of a pipe, which kwin fills with the raw image from a thread of its own while
// the reply gives its size and format.
#include "kwin_server.h"

#include "monotonic_clock.h"

#include <dbus/dbus.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

// The whole of what is written into `fd` until its last writer closes it; stops early (the
// image left short) when nothing comes for `seconds`.
std::vector<uint8_t> readAll(int fd, double seconds) {
    std::vector<uint8_t> bytes;
    uint8_t chunk[1 << 16];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(seconds * 1000));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
}

struct DBusConnectionCloser {
    void operator()(DBusConnection* c) const {
        dbus_connection_close(c);
        dbus_connection_unref(c);
    }
};
struct DBusMessageReleaser {
    void operator()(DBusMessage* m) const { dbus_message_unref(m); }
};
using Connection = std::unique_ptr<DBusConnection, DBusConnectionCloser>;
using Message = std::unique_ptr<DBusMessage, DBusMessageReleaser>;

// An unsigned value of the reply's a{sv} by key (width, height, stride, format); -1 when absent.
long replyNumber(DBusMessage* reply, const std::string& key) {
    DBusMessageIter top, dict;
    if (!dbus_message_iter_init(reply, &top) || dbus_message_iter_get_arg_type(&top) != DBUS_TYPE_ARRAY) return -1;
    for (dbus_message_iter_recurse(&top, &dict); dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(&dict)) {
        DBusMessageIter entry, value;
        const char* name = nullptr;
        dbus_message_iter_recurse(&dict, &entry);
        dbus_message_iter_get_basic(&entry, &name);
        if (key != name) continue;
        dbus_message_iter_next(&entry);
        dbus_message_iter_recurse(&entry, &value);
        if (dbus_message_iter_get_arg_type(&value) != DBUS_TYPE_UINT32) return -1;
        dbus_uint32_t number = 0;
        dbus_message_iter_get_basic(&value, &number);
        return number;
    }
    return -1;
}

// QImage's formats that hold a pixel as one native 32-bit 0xAARRGGBB (RGB32, ARGB32 and
// ARGB32_Premultiplied): bytes B, G, R, A on this little-endian machine.
bool isNativeArgb32(long format) { return format >= 4 && format <= 6; }

constexpr int kCallMilliseconds = 10000;
constexpr double kImageSeconds = 10.0;

}  // namespace

KWinServer::KWinServer(int width, int height) : WaylandDesktop(false) {
    bus_ = std::make_unique<SessionBus>();
    if (!bus_->ok()) {
        failure_ = bus_->log();
        return;
    }
    // kwin_wayland carries the file capability CAP_SYS_RESOURCE (for its real-time scheduling);
    // where the capability bounding set lacks it, as in a container, its exec fails with EPERM.
    // A copy carries no file capability and runs anywhere; the test needs none of it.
    const std::string program = ChildProcess::findOnPath("kwin_wayland"), copy = scratch_.path("kwin_wayland");
    std::error_code error;
    if (program.empty() || !std::filesystem::copy_file(program, copy, error)) {
        failure_ = "cannot copy kwin_wayland: " + (program.empty() ? "not on PATH" : error.message());
        return;
    }
    std::map<std::string, std::string> env = bus_->environment();
    env["KWIN_SCREENSHOT_NO_PERMISSION_CHECKS"] = "1";
    env["XDG_CONFIG_HOME"] = home_ + "/.config";
    start({copy, "--virtual", "--xwayland", "--width", std::to_string(width), "--height", std::to_string(height),
           "--socket", "wayland-test", "--no-lockscreen", "--no-global-shortcuts", "--no-kactivities",
           "sh " + sessionProbe()},
          env);
}

KWinServer::~KWinServer() { stop(); }  // before its bus

std::vector<uint8_t> KWinServer::screenshot(int* width, int* height) {
    if (!bus_ || !bus_->ok()) return {};
    DBusError error;
    dbus_error_init(&error);
    const std::string address = bus_->environment().at("DBUS_SESSION_BUS_ADDRESS");
    Connection bus(dbus_connection_open_private(address.c_str(), &error));
    if (!bus || !dbus_bus_register(bus.get(), &error)) {
        clientFailure_ = std::string("D-Bus: ") + (error.message ? error.message : "no connection");
        dbus_error_free(&error);
        return {};
    }
    Message call(dbus_message_new_method_call("org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2",
                                              "CaptureActiveScreen"));
    int ends[2];
    if (!call || pipe2(ends, O_CLOEXEC) != 0) return {};
    FileDescriptor readEnd(ends[0]), writeEnd(ends[1]);
    DBusMessageIter args, options;
    dbus_message_iter_init_append(call.get(), &args);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &options);
    dbus_message_iter_close_container(&args, &options);
    const int fd = writeEnd.get();
    dbus_message_iter_append_basic(&args, DBUS_TYPE_UNIX_FD, &fd);  // the message holds a copy
    writeEnd.reset();
    std::vector<uint8_t> image;
    std::thread reader([&] { image = readAll(readEnd.get(), kImageSeconds); });
    Message reply(dbus_connection_send_with_reply_and_block(bus.get(), call.get(), kCallMilliseconds, &error));
    call.reset();  // its copy of the write end goes: the image ends when kwin closes its own
    reader.join();
    if (!reply) {
        clientFailure_ = std::string("CaptureActiveScreen: ") + (error.message ? error.message : "no reply");
        dbus_error_free(&error);
        return {};
    }
    const long w = replyNumber(reply.get(), "width"), h = replyNumber(reply.get(), "height"),
               stride = replyNumber(reply.get(), "stride"), format = replyNumber(reply.get(), "format");
    if (w <= 0 || h <= 0 || stride < w * 4 || !isNativeArgb32(format) ||
        image.size() < static_cast<size_t>(stride) * h) {
        clientFailure_ = "CaptureActiveScreen gave " + std::to_string(image.size()) + " bytes for " + std::to_string(w) +
                         "x" + std::to_string(h) + ", stride " + std::to_string(stride) + ", format " +
                         std::to_string(format);
        return {};
    }
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (long y = 0; y < h; ++y)
        for (long x = 0; x < w; ++x) {
            const uint8_t* in = &image[y * stride + x * 4];
            uint8_t* out = &rgb[(y * w + x) * 3];
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return rgb;
}

std::string KWinServer::outputMode() {
    int w = 0, h = 0;
    if (screenshot(&w, &h).empty()) return {};
    return std::to_string(w) + "x" + std::to_string(h);
}
