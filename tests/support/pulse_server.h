// A private PulseAudio sound server for a test, as a Linux desktop runs one: its own runtime,
// configuration and state folders in a scratch folder, one null sink whose monitor a test can
// record, and nothing shared with another test or with a user's own server.
#pragma once

#include "sound_server.h"

class PulseServer : public SoundServer {
public:
    // The sink plays at 44100 Hz, 16-bit little-endian stereo at 100 % volume, so that a client
    // playing that format reaches the monitor unchanged. Waits until the server answers.
    PulseServer();
    const char* name() const override { return "pulseaudio"; }
};
