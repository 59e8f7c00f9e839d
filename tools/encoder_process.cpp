// EncoderProcess: the pipes and the message file made here, the process itself a ChildProcess.
#include "encoder_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

void closeFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

}  // namespace

EncoderProcess::EncoderProcess(const std::vector<std::string>& command, int audioFd, int stopFd)
    : program_(command.empty() ? "no program" : command[0]), stopFd_(stopFd) {
    // The messages go to a scratch file that has no name, so nothing is ever left behind.
    const char* tmp = std::getenv("TMPDIR");
    messagesFd_ = open(tmp && *tmp ? tmp : "/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    int video[2], audio[2];
    const std::string& name = program_;
    if (messagesFd_ < 0 || pipe2(video, O_CLOEXEC) != 0) {
        startError_ = "cannot start " + name + ": " + std::strerror(errno);
        return;
    }
    if (pipe2(audio, O_CLOEXEC) != 0) {
        startError_ = "cannot start " + name + ": " + std::strerror(errno);
        close(video[0]);
        close(video[1]);
        return;
    }
    // Ends with the capture, whatever way that goes.
    ChildProcess::Setup setup;
    setup.descriptors = {{0, video[0]}, {audioFd, audio[0]}, {2, messagesFd_}};
    setup.ownProcessGroup = true;
    setup.parentDeathSignal = SIGKILL;
    child_ = std::make_unique<ChildProcess>(command, setup);
    close(video[0]);
    close(audio[0]);
    videoFd_ = video[1];
    audioFd_ = audio[1];
    // Our ends only: a write waits in poll(), where a stop can reach it.
    fcntl(videoFd_, F_SETFL, O_NONBLOCK);
    fcntl(audioFd_, F_SETFL, O_NONBLOCK);
    if (!child_->started()) {
        startError_ = child_->error();
        closeFd(videoFd_);
        closeFd(audioFd_);
    }
}

EncoderProcess::~EncoderProcess() {
    child_.reset();
    closeFd(videoFd_);
    closeFd(audioFd_);
    closeFd(messagesFd_);
}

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

void EncoderProcess::closeVideo() { closeFd(videoFd_); }
void EncoderProcess::closeAudio() { closeFd(audioFd_); }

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
