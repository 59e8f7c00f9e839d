// EncoderProcess: the pipes and the message file made here, the process itself a ChildProcess.
#include "encoder_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

EncoderProcess::EncoderProcess(const std::vector<std::string>& command, int audioFd, int stopFd)
    : program_(command.empty() ? "no program" : command[0]), stopFd_(stopFd) {
    // The messages go to a scratch file that has no name, so nothing is ever left behind.
    const char* tmp = std::getenv("TMPDIR");
    const std::string scratch = tmp && *tmp ? tmp : "/tmp";
    messages_ = FileDescriptor(open(scratch.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (!messages_.ok()) {
        startError_ = "cannot make the scratch file for " + program_ + "'s messages in " + scratch +
                      (tmp && *tmp ? " (TMPDIR)" : "") + ": " + std::strerror(errno);
        return;
    }
    int video[2], audio[2];
    if (pipe2(video, O_CLOEXEC) != 0) {
        startError_ = "cannot start " + program_ + ": " + std::strerror(errno);
        return;
    }
    FileDescriptor videoIn(video[0]);
    video_ = FileDescriptor(video[1]);
    if (pipe2(audio, O_CLOEXEC) != 0) {
        startError_ = "cannot start " + program_ + ": " + std::strerror(errno);
        video_.reset();
        return;
    }
    FileDescriptor audioIn(audio[0]);
    audio_ = FileDescriptor(audio[1]);
    // Ends with the capture, whatever way that goes.
    ChildProcess::Setup setup;
    setup.descriptors = {{0, videoIn.get()}, {audioFd, audioIn.get()}, {2, messages_.get()}};
    setup.ownProcessGroup = true;
    setup.parentDeathSignal = SIGKILL;
    child_ = std::make_unique<ChildProcess>(command, setup);
    videoIn.reset();  // the program holds the only reading ends: its end fails our writes
    audioIn.reset();
    // Our ends only: a write waits in poll(), where a stop can reach it.
    fcntl(video_.get(), F_SETFL, O_NONBLOCK);
    fcntl(audio_.get(), F_SETFL, O_NONBLOCK);
    if (!child_->started()) {
        startError_ = child_->error();
        video_.reset();
        audio_.reset();
    }
}

// The members go in reverse order: the program is ended and waited for before its pipes close.
EncoderProcess::~EncoderProcess() = default;

bool EncoderProcess::writeAll(int fd, const void* data, size_t size) const {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        if (fd < 0) return false;
        pollfd p[2] = {{fd, POLLOUT, 0}, {stopFd_, POLLIN, 0}};  // a stopFd_ of -1 is not watched
        if (poll(p, 2, -1) < 0 && errno != EINTR) return false;
        if (p[1].revents) return false;
        const ssize_t n = write(fd, at, size);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n < 0) return false;  // EPIPE: the program has gone
        at += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool EncoderProcess::stopped() const {
    pollfd p{stopFd_, POLLIN, 0};
    return stopFd_ >= 0 && poll(&p, 1, 0) > 0;
}

void EncoderProcess::closeVideo() { video_.reset(); }
void EncoderProcess::closeAudio() { audio_.reset(); }

bool EncoderProcess::finish() {
    closeVideo();
    if (!ok()) return false;
    while (!child_->wait(0.05))
        if (stopped()) return false;
    return child_->status() == 0;
}

void EncoderProcess::stop() {
    if (child_) child_->killNow();
}

bool EncoderProcess::spoke() const {
    return messages_.ok() && lseek(messages_.get(), 0, SEEK_END) > 0;
}

std::string EncoderProcess::error() const {
    if (!startError_.empty()) return startError_;
    std::string text;
    if (messages_.ok()) {
        char buffer[4096];
        const off_t size = lseek(messages_.get(), 0, SEEK_END);
        const off_t from = size > static_cast<off_t>(sizeof buffer) ? size - static_cast<off_t>(sizeof buffer) : 0;
        const ssize_t n = pread(messages_.get(), buffer, sizeof buffer, from);
        if (n > 0) text.assign(buffer, static_cast<size_t>(n));
    }
    // The last line that says something.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    const size_t cut = text.find_last_of('\n');
    if (cut != std::string::npos) text = text.substr(cut + 1);
    if (!child_ || child_->running()) return text;
    // A program that a signal ended (a crash, an abort, the OOM killer) did not write its
    // last line as a reason: say how it ended first.
    const int status = child_->status();
    const size_t slash = program_.rfind('/');
    const std::string name = slash == std::string::npos ? program_ : program_.substr(slash + 1);
    if (status < 0) {
        const char* abbreviation = sigabbrev_np(-status);
        const std::string how = name + " was ended by signal " + std::to_string(-status) +
                                (abbreviation ? std::string(" (SIG") + abbreviation + ")" : "");
        return text.empty() ? how : how + "; its last line: " + text;
    }
    return text.empty() ? name + " ended with status " + std::to_string(status) : text;
}
