// A private PipeWire sound server for a test, as most Linux desktops now run one: pipewire with
// the wireplumber session manager and pipewire-pulse for PulseAudio clients, on a D-Bus session
// bus of its own, all with their runtime, configuration and state folders in a scratch folder.
// Its one sink is a null sink whose monitor a test can record; no sound card, camera or
// Bluetooth device of the machine is touched, and nothing is shared with another test or with a
// user's own server.
#pragma once

#include "sound_server.h"

class PipeWireServer : public SoundServer {
public:
    // The graph runs at 44100 Hz and the sink takes 16-bit stereo at 100 % volume, so that a
    // client playing that format, natively or through pipewire-pulse, reaches the monitor
    // unchanged. Waits until the sink is listed.
    PipeWireServer();
    const char* name() const override { return "pipewire"; }
    // The address of its private D-Bus session bus, for other programs of the same desktop.
    std::string sessionBus() const { return "unix:path=" + dir_.path("bus"); }
};
