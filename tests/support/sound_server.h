// What the private sound servers for tests share: a scratch folder holding the server's runtime,
// configuration and state, a client environment that finds that server alone, one null sink at
// 44100 Hz, 16-bit stereo and unity gain, and a recording of its monitor through parec.
#pragma once

#include "child_process.h"
#include "scratch_dir.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class SoundServer {
public:
    virtual ~SoundServer();  // stops the recording, then the server's processes, last first
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    // Its short name for messages ("pulseaudio", "pipewire").
    virtual const char* name() const = 0;

    // True once the server lists its sink at unity gain, while every process of it runs.
    bool ok() const;
    // What went wrong, with the server's own logs, for a failure message.
    std::string log() const;

    // The environment under which a client finds this server by the usual lookup (runtime
    // folder), loads no user configuration and never starts a server of its own.
    std::map<std::string, std::string> clientEnvironment() const;
    // Variables a client must not inherit from the test's own environment.
    static const char* const kForeignVariables[];
    // Those, and the audio driver choices a client of a sound server must not inherit either
    // (the test programs choose SDL's silent driver for themselves).
    static std::vector<std::string> clientForeignVariables();

    // Records the sink's monitor with parec to `rawPath`: raw s16le, 44100 Hz, two channels.
    // A `latencyMsec` above 0 asks for the sound in pieces that short, so that what the sink
    // plays reaches the file within about that time (and the sink plays no further ahead).
    bool startRecording(const std::string& rawPath, int latencyMsec = 0);
    // Ends the recording; what was recorded is in the file once this returns.
    void stopRecording();

    const std::string& sinkName() const { return sink_; }

protected:
    SoundServer();  // makes the folders; the derived constructor starts the server
    ScratchDir dir_;
    std::string runtime_, sink_ = "demo_test_sink";
    std::string failure_;
    std::vector<std::string> logs_;  // the server's log files, for log()

    // Starts one process of the server with `env` added to the client environment, its
    // standard error (and output) appended to dir_/<logName>, which log() then shows; false
    // with failure_ set when it cannot start.
    bool startProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                      const std::string& logName);
    // Waits until the sink is listed through the PulseAudio protocol, then sets it to unity gain;
    // false with failure_ set when a process has ended or `seconds` have passed.
    bool awaitSink(double seconds);
    // Waits until `path` exists (a socket being made) while the processes run.
    bool awaitPath(const std::string& path, double seconds);
    // Runs a client tool (pactl) against this server; true when it exits with status 0.
    bool runClient(const std::string& tool, const std::string& args, std::string* out = nullptr);

private:
    std::vector<std::unique_ptr<ChildProcess>> processes_;
    std::unique_ptr<ChildProcess> recorder_;
    bool ready_ = false;
    // The first process that has ended, as a message; empty while all run.
    std::string endedProcess();
};
