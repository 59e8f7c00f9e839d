// PulseServer: "pulseaudio" as a per-user daemon (never --system) in the foreground, with every
// folder it would share (home, runtime, configuration, state, cookie, D-Bus) redirected into
// the scratch folder. Running it as root only earns a warning in its log.
#include "pulse_server.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

const char* const PulseServer::kForeignVariables[] = {
    "PULSE_SERVER", "PULSE_SINK", "PULSE_SOURCE", "PULSE_COOKIE", "PULSE_PROP",
    "PULSE_LATENCY_MSEC", "PULSE_CONFIG", "PULSE_STATE_PATH", nullptr};

namespace {

double nowSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

std::string readText(const std::string& path) {
    std::vector<uint8_t> bytes = readBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

bool writeText(const std::string& path, const std::string& text) {
    return writeBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// Starts `argv` with `env` added, everything PulseServer::kForeignVariables names and DISPLAY
// removed (no X11 lookups, no D-Bus autolaunch through X), output to `outPath` and `errPath`.
pid_t spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
            const std::string& outPath, const std::string& errPath) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    int in = open("/dev/null", O_RDONLY);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    for (const char* const* v = PulseServer::kForeignVariables; *v; ++v) unsetenv(*v);
    unsetenv("DISPLAY");
    for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

// Waits up to `seconds` for `pid`; true with its exit status when it ended.
bool waitFor(pid_t pid, double seconds, int* status) {
    double deadline = nowSeconds() + seconds;
    for (;;) {
        int st = 0;
        pid_t r = waitpid(pid, &st, WNOHANG);
        if (r == pid) {
            *status = WIFEXITED(st) ? WEXITSTATUS(st) : -WTERMSIG(st);
            return true;
        }
        if (r < 0 || nowSeconds() > deadline) return false;
        usleep(10000);
    }
}

// Asks `pid` to end with `sig`, and kills it when it has not ended after `seconds`.
void endProcess(pid_t pid, int sig, double seconds) {
    int status = 0;
    kill(pid, sig);
    if (!waitFor(pid, seconds, &status)) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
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
    pid_ = spawn({"pulseaudio", "-n", "--use-pid-file=no", "--disallow-module-loading=no",
                  "--load=module-native-protocol-unix auth-anonymous=1 auth-cookie-enabled=0",
                  "--load=module-null-sink " + sinkFormat},
                 env, "/dev/null", dir_.path("server.log"));
    if (pid_ <= 0) {
        failure_ = "cannot start pulseaudio";
        return;
    }

    // Up once it lists the sink; a server that has died or stays silent for 20 s is a failure.
    double deadline = nowSeconds() + 20;
    while (!ready_) {
        int status = 0;
        if (waitFor(pid_, 0, &status)) {
            pid_ = -1;
            failure_ = "pulseaudio ended with status " + std::to_string(status);
            return;
        }
        std::string sinks;
        ready_ = runClient("pactl", "list short sinks", &sinks) &&
                 sinks.find(sink_) != std::string::npos;
        if (!ready_ && nowSeconds() > deadline) {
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
    if (pid_ > 0) endProcess(pid_, SIGTERM, 5);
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
    pid_t pid = spawn(argv, clientEnvironment(), outPath, dir_.path("client.err"));
    if (pid <= 0) return false;
    int status = 0;
    if (!waitFor(pid, 10, &status)) {
        endProcess(pid, SIGKILL, 1);
        return false;
    }
    if (out) *out = readText(outPath);
    return status == 0;
}

bool PulseServer::startRecording(const std::string& rawPath) {
    if (!ok() || recorder_ > 0) return false;
    recorder_ = spawn({"parec", "--device=" + sink_ + ".monitor", "--format=s16le", "--rate=44100",
                       "--channels=2", "--raw"},
                      clientEnvironment(), rawPath, dir_.path("parec.err"));
    if (recorder_ <= 0) return false;
    // Recording once the server lists the record stream, so nothing played later is missed.
    double deadline = nowSeconds() + 10;
    while (nowSeconds() < deadline) {
        std::string outputs;
        if (runClient("pactl", "list short source-outputs", &outputs) && !outputs.empty()) return true;
        int status = 0;
        if (waitFor(recorder_, 0, &status)) {
            recorder_ = -1;
            break;
        }
        usleep(20000);
    }
    failure_ = "parec did not start: " + readText(dir_.path("parec.err"));
    stopRecording();
    return false;
}

void PulseServer::stopRecording() {
    // parec writes out what it holds and ends on SIGINT.
    if (recorder_ > 0) endProcess(recorder_, SIGINT, 5);
    recorder_ = -1;
}
