// PulseServer: "pulseaudio -n" with only the modules it needs, the recorder is parec.
#include "pulse_server.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {
double now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Runs a program to its end with output discarded; its exit status, or -1.
int runQuietly(const std::map<std::string, std::string>& env, const char* const* argv) {
    pid_t pid = fork();
    if (pid == 0) {
        int quiet = open("/dev/null", O_RDWR);
        dup2(quiet, 0);
        dup2(quiet, 1);
        dup2(quiet, 2);
        for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
        execvp(argv[0], const_cast<char* const*>(argv));
        _exit(127);
    }
    int st = 0;
    if (pid < 0 || waitpid(pid, &st, 0) != pid) return -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}
}  // namespace

std::map<std::string, std::string> PulseServer::clientEnvironment() const {
    return {{"PULSE_SERVER", address()},
            {"PULSE_RUNTIME_PATH", dir_.dir()},
            {"PULSE_COOKIE", dir_.path("cookie")}};
}

PulseServer::PulseServer() {
    const std::map<std::string, std::string> env = clientEnvironment();
    pid_ = fork();
    if (pid_ == 0) {
        int quiet = open("/dev/null", O_RDWR);
        dup2(quiet, 0);
        dup2(quiet, 1);
        dup2(quiet, 2);
        // Its state and lock files stay in the scratch folder.
        setenv("HOME", dir_.dir().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", dir_.dir().c_str(), 1);
        setenv("XDG_CONFIG_HOME", dir_.dir().c_str(), 1);
        unsetenv("DISPLAY");
        for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
        const std::string socket = "module-native-protocol-unix auth-anonymous=1 socket=" + dir_.path("native");
        execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
               "--use-pid-file=no", "--disallow-exit", "--disable-shm=yes", "--log-target=stderr",
               "--load", socket.c_str(), "--load",
               "module-null-sink sink_name=demo rate=44100 channels=2 format=s16le",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    if (pid_ < 0) return;
    const std::string server = address();
    const char* const argv[] = {"pactl", "--server", server.c_str(), "info", nullptr};
    double deadline = now() + 20.0;
    while (now() < deadline) {
        if (runQuietly(env, argv) == 0) {
            ok_ = true;
            return;
        }
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        usleep(100000);
    }
}

PulseServer::~PulseServer() {
    stopRecording();
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

bool PulseServer::startRecording(const std::string& path) {
    if (!ok_ || recorder_ > 0) return false;
    const std::map<std::string, std::string> env = clientEnvironment();
    recorder_ = fork();
    if (recorder_ == 0) {
        int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int quiet = open("/dev/null", O_RDWR);
        dup2(quiet, 0);
        dup2(out, 1);
        dup2(quiet, 2);
        for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
        execlp("parec", "parec", "-d", "demo.monitor", "--format=s16le", "--rate=44100",
               "--channels=2", "--raw", "--latency-msec=50", static_cast<char*>(nullptr));
        _exit(127);
    }
    return recorder_ > 0;
}

void PulseServer::stopRecording() {
    if (recorder_ <= 0) return;
    kill(recorder_, SIGTERM);
    waitpid(recorder_, nullptr, 0);
    recorder_ = -1;
}
