#!/usr/bin/env bash
# Installs the Debian packages that building and running the demo need; with --tools, also
# those that only the makers' tools need (scripts/build.sh); with --tests, also those that only
# the test suite needs (real X and sound servers, Wine, encoders, checkers, a fresh Debian root).
# Those stay out of a plain run: on a user's desktop, a second sound server would break their
# sound. With --package, also those that making the Debian package needs (scripts/package.sh).
# With --windows, also what the Windows build needs (the MinGW-w64 cross compiler and the tools
# that unpack and build Debian's library sources); with --web, what the browser build needs
# (Emscripten and the same tools).
# Safe to run again: when everything is present it installs nothing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri
  libjpeg62-turbo-dev libpng-dev zlib1g-dev
  libogg-dev libvorbis-dev libsoxr-dev
  libx11-dev libxrandr-dev xvfb xauth x11-utils
)

# Only the makers' tools use these: ffmpeg encodes demo-capture's videos, tinyobjloader reads
# OBJ files for ebr-tool, CLI11 (header-only) reads the tools' command lines, stb_easy_font
# (header-only) draws demo-player's overlay text.
tools_packages=(
  ffmpeg libtinyobjloader-dev libcli11-dev libstb-dev
)

# Only the tests use these: GoogleTest, clang for the fuzz targets, XTest for pressing keys
# in end-to-end runs, oggdec for an independent decoding of the music, a real X server
# with the dummy driver for the display-mode tests, Wayland desktops with XWayland for the
# picture in a window of another size (weston; sway with grim for its screenshots; KDE's kwin,
# whose screenshots come over D-Bus through libdbus; xhost opens sway's XWayland to the test
# when sway runs as an unprivileged user), the sound servers the music is heard through
# (PulseAudio, and PipeWire with wireplumber, pipewire-pulse and a D-Bus session bus: only
# ever started privately by a test, so never part of the run command's packages, where a
# second sound server would break a desktop's sound), and mmdebstrap for the brand-new Debian root
# that the run command is tried in; Chromium with its driver and Selenium for the browser build.
test_packages=(
  libgtest-dev libgmock-dev clang libclang-rt-14-dev libxtst-dev vorbis-tools
  xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
  weston xwayland sway grim kwin-wayland libdbus-1-dev
  lintian dpkg-dev file
  pulseaudio pulseaudio-utils
  pipewire pipewire-bin pipewire-pulse wireplumber dbus-daemon
  # GNOME's compositor with XWayland, its monitor's screen cast asked for over D-Bus (python3-dbus,
  # python3-gi) and read from PipeWire by GStreamer; Xorg's window managers xfwm4 and openbox.
  mutter python3-dbus python3-gi gstreamer1.0-pipewire gstreamer1.0-tools gstreamer1.0-plugins-good
  xfwm4 openbox
  wine wine64 unzip
  mmdebstrap
  chromium chromium-driver python3-selenium
)

# Making the package: dpkg-shlibdeps (dpkg-dev) works out its dependencies, after CPack has
# found the programs with file.
package_packages=(
  dpkg-dev file
)

# Only the Windows build (scripts/build-windows.sh) uses these.
windows_packages=(
  g++-mingw-w64-x86-64 libz-mingw-w64-dev dpkg-dev xz-utils zip
)

# Only the browser build (scripts/build-web.sh) uses these.
web_packages=(
  emscripten nodejs dpkg-dev xz-utils zip
)

for option in "$@"; do
  case "$option" in
    --tools) packages+=("${tools_packages[@]}") ;;
    --tests) packages+=("${test_packages[@]}") ;;
    --package) packages+=("${package_packages[@]}") ;;
    --windows) packages+=("${windows_packages[@]}") ;;
    --web) packages+=("${web_packages[@]}") ;;
    *) echo "usage: setup.sh [--tools] [--tests] [--package] [--windows] [--web]" >&2; exit 1 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Another apt run on the machine (an unattended upgrade) holds the lock for a while: wait.
apt=(apt-get -o DPkg::Lock::Timeout=600)
"${apt[@]}" update -qq
"${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
