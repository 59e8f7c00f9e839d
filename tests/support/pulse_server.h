// A private PulseAudio sound server for a test, as a Linux desktop runs one: its own runtime,
// configuration and state folders in a scratch folder, one null sink whose monitor a test can
// record, and nothing shared with another test or with a user's own server.
#pragma once

#include "child_process.h"
#include "scratch_dir.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class PulseServer {
public:
    // The sink plays at 44100 Hz, 16-bit little-endian stereo at 100 % volume, so that a client
    // playing that format reaches the monitor unchanged. Waits until the server answers.
    PulseServer();
    ~PulseServer();  // stops the recording and the server
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    bool ok() const { return server_ && server_->running() && ready_; }
    // What went wrong, with the server's own log, for a failure message.
    std::string log() const;

    // The environment under which a client finds this server by the usual lookup (runtime
    // folder), loads no user configuration and never starts a server of its own.
    std::map<std::string, std::string> clientEnvironment() const;
    // Variables a client must not inherit from the test's own environment.
    static const char* const kForeignVariables[];

    // Records the sink's monitor with parec to `rawPath`: raw s16le, 44100 Hz, two channels.
    // A `latencyMsec` above 0 asks for the sound in pieces that short, so that what the sink
    // plays reaches the file within about that time (and the sink plays no further ahead).
    bool startRecording(const std::string& rawPath, int latencyMsec = 0);
    // Ends the recording; what was recorded is in the file once this returns.
    void stopRecording();

    const std::string& sinkName() const { return sink_; }

private:
    ScratchDir dir_;
    std::string runtime_, sink_ = "demo_test_sink";
    std::unique_ptr<ChildProcess> server_;
    std::unique_ptr<ChildProcess> recorder_;
    bool ready_ = false;
    std::string failure_;

    // Runs a client tool (pactl) against this server; true when it exits with status 0.
    bool runClient(const std::string& tool, const std::string& args, std::string* out = nullptr);
};
