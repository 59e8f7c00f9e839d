// SwayServer: a generated config (the output's mode, XWayland started at once rather than with
// its first client, and the session probe run from it); WLR_BACKENDS=headless with no libinput
// devices and the pixman renderer (no GPU is needed), grim's PPM and swaymsg's JSON read back.
#include "sway_server.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace {

// The pixels of a binary PPM (P6, 8-bit samples), top row first; empty when it is not one.
std::vector<uint8_t> rgbFromPpm(const std::vector<uint8_t>& bytes, int* width, int* height) {
    std::string header(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 64));
    std::istringstream in(header);
    std::string magic;
    int w = 0, h = 0, maximum = 0;
    if (!(in >> magic >> w >> h >> maximum) || magic != "P6" || maximum != 255 || w <= 0 || h <= 0) return {};
    const size_t start = static_cast<size_t>(in.tellg()) + 1;  // one whitespace byte ends the header
    const size_t size = static_cast<size_t>(w) * h * 3;
    if (bytes.size() < start + size) return {};
    *width = w;
    *height = h;
    return std::vector<uint8_t>(bytes.begin() + start, bytes.begin() + start + size);
}

// The number after `"key":` from `from` on in a JSON text; -1 when there is none.
long jsonNumber(const std::string& json, const std::string& key, size_t from) {
    const size_t at = json.find("\"" + key + "\":", from);
    if (at == std::string::npos) return -1;
    return std::strtol(json.c_str() + at + key.size() + 3, nullptr, 10);
}

}  // namespace

SwayServer::SwayServer(int width, int height) : WaylandDesktop(true) {
    const std::string config = scratch_.path("sway.conf");
    writeText(config, "output HEADLESS-1 mode " + std::to_string(width) + "x" + std::to_string(height) +
                          " position 0 0\n"
                          "xwayland force\n"
                          "exec sh " + sessionProbe() + "\n");
    start({"sway", "--config", config},
          {{"WLR_BACKENDS", "headless"}, {"WLR_LIBINPUT_NO_DEVICES", "1"}, {"WLR_RENDERER", "pixman"}});
}

std::vector<uint8_t> SwayServer::screenshot(int* width, int* height) {
    const auto ppm = runClient({"grim", "-t", "ppm", "-"}, {{"WAYLAND_DISPLAY", session("WAYLAND_DISPLAY")}});
    if (!ppm) return {};
    std::vector<uint8_t> rgb = rgbFromPpm(*ppm, width, height);
    if (rgb.empty()) clientFailure_ = "grim wrote no binary PPM";
    return rgb;
}

std::string SwayServer::outputMode() {
    const auto reply = runClient({"swaymsg", "--raw", "--type", "get_outputs"}, {{"SWAYSOCK", session("SWAYSOCK")}});
    if (!reply) return {};
    const std::string json(reply->begin(), reply->end());
    const size_t mode = json.find("\"current_mode\":");
    const long w = jsonNumber(json, "width", mode), h = jsonNumber(json, "height", mode);
    if (mode == std::string::npos || w < 0 || h < 0) {
        clientFailure_ = "swaymsg named no current mode: " + json;
        return {};
    }
    return std::to_string(w) + "x" + std::to_string(h);
}
