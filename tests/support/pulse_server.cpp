// PulseServer: "pulseaudio" as a per-user daemon (never --system) in the foreground, with every
// folder it would share (home, runtime, configuration, state, cookie, D-Bus) redirected into
// the scratch folder. Running it as root only earns a warning in its log.
#include "pulse_server.h"

#include "monotonic_clock.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <vector>

const char* const PulseServer::kForeignVariables[] = {
    "PULSE_SERVER", "PULSE_SINK", "PULSE_SOURCE", "PULSE_COOKIE", "PULSE_PROP",
    "PULSE_LATENCY_MSEC", "PULSE_CONFIG", "PULSE_STATE_PATH", nullptr};

namespace {

// Starts `argv` with `env` added, everything PulseServer::kForeignVariables names and DISPLAY
// removed (no X11 lookups, no D-Bus autolaunch through X), output to `outPath` (emptied first)
// and `errPath` (added to).
std::unique_ptr<ChildProcess> spawn(const std::vector<std::string>& argv,
                                    const std::map<std::string, std::string>& env,
                                    const std::string& outPath, const std::string& errPath) {
    FileDescriptor out = FileDescriptor::forWriting(outPath), err = FileDescriptor::forWriting(errPath, true);
    ChildProcess::Setup setup;
    setup.descriptors = {{1, out.get()}, {2, err.get()}};
    setup.setEnv = env;
    for (const char* const* v = PulseServer::kForeignVariables; *v; ++v) setup.unsetEnv.push_back(*v);
    setup.unsetEnv.push_back("DISPLAY");
    return std::make_unique<ChildProcess>(argv, setup);
}

}  // namespace

PulseServer::PulseServer() {
    runtime_ = dir_.path("runtime");
    const std::string home = dir_.path("home"), config = dir_.path("config");
    for (const std::string& d : {runtime_, home, config}) mkdir(d.c_str(), 0700);
    // The same format as the sink end to end: no resampling, remixing or volume scaling on the
    // way. Real-time threads, as a desktop's server gets them: on a machine loaded by several
    // builds a nice-level thread can wait 200 ms for the processor, far past the buffer. The
    // debug log names every underrun.
    writeText(dir_.path("daemon.conf"),
              "daemonize = no\n"
              "fail = yes\n"
              "exit-idle-time = -1\n"
              "system-instance = no\n"
              "high-priority = yes\n"
              "realtime-scheduling = yes\n"
              "flat-volumes = no\n"
              "default-sample-format = s16le\n"
              "default-sample-rate = 44100\n"
              "alternate-sample-rate = 44100\n"
              "default-sample-channels = 2\n"
              "avoid-resampling = yes\n"
              "enable-remixing = no\n"
              "remixing-produce-lfe = no\n"
              "remixing-consume-lfe = no\n"
              "log-level = debug\n");
    writeText(dir_.path("client.conf"), "autospawn = no\n");

    std::map<std::string, std::string> env = clientEnvironment();
    env["PULSE_CONFIG"] = dir_.path("daemon.conf");
    env["PULSE_STATE_PATH"] = dir_.path("state");
    env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + dir_.path("no-session-bus");
    env["DBUS_SYSTEM_BUS_ADDRESS"] = "unix:path=" + dir_.path("no-system-bus");
    const std::string sinkFormat = "sink_name=" + sink_ + " rate=44100 format=s16le channels=2";
    server_ = spawn({"pulseaudio", "-n", "--use-pid-file=no", "--disallow-module-loading=no",
                  "--load=module-native-protocol-unix auth-anonymous=1 auth-cookie-enabled=0",
                  "--load=module-null-sink " + sinkFormat},
                 env, "/dev/null", dir_.path("server.log"));
    if (!server_->started()) {
        failure_ = server_->error();
        return;
    }

    // Up once it lists the sink; a server that has died or stays silent for 20 s is a failure.
    double deadline = monotonicSeconds() + 20;
    while (!ready_) {
        if (server_->wait(0)) {
            failure_ = "pulseaudio ended with status " + std::to_string(server_->status());
            return;
        }
        std::string sinks;
        ready_ = runClient("pactl", "list short sinks", &sinks) &&
                 sinks.find(sink_) != std::string::npos;
        if (!ready_ && monotonicSeconds() > deadline) {
            failure_ = "pulseaudio did not answer within 20 s";
            return;
        }
        if (!ready_) usleep(50000);
    }
    // Unity gain, stated rather than assumed.
    ready_ = runClient("pactl", "set-sink-volume " + sink_ + " 100%") &&
             runClient("pactl", "set-sink-mute " + sink_ + " 0");
    if (!ready_) failure_ = "cannot set the sink's volume";
}

PulseServer::~PulseServer() {
    stopRecording();
    if (server_) server_->stop(SIGTERM, 5);
}

std::string PulseServer::log() const {
    return failure_ + "\n" + readText(dir_.path("server.log"));
}

std::map<std::string, std::string> PulseServer::clientEnvironment() const {
    return {{"HOME", dir_.path("home")},
            {"XDG_CONFIG_HOME", dir_.path("config")},
            {"XDG_RUNTIME_DIR", runtime_},
            {"PULSE_RUNTIME_PATH", runtime_ + "/pulse"},
            {"PULSE_CLIENTCONFIG", dir_.path("client.conf")}};
}

bool PulseServer::runClient(const std::string& tool, const std::string& args, std::string* out) {
    std::vector<std::string> argv{tool};
    size_t start = 0;
    while (start < args.size()) {
        size_t space = args.find(' ', start);
        if (space == std::string::npos) space = args.size();
        if (space > start) argv.push_back(args.substr(start, space - start));
        start = space + 1;
    }
    const std::string outPath = dir_.path("client.out");
    std::unique_ptr<ChildProcess> client = spawn(argv, clientEnvironment(), outPath, dir_.path("client.err"));
    if (!client->started() || !client->wait(10)) return false;  // one that hangs is killed
    if (out) *out = readText(outPath);
    return client->status() == 0;
}

bool PulseServer::startRecording(const std::string& rawPath, int latencyMsec) {
    if (!ok() || recorder_) return false;
    std::vector<std::string> argv{"parec", "--device=" + sink_ + ".monitor", "--format=s16le",
                                  "--rate=44100", "--channels=2", "--raw"};
    if (latencyMsec > 0) argv.push_back("--latency-msec=" + std::to_string(latencyMsec));
    recorder_ = spawn(argv, clientEnvironment(), rawPath, dir_.path("parec.err"));
    if (!recorder_->started()) {
        failure_ = recorder_->error();
        recorder_.reset();
        return false;
    }
    // Recording once the server lists the record stream, so nothing played later is missed.
    double deadline = monotonicSeconds() + 10;
    while (monotonicSeconds() < deadline) {
        std::string outputs;
        if (runClient("pactl", "list short source-outputs", &outputs) && !outputs.empty()) return true;
        if (recorder_->wait(0)) break;
        usleep(20000);
    }
    failure_ = "parec did not start: " + readText(dir_.path("parec.err"));
    stopRecording();
    return false;
}

void PulseServer::stopRecording() {
    // parec writes out what it holds and ends on SIGINT.
    if (recorder_) recorder_->stop(SIGINT, 5);
    recorder_.reset();
}
