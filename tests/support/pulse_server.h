// A private PulseAudio daemon for a test, with its own runtime folder and socket and one null
// sink ("demo", 44100 Hz, 16-bit stereo) whose monitor can be recorded: what a program plays
// is captured exactly, without sound hardware, and never reaches a user's own sound server.
#pragma once

#include "scratch_dir.h"

#include <map>
#include <string>
#include <sys/types.h>

class PulseServer {
public:
    // Starts the daemon and waits until it answers.
    PulseServer();
    ~PulseServer();  // stops the recording, if any, and the daemon
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    bool ok() const { return ok_; }
    // The server address for PULSE_SERVER.
    std::string address() const { return "unix:" + dir_.path("native"); }
    // The variables that point a client at this server and nowhere else.
    std::map<std::string, std::string> clientEnvironment() const;

    // Records the sink's monitor as raw 44100 Hz 16-bit little-endian stereo into `path` until
    // stopRecording. False when the recorder could not start.
    bool startRecording(const std::string& path);
    void stopRecording();

private:
    ScratchDir dir_;
    pid_t pid_ = -1;
    pid_t recorder_ = -1;
    bool ok_ = false;
    void setClientEnvironment() const;
};
