// SoundServer: the folders, processes, client lookups and monitor recording that PulseServer and
// PipeWireServer share. Every process runs with the runtime, home and configuration folders in
// the scratch folder and without the caller's sound-server variables or display.
#include "sound_server.h"

#include "monotonic_clock.h"

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

// The loops over this table stop at the closing nullptr, so new names go before it.
const char* const SoundServer::kForeignVariables[] = {
    "PULSE_SERVER", "PULSE_SINK", "PULSE_SOURCE", "PULSE_COOKIE", "PULSE_PROP",
    "PULSE_LATENCY_MSEC", "PULSE_CONFIG", "PULSE_STATE_PATH", "PIPEWIRE_REMOTE",
    "PIPEWIRE_RUNTIME_DIR", "PIPEWIRE_CONFIG_DIR", "PIPEWIRE_CONFIG_NAME", "PIPEWIRE_PROPS",
    "PIPEWIRE_LATENCY", "PIPEWIRE_NODE", "PIPEWIRE_DEBUG", "XDG_STATE_HOME", nullptr};

std::vector<std::string> SoundServer::clientForeignVariables() {
    std::vector<std::string> names{"SDL_AUDIODRIVER", "AUDIODEV"};
    for (const char* const* v = kForeignVariables; *v; ++v) names.push_back(*v);
    return names;
}

namespace {

// Starts `argv` with `env` added, everything SoundServer::kForeignVariables names and DISPLAY
// removed (no X11 lookups, no D-Bus autolaunch through X), output to `outPath` (emptied first,
// or added to when `append`) and `errPath` (added to).
std::unique_ptr<ChildProcess> spawn(const std::vector<std::string>& argv,
                                    const std::map<std::string, std::string>& env,
                                    const std::string& outPath, const std::string& errPath,
                                    bool append = false) {
    FileDescriptor out = FileDescriptor::forWriting(outPath, append),
                   err = FileDescriptor::forWriting(errPath, true);
    ChildProcess::Setup setup;
    setup.descriptors = {{1, out.get()}, {2, err.get()}};
    setup.setEnv = env;
    for (const char* const* v = SoundServer::kForeignVariables; *v; ++v) setup.unsetEnv.push_back(*v);
    setup.unsetEnv.push_back("DISPLAY");
    return std::make_unique<ChildProcess>(argv, setup);
}

}  // namespace

SoundServer::SoundServer() {
    runtime_ = dir_.path("runtime");
    // Mode 0700, as a runtime folder under XDG_RUNTIME_DIR is meant to be open to its owner alone.
    for (const std::string& d : {runtime_, dir_.path("home"), dir_.path("config"), dir_.path("state")})
        mkdir(d.c_str(), 0700);
    // With autospawn off, a PulseAudio client that finds no server fails instead of starting one.
    // clientEnvironment points clients here through PULSE_CLIENTCONFIG.
    writeText(dir_.path("client.conf"), "autospawn = no\n");
}

SoundServer::~SoundServer() {
    // The recorder goes first, while the server still runs, so that it ends by its own signal and
    // not by losing its connection. Going backwards through the processes then ends a later one
    // before those it may depend on.
    stopRecording();
    for (auto p = processes_.rbegin(); p != processes_.rend(); ++p) (*p)->stop(SIGTERM, 5);
}

bool SoundServer::ok() const {
    // An empty list is refused explicitly, because the loop below would pass it.
    if (!ready_ || processes_.empty()) return false;
    for (const auto& p : processes_)
        if (!p->running()) return false;
    return true;
}

std::string SoundServer::log() const {
    std::string text = failure_ + "\n";
    for (const std::string& name : logs_) text += "--- " + name + "\n" + readText(dir_.path(name));
    return text;
}

std::map<std::string, std::string> SoundServer::clientEnvironment() const {
    return {{"HOME", dir_.path("home")},
            {"XDG_CONFIG_HOME", dir_.path("config")},
            {"XDG_STATE_HOME", dir_.path("state")},
            {"XDG_RUNTIME_DIR", runtime_},
            {"PULSE_RUNTIME_PATH", runtime_ + "/pulse"},
            {"PULSE_CLIENTCONFIG", dir_.path("client.conf")}};
}

bool SoundServer::startProcess(const std::vector<std::string>& argv,
                               const std::map<std::string, std::string>& env, const std::string& logName) {
    std::map<std::string, std::string> all = clientEnvironment();
    // Laid over the client environment, so a value given by the caller wins over the one of the
    // same name there.
    for (const auto& [name, value] : env) all[name] = value;
    // logs_ and processes_ grow together, even when the start then fails: endedProcess uses one
    // index for both, so an entry in only one of them would put the wrong log name in its message.
    logs_.push_back(logName);
    // Output and errors go to the same file through two descriptors, so both are opened for
    // appending; otherwise one would write over the other.
    processes_.push_back(spawn(argv, all, dir_.path(logName), dir_.path(logName), true));
    if (processes_.back()->started()) return true;
    failure_ = argv[0] + ": " + processes_.back()->error();
    return false;
}

