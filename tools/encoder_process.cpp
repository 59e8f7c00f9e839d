// EncoderProcess: fork and exec with the pipes in place, and the end in order.
#include "encoder_process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void closeFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

}  // namespace

std::string EncoderProcess::findOnPath(const std::string& program) {
    if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0 ? program : "";
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (dir.empty()) dir = ".";
        const std::string candidate = dir + "/" + program;
        struct stat st {};
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return "";
}

EncoderProcess::EncoderProcess(const std::vector<std::string>& command, int audioFd) {
    const std::string program = command.empty() ? "" : findOnPath(command[0]);
    if (program.empty()) {
        startError_ = (command.empty() ? std::string("no program") : command[0]) + " not found on PATH";
        return;
    }
    // The messages go to a scratch file that has no name, so nothing is ever left behind.
    const char* tmp = std::getenv("TMPDIR");
    messagesFd_ = open(tmp && *tmp ? tmp : "/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    int video[2], audio[2];
    if (messagesFd_ < 0 || pipe2(video, O_CLOEXEC) != 0) {
        startError_ = std::string("cannot start ") + command[0] + ": " + std::strerror(errno);
        return;
    }
    if (pipe2(audio, O_CLOEXEC) != 0) {
        startError_ = std::string("cannot start ") + command[0] + ": " + std::strerror(errno);
        close(video[0]);
        close(video[1]);
        return;
    }
    std::vector<char*> argv;
    for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
    argv[0] = const_cast<char*>(program.c_str());
    argv.push_back(nullptr);

    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        setpgid(0, 0);
        // Ends with the capture, whatever way that goes.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);
        signal(SIGPIPE, SIG_DFL);
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        // Descriptors through low numbers first, so that none overwrites another.
        const int messages = fcntl(messagesFd_, F_DUPFD_CLOEXEC, 10);
        const int audioIn = fcntl(audio[0], F_DUPFD_CLOEXEC, 10);
        dup2(video[0], 0);
        dup2(audioIn, audioFd);
        dup2(messages, 2);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(video[0]);
    close(audio[0]);
    videoFd_ = video[1];
    audioFd_ = audio[1];
    if (pid_ < 0) {
        startError_ = std::string("cannot start ") + command[0] + ": " + std::strerror(errno);
        closeFd(videoFd_);
        closeFd(audioFd_);
    }
}

EncoderProcess::~EncoderProcess() {
    if (pid_ > 0) stop();
    closeFd(videoFd_);
    closeFd(audioFd_);
    closeFd(messagesFd_);
}

bool EncoderProcess::writeAll(int fd, const void* data, size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        if (fd < 0) return false;
        const ssize_t n = write(fd, at, size);
        if (n < 0) return false;  // EPIPE: the program has gone; EINTR: a stop was asked for
        at += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void EncoderProcess::closeVideo() { closeFd(videoFd_); }
void EncoderProcess::closeAudio() { closeFd(audioFd_); }

bool EncoderProcess::reap(int options) {
    int status = 0;
    rusage usage{};
    pid_t r;
    do {
        r = wait4(pid_, &status, options, &usage);
    } while (r < 0 && errno == EINTR);
    if (r != pid_) return false;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    cpuSeconds_ = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec +
                  usage.ru_stime.tv_usec * 1e-6;
    pid_ = -1;
    return true;
}

bool EncoderProcess::finish() {
    closeVideo();
    if (pid_ > 0) reap(0);
    return status_ == 0;
}

void EncoderProcess::stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    reap(0);
}

std::string EncoderProcess::error() const {
    if (!startError_.empty()) return startError_;
    std::string text;
    if (messagesFd_ >= 0) {
        char buffer[4096];
        const off_t size = lseek(messagesFd_, 0, SEEK_END);
        const off_t from = size > static_cast<off_t>(sizeof buffer) ? size - static_cast<off_t>(sizeof buffer) : 0;
        const ssize_t n = pread(messagesFd_, buffer, sizeof buffer, from);
        if (n > 0) text.assign(buffer, static_cast<size_t>(n));
    }
    // The last line that says something.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    const size_t cut = text.find_last_of('\n');
    if (cut != std::string::npos) text = text.substr(cut + 1);
    if (text.empty()) {
        if (status_ == 127) return "the encoder could not be run";
        return "the encoder ended with status " + std::to_string(status_);
    }
    return text;
}