std::string SoundServer::endedProcess() {
    // Looks in the order of starting and without blocking, so when several have ended, the one
    // started first is named.
    for (size_t i = 0; i < processes_.size(); ++i)
        if (processes_[i]->wait(0))
            return logs_[i] + ": the process ended with status " + std::to_string(processes_[i]->status());
    return {};
}

bool SoundServer::awaitPath(const std::string& path, double seconds) {
    const double deadline = monotonicSeconds() + seconds;
    while (access(path.c_str(), F_OK) != 0) {
        // The ended process is looked for before the deadline, so a crash is reported as such and
        // not as a timeout. The assignment also clears an older message while all processes run.
        failure_ = endedProcess();
        if (failure_.empty() && monotonicSeconds() > deadline)
            failure_ = path + " did not appear within " + std::to_string(static_cast<int>(seconds)) + " s";
        if (!failure_.empty()) return false;
        usleep(20000);
    }
    return true;
}

bool SoundServer::awaitSink(double seconds) {
    // Up once it lists the sink; a server that has died or stays silent that long is a failure.
    const double deadline = monotonicSeconds() + seconds;
    for (;;) {
        std::string sinks;
        // A server that does not answer yet just makes runClient return false, and the loop tries
        // again. The deadline is looked at only between these runs, each of which may itself take
        // up to 10 s, so the whole wait can outlast `seconds`.
        if (runClient("pactl", "list short sinks", &sinks) && sinks.find(sink_) != std::string::npos) break;
        failure_ = endedProcess();
        if (failure_.empty() && monotonicSeconds() > deadline)
            failure_ = std::string(name()) + " did not list its sink within " +
                       std::to_string(static_cast<int>(seconds)) + " s";
        if (!failure_.empty()) return false;
        usleep(50000);
    }
    // Unity gain, stated rather than assumed.
    ready_ = runClient("pactl", "set-sink-volume " + sink_ + " 100%") &&
             runClient("pactl", "set-sink-mute " + sink_ + " 0");
    if (!ready_) failure_ = "cannot set the sink's volume";
    return ready_;
}

bool SoundServer::runClient(const std::string& tool, const std::string& args, std::string* out) {
    std::vector<std::string> argv{tool};
    size_t start = 0;
    // Splits at spaces without any quoting, so an argument that contains a space cannot be passed
    // this way. Repeated spaces make no empty words: "list short  sinks" gives list, short and
    // sinks.
    while (start < args.size()) {
        size_t space = args.find(' ', start);
        if (space == std::string::npos) space = args.size();
        if (space > start) argv.push_back(args.substr(start, space - start));
        start = space + 1;
    }
    // Each run empties this file first, so the text handed back is from this tool alone; the
    // errors gather in client.err over all runs.
    const std::string outPath = dir_.path("client.out");
    std::unique_ptr<ChildProcess> client = spawn(argv, clientEnvironment(), outPath, dir_.path("client.err"));
    if (!client->started() || !client->wait(10)) return false;  // one that hangs is killed
    // Filled in even when the tool then turns out to have failed; one that did not start or finish
    // in time leaves *out as it was.
    if (out) *out = readText(outPath);
    return client->status() == 0;
}

bool SoundServer::startRecording(const std::string& rawPath, int latencyMsec) {
    // One recording at a time: recorder_ stays set until stopRecording resets it, even if parec
    // has ended by itself.
    if (!ok() || recorder_) return false;
    // PulseAudio names the source that carries what a sink plays after the sink, with ".monitor"
    // added.
    std::vector<std::string> argv{"parec", "--device=" + sink_ + ".monitor", "--format=s16le",
                                  "--rate=44100", "--channels=2", "--raw"};
    if (latencyMsec > 0) argv.push_back("--latency-msec=" + std::to_string(latencyMsec));
    // Without `append`, rawPath is emptied first, so each recording starts from the beginning of
    // the file.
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
        // A parec that has ended will not appear in the list any more, so the wait is cut short
        // and takes the same failure path as the deadline.
        if (recorder_->wait(0)) break;
        usleep(20000);
    }
    failure_ = "parec did not start: " + readText(dir_.path("parec.err"));
    stopRecording();
    return false;
}

void SoundServer::stopRecording() {
    // parec writes out what it holds and ends on SIGINT.
    if (recorder_) recorder_->stop(SIGINT, 5);
    // Makes room for the next startRecording. With no recorder this whole method does nothing, so
    // the destructor can call it in any case.
    recorder_.reset();
}
